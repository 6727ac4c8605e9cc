// The Paradox import's driver: the folders checked, every source file found, the six tables
// imported into a locked working folder, which is then put in place.

#include "ParadoxImport.h"

#include "ParadoxImportInternal.h"

#include "base/FileModes.h"
#include "store/FolderLock.h"
#include "store/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace ParadoxImportInternal {

// Works on the text of the path, so the path need not exist and links stay unresolved. A trailing
// slash goes: "BD/" still yields the file name "BD" later.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace ParadoxImportInternal

using namespace ParadoxImportInternal;

namespace {

// The entry of `dir` named `name` without regard to case (an exact match preferred).
QString findEntry(const QDir &dir, const QStringList &entries, const QString &name)
{
    // Holds the first match that differs only in case while the search goes on for an exact one.
    // Stays empty when nothing matches, which callers test for.
    QString found;
    for (const QString &e : entries) {
        if (e == name)
            return dir.filePath(e);
        if (found.isEmpty() && e.compare(name, Qt::CaseInsensitive) == 0)
            found = dir.filePath(e);
    }
    return found;
}

bool isRegularFile(const QString &path)
{
    // stat() follows links, so a link to a regular file passes, while a pipe or a device does not.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    return path == folder
           || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder
                                                                : folder + QLatin1Char('/'));
}

} // namespace

QList<ParadoxTableResult> importParadoxFolder(
    const ParadoxImportOptions &options,
    const std::function<void(const ParadoxTableResult &)> &progress)
{
    const QFileInfo sourceInfo(options.source);
    if (options.source.isEmpty() || !sourceInfo.isDir())
        throw AppError(QStringLiteral("Папки Paradox «%1» нет").arg(options.source));
    const QString source = sourceInfo.canonicalFilePath();

    if (options.destination.isEmpty())
        throw AppError(QStringLiteral("Не указана новая папка BD"));
    const QString destination = cleanAbsolute(options.destination);
    const QFileInfo destInfo(destination);
    const QString name = destInfo.fileName();
    const QFileInfo parentInfo(destInfo.absolutePath());
    if (name.isEmpty() || !parentInfo.isDir())
        throw AppError(QStringLiteral("Папки «%1», в которой должна лежать новая папка BD, нет")
                           .arg(destInfo.absolutePath()));
    const QString parent = parentInfo.canonicalFilePath();
    const bool exists = destInfo.exists() || destInfo.isSymLink();
    if (exists && !options.force)
        throw AppError(QStringLiteral("Папка «%1» уже есть; чтобы заменить её, укажите --force")
                           .arg(destination));
    if (exists && (!destInfo.isDir() || destInfo.isSymLink()))
        throw AppError(
            QStringLiteral("«%1» есть, но это не папка; она не заменяется").arg(destination));
    const QString target = exists ? destInfo.canonicalFilePath() : QDir(parent).filePath(name);
    // Nothing is ever written into the source folder, and replacing the destination must not
    // remove the source with it.
    if (isSameOrInside(target, source))
        throw AppError(
            QStringLiteral("Новая папка BD «%1» не может быть папкой Paradox или лежать в ней")
                .arg(destination));
    if (isSameOrInside(source, target))
        throw AppError(QStringLiteral("Папка Paradox «%1» лежит в заменяемой папке «%2»")
                           .arg(options.source, destination));

    // Every source file is looked up first, so that a missing one fails before any work.
    const QDir sourceDir(source);
    const QStringList entries = sourceDir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList sources, memos;
    for (const TableDef &def : Schema::tables()) {
        const QString path = findEntry(sourceDir, entries, def.file);
        if (path.isEmpty())
            throw AppError(
                QStringLiteral("В папке Paradox «%1» нет файла таблицы «%2» (таблица %3)")
                    .arg(options.source, def.file, def.table));
        const QString memo = findEntry(sourceDir,
                                       entries,
                                       QFileInfo(path).completeBaseName() + QStringLiteral(".MB"));
        for (const QString &file : {path, memo})
            if (!file.isEmpty() && !isRegularFile(file))
                throw AppError(QStringLiteral("%1 (таблица %2): это не обычный файл")
                                   .arg(QDir::toNativeSeparators(file), def.table));
        sources.append(path);
        memos.append(memo);
    }

    checkInterrupted();
    // A folder a program has open is not replaced under it: refused at once, and held while
    // it is replaced (not while the tables are read, so that an import killed meanwhile leaves
    // the folder as it was).
    if (exists)
        FolderLock().holdToReplace(target);
    clearStaleWorkFolders(parent, name);
    WorkFolder work(parent, name);
    Schema::createTables(work.path());
    // The modes of the user's umask, as for any folder the user makes.
    giveUmaskModes(work.path());
    const QDir workDir(work.path());
    const QStringList created = workDir.entryList(QDir::Files);

    QList<ParadoxTableResult> results;
    const QList<TableDef> &defs = Schema::tables();
    for (int i = 0; i < defs.size(); ++i) {
        const TableDef &def = defs[i];
        const QString targetFile = findEntry(workDir, created, def.file);
        try {
            if (targetFile.isEmpty())
                throw AppError(QStringLiteral("новый файл таблицы «%1» не создан").arg(def.file));
            results.append(importTable(def,
                                       sources[i],
                                       memos[i],
                                       targetFile,
                                       options.codePage,
                                       options.stallMs));
        } catch (const Interrupted &) {
            throw;
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("%1 (таблица %2): %3")
                               .arg(QDir::toNativeSeparators(sources[i]), def.table, e.text()));
        }
        if (progress)
            progress(results.last());
    }
    checkInterrupted();

    // All six tables are stored: put the folder in place in one step.
    FolderLock lock;
    if (exists)
        lock.holdToReplace(target);
    putInPlace(work, target, exists, destination, parent, options.notice);
    return results;
}
