/*
 * Lets tests of file permissions give a true answer whoever runs them. POSIX modes do not hold
 * root, so a row started as root is run again in a child process under the "nobody" account, and
 * the child's outcome becomes the outcome of the row. ModeChange sets a mode for as long as the
 * object lives and puts the old one back in its destructor if the change took effect. On Windows
 * there is no rerun, and a mode change becomes the read-only attribute.
 */
#include "OrdinaryUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>

// Windows has no root account to leave, nor POSIX modes: a row runs as the user who runs the
// test, and a mode change is the read-only attribute of a file.
bool OrdinaryUser::mustRerun()
{
    return false;
}

void OrdinaryUser::rerunCurrentRow()
{
    QSKIP("Windows has no POSIX user to switch to");
}

// Only the owner's read and write bits of `mode` count here: 0444 sets the read-only attribute,
// 0644 clears it, and 0000 is reported as unsupported before the file is touched.
ModeChange::ModeChange(const QString &path, unsigned mode)
    : m_path(path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        m_unsupported = QStringLiteral(
            "Windows has no modes for folders (a folder's read-only attribute keeps "
            "nothing from being made or changed in it)");
        return;
    }
    if (!(mode & 0400)) {
        m_unsupported = QStringLiteral(
            "Windows has no attribute that keeps a file's owner from reading it");
        return;
    }
    const DWORD changed = (mode & 0200) ? attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)
                                        : attributes | FILE_ATTRIBUTE_READONLY;
    // The full set of attributes is kept, so the destructor restores the others too.
    m_old = attributes;
    m_ok = SetFileAttributesW(native.c_str(), changed) != 0;
    // The attribute is put to the test by opening the file for writing, which changes nothing in
    // it. If the open succeeds, the attribute is taken back at once and m_ok cleared, so the
    // destructor has nothing to undo.
    if (m_ok && (changed & FILE_ATTRIBUTE_READONLY)) {
        // Wine keeps the attribute as the file's mode bits, which do not hold root.
        const HANDLE h = CreateFileW(native.c_str(),
                                     GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr,
                                     OPEN_EXISTING,
                                     0,
                                     nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            SetFileAttributesW(native.c_str(), m_old);
            m_ok = false;
            m_unsupported = QStringLiteral(
                "the read-only attribute does not keep this user from writing "
                "(Wine run as root keeps it as mode bits, which root is not held to)");
        }
    }
}

ModeChange::~ModeChange()
{
    if (m_ok)
        SetFileAttributesW(QDir::toNativeSeparators(m_path).toStdWString().c_str(), m_old);
}
#else
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The defaults serve when the system has no "nobody" entry.
struct Ids
{
    uid_t uid = 65534;
    gid_t gid = 65534;
};

Ids nobody()
{
    Ids ids;
    if (const passwd *pw = ::getpwnam("nobody")) {
        ids.uid = pw->pw_uid;
        ids.gid = pw->pw_gid;
    }
    return ids;
}

// The child's exit code when it could not give up root; the parent turns it into a skip.
constexpr int kCannotSwitch = 125;

} // namespace

bool OrdinaryUser::mustRerun()
{
    return ::geteuid() == 0;
}

// QVERIFY and QSKIP leave only this function, so the caller must end its own row afterwards. In
// the child mustRerun() is false, so there the row's real body runs.
void OrdinaryUser::rerunCurrentRow()
{
    const Ids ids = nobody();
    // A home, configuration and runtime folder the child may write to, removed after.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The folder was made by root for its owner alone, so the child could not use it without the
    // new owner.
    QVERIFY(::chown(QFile::encodeName(home.path()).constData(), ids.uid, ids.gid) == 0);
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(::chown(QFile::encodeName(runtime).constData(), ids.uid, ids.gid) == 0);

    // Qt Test takes "function:tag" as an argument to run a single data row.
    QString row = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        row += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
               runtime); // else Qt leaves /tmp/runtime-<user> behind
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before the test program is loaded. The groups and the group ID go first,
    // because after setuid() the process no longer has the right to change them. _exit() avoids
    // running the exit handlers copied from the parent.
    child.setChildProcessModifier([ids] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(ids.gid) != 0 || ::setuid(ids.uid) != 0)
            ::_exit(kCannotSwitch);
    });
    child.start(QCoreApplication::applicationFilePath(), {row});
    if (!child.waitForStarted())
        QSKIP("no child process could be started as an ordinary user");
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // These codes are read as the program not having run at all, so the row is skipped with the
    // end of the output as the reason.
    if (child.exitStatus() == QProcess::NormalExit
        && (child.exitCode() == kCannotSwitch || child.exitCode() == 126 || child.exitCode() == 127))
        QSKIP(qPrintable(QStringLiteral("the test could not run as an ordinary user: ")
                         + output.right(300)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
    // A skipped row also exits with 0, so the output is searched to keep it from counting as a
    // pass. The search is case-sensitive, so "skipped" in the totals line does not match.
    QVERIFY2(!output.contains(QLatin1String("SKIP")), qPrintable(output));
}

ModeChange::ModeChange(const QString &path, unsigned mode)
    : m_path(path)
{
    struct stat st;
    const QByteArray p = QFile::encodeName(path);
    if (::lstat(p.constData(), &st) != 0)
        return;
    // The mask drops the file type bits and keeps what chmod() takes: 0100644 becomes 0644.
    m_old = st.st_mode & 07777;
    m_ok = ::chmod(p.constData(), mode) == 0;
}

ModeChange::~ModeChange()
{
    if (m_ok)
        ::chmod(QFile::encodeName(m_path).constData(), m_old);
}
#endif
