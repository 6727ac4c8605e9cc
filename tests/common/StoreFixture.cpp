/*
 * Gives tests one interface to two kinds of store: a folder of SQLite tables held by m_folder, or
 * a database of its own on a shared PgServer. The constructor sets up the chosen store, attach()
 * points a TData at it, and the other methods fill, read or alter it behind the program's back.
 * They branch on m_folder: when it is null, the work goes to the server through m_conn, over a
 * short-lived connection per call. Problems while setting up the server store are kept in
 * m_problem, while later failures on the server throw AppError.
 */
#include "StoreFixture.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "dataset/Dataset.h"
#include "store/PgServerConnection.h"
#include "store/Schema.h"
#include "store/ServerSchema.h"
#include "store/SqliteFolderConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {

using Schema::quoted;

// A QPSQL connection for the time of a scope.
class ServerLink
{
public:
    // Throws AppError when the server cannot be reached. The counter gives each link a connection
    // name of its own, so links may exist side by side.
    explicit ServerLink(const QString &conn)
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("store-fixture-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setConnectOptions(conn);
        if (!db.open())
            throw AppError(QStringLiteral("StoreFixture: %1").arg(db.lastError().text()));
    }
    // Queries and handles from db() must be gone by now, so declare them after the link: locals
    // are destroyed in reverse order.
    ~ServerLink()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The false keeps Qt from opening the connection again merely because its handle is asked for.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// The key column of a table: insert() returns its value and rows() sorts by it.
QString keyOf(const QString &table)
{
    return ServerSchema::keyField(Schema::table(table));
}

} // namespace

// The caller owns `server` and passes the same pointer each time: the first server fixture starts
// it, later ones reuse it, which saves an initdb per test. Null means that no server programs are
// installed, so the row can be skipped; a server that is installed but failed still yields a
// fixture, with the reason in m_problem.
std::unique_ptr<StoreFixture> StoreFixture::make(Kind kind, std::unique_ptr<PgServer> &server)
{
    if (kind == Kind::Server) {
        if (!server)
            server = std::make_unique<PgServer>();
        if (!server->binariesFound())
            return nullptr;
    }
    return std::make_unique<StoreFixture>(kind, server.get());
}

// `server` is not used for a folder store. For a server store it must keep running as long as the
// fixture is used, since the methods below connect to it anew.
StoreFixture::StoreFixture(Kind kind, PgServer *server)
    : m_kind(kind)
{
    if (kind == Kind::Folder) {
        m_folder = std::make_unique<BdFixture>();
        return;
    }
    if (!server || !server->isRunning()) {
        m_problem = server ? server->error() : QStringLiteral("no test server");
        return;
    }
    static std::atomic<int> counter{0};
    // Names run store1, store2 and so on within the process, so that fixtures sharing a server
    // never see each other's rows. The database is not dropped with the fixture; it goes with the
    // server's folder.
    m_conn = server->createDatabase(QStringLiteral("store%1").arg(++counter));
    if (m_conn.isEmpty()) {
        m_problem = server->error();
        return;
    }
    // Covers the link as well as the statements: an AppError from either becomes m_problem instead
    // of leaving the constructor.
    try {
        ServerLink link(m_conn);
        QSqlQuery q(link.db());
        for (const QString &stmt : ServerSchema::createAllStatements())
            if (!q.exec(stmt))
                throw AppError(q.lastError().text());
    } catch (const AppError &e) {
        m_problem = e.text();
    }
}

StoreFixture::~StoreFixture() = default;

QString StoreFixture::bdFolder() const
{
    return m_folder ? m_folder->bdFolder() : QString();
}

// Replaces the connection of `data` with one to this store, under the database name `data` already
// has. Call it before the program code under test reads or writes through `data`.
void StoreFixture::attach(TData &data) const
{
    if (m_folder) {
        data.setExecutableFile(m_folder->exeFile());
        data.Db.setConnection(std::make_unique<SqliteFolderConnection>(data.Db.databaseName()));
    } else {
        data.Db.setConnection(std::make_unique<PgServerConnection>(data.Db.databaseName(), m_conn));
    }
}

