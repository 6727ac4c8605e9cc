/*
 * Puts a finished folder at a target path with one renameat2 call, and falls back to two plain
 * renames where the file system rejects its flags. Whether the target exists picks the flag:
 * exchange for an existing folder, no-replace for a missing one.
 */
#include "FolderSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool swapFolderIn(const QString &built, const QString &target, FolderSwapResult *result, QString *why)
{
    *result = {};
    const bool exists = QFileInfo::exists(target);
    const QByteArray from = QFile::encodeName(built), to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), exists ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
        if (exists)
            result->oldFolder = built;
        return true;
    }
    // renameat2 gives EINVAL for a flag the file system does not support; other errors end the
    // call with nothing moved.
    if (errno != EINVAL) {
        *why = systemReason(errno);
        return false;
    }
    // No exchange on this file system: two renames, the old folder moved aside first.
    result->inOneStep = false;
    const QFileInfo info(target);
    QString old;
    if (exists) {
        // A sibling stays in the same directory, as rename cannot cross file systems.
        old = QDir(info.absolutePath())
                  .filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".old-")
                            + QUuid::createUuid().toString(QUuid::Id128).left(12));
        if (::rename(to.constData(), QFile::encodeName(old).constData()) != 0) {
            *why = systemReason(errno);
            return false;
        }
    } else if (QFileInfo::exists(target)) {
        *why = systemReason(EEXIST);
        return false;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        *why = systemReason(errno);
        // Tries to move the old folder back; the reason is taken above, before this rename can
        // change errno.
        if (!old.isEmpty())
            ::rename(QFile::encodeName(old).constData(), to.constData());
        return false;
    }
    result->oldFolder = old;
    return true;
}
