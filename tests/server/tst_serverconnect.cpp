// Connecting to a server: the setting, what a seat is told when the server cannot be used, and
// a connection that the server ends while the seat works.

#include "common/ErrorOf.h"
#include "common/StoreFixture.h"

#include "data/SettingsStore.h"
#include "data/TData.h"
#include "store/Connection.h"
#include "store/PgServerConnection.h"

#include <QtTest>

#include <memory>

// Covers both ends of using a server: the text setting that becomes libpq options and is kept in
// an ini file, and the session opened from it through TData. The parsing and storing cases need no
// server, so they run on every machine. The others share one PgServer, made in initTestCase and
// released in cleanupTestCase, and skip when its programs are not installed; only the row that
// names a socket path with no server behind it runs regardless. Errors are compared as text
// through errorOf, where an empty string means that nothing was thrown.
class TstServerConnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void setting_data();
    void setting();
    void storedSetting();
    void cannotConnect_data();
    void cannotConnect();
    void endedSessionReconnects();

private:
    // Made before the first case even when the server programs are missing, so a case may ask
    // binariesFound() without a null check, and must ask it before using the server.
    std::unique_ptr<PgServer> m_server;
};

// Missing programs are not a failure here, because the cases that need no server should still run.
// Programs that are present but do not bring a server up do fail, and Qt Test then runs none of
// the cases.
void TstServerConnect::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstServerConnect::setting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("options"); // what libpq is given; empty: refused
    QTest::addColumn<QString>("refusal"); // a part of the refusal's text
    QTest::newRow("service name") << "shutters"
                                  << "service='shutters'"
                                  << "";
    QTest::newRow("service key") << " service=shutters "
                                 << "service='shutters'"
                                 << "";
    QTest::newRow("pairs") << "host=srv dbname=calc user=anna"
                           << "host='srv' dbname='calc' user='anna'"
                           << "";
    QTest::newRow("quoted value with space") << "host='/run/my sock' dbname = calc"
                                             << "host='/run/my sock' dbname='calc'"
                                             << "";
    QTest::newRow("quote inside") << "dbname='o\\'brien'"
                                  << "dbname='o\\'brien'"
                                  << "";
    QTest::newRow("password refused") << "host=srv password=secret"
                                      << ""
                                      << "не хранит пароль";
    QTest::newRow("password key in capitals") << "host=srv PASSWORD=secret"
                                              << ""
                                              << "не хранит пароль";
    // Every keyword that carries a secret, in every form libpq reads; the refusal never shows it.
    QTest::newRow("ssl key password refused") << "host=srv sslpassword=secret"
                                              << ""
                                              << "не хранит пароль ключа SSL";
    QTest::newRow("ssl key password in mixed case") << "host=srv SSLPassword = secret"
                                                    << ""
                                                    << "не хранит пароль ключа SSL";
    QTest::newRow("password quoted") << "host=srv password='a secret'"
                                     << ""
                                     << "не хранит пароль";
    QTest::newRow("password after a semicolon") << "host=srv;password=secret"
                                                << ""
                                                << "не хранит пароль";
    QTest::newRow("password inside an unclosed quote") << "host='srv password=secret"
                                                       << ""
                                                       << "не хранит пароль";
    QTest::newRow("service name with a password") << "shutters password=secret"
                                                  << ""
                                                  << "не хранит пароль";
    QTest::newRow("password of a URI's user") << "postgresql://anna:secret@srv/calc"
                                              << ""
                                              << "не хранит пароль";
    QTest::newRow("password of a URI's user, no path") << "postgres://anna:secret@srv"
                                                       << ""
                                                       << "не хранит пароль";
    QTest::newRow("password as a URI parameter") << "postgresql://srv/calc?password=secret"
                                                 << ""
                                                 << "не хранит пароль";
    QTest::newRow("ssl key password as a URI parameter, encoded")
        << "postgresql://srv/calc?sslmode=require&ssl%70assword=secret"
        << ""
        << "не хранит пароль ключа SSL";
    QTest::newRow("URI refused") << "postgresql://srv/calc"
                                 << ""
                                 << "не разобрана";
    QTest::newRow("URI with a user, no password, refused") << "postgresql://anna@srv/calc"
                                                           << ""
                                                           << "не разобрана";
    QTest::newRow("semicolon refused") << "host=srv;dbname=calc"
                                       << ""
                                       << "«;»";
    QTest::newRow("unclosed quote") << "host='srv"
                                    << ""
                                    << "не разобрана";
    QTest::newRow("key without value sign") << "host srv"
                                            << ""
                                            << "не разобрана";
    QTest::newRow("empty") << "  "
                           << ""
                           << "Не задана";
}

void TstServerConnect::setting()
{
    QFETCH(QString, setting);
    QFETCH(QString, options);
    QFETCH(QString, refusal);
    QString got;
    // The result is assigned inside the lambda, so a refusal that throws leaves it empty, which is
    // what the refused rows expect in "options".
    const QString error = errorOf([&] { got = PgServerConnection::connectOptions(setting); });
    QCOMPARE(got, options);
    if (refusal.isEmpty())
        QCOMPARE(error, QString());
    else
        QVERIFY2(error.contains(refusal), qPrintable(error));
    // Checked for every row: the refusal may name the problem but must not repeat the password
    // that was typed.
    QVERIFY(!error.contains("secret"));
}

