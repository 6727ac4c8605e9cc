/*
 * Checks the arguments with a QCommandLineParser that is told of the program's two options and of
 * Qt's own, and settles whether the program goes on. The checks run in a fixed order: a parse
 * error first, then help, then version, then a stray argument. The first that applies prints its
 * text and gives the exit code; when none does, the result is empty. Qt's options are only
 * recognised here, their values are not looked at.
 */
#include "CommandLine.h"

#include "ProgramVersion.h"

#include "base/CommandLineError.h"
#include "base/Platform.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

namespace {

// The options QGuiApplication and QApplication take from the command line themselves; the
// parser only has to know them so as not to call them unknown.
const char *const kQtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowtitle",
    "qwindowicon",
    "style",
    "stylesheet",
    "session",
    "display",
    "geometry",
    "qmljsdebugger",
    "name",
    "title",
    "visual",
    "dialogs",
};
const char *const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

} // namespace

std::optional<int> handleCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Reads "-platform" as one long option. By default the parser would take a single dash as a
    // row of one-letter options: p, l, a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Расчёт стоимости рольставней: профиль, механизм, замок и принадлежности, "
                       "список заказа и печать бланка заказа.\n"
                       "Данные: папка BD рядом с программой или в папке данных пользователя, "
                       "либо сервер PostgreSQL (Настройки → Параметры)."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Показать эту справку и выйти."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Показать версию программы и выйти."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : kQtOptionsWithValue) {
        // The value name makes the parser take the next argument as the option's value. Without
        // it, in "-platform offscreen" the word "offscreen" would count as a positional argument
        // and be refused below.
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char *name : kQtFlags) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }

    const QString program = arguments.isEmpty() ? QStringLiteral("shutter-calc")
                                                : Platform::commandName(arguments.first());
    QTextStream err(stderr);
    // parse() only reports a failure, where process() would print and exit by itself and needs the
    // application object.
    if (!parser.parse(arguments)) {
        err << program << ": " << commandLineErrorText(parser, arguments) << "\n"
            << QStringLiteral("Справка: %1 --help\n").arg(program);
        return 2;
    }
    // The text is written out by hand, not taken from the options added above, so a new option has
    // to be described here too.
    if (parser.isSet(help)) {
        QTextStream out(stdout);
        out << QStringLiteral("Использование: %1 [параметры]\n\n").arg(program)
            << parser.applicationDescription() << "\n\n"
            << QStringLiteral("Параметры:\n")
            << QStringLiteral("  -h, --help     Показать эту справку и выйти.\n")
            << QStringLiteral("  -v, --version  Показать версию программы и выйти.\n\n")
            << QStringLiteral(
                   "Принимаются и стандартные параметры Qt (-platform, -style и другие).\n");
        return 0;
    }
    if (parser.isSet(version)) {
        QTextStream out(stdout);
        out << program << " " << SHUTTER_VERSION << "\n";
        return 0;
    }
    // The program takes no positional arguments; only the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        err << program << ": "
            << QStringLiteral("лишний аргумент «%1»").arg(parser.positionalArguments().first())
            << "\n"
            << QStringLiteral("Справка: %1 --help\n").arg(program);
        return 2;
    }
    return std::nullopt;
}
