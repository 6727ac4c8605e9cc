#pragma once

#include <QString>

// Who holds a BD folder, as its lock file says.
struct FolderLockHolder
{
    QString host;
    qint64 pid = 0;
    QString program;
    // "программа «dbtool», компьютер «seat2», процесс 4711" (what is known of it).
    QString describe() const;
};

// The lock a process holds on a BD folder while it works there: the hidden file
// `FolderLock::fileName` in the folder, locked with flock() and naming the host, the process and
// the program. The kernel lets go of it when the process ends however it ends, so the file a
// killed process left is simply taken over; a network file system passes the lock on to its
// server, so seats sharing the folder see each other's locks. The file is removed when the
// lock is let go. Within one process the lock of a folder is shared: every connection of the
// program to the folder counts, the last to let go removes it.
class FolderLock
{
public:
    static constexpr const char *fileName = ".shutter-calc.lock";

    enum class Result {
        Taken,    // this process holds the folder now
        Held,     // another process holds it (see holder())
        ReadOnly, // no lock file can be made (the folder cannot be written): nothing to hold
        Failed    // the lock file cannot be used (see why())
    };

    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Locks `folder` (an existing folder). Does nothing but return Taken when held already.
    Result take(const QString &folder);
    bool isTaken() const { return !m_key.isEmpty(); }
    // For a command that replaces the folder (restore, import, create): takes the lock of an
    // existing folder and holds it until the folder is replaced. Throws AppError when a program
    // has the folder open, or the lock cannot be taken; a folder that cannot be written is
    // replaced without one.
    void holdToReplace(const QString &folder);
    const FolderLockHolder &holder() const { return m_holder; }
    const QString &why() const { return m_why; }

    // Lets go: the lock file is removed (by the last holder in this process) and unlocked.
    void release();
    // Lets go of a folder that was renamed to `folderNow` while held (the lock file went with
    // it): the file is removed from there.
    void releaseMovedTo(const QString &folderNow);

private:
    void let(const QString &lockFileNow);
    QString m_key; // the folder's canonical path while taken
    FolderLockHolder m_holder;
    QString m_why;
};

// The Russian text that a folder in use by `holder` cannot be opened: who has it and that
// several seats share their tables on a server.
QString folderInUseText(const QString &folder, const FolderLockHolder &holder);
