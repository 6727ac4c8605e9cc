#include "FolderSwap.h"

#include "data/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

void putFolderInPlace(const QString &built, const QString &target)
{
    const bool exists = QFileInfo::exists(target);
    const QByteArray from = QFile::encodeName(built), to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), exists ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
        if (exists)
            QDir(built).removeRecursively(); // the old folder, under the built one's name
        return;
    }
    if (errno != EINVAL)
        throw AppError(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3")
                           .arg(built, target, QString::fromLocal8Bit(std::strerror(errno))));
    // No exchange on this file system: two renames, the old folder moved aside first.
    const QFileInfo info(target);
    const QString parent = info.absolutePath();
    QString old;
    if (exists) {
        QTemporaryDir aside(parent + QStringLiteral("/.") + info.fileName() + QStringLiteral(".old-XXXXXX"));
        if (!aside.isValid())
            throw AppError(QStringLiteral("Cannot create a temporary folder in \"%1\"").arg(parent));
        aside.setAutoRemove(false);
        old = aside.path();
        QDir().rmdir(old);
        if (!QDir().rename(target, old))
            throw AppError(QStringLiteral("Cannot move the folder \"%1\" aside").arg(target));
    }
    if (!QDir().rename(built, target)) {
        if (!old.isEmpty())
            QDir().rename(old, target);
        throw AppError(QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(built, target));
    }
    if (!old.isEmpty())
        QDir(old).removeRecursively();
}
