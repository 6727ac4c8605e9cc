// The Paradox import's driver: the folders checked, every source file found, the six tables
// imported into a locked working folder, which is then put in place.

#include "ParadoxImport.h"

#include "ParadoxImportInternal.h"

#include "data/FileModes.h"
#include "data/FolderLock.h"
#include "data/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace ParadoxImportInternal {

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
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

QList<ParadoxTableResult> importParadoxFolder(const ParadoxImportOptions &options,
                                              const std::function<void(const ParadoxTableResult &)> &progress)
{
    const QFileInfo sourceInfo(options.source);
    if (options.source.isEmpty() || !sourceInfo.isDir())
        throw AppError(QStringLiteral("The Paradox folder \"%1\" does not exist").arg(options.source));
    const QString source = sourceInfo.canonicalFilePath();

    if (options.destination.isEmpty())
        throw AppError(QStringLiteral("No folder given for the new BD folder"));
    const QString destination = cleanAbsolute(options.destination);
    const QFileInfo destInfo(destination);
    const QString name = destInfo.fileName();
    const QFileInfo parentInfo(destInfo.absolutePath());
    if (name.isEmpty() || !parentInfo.isDir())
        throw AppError(QStringLiteral("The folder \"%1\" that is to hold the new BD folder does not exist")
                           .arg(destInfo.absolutePath()));
    const QString parent = parentInfo.canonicalFilePath();
    const bool exists = destInfo.exists() || destInfo.isSymLink();
    if (exists && !options.force)
        throw AppError(QStringLiteral("The folder \"%1\" already exists; give --force to replace it").arg(destination));
    if (exists && (!destInfo.isDir() || destInfo.isSymLink()))
        throw AppError(QStringLiteral("\"%1\" exists and is not a folder; it is not replaced").arg(destination));
    const QString target = exists ? destInfo.canonicalFilePath() : QDir(parent).filePath(name);
    // Nothing is ever written into the source folder, and replacing the destination must not
    // remove the source with it.
    if (isSameOrInside(target, source))
        throw AppError(QStringLiteral("The new BD folder \"%1\" must not be the Paradox folder or lie inside it")
                           .arg(destination));
    if (isSameOrInside(source, target))
        throw AppError(QStringLiteral("The Paradox folder \"%1\" lies inside \"%2\", which would be replaced")
                           .arg(options.source, destination));

    // Every source file is looked up first, so that a missing one fails before any work.
    const QDir sourceDir(source);
    const QStringList entries = sourceDir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList sources, memos;
    for (const TableDef &def : Schema::tables()) {
        const QString path = findEntry(sourceDir, entries, def.file);
        if (path.isEmpty())
            throw AppError(QStringLiteral("The Paradox folder \"%1\" holds no table file \"%2\" (table %3)")
                               .arg(options.source, def.file, def.table));
        const QString memo = findEntry(sourceDir, entries, QFileInfo(path).completeBaseName() + QStringLiteral(".MB"));
        for (const QString &file : {path, memo})
            if (!file.isEmpty() && !isRegularFile(file))
                throw AppError(QStringLiteral("%1 (table %2): it is not a regular file")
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
                throw AppError(QStringLiteral("the new table file \"%1\" was not created").arg(def.file));
            results.append(importTable(def, sources[i], memos[i], targetFile, options.codePage, options.stallMs));
        } catch (const Interrupted &) {
            throw;
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("%1 (table %2): %3").arg(QDir::toNativeSeparators(sources[i]), def.table, e.text()));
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
