/*
 * Turns the result of the store's folder swap into the tools' behaviour: failure becomes an
 * exception, and a replaced folder is deleted.
 */
#include "FolderSwap.h"

#include "base/AppError.h"
#include "store/FolderSwap.h"

#include <QDir>

void putFolderInPlace(const QString &built, const QString &target)
{
    FolderSwapResult swapped;
    QString why;
    if (!swapFolderIn(built, target, &swapped, &why))
        throw AppError(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3").arg(built, target, why));
    if (!swapped.oldFolder.isEmpty())
        QDir(swapped.oldFolder).removeRecursively();
}
