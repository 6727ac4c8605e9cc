#include "FolderLock.h"

#include "base/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
// On Windows the lock is LockFileEx's on one byte far past the holder's text (a locked range
// cannot be read by others there, the text can), taken without waiting; the system lets go of
// it when the process ends. The file is opened with every sharing mode, so that others read
// the holder and the last holder removes it while open.
namespace {

struct Held
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    int count = 0;
    QString file;
};

QMutex &mutex()
{
    static QMutex m;
    return m;
}

QHash<QString, Held> &heldFolders()
{
    static QHash<QString, Held> h;
    return h;
}

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString reason(DWORD error)
{
    return qt_error_string(int(error));
}

constexpr DWORD kLockOffsetHigh = 0x7fffffff;

bool lockByte(HANDLE h)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// Whether the open file is the one at `path` now (not one removed and made anew meanwhile).
bool sameFile(HANDLE h, const QString &path)
{
    BY_HANDLE_FILE_INFORMATION a, b;
    HANDLE other = CreateFileW(native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    const bool same = GetFileInformationByHandle(h, &a) && GetFileInformationByHandle(other, &b)
                      && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
                      && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

FolderLockHolder readHolder(HANDLE h)
{
    QByteArray text(512, '\0');
    OVERLAPPED at{};
    DWORD n = 0;
    if (!ReadFile(h, text.data(), DWORD(text.size()), &n, &at))
        n = 0;
    text.truncate(qsizetype(n));
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    FolderLockHolder holder;
    holder.host = lines.value(0).trimmed();
    holder.pid = lines.value(1).trimmed().toLongLong();
    holder.program = lines.value(2).trimmed();
    return holder;
}

void writeHolder(HANDLE h)
{
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QString();
    const QByteArray text = QSysInfo::machineHostName().toUtf8() + '\n'
                            + QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n';
    LARGE_INTEGER zero{};
    DWORD n = 0;
    if (SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h))
        WriteFile(h, text.constData(), DWORD(text.size()), &n, nullptr);
}

} // namespace
#else
namespace {

struct Held
{
    int fd = -1;
    int count = 0;
    QString file; // where the lock file was made
};

QMutex &mutex()
{
    static QMutex m;
    return m;
}

QHash<QString, Held> &heldFolders()
{
    static QHash<QString, Held> h;
    return h;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(int fd, const QString &path)
{
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

FolderLockHolder readHolder(int fd)
{
    QByteArray text(512, '\0');
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(n > 0 ? qsizetype(n) : 0);
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    FolderLockHolder h;
    h.host = lines.value(0).trimmed();
    h.pid = lines.value(1).trimmed().toLongLong();
    h.program = lines.value(2).trimmed();
    return h;
}

void writeHolder(int fd)
{
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QString();
    const QByteArray text = QSysInfo::machineHostName().toUtf8() + '\n' + QByteArray::number(qint64(::getpid()))
                            + '\n' + program.toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t ignored = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
        (void)ignored;
    }
}

} // namespace
#endif

QString FolderLockHolder::describe() const
{
    QStringList parts;
    if (!program.isEmpty())
        parts.append(QStringLiteral("программа «%1»").arg(program));
    if (!host.isEmpty())
        parts.append(QStringLiteral("компьютер «%1»").arg(host));
    if (pid > 0)
        parts.append(QStringLiteral("процесс %1").arg(pid));
    return parts.isEmpty() ? QStringLiteral("кем — не удалось узнать") : parts.join(QStringLiteral(", "));
}

QString folderInUseText(const QString &folder, const FolderLockHolder &holder)
{
    return QStringLiteral("Папка базы данных «%1» уже открыта другой программой (%2). С одной папкой базы "
                          "работает только одна копия программы: вторая копия на той же папке теряла бы "
                          "несохранённые позиции первой. Закройте ту программу или, чтобы работать на "
                          "нескольких рабочих местах, храните таблицы на сервере PostgreSQL («Настройки» → "
                          "«Параметры» → «Сервер базы данных»; см. раздел README «Several seats: the tables "
                          "on a PostgreSQL server»)")
        .arg(QDir::toNativeSeparators(folder), holder.describe());
}

#ifdef Q_OS_WIN
FolderLock::Result FolderLock::take(const QString &folder)
{
    if (isTaken())
        return Result::Taken;
    m_holder = {};
    m_why.clear();
    const QString key = QFileInfo(folder).canonicalFilePath();
    if (key.isEmpty()) {
        m_why = reason(ERROR_PATH_NOT_FOUND);
        return Result::Failed;
    }
    QMutexLocker locker(&mutex());
    auto it = heldFolders().find(key);
    if (it != heldFolders().end()) {
        ++it->count;
        m_key = key;
        return Result::Taken;
    }
    const QString file = QDir(key).filePath(QLatin1String(fileName));
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool writable = true;
        HANDLE h = CreateFileW(native(file).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h == INVALID_HANDLE_VALUE && (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_WRITE_PROTECT)) {
            writable = false;
            h = CreateFileW(native(file).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
            if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
                return Result::ReadOnly;
        }
        if (h == INVALID_HANDLE_VALUE) {
            m_why = reason(GetLastError());
            return Result::Failed;
        }
        if (GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            m_why = QStringLiteral("«%1» — не обычный файл").arg(QDir::toNativeSeparators(file));
            return Result::Failed;
        }
        if (!lockByte(h)) {
            const DWORD error = GetLastError();
            const bool held = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
            if (held)
                m_holder = readHolder(h);
            else
                m_why = reason(error);
            CloseHandle(h);
            return held ? Result::Held : Result::Failed;
        }
        if (!sameFile(h, file)) {
            CloseHandle(h);
            continue;
        }
        if (writable)
            writeHolder(h);
        heldFolders().insert(key, Held{h, 1, file});
        m_key = key;
        return Result::Taken;
    }
    m_why = QStringLiteral("файл блокировки «%1» всё время заменяется").arg(QDir::toNativeSeparators(file));
    return Result::Failed;
}
#else
FolderLock::Result FolderLock::take(const QString &folder)
{
    if (isTaken())
        return Result::Taken;
    m_holder = {};
    m_why.clear();
    const QString key = QFileInfo(folder).canonicalFilePath();
    if (key.isEmpty()) {
        m_why = reason(ENOENT);
        return Result::Failed;
    }
    QMutexLocker locker(&mutex());
    auto it = heldFolders().find(key);
    if (it != heldFolders().end()) {
        ++it->count;
        m_key = key;
        return Result::Taken;
    }
    const QString file = QDir(key).filePath(QLatin1String(fileName));
    const QByteArray path = QFile::encodeName(file);
    // The file found may be let go and removed by its holder between our open and our lock:
    // the lock then holds a file that is gone, and another try opens the one in place.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool writable = true;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            writable = false;
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT)
                return Result::ReadOnly;
        }
        if (fd < 0) {
            m_why = reason(errno);
            return Result::Failed;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            m_why = QStringLiteral("«%1» — не обычный файл").arg(QDir::toNativeSeparators(file));
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK)
                m_holder = readHolder(fd);
            else
                m_why = reason(error);
            ::close(fd);
            return error == EWOULDBLOCK ? Result::Held : Result::Failed;
        }
        if (!sameFile(fd, file)) {
            ::close(fd);
            continue;
        }
        if (writable)
            writeHolder(fd);
        heldFolders().insert(key, Held{fd, 1, file});
        m_key = key;
        return Result::Taken;
    }
    m_why = QStringLiteral("файл блокировки «%1» всё время заменяется").arg(QDir::toNativeSeparators(file));
    return Result::Failed;
}
#endif

