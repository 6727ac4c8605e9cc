// dbtool: the database tool of the calculator.
//   dbtool create [--demo] [--force] [--if-missing] <folder>
//   dbtool import [--force] [--codepage N] <Paradox folder> <new BD folder>
//   dbtool create --server <connection> [--demo] [--force]
//   dbtool copy [--force] <BD folder> <connection> | <connection> <new BD folder>
//   dbtool backup [--from <BD folder>] [--keep N] [<destination>]
//   dbtool restore <backup folder> <BD folder>
//   dbtool help [command], dbtool <command> --help, dbtool --version

#include "CreateBd.h"
#include "DbBackup.h"
#include "ParadoxImport.h"
#include "ServerCopy.h"

#include "ProgramVersion.h"

#include "base/CommandLineError.h"
#include "base/Platform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace {

// One option of a command, without the leading dashes. valueName does double duty: its presence
// makes the parser expect a value, and its text is shown in the help.
struct OptionSpec
{
    const char *name;
    const char *valueName; // nullptr: a flag
    const char *description;
};

// One entry of the command table. The parser, the help texts and the lookup all read it, so a
// command is described in one place.
struct Command
{
    const char *name;
    const char *summary;
    const char *positionals; // as shown in the usage line
    // Both bounds are inclusive and count words that are neither options nor option values.
    // runCommand replaces them with 0 when --server is given.
    int minPositionals;
    int maxPositionals;
    std::vector<OptionSpec> options;
    int (*run)(const QStringList &args); // the words after the command; returns the exit code
};

// Picks the folder or the server form of create by looking for the word --server, and hands the
// list on unchanged.
int runCreateOrServer(const QStringList &args)
{
    return args.contains(QStringLiteral("--server")) ? runServerCreate(args) : runCreate(args);
}

// The order here is the order in the overall help. An option must be listed here to get past
// runCommand, even if the command's own function knows it. Texts are UTF-8 and are converted with
// fromUtf8 wherever they are shown.
const Command kCommands[] = {
    {"create",
     "Создать папку BD с пустыми каталогами или демонстрационным каталогом (или таблицы на "
     "сервере).",
     "<папка BD>",
     1,
     1,
     {{"demo", nullptr, "Заполнить каталоги демонстрационными данными."},
      {"force", nullptr, "Заменить существующую папку (или таблицы на сервере)."},
      {"if-missing", nullptr, "Ничего не делать, если папка уже есть."},
      {"server", "строка подключения", "Создать таблицы на сервере PostgreSQL вместо папки."}},
     runCreateOrServer},
    {"import",
     "Перенести каталоги и позиции заказов из старой папки BD в формате Paradox.",
     "<папка Paradox> <новая папка BD>",
     2,
     2,
     {{"force", nullptr, "Заменить существующую папку назначения."},
      {"codepage", "N", "Кодовая страница текстов: 1251 или 866 (по умолчанию определяется)."}},
     runParadoxImport},
    {"copy",
     "Скопировать все таблицы из папки BD на сервер или с сервера в новую папку BD.",
     "<папка BD> <строка подключения> | <строка подключения> <новая папка BD>",
     2,
     2,
     {{"force", nullptr, "Заменить строки, уже лежащие в назначении."}},
     runCopy},
    {"backup",
     "Сделать резервную копию папки BD в новую датированную папку (без папки для копий — в папку "
     "последней копии).",
     "[<папка для копий>]",
     0,
     1,
     {{"from",
       "папка BD",
       "Копируемая папка BD (по умолчанию — папка, с которой работает программа)."},
      {"keep", "N", "Оставить только N последних копий, более старые удалить."}},
     runBackup},
    {"restore",
     "Вернуть резервную копию на место папки BD.",
     "<папка копии> <папка BD>",
     2,
     2,
     {},
     runRestore},
};

// Derived from the word the program was started with, so help and error messages show the name the
// user typed; "dbtool" stands in when there are no arguments. It needs the QCoreApplication to
// exist.
QString programName()
{
    return Platform::commandName(QCoreApplication::arguments().value(0, QStringLiteral("dbtool")));
}

