#include "DbFolder.h"

#include "Database.h"
#include "FolderLock.h"
#include "base/AppError.h"
#include "base/FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

QString installedDbFolder(const QString &executableFile)
{
    const QDir bin = QFileInfo(executableFile).absoluteDir();
    return QDir::cleanPath(bin.filePath(QStringLiteral("../share/shutter-calc/BD")));
}

namespace {

// Copies the files of `from` into a new folder `to`: first into a temporary folder beside it,
// renamed to `to` once every file is there.
void copyFolder(const QString &from, const QString &to)
{
    auto fail = [&](const QString &why) {
        throw AppError(QStringLiteral("Не удалось скопировать папку базы «%1» в «%2»: %3")
                           .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), why));
    };
    const QFileInfo target(to);
    if (!QDir().mkpath(target.absolutePath()))
        fail(QStringLiteral("папка «%1» не создаётся")
                 .arg(QDir::toNativeSeparators(target.absolutePath())));
    QTemporaryDir partial(target.absoluteFilePath() + QStringLiteral(".part-XXXXXX"));
    if (!partial.isValid())
        fail(partial.errorString());
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Readable
                                                         | QDir::Hidden);
    for (const QFileInfo &f : files) {
        if (f.fileName() == QLatin1String(FolderLock::fileName))
            continue; // a program's lock, not the data
        const QString copy = QDir(partial.path()).filePath(f.fileName());
        QFile source(f.absoluteFilePath());
        if (!source.copy(copy))
            fail(source.errorString());
    }
    // The installed files are read-only; the user's copy is written to, by the user alone.
    if (!makePrivate(partial.path()))
        fail(QStringLiteral("права доступа не устанавливаются"));
    if (!QDir().rename(partial.path(), target.absoluteFilePath())) {
        if (QFileInfo(to).isDir()) // made meanwhile by another start of the program
            return;
        fail(QStringLiteral("папка не переименовывается"));
    }
    partial.setAutoRemove(false);
}

} // namespace

QString dbFolderInUse(const QString &executableFile, const QString &userCopy)
{
    const QString beside = dbFolderForExecutable(executableFile);
    if (QFileInfo(beside).isDir() || userCopy.isEmpty())
        return beside;
    if (QFileInfo(userCopy).isDir())
        return userCopy;
    const QString installed = installedDbFolder(executableFile);
    if (!QFileInfo(installed).isDir())
        return beside;
    copyFolder(installed, userCopy);
    return userCopy;
}

QString userDbFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/BD");
}
