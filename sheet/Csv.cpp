/*
 * Turns a sheet table into CSV bytes and CSV bytes back into records of plain strings. On writing,
 * each cell passes through valueText, which picks the text by the column's kind, then through
 * quoted, and is joined into its line. Reading decodes the whole input first, then walks it once
 * by character, with a quote state that decides whether a separator or line feed is data. Column
 * kinds are not restored, and bad input is reported in the result's error text.
 */
#include "Csv.h"

#include <QDate>
#include <QStringDecoder>

#include <cmath>

namespace Csv {

QString valueText(const QVariant &value, SheetColumn::Kind kind, const QLocale &locale)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Grouping is switched off on a copy of the locale, so 1234.5 as money becomes 1234,50 under a
    // Russian locale, with no space after the thousands.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (kind) {
    case SheetColumn::Kind::Text:
        return value.toString();
    case SheetColumn::Kind::Integer:
        return plain.toString(value.toLongLong());
    case SheetColumn::Kind::Money: {
        const double v = value.toDouble();
        return plain.toString(v == 0.0 ? 0.0 : v, 'f', 2); // never "-0,00"
    }
    case SheetColumn::Kind::Number:
        return plain.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case SheetColumn::Kind::Date:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    }
    return value.toString();
}

QString quoted(const QString &field)
{
    const bool needs = field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"'))
                       || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))
                       || field.startsWith(QLatin1Char(' ')) || field.endsWith(QLatin1Char(' '));
    if (!needs)
        return field;
    QString out = field;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would be
    // doubled too: a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QByteArray write(const SheetTable &table, const QLocale &locale)
{
    QString text;
    const auto line = [&](const QStringList &fields) {
        QStringList q;
        for (const QString &f : fields)
            q.append(quoted(f));
        text += q.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    QStringList headings;
    for (const SheetColumn &c : table.columns)
        headings.append(c.heading);
    line(headings);
    for (const QVariantList &row : table.rows) {
        QStringList fields;
        // The columns set the width: a short row is padded with empty fields and cells past the
        // last column are dropped.
        for (int i = 0; i < table.columns.size(); ++i)
            fields.append(i < row.size() ? valueText(row.at(i), table.columns.at(i).kind, locale)
                                         : QString());
        line(fields);
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

Records read(const QByteArray &bytes)
{
    Records out;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(data);
    if (decode.hasError()) {
        // The line of the first byte that is not UTF-8 (no sequence of UTF-8 holds a line feed).
        int line = 1;
        for (const QByteArray &part : data.split('\n')) {
            QStringDecoder probe(QStringDecoder::Utf8);
            const QString decoded = probe(part);
            if (probe.hasError())
                break;
            ++line;
        }
        out.error = QStringLiteral(
                        "строка %1: текст не в кодировке UTF-8; сохраните файл как CSV в UTF-8")
                        .arg(line);
        return out;
    }

    int line = 1, start = 1;
    QStringList record;
    QString field;
    // The flag any is set by a quote, a separator or a plain character of the record, so a line
    // holding just "" stays as one empty field while an empty line is dropped.
    bool inQuotes = false, quotedField = false, any = false;
    const auto endField = [&] {
        record.append(field);
        field.clear();
        quotedField = false;
    };
    const auto endRecord = [&] {
        endField();
        const bool blank = record.size() == 1 && record.first().isEmpty() && !any;
        if (!blank) {
            out.records.append(record);
            out.lines.append(start);
        }
        record.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote adds one quote and its second half is skipped, so "x""y" reads
                // as x"y.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty() && !quotedField) {
            inQuotes = quotedField = any = true;
        } else if (c == QLatin1Char(';')) {
            any = true;
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size()
                   && text.at(i + 1) == QLatin1Char('\n')) {
            continue; // the CR of a CR LF
        } else if (c == QLatin1Char('\n')) {
            endRecord();
            start = ++line;
        } else {
            field += c;
            any = true;
        }
    }
    // The error names the line where the unfinished record starts, not the last line; records
    // completed before it stay in the result.
    if (inQuotes) {
        out.error = QStringLiteral("строка %1: кавычки поля не закрыты до конца файла").arg(start);
        return out;
    }
    // Takes in a last line without a line end; after a final line feed nothing is pending, so no
    // extra record appears.
    if (any || !field.isEmpty() || !record.isEmpty())
        endRecord();
    return out;
}

} // namespace Csv