void FolderLock::holdToReplace(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    switch (take(folder)) {
    case Result::Taken:
    case Result::ReadOnly: return;
    case Result::Held:
        throw AppError(QStringLiteral("Папка базы данных «%1» открыта (%2). Закройте программу, которая с ней "
                                      "работает, и повторите команду; ничего не изменено")
                           .arg(QDir::toNativeSeparators(folder), m_holder.describe()));
    case Result::Failed:
        throw AppError(QStringLiteral("Папку базы данных «%1» не удалось закрепить: %2; ничего не изменено")
                           .arg(QDir::toNativeSeparators(folder), m_why));
    }
}

void FolderLock::release()
{
    let(QString());
}

void FolderLock::releaseMovedTo(const QString &folderNow)
{
    let(QDir(folderNow).filePath(QLatin1String(fileName)));
}

#ifdef Q_OS_WIN
void FolderLock::let(const QString &lockFileNow)
{
    if (!isTaken())
        return;
    QMutexLocker locker(&mutex());
    auto it = heldFolders().find(m_key);
    m_key.clear();
    if (it == heldFolders().end() || --it->count > 0)
        return;
    const QString file = lockFileNow.isEmpty() ? it->file : lockFileNow;
    // Removed while still locked, and only when it is ours (the sharing mode lets it go).
    if (sameFile(it->handle, file))
        DeleteFileW(native(file).c_str());
    CloseHandle(it->handle);
    heldFolders().erase(it);
}
#else
void FolderLock::let(const QString &lockFileNow)
{
    if (!isTaken())
        return;
    QMutexLocker locker(&mutex());
    auto it = heldFolders().find(m_key);
    m_key.clear();
    if (it == heldFolders().end() || --it->count > 0)
        return;
    const QString file = lockFileNow.isEmpty() ? it->file : lockFileNow;
    // Removed while still locked, and only when it is ours: whoever opens it next makes a new one.
    if (sameFile(it->fd, file))
        ::unlink(QFile::encodeName(file).constData());
    ::close(it->fd);
    heldFolders().erase(it);
}
#endif
