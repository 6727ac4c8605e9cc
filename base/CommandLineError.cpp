/*
 * Turns the parser's state after a failed parse into one Russian message. An unknown option is
 * tested first, then a missing value; failing both, the parser's own text is returned.
 */
#include "CommandLineError.h"

#include <QCommandLineParser>
#include <QRegularExpression>

QString commandLineErrorText(const QCommandLineParser &parser, const QStringList &arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // As the user typed it: "-x", "--xyz" or "--xyz=value".
        QString typed = QStringLiteral("--") + unknown.first();
        // Unknown names come without dashes, so the arguments show how many were typed. Only the
        // part before "=" is compared and kept: "--foo=3" is reported as "--foo".
        for (const QString &a : arguments) {
            const QString name = a.section(QLatin1Char('='), 0, 0);
            if (name == QStringLiteral("-") + unknown.first()
                || name == QStringLiteral("--") + unknown.first()) {
                typed = name;
                break;
            }
        }
        return QStringLiteral("неизвестный параметр «%1»").arg(typed);
    }
    // The option's name is cut out of the parser's English message, so a translated message does
    // not match and is returned unchanged.
    const QRegularExpressionMatch m = QRegularExpression(
                                          QStringLiteral("^Missing value after '(.*)'"))
                                          .match(parser.errorText());
    if (m.hasMatch())
        return QStringLiteral("у параметра «%1» нет значения").arg(m.captured(1));
    return parser.errorText();
}
