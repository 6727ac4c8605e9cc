#pragma once

#include <QString>
#include <QtGlobal>

// The few system calls that differ between Linux and Windows, behind one interface: each has
// its Linux and its Windows implementation (Platform.cpp), and the rest of the program calls
// only these.
namespace Platform {

// Whether a process with this id is running on this machine. True when that cannot be told
// (a process of another user that may not be asked): only a process known to have ended
// counts as gone.
bool processRunning(qint64 pid);

enum class RenameResult { Done, Failed, NotSupported };

// Exchanges two existing paths (files or folders) in one step: each then bears the other's
// name. NotSupported where the file system or the system cannot (Windows has no such call);
// nothing has changed then.
RenameResult exchangePaths(const QString &a, const QString &b, QString *why);

// Renames `from` to `to`, never replacing a `to` that exists (or appears meanwhile): Failed
// then. NotSupported where the file system cannot tell; nothing has changed then.
RenameResult renameNoReplace(const QString &from, const QString &to, QString *why);

// A plain rename, as the system's rename does it (a file at `to` is replaced).
bool renamePath(const QString &from, const QString &to, QString *why);

// The text the system gives for one of its error numbers (errno on Linux, GetLastError()
// on Windows).
QString systemReason(int error);

// A function of a library the process has already loaded (never loading one): nullptr when
// the library is not loaded or lacks the function. `linuxName` ("libpq.so.5") and
// `windowsName` ("libpq.dll") name the library on each system.
void *loadedLibraryFunction(const char *linuxName, const char *windowsName, const char *function);

// Whether a connected socket has something to read (or has been closed by its peer) right
// now, without waiting.
bool socketHasInput(qintptr socket);

// The name a program was started by, as its messages give it: the file name of its first
// argument, without the ".exe" that Windows programs carry.
QString commandName(const QString &firstArgument);

} // namespace Platform
