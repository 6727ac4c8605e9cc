#pragma once

#include "SheetTable.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>

// The CSV dialect of the program's tables, what LibreOffice and other spreadsheets open without
// asking: UTF-8 with a byte order mark, fields separated by ';', lines ended by CR LF, the first
// line the headings. A field is put in double quotes when it holds ';', '"', a line break or
// begins or ends with a space, a quote inside doubled. Numbers are written with the decimal
// separator of the locale and no grouping (a decimal comma under a Russian locale), money with
// two decimals, dates as dd.MM.yyyy.
namespace Csv {

QByteArray write(const SheetTable &table, const QLocale &locale = QLocale());
// One value as the dialect writes it, before quoting.
QString valueText(const QVariant &value, SheetColumn::Kind kind, const QLocale &locale = QLocale());
// A field quoted where it must be.
QString quoted(const QString &field);

// What a CSV file holds: its records, each with the line of the file it starts on (from 1).
struct Records
{
    QList<QStringList> records;
    QList<int> lines;
    QString error; // empty when the whole file was read; else «строка N: …»
};
// Reads the dialect above (a byte order mark, CR LF or LF line ends, quoted fields over several
// lines). Blank lines are left out. A file that is not UTF-8 or ends inside quotes is an
// error naming the line.
Records read(const QByteArray &bytes);

} // namespace Csv
