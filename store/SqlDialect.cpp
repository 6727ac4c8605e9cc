#include "SqlDialect.h"

#include "Schema.h"
#include "ServerSchema.h"
#include "StoredNames.h"

namespace {

using Schema::quoted;

// SQLite on the BD folder: each table file is attached under its table's name.
class FolderDialect final : public SqlDialect
{
public:
    QString statement(Statement statement) const override
    {
        namespace Sql = StoredNames::Sql;
        switch (statement) {
        case Statement::ProfileFilter:
            return Sql::profileFilter;
        case Statement::MechanismFilter:
            return Sql::mechanismFilter;
        case Statement::Locks:
            return Sql::locks;
        case Statement::Attributes:
            return Sql::attributes;
        case Statement::OrderItems:
            return Sql::orderItems;
        case Statement::DeleteOrderItems:
            return Sql::deleteOrderItems;
        case Statement::DeleteItem:
            return Sql::deleteItem;
        case Statement::ChangeItemPrice:
            return Sql::changeItemPrice;
        case Statement::Orders:
            return Sql::orders;
        case Statement::MaxOrderNumber:
            return Sql::maxOrderNumber;
        }
        return QString();
    }
    QString tableRef(const QString &table) const override
    {
        return quoted(Schema::fileSchema(table)) + QLatin1Char('.') + quoted(table);
    }
    QString rowKey(const QString &) const override { return QStringLiteral("rowid"); }
    QString addIndexSql(const QString &table,
                        const QString &index,
                        const QStringList &columns) const override
    {
        // The index goes into the table's own file (the attached database of its name).
        QStringList cols;
        for (const QString &c : columns)
            cols.append(quoted(c));
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3 (%4)")
            .arg(quoted(Schema::fileSchema(table)),
                 quoted(index),
                 quoted(table),
                 cols.join(QStringLiteral(", ")));
    }
    // Windows that end at a LIMIT, in the order the table files give (the key after the
    // statement's own order, as rows it ranks equal come in the order they were stored): a
    // list's statement reads a window and is finished, rather than every row.
    ServerSchema::SelectWindows selectWindows(const QString &sql) const override
    {
        return ServerSchema::selectWindows(ServerSchema::nativeSql(sql),
                                           sameValueSql(QStringLiteral("%1")));
    }
    QString sameValueSql(const QString &quotedColumn) const override
    {
        return quotedColumn + QStringLiteral(" IS ?");
    }
    QString nullsFirstSql(const QString &quotedColumn) const override
    {
        return quotedColumn;
    } // NULL is least
    QString roundedSql(const QString &expression, int digits) const override
    {
        return QStringLiteral("ROUND(%1, %2)").arg(expression).arg(digits);
    }
    QString textSearchSql(const QString &, bool) const override { return QString(); }
    QString beginWriteSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    bool isUniqueViolation(const QSqlError &) const override
    {
        return false;
    } // one seat: no other writer
};

// PostgreSQL: the tables under their stored names, quoted, each keyed by its auto-increment field.
class ServerDialect final : public SqlDialect
{
public:
    // Those of the table files with the names quoted as stored (the server folds unquoted
    // names to lower case), and a SELECT from one table ordered by its key last, NULL first in
    // an ascending term, so that rows come in the order a table file gives them.
    QString statement(Statement statement) const override
    {
        switch (statement) {
        case Statement::ProfileFilter:
            return QStringLiteral(
                "SELECT \"PName\", \"PPrice\", \"PPrice2\", \"PMaxWidth\", \"PMaxSq\", \"PMas\" "
                "FROM \"Profil\"\n"
                "WHERE (\"PMaxWidth\">=:Width and \"PMaxSq\">=:Sq) or (\"PMaxSq\"=0 or "
                "\"PMaxWidth\"=0)\n"
                "ORDER BY \"PMaxWidth\" NULLS FIRST, \"ID\"");
        case Statement::MechanismFilter:
            return QStringLiteral("SELECT \"MName\", \"MPrice\", \"MMass\" FROM \"Mexanixm\"\n"
                                  "WHERE \"MMass\">=:Mass or \"MMass\"=0\n"
                                  "ORDER BY \"MPrice\" NULLS FIRST, \"ID\"");
        case Statement::Locks:
            return QStringLiteral(
                "SELECT \"LName\", \"LPrice\", \"LComent\" FROM \"Lock\" ORDER BY \"ID\"");
        case Statement::Attributes:
            return QStringLiteral("SELECT \"AName\", \"APrice\", \"AComent\", \"APercent\" FROM "
                                  "\"Atribute\" ORDER BY \"ID\"");
        case Statement::OrderItems:
            return QStringLiteral("SELECT * FROM \"Davirid\" WHERE \"ZID\"=:ZID ORDER BY \"ID\"");
        case Statement::DeleteOrderItems:
            return QStringLiteral("DELETE  FROM \"Davirid\" WHERE \"ZID\"=:ZID");
        case Statement::DeleteItem:
            return QStringLiteral("DELETE FROM \"Davirid\" WHERE \"ID\"=:ID");
        case Statement::ChangeItemPrice:
            return QStringLiteral("UPDATE \"Davirid\" SET \"RPrice\"=:Price WHERE \"ID\"=:ID");
        case Statement::Orders:
            return QStringLiteral("SELECT * FROM \"Zakaz\" ORDER BY \"ZID\"");
        case Statement::MaxOrderNumber:
            return QStringLiteral("SELECT MAX( \"ZNumber\" )\n"
                                  "FROM \"Zakaz\"");
        }
        return QString();
    }
    QString tableRef(const QString &table) const override
    {
        for (const TableDef &def : Schema::tables())
            if (def.table.compare(table, Qt::CaseInsensitive) == 0)
                return quoted(def.table);
        return quoted(table);
    }
    QString rowKey(const QString &table) const override
    {
        return quoted(ServerSchema::keyField(Schema::table(table)));
    }
    QString addIndexSql(const QString &table,
                        const QString &index,
                        const QStringList &columns) const override
    {
        QStringList cols;
        for (const QString &c : columns)
            cols.append(quoted(c));
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
            .arg(quoted(index), tableRef(table), cols.join(QStringLiteral(", ")));
    }
    QString nativeSql(const QString &sql) const override { return ServerSchema::nativeSql(sql); }
    QString namesSql(const QString &sql) const override { return ServerSchema::quotedNames(sql); }
    ServerSchema::SelectWindows selectWindows(const QString &native) const override
    {
        return ServerSchema::selectWindows(native, sameValueSql(QStringLiteral("%1")));
    }
    QString sameValueSql(const QString &quotedColumn) const override
    {
        return quotedColumn + QStringLiteral(" IS NOT DISTINCT FROM ?");
    }
    QString nullsFirstSql(const QString &quotedColumn) const override
    {
        return quotedColumn
               + QStringLiteral(" NULLS FIRST"); // the server puts NULL last by default
    }
    QString roundedSql(const QString &expression, int digits) const override
    {
        return QStringLiteral("ROUND(CAST(%1 AS numeric), %2)").arg(expression).arg(digits);
    }
    QString textSearchSql(const QString &column, bool anywhere) const override
    {
        return anywhere
                   ? QStringLiteral("strpos(lower(%1), lower(CAST(? AS text))) > 0").arg(column)
                   : QStringLiteral("starts_with(lower(%1), lower(CAST(? AS text)))").arg(column);
    }
    QString beginWriteSql() const override { return QStringLiteral("BEGIN"); }
    bool isUniqueViolation(const QSqlError &error) const override
    {
        return error.nativeErrorCode() == QLatin1String("23505"); // SQLSTATE unique_violation
    }
};

} // namespace

const SqlDialect &SqlDialect::folder()
{
    static const FolderDialect dialect;
    return dialect;
}

const SqlDialect &SqlDialect::server()
{
    static const ServerDialect dialect;
    return dialect;
}
