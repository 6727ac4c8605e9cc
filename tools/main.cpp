// dbtool: the database tool of the calculator.
//   dbtool create [--demo] [--force] [--if-missing] <folder>
//   dbtool import [--force] [--codepage N] <Paradox folder> <new BD folder>
//   dbtool create --server <connection> [--demo] [--force]
//   dbtool copy [--force] <BD folder> <connection> | <connection> <new BD folder>
//   dbtool backup [--from <BD folder>] <destination>
//   dbtool restore <backup folder> <BD folder>

#include "CreateBd.h"
#include "DbBackup.h"
#include "ParadoxImport.h"
#include "ServerCopy.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

struct Command
{
    const char *name;
    int (*run)(const QStringList &args); // the words after the command; returns the exit code
    const char *usage;
};

// One line per command.
const Command kCommands[] = {
    {"create", runCreate, "create [--demo] [--force] [--if-missing] <folder>"},
    {"import", runParadoxImport, "import [--force] [--codepage N] <Paradox folder> <new BD folder>"},
    {"create", runServerCreate, "create --server <connection> [--demo] [--force]"},
    {"copy", runCopy, "copy [--force] <BD folder> <connection> | <connection> <new BD folder>"},
    {"backup", runBackup, "backup [--from <BD folder>] <destination>"},
    {"restore", runRestore, "restore <backup folder> <BD folder>"},
};

int usage()
{
    QTextStream err(stderr);
    err << "usage:\n";
    for (const Command &c : kCommands)
        err << "  dbtool " << c.usage << "\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const Command &c : kCommands)
        if (name == QLatin1String(c.name))
            return c.run(args);
    return usage();
}
