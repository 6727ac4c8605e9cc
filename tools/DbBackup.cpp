/*
 * Command-line front for backing up and restoring table files. Both commands check their words
 * first, leave the work to backupTables or restoreTables, and turn an AppError into a message on
 * stderr and exit code 1. Only resulting paths go to stdout, so a script can read them.
 */
#include "DbBackup.h"

#include "data/AppError.h"
#include "data/TableBackup.h"

#include <QCoreApplication>
#include <QDir>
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

// With the tool in "/opt/calc/tools" this gives "/opt/calc/app/BD".
QString defaultBdFolder()
{
    // The calculator's BD folder: beside the calculator, which sits in ../app of this tool.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/BD"));
}

} // namespace

int runBackup(const QStringList &args)
{
    QStringList rest = args;
    QString source = defaultBdFolder();
    const qsizetype from = rest.indexOf(QStringLiteral("--from"));
    if (from >= 0) {
        if (from + 1 >= rest.size())
            return usage("backup [--from <BD folder>] <destination>");
        source = rest.at(from + 1);
        // Taking out the option and its value leaves just the destination, wherever --from stood.
        // A second --from stays in the list and fails the size check below.
        rest.remove(from, 2);
    }
    if (rest.size() != 1 || rest.at(0).startsWith(QLatin1Char('-')))
        return usage("backup [--from <BD folder>] <destination>");
    try {
        QTextStream(stdout) << backupTables(source, rest.at(0)) << "\n";
        return 0;
    } catch (const AppError &e) {
        err() << "dbtool backup: " << e.text() << "\n";
        return 1;
    }
}

int runRestore(const QStringList &args)
{
    if (args.size() != 2 || args.at(0).startsWith(QLatin1Char('-')) || args.at(1).startsWith(QLatin1Char('-')))
        return usage("restore <backup folder> <BD folder>");
    try {
        const QString kept = restoreTables(args.at(0), args.at(1));
        QTextStream out(stdout);
        out << QDir::cleanPath(QDir(args.at(1)).absolutePath()) << "\n";
        // A second line appears only when restoreTables names a kept folder.
        if (!kept.isEmpty())
            out << kept << "\n";
        return 0;
    } catch (const AppError &e) {
        err() << "dbtool restore: " << e.text() << "\n";
        return 1;
    }
}
