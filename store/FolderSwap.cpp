/*
 * Puts a finished folder in place with one platform call where it can, and otherwise with two
 * renames that are undone if the second fails.
 */
#include "FolderSwap.h"

#include "base/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool swapFolderIn(const QString &built,
                  const QString &target,
                  FolderSwapResult *result,
                  QString *why)
{
    *result = {};
    const bool exists = QFileInfo::exists(target);
    const Platform::RenameResult swapped = exists ? Platform::exchangePaths(built, target, why)
                                                  : Platform::renameNoReplace(built, target, why);
    if (swapped == Platform::RenameResult::Done) {
        if (exists)
            result->oldFolder = built;
        return true;
    }
    // Any result besides Done and Failed goes on to the two renames.
    if (swapped == Platform::RenameResult::Failed)
        return false;
    // No exchange on this file system: two renames, the old folder moved aside first.
    result->inOneStep = false;
    const QFileInfo info(target);
    QString old;
    if (exists) {
        // Stays in the target's own parent directory: /srv/BD becomes /srv/.BD.old- plus 12 random
        // hex digits, so leftovers of earlier swaps do not collide.
        old = QDir(info.absolutePath())
                  .filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".old-")
                            + QUuid::createUuid().toString(QUuid::Id128).left(12));
        if (!Platform::renamePath(target, old, why))
            return false;
    } else if (QFileInfo::exists(target)) {
        *why = systemReason(EEXIST);
        return false;
    }
    if (!Platform::renamePath(built, target, why)) {
        // The undo writes its error here, so `*why` keeps the reason the swap failed.
        QString ignored;
        if (!old.isEmpty())
            Platform::renamePath(old, target, &ignored);
        return false;
    }
    result->oldFolder = old;
    return true;
}
