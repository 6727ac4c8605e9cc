#pragma once

#include "ServerSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// Where the tables of a Database are kept, and the SQL that differs from one store to another.
// A Database holds one (SqliteFolderConnection unless told otherwise) and asks it to open and
// close; everything about files, folders and the SQL dialect of table names stays here.
// Failures throw AppError with a text naming what is wrong.
class Connection
{
public:
    virtual ~Connection() = default;

    // The tables to serve: SQL name, stored name (a table file here), indexes that must exist.
    virtual void addTable(const QString &table, const QString &storedName, const QStringList &requiredIndexes) = 0;

    virtual void open(const QString &location) = 0; // does nothing when open
    virtual void close() = 0;                       // statements on sql() must be gone by then
    virtual bool isOpen() const = 0;
    virtual QSqlDatabase sql() const = 0; // valid while open

    // A table as named in SQL (qualified and quoted), and the SQL expression that identifies
    // one of its rows.
    virtual QString tableRef(const QString &table) const = 0;
    virtual QString rowKey(const QString &table) const = 0;

    // Throws when the table is not there (or the connection is not open).
    virtual void requireTable(const QString &table) const = 0;
    // Where the table is kept, for error texts (empty when it was not found).
    virtual QString tableLocation(const QString &table) const = 0;
    // The columns of an index of the table, in order; throws when there is no such index.
    virtual QStringList indexColumns(const QString &table, const QString &index) const = 0;
    // The statement that adds an index of the given columns to the table, doing nothing when
    // an index of that name is there; empty where this store cannot add indexes.
    virtual QString addIndexSql(const QString & /*table*/, const QString & /*index*/,
                                const QStringList & /*columns*/) const
    {
        return QString();
    }
    // The columns of `columns` that the table lacks (none when it cannot be read).
    virtual QStringList missingColumns(const QString &table, const QStringList &columns) const = 0;
    // While open: empty when every table can be written, else a text that says why not.
    virtual QString writeProblem() const = 0;

    // Whether a statement whose rows are read one at a time leaves the connection free for
    // others meanwhile. Where it does not, a query takes its rows from the server at once.
    virtual bool readsRowsApart() const { return true; }
    // Whether one transaction can hold writes to several tables (else each write is atomic
    // on its own).
    virtual bool transactionsSpanTables() const { return false; }
    // A statement written for the table files, in the dialect of this store.
    virtual QString nativeSql(const QString &sql) const { return sql; }
    // Where a query takes its rows at once (readsRowsApart() false): the statement in windows
    // of rows (ServerSchema::selectWindows()), so that a list reads the rows it shows; empty
    // `first` where it is read whole.
    virtual ServerSchema::SelectWindows selectWindows(const QString &) const { return {}; }
    // The SQL condition "the column holds the bound value", NULL matching NULL.
    virtual QString sameValueSql(const QString &quotedColumn) const { return quotedColumn + QStringLiteral(" IS ?"); }
    // A statement written with the schema's bare table and field names, with only the names
    // put in this store's spelling (nothing added to it).
    virtual QString namesSql(const QString &sql) const { return sql; }
    // The statement that opens a write transaction, which then holds the tables it writes.
    virtual QString beginWriteSql() const { return QStringLiteral("BEGIN IMMEDIATE"); }
    // Whether the failure of `error` was a unique index refusing a value that another writer
    // stored first.
    virtual bool isUniqueViolation(const QSqlError &) const { return false; }
    // The SQL condition "the column holds the bound text" (anywhere in it, or at its start),
    // letter case ignored, with the text bound as typed; empty where the caller matches by a
    // GLOB pattern of its own instead.
    virtual QString textSearchSql(const QString &, bool /*anywhere*/) const { return QString(); }
    // `expression` rounded to `digits` decimals.
    virtual QString roundedSql(const QString &expression, int digits) const
    {
        return QStringLiteral("ROUND(%1, %2)").arg(expression).arg(digits);
    }
    // An ascending ORDER BY term for the column with NULL before every value.
    virtual QString nullsFirstSql(const QString &quotedColumn) const { return quotedColumn; }
    // The order number under which this session keeps its unsaved items: 0 where one seat
    // works alone, a mark of the session's own where several seats share the tables.
    virtual qint32 sessionOrderMark() const { return 0; }
    // While open: true when the connection was found broken; reconnect() then opens it again
    // (statements on sql() must be gone by then) or throws a text that says why not.
    virtual bool isLost() const { return false; }
    virtual void reconnect() {}
    // Whether `mark` (another session's mark of unsaved items) is held by no live session: a
    // seat that ended without closing left its items under it. When so, this session holds the
    // mark until releaseMark(), so that no other seat takes the same items meanwhile. Always
    // false where one seat works alone.
    virtual bool holdAbandonedMark(qint32 /*mark*/) const { return false; }
    virtual void releaseMark(qint32 /*mark*/) const {}
};
