/*
 * Command-line front end for backing up and restoring the database folder: it checks the words
 * given, picks defaults, and leaves the copying to the table backup functions. A backup takes its
 * source from an option or a search near the tool and its destination from the command or the
 * stored settings, then records the copy and, if asked, prunes old ones. Results go to standard
 * output and errors to standard error.
 */
#include "DbBackup.h"

#include "base/AppError.h"
#include "data/SettingsStore.h"
#include "store/BackupPrune.h"
#include "store/DbFolder.h"
#include "store/TableBackup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int usage(const char *text)
{
    err() << "usage: dbtool " << text << "\n";
    err().flush();
    return 2;
}

QString defaultBdFolder()
{
    // In the build, the calculator's BD folder: beside the calculator, which sits in ../app of
    // this tool. Installed, the folder the installed calculator works on: a BD beside it, else
    // the user's own copy.
    const QDir here(QCoreApplication::applicationDirPath());
    // The first folder that exists wins; its contents are not looked at.
    for (const QString &beside : {QStringLiteral("../app/BD"), QStringLiteral("BD")})
        if (QFileInfo(here.filePath(beside)).isDir())
            return QDir::cleanPath(here.filePath(beside));
    return userDbFolder();
}

} // namespace

int runBackup(const QStringList &args)
{
    const char *const usageText = "backup [--from <BD folder>] [--keep N] [<destination>]";
    QStringList rest = args;
    QString source = defaultBdFolder();
    int keep = 0; // 0: keep every backup
    // Each option is cut out of `rest` together with its value, wherever it stands, so that only
    // the destination remains. A repeated option is left in and ends in the usage text below.
    for (const QString option : {QStringLiteral("--from"), QStringLiteral("--keep")}) {
        const qsizetype at = rest.indexOf(option);
        if (at < 0)
            continue;
        if (at + 1 >= rest.size())
            return usage(usageText);
        const QString value = rest.at(at + 1);
        rest.remove(at, 2);
        if (option == QLatin1String("--from")) {
            source = value;
            continue;
        }
        bool ok = false;
        keep = value.toInt(&ok);
        // toInt() clears `ok` for text such as "abc"; 0 is refused too, since here it means that
        // no pruning was asked for.
        if (!ok || keep < 1) {
            err() << QStringLiteral(
                         "dbtool backup: «%1» — не число копий: укажите целое число от 1\n")
                         .arg(value);
            return 2;
        }
    }
    if (rest.size() > 1 || (!rest.isEmpty() && rest.at(0).startsWith(QLatin1Char('-'))))
        return usage(usageText);
    try {
        SettingsStore settings;
        // Without a destination, the folder of the last backup (the one the program asked for).
        const QString destination = rest.isEmpty() ? settings.backupFolder() : rest.at(0);
        if (destination.isEmpty())
            throw AppError(QStringLiteral(
                "Папка для резервных копий не задана: укажите её в команде или сделайте "
                "копию в программе («Заказы» → «Резервная копия базы…»)"));
        QTextStream(stdout) << backupTables(source, destination) << "\n";
        // Recorded only after the copy succeeded, and before pruning, so a failed prune does not
        // lose the record. The path is made absolute because the next run may start in another
        // directory.
        settings.recordBackup(QFileInfo(destination).absoluteFilePath(),
                              QDateTime::currentDateTimeUtc());
        if (keep > 0)
            for (const QString &old : pruneBackups(destination, keep))
                QTextStream(stdout) << QStringLiteral("Удалена старая копия: %1\n").arg(old);
        return 0;
    } catch (const AppError &e) {
        err() << "dbtool backup: " << e.text() << "\n";
        return 1;
    }
}

int runRestore(const QStringList &args)
{
    // A folder whose name begins with a dash has to be written as ./-name.
    if (args.size() != 2 || args.at(0).startsWith(QLatin1Char('-'))
        || args.at(1).startsWith(QLatin1Char('-')))
        return usage("restore <backup folder> <BD folder>");
    try {
        const QString kept = restoreTables(args.at(0), args.at(1));
        QTextStream out(stdout);
        out << QDir::cleanPath(QDir(args.at(1)).absolutePath()) << "\n";
        if (!kept.isEmpty())
            out << kept << "\n";
        return 0;
    } catch (const AppError &e) {
        err() << "dbtool restore: " << e.text() << "\n";
        return 1;
    }
}
