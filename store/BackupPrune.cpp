/*
 * Lists the dated backups in a folder and deletes the oldest. A folder counts only when its name
 * parses and its contents pass a check, and pruneBackups() removes only what datedBackups()
 * listed.
 */
#include "BackupPrune.h"

#include "BackupName.h"
#include "base/AppError.h"

#include <QDir>

#include <algorithm>

namespace {

// A folder made by a backup holds the table files and nothing else.
bool looksLikeBackup(const QDir &dir)
{
    // One subfolder, even a hidden one, rules the folder out, which matters because pruning
    // deletes recursively.
    if (!dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        return false;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    return std::any_of(files.begin(), files.end(), [](const QString &f) {
        return f.compare(QStringLiteral("Davirid.DB"), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

QStringList datedBackups(const QString &destination)
{
    struct Entry
    {
        QString stamp;
        int number;
        QString path;
    };
    QList<Entry> found;
    const QDir dest(destination);
    for (const QString &name : dest.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QString stamp;
        int number = 0;
        if (!BackupName::read(name, &stamp, &number) || !looksLikeBackup(QDir(dest.filePath(name))))
            continue;
        found.append({stamp, number, dest.filePath(name)});
    }
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) {
        // Stamps have fixed width with the year first, so text order is time order; numbers
        // compare as integers, putting "-10" after "-2".
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    });
    QStringList paths;
    for (const Entry &e : found)
        paths << e.path;
    return paths;
}

QStringList pruneBackups(const QString &destination, int keep)
{
    const QStringList all = datedBackups(destination);
    QStringList removed;
    // With 5 backups and keep 3, i takes 0 and 1, so the two oldest go.
    for (qsizetype i = 0; i + keep < all.size(); ++i) {
        QDir old(all.at(i));
        if (!old.removeRecursively())
            throw AppError(QStringLiteral("Старая резервная копия «%1» не удаляется")
                               .arg(QDir::toNativeSeparators(all.at(i))));
        removed << all.at(i);
    }
    return removed;
}
