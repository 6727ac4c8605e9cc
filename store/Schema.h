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
};

namespace Schema {
const QList<TableDef> &tables();
const TableDef &table(const QString &tableName); // by SQL table name
FieldDefs fields(const QString &tableName, const QStringList &names); // a subset, in the given order

// Creates every table file in `folder` (which must exist and hold none of them).
// Throws AppError naming the file on failure.
void createTables(const QString &folder);
// The SQL that creates one table (and its indexes) in a database attached as `schemaName`.
QStringList createStatements(const TableDef &def, const QString &schemaName = QStringLiteral("main"));
// An identifier of the schema (table, column, index name) quoted for SQL.
QString quoted(const QString &identifier);
} // namespace Schema
