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

namespace {

// The system's side of the lock file: one set of calls for each system, the bookkeeping below
// them shared.
#ifdef Q_OS_WIN
// On Windows the lock is LockFileEx's on one byte far past the holder's text (a locked range
// cannot be read by others there, the text can), taken without waiting; the system lets go of
// it when the process ends. The file is opened with every sharing mode, so that others read
// the holder and the last holder removes it while open.
using Handle = HANDLE;

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString reason(DWORD error)
{
    return qt_error_string(int(error));
}

QString noFolderReason()
{
    return reason(ERROR_PATH_NOT_FOUND);
}

enum class Opened { Yes, Missing, Failed };

// Opens (making it where it can) the lock file read-write, else read-only (`writable` false);
// Missing where it can be neither made nor found.
Opened openLockFile(const QString &file, Handle *h, bool *writable, QString *why)
{
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    *writable = true;
    *h = CreateFileW(native(file).c_str(),
                     GENERIC_READ | GENERIC_WRITE,
                     share,
                     nullptr,
                     OPEN_ALWAYS,
                     FILE_ATTRIBUTE_HIDDEN,
                     nullptr);
    if (*h == INVALID_HANDLE_VALUE
        && (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_WRITE_PROTECT)) {
        *writable = false;
        *h = CreateFileW(native(file).c_str(),
                         GENERIC_READ,
                         share,
                         nullptr,
                         OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL,
                         nullptr);
        if (*h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
            return Opened::Missing;
    }
    if (*h == INVALID_HANDLE_VALUE) {
        *why = reason(GetLastError());
        return Opened::Failed;
    }
    return Opened::Yes;
}

bool isRegularFile(Handle h)
{
    return GetFileType(h) == FILE_TYPE_DISK;
}

enum class Locked { Yes, Held, Failed };

constexpr DWORD kLockOffsetHigh = 0x7fffffff;

Locked lockFile(Handle h, QString *why)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return Locked::Yes;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return Locked::Held;
    *why = reason(error);
    return Locked::Failed;
}

// Whether the open file is the one at `path` now (not one removed and made anew meanwhile).
bool sameFile(Handle h, const QString &path)
{
    BY_HANDLE_FILE_INFORMATION a, b;
    HANDLE other = CreateFileW(native(path).c_str(),
                               0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr,
                               OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    const bool same = GetFileInformationByHandle(h, &a) && GetFileInformationByHandle(other, &b)
                      && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber
                      && a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

QByteArray readText(Handle h)
{
    QByteArray text(512, '\0');
    OVERLAPPED at{};
    DWORD n = 0;
    if (!ReadFile(h, text.data(), DWORD(text.size()), &n, &at))
        n = 0;
    text.truncate(qsizetype(n));
    return text;
}

void writeText(Handle h, const QByteArray &text)
{
    LARGE_INTEGER zero{};
    DWORD n = 0;
    if (SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h))
        WriteFile(h, text.constData(), DWORD(text.size()), &n, nullptr);
}

// Removed while still open (the sharing mode lets it go).
void removeFile(const QString &path)
{
    DeleteFileW(native(path).c_str());
}

void closeFile(Handle h)
{
    CloseHandle(h);
}
#else
// Elsewhere the lock is flock()'s on the whole file, taken without waiting.
using Handle = int;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString noFolderReason()
{
    return reason(ENOENT);
}

enum class Opened { Yes, Missing, Failed };

// Opens (making it where it can) the lock file read-write, else read-only (`writable` false);
// Missing where it can be neither made nor found.
Opened openLockFile(const QString &file, Handle *fd, bool *writable, QString *why)
{
    const QByteArray path = QFile::encodeName(file);
    *writable = true;
    *fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (*fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        *writable = false;
        *fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (*fd < 0 && errno == ENOENT)
            return Opened::Missing;
    }
    if (*fd < 0) {
        *why = reason(errno);
        return Opened::Failed;
    }
    return Opened::Yes;
}

bool isRegularFile(Handle fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

enum class Locked { Yes, Held, Failed };

Locked lockFile(Handle fd, QString *why)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Locked::Yes;
    const int error = errno;
    if (error == EWOULDBLOCK)
        return Locked::Held;
    *why = reason(error);
    return Locked::Failed;
}

// Whether the open file is the one at `path` now (not one removed and made anew meanwhile).
bool sameFile(Handle fd, const QString &path)
{
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(QFile::encodeName(path).constData(), &b) == 0
           && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray readText(Handle fd)
{
    QByteArray text(512, '\0');
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(n > 0 ? qsizetype(n) : 0);
    return text;
}

void writeText(Handle fd, const QByteArray &text)
{
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t ignored = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
        (void) ignored;
    }
}

// Removed while still locked: whoever opens it next makes a new one.
void removeFile(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

void closeFile(Handle fd)
{
    ::close(fd);
}
#endif

// The folders this process holds, by canonical path: the open lock file, how many FolderLock
// objects share it, and where it was made.
struct Held
{
    Handle handle{};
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

// The holder's text: host, process and program, a line each.
FolderLockHolder readHolder(Handle h)
{
    const QStringList lines = QString::fromUtf8(readText(h)).split(QLatin1Char('\n'));
    FolderLockHolder holder;
    holder.host = lines.value(0).trimmed();
    holder.pid = lines.value(1).trimmed().toLongLong();
    holder.program = lines.value(2).trimmed();
    return holder;
}

void writeHolder(Handle h)
{
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QString();
    writeText(h,
              QSysInfo::machineHostName().toUtf8() + '\n'
                  + QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8()
                  + '\n');
}

} // namespace

QString FolderLockHolder::describe() const
{
    QStringList parts;
    if (!program.isEmpty())
        parts.append(QStringLiteral("программа «%1»").arg(program));
    if (!host.isEmpty())
        parts.append(QStringLiteral("компьютер «%1»").arg(host));
    if (pid > 0)
        parts.append(QStringLiteral("процесс %1").arg(pid));
    return parts.isEmpty() ? QStringLiteral("кем — не удалось узнать")
                           : parts.join(QStringLiteral(", "));
}

QString folderInUseText(const QString &folder, const FolderLockHolder &holder)
{
    return QStringLiteral(
               "Папка базы данных «%1» уже открыта другой программой (%2). С одной папкой базы "
               "работает только одна копия программы: вторая копия на той же папке теряла бы "
               "несохранённые позиции первой. Закройте ту программу или, чтобы работать на "
               "нескольких рабочих местах, храните таблицы на сервере PostgreSQL («Настройки» → "
               "«Параметры» → «Сервер базы данных»; см. раздел README «Several seats: the tables "
               "on a PostgreSQL server»)")
        .arg(QDir::toNativeSeparators(folder), holder.describe());
}

FolderLock::Result FolderLock::take(const QString &folder)
{
    if (isTaken())
        return Result::Taken;
    m_holder = {};
    m_why.clear();
    const QString key = QFileInfo(folder).canonicalFilePath();
    if (key.isEmpty()) {
        m_why = noFolderReason();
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
    // The file found may be let go and removed by its holder between our open and our lock:
    // the lock then holds a file that is gone, and another try opens the one in place.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Handle h{};
        bool writable = true;
        switch (openLockFile(file, &h, &writable, &m_why)) {
        case Opened::Missing:
            return Result::ReadOnly;
        case Opened::Failed:
            return Result::Failed;
        case Opened::Yes:
            break;
        }
        if (!isRegularFile(h)) {
            closeFile(h);
            m_why = QStringLiteral("«%1» — не обычный файл").arg(QDir::toNativeSeparators(file));
            return Result::Failed;
        }
        switch (lockFile(h, &m_why)) {
        case Locked::Held:
            m_holder = readHolder(h);
            closeFile(h);
            return Result::Held;
        case Locked::Failed:
            closeFile(h);
            return Result::Failed;
        case Locked::Yes:
            break;
        }
        if (!sameFile(h, file)) {
            closeFile(h);
            continue;
        }
        if (writable)
            writeHolder(h);
        heldFolders().insert(key, Held{h, 1, file});
        m_key = key;
        return Result::Taken;
    }
    m_why = QStringLiteral("файл блокировки «%1» всё время заменяется")
                .arg(QDir::toNativeSeparators(file));
    return Result::Failed;
}

void FolderLock::holdToReplace(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    switch (take(folder)) {
    case Result::Taken:
    case Result::ReadOnly:
        return;
    case Result::Held:
        throw AppError(
            QStringLiteral("Папка базы данных «%1» открыта (%2). Закройте программу, которая с ней "
                           "работает, и повторите команду; ничего не изменено")
                .arg(QDir::toNativeSeparators(folder), m_holder.describe()));
    case Result::Failed:
        throw AppError(
            QStringLiteral("Папку базы данных «%1» не удалось закрепить: %2; ничего не изменено")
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
    // Removed while still locked, and only when it is ours.
    if (sameFile(it->handle, file))
        removeFile(file);
    closeFile(it->handle);
    heldFolders().erase(it);
}