// Adds one row and returns its key; a refused statement throws on the server.
qint64 StoreFixture::insert(const QString &table, const Values &values)
{
    if (m_folder)
        return m_folder->insert(table, values);
    QStringList cols, marks;
    QVariantList binds;
    const TableDef &def = Schema::table(table);
    // Column, mark and value are appended together, so the n-th "?" belongs to the n-th column.
    // Two values give "?, ?".
    for (const auto &[col, v] : values) {
        cols.append(quoted(col));
        marks.append(QStringLiteral("?"));
        const FieldDefs f = Schema::fields(table, {col});
        // Converted by the column's field definition into the form the store keeps; an invalid
        // QVariant stands for NULL.
        binds.append(v.isValid() ? fieldValueToSql(f.first(), v) : QVariant());
    }
    // RETURNING hands back the new key within the INSERT itself, so no second query is needed to
    // find the row.
    const QList<QVariantList> r = select(QStringLiteral(
                                             "INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                             .arg(quoted(def.table),
                                                  cols.join(QStringLiteral(", ")),
                                                  marks.join(QStringLiteral(", ")),
                                                  quoted(keyOf(table))),
                                         binds);
    return r.isEmpty() ? -1 : r.first().first().toLongLong();
}

// Adds many rows with one connection, one prepared statement and one transaction, where insert()
// would connect for each row. The values of a row stand in the order of `columns`, and a row may
// not be longer than that list.
void StoreFixture::insertRows(const QString &table,
                              const QStringList &columns,
                              const QList<QVariantList> &rows)
{
    if (m_folder) {
        m_folder->insertRows(table, columns, rows);
        return;
    }
    const FieldDefs defs = Schema::fields(table, columns);
    QStringList cols, marks;
    for (const QString &c : columns) {
        cols.append(quoted(c));
        marks.append(QStringLiteral("?"));
    }
    ServerLink link(m_conn);
    QSqlDatabase db = link.db();
    // All rows or none: when a row fails, the exception closes the link without a commit and the
    // server discards the rows before it.
    db.transaction();
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quoted(Schema::table(table).table),
                            cols.join(QStringLiteral(", ")),
                            marks.join(QStringLiteral(", ")))))
        throw AppError(QStringLiteral("StoreFixture: %1").arg(q.lastError().text()));
    for (const QVariantList &row : rows) {
        // Binding by position replaces the previous row's values in the same prepared statement.
        for (int i = 0; i < row.size(); ++i)
            q.bindValue(i,
                        row.at(i).isValid() ? fieldValueToSql(defs.at(i), row.at(i)) : QVariant());
        if (!q.exec())
            throw AppError(QStringLiteral("StoreFixture: %1").arg(q.lastError().text()));
    }
    q.finish();
    if (!db.commit())
        throw AppError(QStringLiteral("StoreFixture: %1").arg(db.lastError().text()));
}

// Reads the given columns of the whole table in key order, so that a test can compare the result
// with a fixed list.
QList<QVariantList> StoreFixture::rows(const QString &table, const QStringList &columns)
{
    QStringList cols;
    for (const QString &c : columns)
        cols.append(quoted(c));
    QList<QVariantList> out = m_folder ? m_folder->rows(table, columns, quoted(keyOf(table)))
                                       : select(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                    .arg(cols.join(QStringLiteral(", ")),
                                                         quoted(Schema::table(table).table),
                                                         quoted(keyOf(table))),
                                                {});
    // Values as the program reads them, the same from either store.
    const FieldDefs defs = Schema::fields(table, columns);
    // Both branches deliver raw SQL values; converting them here by field definition undoes what
    // fieldValueToSql() did in insert().
    for (QVariantList &row : out)
        for (int i = 0; i < row.size(); ++i)
            row[i] = fieldValueFromSql(defs.at(i), row.at(i));
    return out;
}

