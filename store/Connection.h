#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class SqlDialect;

// Where the tables of a Database are kept and how they are reached: opening, reconnecting,
// where each table is, what keeps them from being written, and the marks and locks of a
// session among several seats. The SQL they are read in is the connection's dialect().
// A Database holds one (SqliteFolderConnection unless told otherwise) and asks it to open and
// close. Failures throw AppError with a text naming what is wrong.
class Connection
{
public:
    virtual ~Connection() = default;

    // The SQL of this store.
    virtual const SqlDialect &dialect() const = 0;

    // The tables to serve: SQL name, stored name (a table file here), indexes that must exist.
    virtual void addTable(const QString &table,
                          const QString &storedName,
                          const QStringList &requiredIndexes)
        = 0;

    virtual void open(const QString &location) = 0; // does nothing when open
    virtual void close() = 0;                       // statements on sql() must be gone by then
    virtual bool isOpen() const = 0;
    virtual QSqlDatabase sql() const = 0; // valid while open

    // Throws when the table is not there (or the connection is not open).
    virtual void requireTable(const QString &table) const = 0;
    // Where the table is kept, for error texts (empty when it was not found).
    virtual QString tableLocation(const QString &table) const = 0;
    // The columns of an index of the table, in order; throws when there is no such index.
    virtual QStringList indexColumns(const QString &table, const QString &index) const = 0;
    // The columns of `columns` that the table lacks (none when it cannot be read).
    virtual QStringList missingColumns(const QString &table, const QStringList &columns) const = 0;
    // While open: empty when every table can be written, else a text that says why not.
    virtual QString writeProblem() const = 0;

    // Whether a statement whose rows are read one at a time leaves the connection free for
    // others meanwhile. Where it does not, a query takes its rows from the server at once;
    // where it does, a query reads the rows of its statement (or of each window of rows,
    // SqlDialect::selectWindows()) at once and finishes it.
    virtual bool readsRowsApart() const { return true; }
    // Whether one transaction can hold writes to several tables (else each write is atomic
    // on its own).
    virtual bool transactionsSpanTables() const { return false; }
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
