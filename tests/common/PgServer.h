#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// A PostgreSQL server of a test's own, for the time of a scope:
//
//     PgServer pg;                          // initdb into a temporary folder, start, wait
//     if (!pg.binariesFound()) QSKIP(...);  // the only reason not to run
//     QVERIFY2(pg.isRunning(), qPrintable(pg.error()));
//     const QString conn = pg.createDatabase("calc"); // a libpq connection string for it
//
// The server listens on a Unix socket in the temporary folder only (no TCP port), trusts local
// connections of its own user, and runs as the unprivileged "postgres" account when the test
// runs as root (the folder is handed to that account). It is told to stop fast when the test
// process ends in any way (the kernel's parent-death signal), and is stopped and its folder
// removed when the object goes. The folder of a test process that was killed before it could
// remove it is removed by the next PgServer.
class PgServer
{
public:
    // Fast: the server does not wait for the disk (tests). Durable: it does, as a firm's server
    // would (benchmarks).
    enum class Durability { Fast, Durable };
    explicit PgServer(Durability durability = Durability::Fast);
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // The folder of the server programs (initdb, postgres, pg_isready), empty when none is installed.
    static QString binDir();

    bool binariesFound() const { return !m_bin.isEmpty(); }
    bool isRunning() const;
    QString error() const { return m_error; } // why the server did not start
    QString socketDir() const;

    // A libpq connection string to `database` on this server (database need not exist).
    QString connInfo(const QString &database) const;
    // Creates an empty database; returns its connection string (empty and error() set on failure).
    QString createDatabase(const QString &database);
    // Ends every session connected to `database` (as an administrator would), to test reconnecting.
    bool terminateSessions(const QString &database);

    // Stops the server (fast: its sessions are ended) and starts it again on the same folder,
    // as a restart of a firm's server would; start() after stop() starts it again alone.
    // False, and error() set, when it did not come up.
    void stop();
    bool start();
    bool restart();

    // What the server wrote to its log so far (its standard output and error).
    QString log();

    static constexpr const char *user = "shutter_test";

private:
    bool run(const QString &program, const QStringList &args, QString *output = nullptr);
    QStringList asServerUser(const QString &program, const QStringList &args) const;
    bool psql(const QString &sql, const QVariantList &binds);

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_error;
    QProcess m_server;
    QStringList m_args; // the server's command line
    bool m_asPostgres = false;
    int m_port = 5432;
    QString m_log;
};