// Runs a statement written once for both stores; nativeSql() adapts it for the server. Rows it may
// return are dropped.
void StoreFixture::exec(const QString &sql, const QVariantList &binds)
{
    // The folder's exec() has to be told the table, so it is found in the text: the first schema
    // table whose name follows a space. The case must match the schema's spelling, and the name
    // must stand unquoted.
    if (m_folder) {
        // The table the statement names: the first word after FROM, INTO or UPDATE.
        for (const TableDef &def : Schema::tables()) {
            if (sql.contains(QStringLiteral(" %1").arg(def.table))) {
                m_folder->exec(def.table, sql, binds);
                return;
            }
        }
        throw AppError(QStringLiteral("StoreFixture: no table in %1").arg(sql));
    }
    select(ServerSchema::nativeSql(sql), binds);
}

// Refreshes the statistics the server's planner works with, which matters after a bulk
// insertRows() when a test looks at query plans or times. A folder store is left as it is.
void StoreFixture::analyze()
{
    if (m_folder)
        return;
    // One fixed name is enough, as the connection is removed again before the method returns.
    const QString name = QStringLiteral("store-fixture-analyze");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(m_conn);
        if (!db.open())
            throw AppError(QStringLiteral("StoreFixture: %1").arg(db.lastError().text()));
        QSqlQuery q(db);
        // Not prepared: ANALYZE cannot be.
        if (!q.exec(QStringLiteral("ANALYZE")))
            throw AppError(QStringLiteral("StoreFixture: ANALYZE: %1").arg(q.lastError().text()));
    }
    // Outside the block, so that the query and the handle are destroyed before their connection is
    // removed.
    QSqlDatabase::removeDatabase(name);
}

QStringList StoreFixture::indexes(const QString &table)
{
    if (m_folder)
        return m_folder->indexes(table);
    QStringList out;
    // The table name is compared as text here and so is bound without quotes, unlike in the
    // statements that use it as an identifier.
    for (const QVariantList &row :
         select(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                               "current_schema() AND tablename = ?"),
                {Schema::table(table).table}))
        out.append(row.at(0).toString());
    return out;
}

// Pass the bare index name, as indexes() lists it for the server; the quotes are added here.
void StoreFixture::dropIndex(const QString &table, const QString &index)
{
    if (m_folder)
        m_folder->exec(table, QStringLiteral("DROP INDEX ") + quoted(index));
    else {
        // Not a statement the server prepares: run as it is.
        ServerLink link(m_conn);
        QSqlQuery q(link.db());
        if (!q.exec(QStringLiteral("DROP INDEX ") + quoted(index)))
            throw AppError(QStringLiteral("StoreFixture: %1").arg(q.lastError().text()));
    }
}

// Leaves a store that lacks the tables of Schema::addedTables(), while the others keep their rows.
void StoreFixture::dropAddedTables()
{
    for (const TableDef &def : Schema::addedTables()) {
        if (m_folder) {
            m_folder->removeTableFile(def.table);
            continue;
        }
        ServerLink link(m_conn);
        QSqlQuery q(link.db());
        // There is no IF EXISTS: on the server a table that is already gone throws, so this works
        // once per fixture.
        if (!q.exec(QStringLiteral("DROP TABLE ") + quoted(def.table)))
            throw AppError(QStringLiteral("StoreFixture: %1").arg(q.lastError().text()));
    }
}

// Runs one prepared statement on a connection of its own, outside any explicit transaction, so a
// change is committed when it succeeds. It serves INSERT and other changes as well as queries.
QList<QVariantList> StoreFixture::select(const QString &sql, const QVariantList &binds)
{
    ServerLink link(m_conn);
    QSqlQuery q(link.db());
    // Set before the statement runs, as Qt requires; the rows are read once from first to last.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw AppError(QStringLiteral("StoreFixture: %1: %2").arg(sql, q.lastError().text()));
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        throw AppError(QStringLiteral("StoreFixture: %1: %2").arg(sql, q.lastError().text()));
    QList<QVariantList> out;
    // A statement that yields no rows, such as a plain UPDATE, is not a select for Qt and gives an
    // empty list.
    while (q.isSelect() && q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.isNull(i) ? QVariant() : q.value(i));
        out.append(row);
    }
    return out;
}
