#pragma once

#include "Schema.h"

#include <QStringList>

// The six tables on a PostgreSQL server, built from the same definitions as the table files:
// the same names (spelt as stored, so quoted), fields in stored order, types, sizes, required
// flags and indexes. The case-insensitive index is one on lower(column). Besides the tables
// the server holds what several seats need: the sequence that gives each seat's session the mark
// of its unsaved items, and a unique index on the order number.
namespace ServerSchema {

// The sequence whose next value, negated, marks one session's unsaved items.
inline constexpr QLatin1StringView sessionMarkSequence("SessionMark");
// The unique index that keeps order numbers apart across seats.
inline constexpr QLatin1StringView orderNumberIndex("ZakazNumberUnique");

// The statements that create one table and its indexes.
QStringList createStatements(const TableDef &def);
// Every statement that creates the tables and the sequence, in order.
QStringList createAllStatements();
// The statement that moves the table's own numbering past its highest key, after rows were
// copied in with their keys (nothing when the table has no auto-increment field).
QString resetNumberingStatement(const TableDef &def);
// The table's auto-increment field (every table has one).
QString keyField(const TableDef &def);

// A statement written for the table files, made ready for the server: every word that names a
// table or a field of the schema (outside quoted text) is quoted in its stored spelling, since
// the server folds unquoted names to lower case ("FROM Profil" -> FROM "Profil"). A SELECT from
// one table (not an aggregate) is ordered by the table's key last, so that rows come in the
// order a table file gives them: as stored, where the ORDER BY ranks them equal, and NULL where a
// table file puts it (first in an ascending term, last in a descending one). The terms of its
// ORDER BY are split at commas.
QString nativeSql(const QString &sql);
// Only the quoting of the names.
QString quotedNames(const QString &sql);

// A SELECT from one table, as nativeSql() gives it (or written so), read in windows of rows, each a range of the order:
// `first` reads the first rows, `next` those after a row, each with the statement's own
// parameters first and the number of rows last (LIMIT ?). Both return the statement's columns
// and then those of the order's columns (`orderColumns`, the table's key last) that it does not
// return itself; `next` takes, after the statement's parameters, the values of the last row read
// in the order's columns, at the places `nextBinds` gives (an index into `orderColumns` each).
// Empty `first` where the statement has another shape (an aggregate, an expression or an alias
// among the columns, a descending order, an ORDER BY on an expression, a clause after it).
struct SelectWindows
{
    QString first;
    QString next;
    QStringList orderColumns;
    int addedColumns = 0; // of the order's columns, those after the statement's own
    QList<int> nextBinds;
};
// `sameValue` is the condition "the column (%1) holds the bound value, NULL matching NULL" in
// the store's dialect.
SelectWindows selectWindows(const QString &native, const QString &sameValue);

} // namespace ServerSchema
