#pragma once

#include "ServerSchema.h"

#include <QSqlError>
#include <QString>
#include <QStringList>

// The SQL of one store: how tables, rows and names are spelt, how NULL is ordered and compared,
// how an index is added, how a write transaction begins and a refused unique value is told.
// A Connection says where the tables are and hands out the dialect they are read in
// (Connection::dialect()); the two dialects are SqlDialect::folder() (SQLite, the BD folder's
// table files, each attached under its table's name) and SqlDialect::server() (PostgreSQL).
// A dialect has no state: the same one serves every connection to its kind of store.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    static const SqlDialect &folder();
    static const SqlDialect &server();

    // The statements of the data module (StoredNames::Sql), each written for its dialect, with
    // the same parameters in the same order in both.
    enum class Statement {
        ProfileFilter,
        MechanismFilter,
        Locks,
        Attributes,
        OrderItems,
        DeleteOrderItems,
        DeleteItem,
        ChangeItemPrice,
        Orders,
        MaxOrderNumber,
    };
    virtual QString statement(Statement statement) const = 0;

    // A table as named in SQL (qualified and quoted), and the SQL expression that identifies
    // one of its rows.
    virtual QString tableRef(const QString &table) const = 0;
    virtual QString rowKey(const QString &table) const = 0;
    // The statement that adds an index of the given columns to the table, doing nothing when
    // an index of that name is there.
    virtual QString addIndexSql(const QString &table,
                                const QString &index,
                                const QStringList &columns) const = 0;

    // A statement a caller wrote for the table files at run time, in this dialect (the BD
    // folder's: as it is; see ServerSchema::nativeSql()). The program's own statements are
    // written for each dialect instead (statement()).
    virtual QString nativeSql(const QString &sql) const { return sql; }
    // A statement written with the schema's bare table and field names, with only the names
    // put in this dialect's spelling (nothing added to it), as it runs: for statements a caller
    // composes at run time. The data module's statements (statement()) and the order register's
    // are written for their dialects instead.
    virtual QString namesSql(const QString &sql) const { return sql; }
    // A statement of this dialect (one nativeSql() gives) in windows of rows
    // (ServerSchema::selectWindows()), so that a list reads the rows it shows; empty `first`
    // where it is read whole.
    virtual ServerSchema::SelectWindows selectWindows(const QString &) const { return {}; }

    // The SQL condition "the column holds the bound value", NULL matching NULL.
    virtual QString sameValueSql(const QString &quotedColumn) const = 0;
    // An ascending ORDER BY term for the column with NULL before every value.
    virtual QString nullsFirstSql(const QString &quotedColumn) const = 0;
    // `expression` rounded to `digits` decimals.
    virtual QString roundedSql(const QString &expression, int digits) const = 0;
    // The SQL condition "the column holds the bound text" (anywhere in it, or at its start),
    // letter case ignored, with the text bound as typed; empty where the caller matches by a
    // GLOB pattern of its own instead.
    virtual QString textSearchSql(const QString &column, bool anywhere) const = 0;

    // The statement that opens a write transaction, which then holds the tables it writes.
    virtual QString beginWriteSql() const = 0;
    // Whether the failure of `error` was a unique index refusing a value that another writer
    // stored first.
    virtual bool isUniqueViolation(const QSqlError &error) const = 0;
};
