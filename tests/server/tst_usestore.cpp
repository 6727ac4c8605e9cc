// The data module changes its store itself (TData::useStore): the new store's connection built
// and the data opened on it, or, where that fails, the store in use before opened again and the
// failure told. Between a BD folder and a server, both ways.

#include "common/ErrorOf.h"
#include "common/StoreFixture.h"

#include "data/TData.h"

#include <QtTest>

#include <memory>

namespace {

QStringList profiles(TData &data)
{
    QStringList out;
    for (data.Profil.first(); !data.Profil.eof(); data.Profil.next())
        out.append(data.Profil.fieldByName("PName").asString());
    return out;
}

void addProfile(StoreFixture &s, const QString &name)
{
    s.insert("Profil",
             {{"PName", name}, {"PPrice", 10.0}, {"PMaxWidth", 0.0}, {"PMaxSq", 0.0}, {"PMas", 1.0}});
}

} // namespace

class TstUseStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void switchesBothWays_data();
    void switchesBothWays();
    void refusedSettingKeepsFolder_data();
    void refusedSettingKeepsFolder();

private:
    std::unique_ptr<PgServer> m_server;
};

void TstUseStore::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstUseStore::switchesBothWays_data()
{
    QTest::addColumn<bool>("fromFolder");
    QTest::newRow("folder to server") << true;
    QTest::newRow("server to folder") << false;
}

// The data opens on the new store at once, and its rows are that store's.
void TstUseStore::switchesBothWays()
{
    QFETCH(bool, fromFolder);
    if (!m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    StoreFixture folder(StoreFixture::Kind::Folder, nullptr);
    StoreFixture server(StoreFixture::Kind::Server, m_server.get());
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    addProfile(folder, "в папке");
    addProfile(server, "на сервере");
    TData data;
    folder.attach(data); // the BD folder of this test
    const QString from = fromFolder ? QString() : server.connInfo();
    const QString to = fromFolder ? server.connInfo() : QString();
    data.setServer(from);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    QCOMPARE(profiles(data), QStringList{fromFolder ? "в папке" : "на сервере"});

    QString warning = "not run";
    QCOMPARE(errorOf([&] { warning = data.useStore(to); }), QString());
    QCOMPARE(warning, QString());
    QVERIFY(data.Db.isConnected());
    QCOMPARE(data.server(), to);
    QCOMPARE(profiles(data), QStringList{fromFolder ? "на сервере" : "в папке"});
    const QString location = data.Db.tableFilePath("Profil");
    QVERIFY2(fromFolder ? location.contains(server.connInfo())
                        : location.startsWith(folder.bdFolder()),
             qPrintable(location));
}

void TstUseStore::refusedSettingKeepsFolder_data()
{
    QTest::addColumn<QString>("setting"); // "bare": a database on the test server without the tables
    QTest::addColumn<QString>("told");
    QTest::newRow("a password in the setting") << "host=srv password=secret"
                                               << "Программа не хранит пароль";
#ifdef Q_OS_WIN
    // The Windows build has no PostgreSQL client yet: that is what it says of any server.
    QTest::newRow("no server there")
        << "host=/nonexistent-folder dbname=shutters"
        << "Программа для Windows пока не работает с сервером базы данных";
#else
    QTest::newRow("no server there") << "host=/nonexistent-folder dbname=shutters"
                                     << "недоступен";
#endif
    QTest::newRow("no tables on the server") << "bare"
                                             << "нет таблиц программы";
}

// A store that cannot be used leaves the BD folder in use, open, with its rows, and says why
// and that the setting is not kept.
void TstUseStore::refusedSettingKeepsFolder()
{
    QFETCH(QString, setting);
    QFETCH(QString, told);
    if (setting == "bare") {
        if (!m_server->binariesFound())
            QSKIP("no PostgreSQL server programs (postgresql-15) installed");
        setting = m_server->createDatabase("bare");
        QVERIFY(!setting.isEmpty());
    }
    StoreFixture folder(StoreFixture::Kind::Folder, nullptr);
    addProfile(folder, "в папке");
    TData data;
    folder.attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());

    const QString error = errorOf([&] { data.useStore(setting); });
    QVERIFY2(error.contains(told), qPrintable(error));
    QVERIFY2(error.contains(
                 "Программа продолжает работать с прежним местом хранения данных (папка BD); "
                 "настройка не сохранена"),
             qPrintable(error));
    QVERIFY2(!error.contains("secret"), qPrintable(error));
    QCOMPARE(data.server(), QString());
    QVERIFY(data.Db.isConnected());
    QCOMPARE(profiles(data), QStringList{"в папке"});
    QCOMPARE(data.Db.tableFilePath("Profil").startsWith(folder.bdFolder()), true);
}

QTEST_GUILESS_MAIN(TstUseStore)
#include "tst_usestore.moc"
