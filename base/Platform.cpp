/*
 * Implements the same small set of system calls twice, with Q_OS_WIN choosing the half at compile
 * time, so a changed contract has to be carried into both. The path operations turn the system's
 * error number into text through systemReason() and write it to `why` only when they report
 * failure; a NotSupported result leaves `why` untouched. The process check answers "running"
 * whenever the system leaves doubt.
 */
#include "Platform.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>
// clang-format off
#include <windows.h>
// clang-format on
#else
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#endif

namespace Platform {

QString commandName(const QString &firstArgument)
{
    QString name = QFileInfo(firstArgument).fileName();
#ifdef Q_OS_WIN
    // "Calc.EXE" becomes "Calc"; the comparison ignores case because Windows file names do.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
#endif
    return name;
}

#ifdef Q_OS_WIN

namespace {

std::wstring wide(const QString &path)
{
    return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
}

QString lastReason()
{
    // Must run straight after the failed call, since another system call may overwrite the
    // thread's last error.
    return systemReason(int(GetLastError()));
}

} // namespace

bool processRunning(qint64 pid)
{
    // A larger id would be cut to 32 bits by the DWORD cast and ask about another process:
    // 4294967297 would become 1.
    if (pid <= 0 || pid > qint64(0xffffffffu))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so the exit code
    // decides, not the successful opening.
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return !ended;
}

RenameResult exchangePaths(const QString &, const QString &, QString *)
{
    // ReplaceFile exchanges files only, and not in one step with the old one kept.
    return RenameResult::NotSupported;
}

RenameResult renameNoReplace(const QString &from, const QString &to, QString *why)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing target.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return RenameResult::Done;
    *why = lastReason();
    return RenameResult::Failed;
}

bool renamePath(const QString &from, const QString &to, QString *why)
{
    if (MoveFileExW(wide(from).c_str(),
                    wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *why = lastReason();
    return false;
}

QString systemReason(int error)
{
    return qt_error_string(error);
}

void *loadedLibraryFunction(const char *, const char *windowsName, const char *function)
{
    // Finds only a module already mapped into the process and adds no reference to it.
    HMODULE module = GetModuleHandleA(windowsName);
    return module ? reinterpret_cast<void *>(GetProcAddress(module, function)) : nullptr;
}

bool socketHasInput(qintptr socket)
{
    WSAPOLLFD p{};
    p.fd = SOCKET(socket);
    p.events = POLLRDNORM;
    return WSAPoll(&p, 1, 0) > 0;
}

#else

bool processRunning(qint64 pid)
{
    // kill() takes zero and negative ids as process groups. The cast there and back rejects an id
    // that does not fit pid_t.
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // Signal 0 delivers nothing and only checks the target. A refusal such as EPERM still proves
    // that the process exists; ESRCH alone means that it is gone.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

RenameResult exchangePaths(const QString &a, const QString &b, QString *why)
{
    if (::renameat2(AT_FDCWD,
                    QFile::encodeName(a).constData(),
                    AT_FDCWD,
                    QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE)
        == 0)
        return RenameResult::Done;
    // EINVAL is how the kernel answers when the file system does not support the flag, so the
    // caller can choose another way instead of reporting an error.
    if (errno == EINVAL)
        return RenameResult::NotSupported;
    *why = systemReason(errno);
    return RenameResult::Failed;
}

RenameResult renameNoReplace(const QString &from, const QString &to, QString *why)
{
    if (::renameat2(AT_FDCWD,
                    QFile::encodeName(from).constData(),
                    AT_FDCWD,
                    QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE)
        == 0)
        return RenameResult::Done;
    if (errno == EINVAL)
        return RenameResult::NotSupported;
    *why = systemReason(errno);
    return RenameResult::Failed;
}

bool renamePath(const QString &from, const QString &to, QString *why)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why = systemReason(errno);
    return false;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void *loadedLibraryFunction(const char *linuxName, const char *, const char *function)
{
    // RTLD_NOLOAD yields a handle only when the library is already in the process; otherwise the
    // result is null.
    void *library = ::dlopen(linuxName, RTLD_NOW | RTLD_NOLOAD);
    return library ? ::dlsym(library, function) : nullptr;
}

bool socketHasInput(qintptr socket)
{
    // The zero timeout makes poll() return at once. Hang-ups and errors are reported without being
    // asked for, so a closed connection counts as input too.
    pollfd p{int(socket), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

#endif

} // namespace Platform