// The setting is kept under "Server"; one with a password is refused and nothing is stored.
void TstServerConnect::storedSetting()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Davirid.ini");
    SettingsStore store(ini);
    QCOMPARE(store.server(), QString());
    store.setServer(" service=shutters ");
    // Read through a new store object, since the first one could answer from memory. The spaces
    // around the setting are gone.
    QCOMPARE(SettingsStore(ini).server(), QString("service=shutters"));
    QVERIFY(errorOf([&] { store.setServer("host=srv password=secret"); }).contains("пароль"));
    QCOMPARE(SettingsStore(ini).server(), QString("service=shutters"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the file, so a password written under any key would be found.
    QVERIFY(!f.readAll().contains("secret"));
    store.setServer("");
    QCOMPARE(SettingsStore(ini).server(), QString());
}

void TstServerConnect::cannotConnect_data()
{
    QTest::addColumn<bool>("serverUp"); // the setting names the running test server
    QTest::addColumn<bool>("tables");   // the database holds the tables
    QTest::addColumn<QStringList>("told");
    QTest::newRow("no server there")
        << false << false
        << QStringList({"недоступен", "Проверьте", ".pgpass", "/nonexistent/socket"});
    QTest::newRow("no tables") << true << false
                               << QStringList({"нет таблиц программы", "dbtool create --server"});
}

void TstServerConnect::cannotConnect()
{
    QFETCH(bool, serverUp);
    QFETCH(QStringList, told);
    QString setting = QStringLiteral("host=/nonexistent/socket dbname=calc");
    if (serverUp) {
        if (!m_server->binariesFound())
            QSKIP("no PostgreSQL server programs (postgresql-15) installed");
        setting = m_server->createDatabase(
            QStringLiteral("bare%1").arg(QTest::currentDataTag()).remove(' '));
        QVERIFY(!setting.isEmpty());
    }
    TData data;
    data.setServer(setting);
    const QString error = errorOf([&] { data.OpenData(); });
    for (const QString &t : told)
        QVERIFY2(error.contains(t), qPrintable(error));
    if (serverUp)
        QVERIFY2(error.contains(setting), qPrintable(error));
    QVERIFY(!data.Db.isConnected());
}

// The server ends the seat's session (an administrator, a restart): the next statement
// connects again, under the same mark, and the seat's items are all there.
void TstServerConnect::endedSessionReconnects()
{
    if (!m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    StoreFixture s(StoreFixture::Kind::Server, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    s.insert("Profil", {{"PName", "П"}, {"PPrice", 10.0}, {"PMaxWidth", 0.0}, {"PMaxSq", 0.0}});
    TData data;
    data.setServer(s.connInfo());
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    const qint32 mark = data.Db.connection().sessionOrderMark();
    QVERIFY(mark < 0);

    // The mark is captured once, before any session is ended, so both items are filed under the
    // first session's mark.
    const auto addItem = [&data, mark](int width) {
        data.Davirid.insert();
        data.Davirid.fieldByName("ZID").setAsInteger(mark);
        data.Davirid.fieldByName("RWidth").setAsInteger(width);
        data.Davirid.fieldByName("RHeigth").setAsInteger(1);
        data.Davirid.fieldByName("RPrice").setAsFloat(1.0);
        data.Davirid.post();
    };
    addItem(100);
    // Takes everything after "dbname=" and drops the quotes, so dbname must be the last key in the
    // fixture's connection text.
    QString db = s.connInfo().section("dbname=", 1).remove('\'');
    QVERIFY(m_server->terminateSessions(db));
    QTest::qWait(100); // the server's goodbye reaches the socket

    // Closing first makes open() run the query again, so the first statement after the lost
    // session is a read.
    data.QProfil.close();
    QCOMPARE(errorOf([&] { data.QProfil.open(); }), QString());
    QCOMPARE(data.QProfil.fieldByName("PName").asString(), QString("П"));
    QCOMPARE(data.Db.connection().sessionOrderMark(), mark);
    // The second loss is met by a write instead: the insert itself has to reconnect.
    QVERIFY(m_server->terminateSessions(db));
    QTest::qWait(100);
    QCOMPARE(errorOf([&] { addItem(200); }), QString());
    data.QDavirid.close();
    data.QDavirid.paramByName("ZID").setAsInteger(mark);
    data.QDavirid.open();
    QStringList widths;
    for (data.QDavirid.first(); !data.QDavirid.eof(); data.QDavirid.next())
        widths.append(data.QDavirid.fieldByName("RWidth").asString());
    // Item 100 was stored before the first loss and 200 after the second. A lost insert would
    // leave one out, and one sent twice would show 200 twice.
    QCOMPARE(widths, QStringList({"100", "200"}));
}

QTEST_GUILESS_MAIN(TstServerConnect)
#include "tst_serverconnect.moc"
