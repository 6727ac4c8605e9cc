// The working folder of the Paradox import: created and locked beside the destination, the
// folders that killed imports left behind removed, and the finished folder swapped into place.

#include "ParadoxImportInternal.h"

#include "store/FolderSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ParadoxImportInternal {

// Gives an import a private folder to build in and later publishes it by a folder swap. A lock on
// the folder's own descriptor marks it as in use: the constructor takes it, and
// clearStaleWorkFolders tries the same lock on folders with the same prefix to decide which to
// delete. Until putInPlace has swapped the folder in, leaving the scope deletes it; after
// release() the destructor's remove() finds an empty path and only closes the descriptor.
WorkFolder::WorkFolder(const QString &parent, const QString &name)
{
    const QByteArray templ = QFile::encodeName(
        QDir(parent).filePath(prefix(name) + QStringLiteral("XXXXXX")));
    QByteArray path = templ;
    if (!::mkdtemp(path.data()))
        throw AppError(QStringLiteral("В папке «%1» не создаётся рабочая папка: %2")
                           .arg(parent, QString::fromLocal8Bit(std::strerror(errno))));
    m_path = QFile::decodeName(path);
    m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        remove();
        throw AppError(QStringLiteral("Рабочая папка «%1» не блокируется").arg(m_path));
    }
}

void WorkFolder::remove()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    m_path.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void clearStaleWorkFolders(const QString &parent, const QString &name)
{
    const QString prefix = WorkFolder::prefix(name);
    const QDir dir(parent);
    // For the name "BD" the pattern is ".BD.import-*"; the leading dot makes these folders hidden,
    // so QDir::Hidden is needed to list them.
    for (const QString &entry :
         dir.entryList({prefix + QLatin1Char('*')},
                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = dir.filePath(entry);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // With LOCK_NB a lock held by a running import fails at once and its folder is skipped.
        // The kernel drops a flock with its last open descriptor, also when a process is killed,
        // so getting the lock means that nobody holds it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

void putInPlace(WorkFolder &work,
                const QString &target,
                bool exists,
                const QString &destination,
                const QString &parent,
                const std::function<void(const QString &)> &notice)
{
    const QString notMoved
        = exists ? QStringLiteral(
              "Новая папка BD не встаёт на место «%1»; старая оставлена как была: %2")
                 : QStringLiteral("Новая папка BD не встаёт на место «%1»: %2");
    FolderSwapResult swapped;
    QString why;
    // Throwing before release() leaves the path in `work`, so its destructor still deletes the
    // unfinished folder.
    if (!swapFolderIn(work.path(), target, &swapped, &why))
        throw AppError(notMoved.arg(destination, why));
    // The working folder is the BD folder now; what was in place before is removed.
    work.release();
    if (!swapped.inOneStep && notice)
        notice(QStringLiteral("файловая система «%1» не меняет папки местами за один шаг; "
                              "старая папка сначала отодвинута в сторону")
                   .arg(parent));
    if (!swapped.oldFolder.isEmpty())
        QDir(swapped.oldFolder).removeRecursively();
}

} // namespace ParadoxImportInternal
