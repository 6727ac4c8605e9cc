#pragma once

#include "BdFixture.h"
#include "PgServer.h"

#include <memory>

class TData;

// The six tables in one store, for tests that run on both: a BD folder in a temporary folder,
// or a fresh database (with the tables created) on a test server.
//
//     StoreFixture store(kind, server);       // server: the test's PgServer, for Kind::Server
//     QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));
//     store.insert("Profil", {{"PName", "A"}, ...});
//     TData seat1, seat2; store.attach(seat1); store.attach(seat2); // two connections
//
// insert() and rows() go around the data layer (a connection of their own), so that a test sees
// what the store really holds.
class StoreFixture
{
public:
    enum class Kind { Folder, Server };
    using Values = BdFixture::Values;

    StoreFixture(Kind kind, PgServer *server);
    ~StoreFixture();
    // A store of that kind, for a test whose rows run on both: the test's server is started
    // into `server` on the first server row and kept for the others. Null for a server row
    // where PostgreSQL's programs are not installed (the row skips).
    static std::unique_ptr<StoreFixture> make(Kind kind, std::unique_ptr<PgServer> &server);

    QString problem() const { return m_problem; } // empty when the store is ready
    Kind kind() const { return m_kind; }
    QString connInfo() const { return m_conn; } // the server's connection string
    QString bdFolder() const;

    // Makes `data` use this store, through a connection of its own.
    void attach(TData &data) const;

    qint64 insert(const QString &table, const Values &values);
    // Inserts many rows in one transaction.
    void insertRows(const QString &table,
                    const QStringList &columns,
                    const QList<QVariantList> &rows);
    // The given columns of every row, in key order (NULL as an invalid QVariant).
    QList<QVariantList> rows(const QString &table, const QStringList &columns);
    // Runs one statement written in the program's spelling (names unquoted) with bound values.
    void exec(const QString &sql, const QVariantList &binds = {});
    // Gathers the server's statistics of every table, as a server with a long history has them
    // (autovacuum gathers them); tables filled a moment ago have none. Nothing on a BD folder.
    void analyze();
    // The names of the indexes the table has, and one of them removed.
    QStringList indexes(const QString &table);
    void dropIndex(const QString &table, const QString &index);
    // Takes away the tables added since the six (Schema::addedTables()), as a store that an
    // earlier version made lacks them.
    void dropAddedTables();

private:
    QList<QVariantList> select(const QString &sql, const QVariantList &binds);
    Kind m_kind;
    std::unique_ptr<BdFixture> m_folder;
    QString m_conn;
    QString m_problem;
};
