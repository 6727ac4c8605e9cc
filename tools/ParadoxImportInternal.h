#pragma once

// What the pieces of the Paradox import share: the interruption by a signal, the reading child
// and its messages, one table's import and the working folder. Not for use outside the import.

#include "ParadoxImport.h"

#include "base/AppError.h"
#include "store/Schema.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/types.h>

namespace ParadoxImportInternal {

// Ctrl-C and SIGTERM: the handler notes the signal and wakes the waiting import through a pipe
// (the self-pipe trick), so that the import ends at once, also while a table is being read.
extern volatile std::sig_atomic_t g_signal;
extern int g_wakePipe[2];

class Interrupted : public AppError
{
public:
    explicit Interrupted(int sig)
        : AppError(QStringLiteral("Перенос прерван (%1); ничего не записано")
                       .arg(QString::fromLocal8Bit(strsignal(sig))))
        , signal(sig)
    {}
    int signal;
};

// Throws Interrupted once a signal has arrived.
void checkInterrupted();

// A table is read in a child process of its own, which sends the rows, converted to what our
// table stores, through a pipe. Whatever the reading library does with a damaged file (loop,
// crash, read without end), the import stays in control: it stops the reader when a signal
// arrives, when the reader sends nothing for `stallMs`, or when it dies, and says so.
enum class Message : quint8 { Header = 1, Row = 2, Failure = 3, Done = 4 };

// The reading child; stopped and reaped however the scope is left.
class Reader
{
public:
    Reader(const TableDef &def, const QString &sourcePath, const QString &memoPath, int codePage);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The next message; throws when a signal arrives, the reader stalls or dies.
    Message next(QByteArray *payload, int stallMs);

private:
    QString endOfReader();

    pid_t m_pid = -1;
    int m_fd = -1;
    QByteArray m_buffer;
};

// Reads one table through a Reader and stores its rows in the new table file `targetPath`.
ParadoxTableResult importTable(const TableDef &def,
                               const QString &sourcePath,
                               const QString &memoPath,
                               const QString &targetPath,
                               int codePage,
                               int stallMs);

QString cleanAbsolute(const QString &path);

// The working folder of an import: created beside the destination and locked (flock on the
// folder itself) for as long as the import runs, so that a later import can tell a folder left
// by a killed one (unlocked) from one still in use. Removed unless released.
class WorkFolder
{
public:
    WorkFolder(const QString &parent, const QString &name);
    ~WorkFolder() { remove(); }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    static QString prefix(const QString &name)
    {
        return QLatin1Char('.') + name + QStringLiteral(".import-");
    }
    const QString &path() const { return m_path; }
    void release()
    {
        m_path.clear();
    } // the folder has been moved into place; the lock goes with the process

private:
    void remove();

    QString m_path;
    int m_fd = -1;
};

// Removes the working folders of earlier imports to the same destination whose process is gone
// (their lock is free). Folders still locked belong to an import that is running.
void clearStaleWorkFolders(const QString &parent, const QString &name);

// Puts the finished working folder in place at `target` (exchanged with the folder there when
// `exists`); on failure the destination is left as it was.
void putInPlace(WorkFolder &work,
                const QString &target,
                bool exists,
                const QString &destination,
                const QString &parent,
                const std::function<void(const QString &)> &notice);

} // namespace ParadoxImportInternal
