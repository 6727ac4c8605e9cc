#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A table as a spreadsheet takes it: a title (the sheet's name), column headings and rows.
struct SheetColumn
{
    // How the column's values are written: text as it is, a whole number, money (two
    // decimals), a number (as many decimals as it has), a date (a QDate).
    enum class Kind { Text, Integer, Money, Number, Date };
    QString heading;
    Kind kind = Kind::Text;
};

struct SheetTable
{
    QString title;
    QList<SheetColumn> columns;
    // One value per column; an invalid QVariant is an empty cell.
    QList<QVariantList> rows;
};
