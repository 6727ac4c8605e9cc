#pragma once

#include "sheet/SheetTable.h"
#include "store/FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// A catalog as a file: every row with its fields under their Russian headings (CSV in the
// program's dialect, or XLSX), and a CSV file of that shape read back into the catalog.
//
// An import matches the file's rows with the catalog's by name, letter case ignored, and sorts
// them into those it would add, change and leave as they are; rows of the catalog the file does
// not name are left alone. A line it cannot take is refused with its line number and the reason
// («строка 14: «12,5,0» — не число в поле «Цена опт.»»), and then nothing is written. Names the
// price rules depend on (the corner rule's two accessories) renamed in their letter case are
// warned of. plan() reads only; apply() writes the plan in one transaction.
namespace CatalogFile {

struct Column
{
    QString field, heading;
};
// The file's columns of a catalog table, the name first.
QList<Column> columns(const QString &table);

// Every row of the catalog, in its key order. Numbers with as many decimals as stored, so
// that a file exported and imported again changes nothing.
SheetTable table(Database &db, const QString &table);

struct Change
{
    int line = 0;  // of the file
    qint64 id = 0; // the catalog's row; 0 for a row to add
    QString name;
    QVariantList values; // one per column, as they would be stored
    QStringList changed; // headings whose values differ (a change)
    QStringList before;  // the stored texts of those (a change)
    QStringList after;   // and the file's
};

struct Plan
{
    QList<Change> add, change, same;
    QStringList errors;   // «строка N: …»; none when the plan may be applied
    QStringList warnings; // what to be told before applying
    bool canApply() const { return errors.isEmpty() && (!add.isEmpty() || !change.isEmpty()); }
};

// What importing the CSV bytes would do. Reads the catalog; writes nothing.
Plan plan(Database &db, const QString &table, const QByteArray &csv);
// Adds and changes the rows of a plan without errors in one transaction; returns how many.
// Throws AppError (nothing written) on failure.
int apply(Database &db, const QString &table, const Plan &plan);

// A value as the file and the plan's texts show it.
QString valueText(const QVariant &value, FieldType type);

} // namespace CatalogFile
