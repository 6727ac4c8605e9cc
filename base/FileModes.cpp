#include "FileModes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
// Windows has no POSIX modes: a folder and its files take the access rights (ACL) of the
// folder they are made in, and the per-user copy of the BD folder lies in the user's own
// profile (%APPDATA%), which only the user and the administrators reach. What is left to set
// is the read-only attribute, which a copy keeps from a read-only installed file.
unsigned currentUmask()
{
    return 022;
}

bool giveUmaskModes(const QString &)
{
    return true;
}

bool makePrivate(const QString &folder)
{
    bool ok = true;
    for (const QFileInfo &f :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(f.absoluteFilePath());
        ok = file.setPermissions(file.permissions() | QFileDevice::WriteOwner
                                 | QFileDevice::WriteUser)
             && ok;
    }
    return ok;
}
#else
#include <sys/stat.h>

namespace {

bool setModes(const QString &folder, mode_t folderMode, mode_t fileMode)
{
    bool ok = ::chmod(QFile::encodeName(folder).constData(), folderMode) == 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System
                                                           | QDir::NoSymLinks);
    for (const QFileInfo &f : files)
        ok = ::chmod(QFile::encodeName(f.absoluteFilePath()).constData(), fileMode) == 0 && ok;
    return ok;
}

} // namespace

unsigned currentUmask()
{
    // The kernel tells it (Linux 4.7 and later); umask() alone cannot read it without setting
    // it, which would change it for a moment for every thread.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mask & 0777;
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask & 0777;
}

bool giveUmaskModes(const QString &folder)
{
    const mode_t mask = mode_t(currentUmask());
    return setModes(folder, 0777 & ~mask, 0666 & ~mask);
}

bool makePrivate(const QString &folder)
{
    return setModes(folder, 0700, 0600);
}
#endif
