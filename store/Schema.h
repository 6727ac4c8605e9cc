#pragma once

#include "FieldDef.h"

#include <QStringList>

// The six tables of the BD folder: SQL table name, declared file name, fields in stored order,
// indexes. The same definitions drive the dataset layer's checks and the creation of a fresh
// folder by the database tool.
struct IndexDef
{
    QString name;
    QStringList fields;
    bool unique = false;
    bool caseInsensitive = false;
};

struct TableDef
{
    QString table;    // "Profil", "Mexanixm", "Lock", "Atribute", "Davirid", "Zakaz"
    QString file;     // "Profil.DB", "Mexanixm.db", ...
    FieldDefs fields; // in stored order
    QList<IndexDef> indexes;
    // The table whose file holds this one too (a folder attaches at most ten files, the order
    // search index among them); empty: a file of its own. `file` is then that table's file.
    QString inFileOf;
};

namespace Schema {
// The six tables every BD folder holds.
const QList<TableDef> &tables();
// The tables added since (the workshop's profile geometry and box sizes, the colours): each in a file of its
// own, so that the six keep their files and fields. A store that lacks one gets it, empty, when
// it is opened for writing (createMissingTables(), and the server's connection).
const QList<TableDef> &addedTables();
// The six and the added ones.
const QList<TableDef> &allTables();
bool isAddedTable(const QString &tableName);
// The attached database (in a BD folder) that holds the table: the table's own name, or that of
// the table whose file holds it (TableDef::inFileOf).
QString fileSchema(const QString &tableName);
const TableDef &table(const QString &tableName); // by SQL table name, any of allTables()
FieldDefs fields(const QString &tableName, const QStringList &names); // a subset, in the given order

// Creates every table file of allTables() in `folder` (which must exist and hold none of them).
// Throws AppError naming the file on failure.
void createTables(const QString &folder);
// Creates, empty, the file of every added table that `folder` lacks (matched without regard to
// case); does nothing where the folder cannot be written. Returns the files made. Throws
// AppError naming the file when one cannot be made although the folder is writable.
QStringList createMissingTables(const QString &folder);
// The SQL that creates one table (and its indexes) in a database attached as `schemaName`.
QStringList createStatements(const TableDef &def,
                             const QString &schemaName = QStringLiteral("main"));
// An identifier of the schema (table, column, index name) quoted for SQL.
QString quoted(const QString &identifier);
} // namespace Schema
