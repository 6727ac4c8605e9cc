/*
 * Builds dated backup folder names and parses them back; the pattern in read() has to match what
 * the builders produce.
 */
#include "BackupName.h"

#include <QRegularExpression>

namespace BackupName {

QString stamp(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

QString dated(const QDateTime &at)
{
    return QStringLiteral("BD-") + stamp(at);
}

QString numbered(const QString &name, int n)
{
    return n <= 1 ? name : name + QStringLiteral("-%1").arg(n);
}

bool read(const QString &name, QString *stampText, int *number)
{
    static const QRegularExpression re(
        QStringLiteral("^BD-(\\d{4}-\\d{2}-\\d{2}-\\d{6})(?:-(\\d+))?$"));
    const QRegularExpressionMatch m = re.match(name);
    // On a mismatch both outputs stay untouched. "BD-2024-01-02-030405-3" yields
    // "2024-01-02-030405" and 3.
    if (!m.hasMatch())
        return false;
    *stampText = m.captured(1);
    *number = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    return true;
}

} // namespace BackupName
