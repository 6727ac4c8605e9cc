#include "common/PgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The test server itself: it starts where nothing else listens, answers, and leaves nothing behind.
class TestPgServer : public QObject
{
    Q_OBJECT
private slots:
    void startsAnswersAndLeavesNothing();
    void removesFoldersOfEndedRuns();
};

void TestPgServer::startsAnswersAndLeavesNothing()
{
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")),
             "the QPSQL driver (libqt6sql6-psql) is missing");
    QString folder;
    qint64 serverPid = 0;
    {
        PgServer pg;
        if (!pg.binariesFound())
            QSKIP("no PostgreSQL server programs (postgresql-15) installed");
        QVERIFY2(pg.isRunning(), qPrintable(pg.error()));
        folder = pg.socketDir();
        const QString conn = pg.createDatabase(QStringLiteral("calc"));
        QVERIFY2(!conn.isEmpty(), qPrintable(pg.error()));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                        QStringLiteral("probe"));
            db.setConnectOptions(conn); // QPSQL hands its connect options to libpq as they are
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral(
                         "SELECT current_database(), current_setting('listen_addresses'), "
                         "current_setting('data_directory')")),
                     qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("calc"));
            QCOMPARE(q.value(1).toString(), QString()); // no TCP port at all
            QVERIFY(q.value(2).toString().startsWith(folder));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        QFile pidFile(folder + QStringLiteral("/data/postmaster.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        serverPid = pidFile.readLine().trimmed().toLongLong();
        QVERIFY(serverPid > 0);
        QCOMPARE(::kill(pid_t(serverPid), 0), 0);
    }
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(::kill(pid_t(serverPid), 0) != 0); // the server process is gone
}

// A run that was killed leaves its folder (its server stops with it); the next server removes
// that folder, and leaves alone the folder of a run still going.
void TestPgServer::removesFoldersOfEndedRuns()
{
    if (PgServer::binDir().isEmpty())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    constexpr qint64 gonePid = 999999999; // above any pid the kernel hands out
    QTemporaryDir left(QDir::tempPath() + QStringLiteral("/pgtest-XXXXXX"));
    QTemporaryDir running(QDir::tempPath() + QStringLiteral("/pgtest-XXXXXX"));
    const auto mark = [](const QTemporaryDir &d, qint64 pid) {
        QFile f(d.filePath(QStringLiteral("owner.pid")));
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray::number(pid)) > 0;
    };
    QVERIFY(mark(left, gonePid));
    QVERIFY(mark(running, QCoreApplication::applicationPid()));
    {
        PgServer pg;
        QVERIFY2(pg.isRunning(), qPrintable(pg.error()));
    }
    QVERIFY(!QFileInfo::exists(left.path()));
    QVERIFY(QFileInfo::exists(running.path()));
}

QTEST_GUILESS_MAIN(TestPgServer)
#include "tst_pgserver.moc"