// Matches the whole name with regard to case. The pointer leads into the constant table and stays
// valid for the whole run; nullptr means that there is no such command.
const Command *findCommand(const QString &name)
{
    for (const Command &c : kCommands)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// The first line must remain the usage line: runCommand cuts it out to show with a wrong number of
// arguments.
QString commandHelp(const Command &c)
{
    QString text;
    QTextStream out(&text);
    out << QStringLiteral("Использование: %1 %2").arg(programName(), QString::fromUtf8(c.name));
    if (!c.options.empty())
        out << QStringLiteral(" [параметры]");
    out << " " << QString::fromUtf8(c.positionals) << "\n\n"
        << QString::fromUtf8(c.summary) << "\n";
    if (!c.options.empty()) {
        out << QStringLiteral("\nПараметры:\n");
        for (const OptionSpec &o : c.options) {
            // Padding to 30 columns aligns the descriptions. The widest entry, --server with its
            // value name, takes 29 characters, so a longer one would push its description to the
            // right; leftJustified does not cut.
            QString left = QStringLiteral("--") + QString::fromUtf8(o.name);
            if (o.valueName)
                left += QStringLiteral(" <%1>").arg(QString::fromUtf8(o.valueName));
            out << "  " << left.leftJustified(30) << " " << QString::fromUtf8(o.description)
                << "\n";
        }
    }
    out << QStringLiteral("  %1 %2\n")
               .arg(QStringLiteral("--help").leftJustified(30),
                    QStringLiteral("Показать эту справку и выйти."));
    return text;
}

// Built from the command table, so a new entry appears without a change here. Names are padded to
// 10 columns; the longest now, "restore", has 7 letters.
QString overallHelp()
{
    QString text;
    QTextStream out(&text);
    out << QStringLiteral("Использование: %1 <команда> [параметры] [аргументы]\n\n")
               .arg(programName())
        << QStringLiteral(
               "Инструмент базы данных расчёта рольставней: папка BD и сервер PostgreSQL.\n\n")
        << QStringLiteral("Команды:\n");
    for (const Command &c : kCommands)
        out << "  " << QString::fromUtf8(c.name).leftJustified(10) << " "
            << QString::fromUtf8(c.summary) << "\n";
    // In the last line one arg() call fills both places marked %1 with the program's name.
    out << QStringLiteral("\nПараметры:\n")
        << QStringLiteral("  -h, --help     Показать эту справку и выйти.\n")
        << QStringLiteral("  -v, --version  Показать версию и выйти.\n\n")
        << QStringLiteral("Справка по команде: %1 help <команда> или %1 <команда> --help\n")
               .arg(programName());
    return text;
}

// For errors in the command line itself, hence exit code 2 and the pointer to the help. The
// temporary stream flushes when the statement ends, so no explicit flush is needed.
int fail(const QString &text)
{
    QTextStream(stderr) << programName() << ": " << text << "\n"
                        << QStringLiteral("Справка: %1 --help\n").arg(programName());
    return 2;
}

// Checks the command's words with its options; runs it when they are right.
int runCommand(const Command &c, const QStringList &args)
{
    QCommandLineParser parser;
    // Lets options follow the positional words, so "copy A B --force" is read like "copy --force A
    // B".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    for (const OptionSpec &o : c.options) {
        if (o.valueName)
            parser.addOption(QCommandLineOption(QString::fromUtf8(o.name),
                                                QString(),
                                                QString::fromUtf8(o.valueName)));
        else
            parser.addOption(QCommandLineOption(QString::fromUtf8(o.name)));
    }
    // QCommandLineParser takes the first element for the program's name and skips it. Without the
    // added word the first real argument would be lost.
    QStringList words = args;
    words.prepend(programName() + QLatin1Char(' ') + QString::fromUtf8(c.name));
    // parse() reports an error by its result, while process() would print and end the program
    // itself. This way the message and the exit code come from fail().
    if (!parser.parse(words))
        return fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(c.name),
                                                 commandLineErrorText(parser, words)));
    // Comes before the count of arguments, so "dbtool copy --help" works without the two places.
    if (parser.isSet(help)) {
        QTextStream(stdout) << commandHelp(c);
        return 0;
    }
    const qsizetype n = parser.positionalArguments().size();
    // optionNames() lists the options found on the command line. Asking isSet("server") would make
    // Qt warn for each command that does not declare this option.
    const bool server = parser.optionNames().contains(QStringLiteral("server"));
    // With --server the connection string is the option's value, not a positional word, so "create
    // --server service=shutters --demo" has a count of 0. A folder given as well is refused.
    const int minimum = server ? 0 : c.minPositionals;
    const int maximum = server ? 0 : c.maxPositionals;
    if (n < minimum || n > maximum)
        return fail(QStringLiteral("%1: неверное число аргументов (%2)\n%3")
                        .arg(QString::fromUtf8(c.name))
                        .arg(n)
                        .arg(commandHelp(c).section(QLatin1Char('\n'), 0, 0)));
    // The command gets the original words, options included, and reads them again itself; the
    // parser here serves for checking.
    return c.run(args);
}

} // namespace

// Dispatches on the first word: general help and version first, then help for one command, then
// the commands themselves. The exit code is 0 for help that was asked for, 2 for a wrong command
// line, otherwise what the command returns.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The calculator's name: the user's data folder and settings are the calculator's own.
    QCoreApplication::setApplicationName(QStringLiteral("Защитные Тамбены"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // Help that nobody asked for goes to stderr with code 2, so a script that forgot the command
    // sees a failure. The same text asked for by --help goes to stdout with code 0.
    if (args.isEmpty()) {
        QTextStream(stderr) << overallHelp();
        return 2;
    }
    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")
        || (first == QLatin1String("help") && args.isEmpty())) {
        QTextStream(stdout) << overallHelp();
        return 0;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        QTextStream(stdout) << programName() << " " << SHUTTER_VERSION << "\n";
        return 0;
    }
    if (first == QLatin1String("help")) {
        // first() needs a non-empty list; a bare "help" has already returned above. More than one
        // word after "help" is refused, and the message then shows them all.
        const Command *c = findCommand(args.first());
        if (!c || args.size() > 1)
            return fail(QStringLiteral("нет такой команды: «%1»").arg(args.join(QLatin1Char(' '))));
        QTextStream(stdout) << commandHelp(*c);
        return 0;
    }
    if (const Command *c = findCommand(first))
        return runCommand(*c, args);
    // Reached when no command matched. A leading dash changes the wording, so "--forse" is
    // reported as an unknown option and "cpy" as an unknown command.
    if (first.startsWith(QLatin1Char('-')))
        return fail(QStringLiteral("неизвестный параметр «%1»").arg(first));
    return fail(QStringLiteral("нет такой команды: «%1»").arg(first));
}
