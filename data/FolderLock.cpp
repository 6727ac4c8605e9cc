/*
 * Keeps a second program from working in a database folder by holding an flock on a lock file
 * inside it. Within one process the lock is shared: a table keyed by the folder's canonical path
 * keeps one descriptor and a count, so further FolderLock objects on the same folder only raise
 * the count, and the last one to let go removes the file and closes the descriptor. The host, pid
 * and program written into the file serve the message to the user; it is the flock that excludes.
 * The table is used under one mutex.
 */
#include "FolderLock.h"

#include "AppError.h"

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
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One locked folder of this process. The descriptor stays open while count is above zero, because
// closing it drops the flock.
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

// Compares device and inode, so a file deleted and made anew under the same name counts as another
// one. A path that cannot be read by stat also gives false.
bool sameFile(int fd, const QString &path)
{
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

// Lines that are missing give empty strings and pid 0, which describe() leaves out, so an empty or
// partly written file still yields a usable holder.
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

// Call with the lock held. A failed write is ignored, since the text only informs; truncating
// first keeps the tail of a longer, older text from staying behind.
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

FolderLock::Result FolderLock::take(const QString &folder)
{
    if (isTaken())
        return Result::Taken;
    m_holder = {};
    m_why.clear();
    // The canonical path resolves symbolic links, so different spellings of one folder share one
    // entry. It is empty when the folder does not exist.
    const QString key = QFileInfo(folder).canonicalFilePath();
    if (key.isEmpty()) {
        m_why = reason(ENOENT);
        return Result::Failed;
    }
    QMutexLocker locker(&mutex());
    auto it = heldFolders().find(key);
    // An flock belongs to the open file, not to the process: a second open here would collide with
    // our own lock, so a folder already held is only counted.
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
        // O_NOFOLLOW refuses a symbolic link in place of the lock file, O_NONBLOCK keeps a named
        // pipe from stalling the open, and O_CLOEXEC keeps programs started from here from
        // inheriting the lock.
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        // Without write access an existing file can still be opened for reading and locked, just
        // without our details in it. If there is none, nothing can be locked: the result is
        // ReadOnly and m_key stays empty.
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
            // Saved at once, because readHolder() and close() may change errno.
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

// Call before the first change to the folder, as the messages promise that nothing was changed. A
// folder that does not exist passes, and so does ReadOnly, where no lock is held.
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

// For a folder renamed while locked: the path stored at locking no longer leads to the lock file,
// so the present one is given.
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
    // With two holders the count goes from 2 to 1 and the lock stays; the next call brings it to 0
    // and goes on to remove the file.
    if (it == heldFolders().end() || --it->count > 0)
        return;
    const QString file = lockFileNow.isEmpty() ? it->file : lockFileNow;
    // Removed while still locked, and only when it is ours: whoever opens it next makes a new one.
    if (sameFile(it->fd, file))
        ::unlink(QFile::encodeName(file).constData());
    ::close(it->fd);
    heldFolders().erase(it);
}
