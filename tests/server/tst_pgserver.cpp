#include "common/PgServer.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <csignal>

// The test server itself: it starts where nothing else listens, answers, and leaves nothing behind.
class TestPgServer : public QObject
{
    Q_OBJECT
private slots:
    void startsAnswersAndLeavesNothing();
};

void TestPgServer::startsAnswersAndLeavesNothing()
{
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")), "the QPSQL driver (libqt6sql6-psql) is missing");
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
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("probe"));
            db.setConnectOptions(conn); // QPSQL hands its connect options to libpq as they are
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("SELECT current_database(), current_setting('listen_addresses'), "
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

QTEST_GUILESS_MAIN(TestPgServer)
#include "tst_pgserver.moc"
