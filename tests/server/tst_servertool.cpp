// The database tool's server commands, run as a process against a test server.

#include "common/StoreFixture.h"

#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Runs the database tool as a child process and judges it by exit code, error text and the rows it
// leaves in the stores. A case prepares a folder or server store, usually through fill(), takes a
// snapshot with everything(), calls dbtool() and compares snapshots afterwards. The create cases
// look at the server directly through ask(), since they check indexes and column definitions as
// well as rows. All cases share one PostgreSQL server, started in initTestCase() and stopped in
// cleanupTestCase(). Snapshots have to be taken before the tool runs, as the refused and failed
// copies are checked against them.
struct Run
{
    int code = -1;
    QString err;
};

// Blocks for up to 60 seconds. A crash is reported as -1, a code no case expects, so it can't pass
// for a refusal, which is 1.
Run dbtool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(DBTOOL_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// Every row of every table, the added ones too (all fields, in key order), as the program
// reads them.
QList<QList<QVariantList>> everything(StoreFixture &s)
{
    // One entry per table, in the order of Schema::allTables(), so two snapshots can be compared
    // directly and a table is found by its position: copyRoundTrip() reads the first entry,
    // copyOlderStore() the leading ones.
    QList<QList<QVariantList>> all;
    for (const TableDef &def : Schema::allTables()) {
        QStringList names;
        for (const FieldDef &f : def.fields)
            names.append(f.name);
        all.append(s.rows(def.table, names));
    }
    return all;
}

// The rows of a statement run on the server through a connection of its own.
QList<QVariantList> ask(const QString &conn, const QString &sql)
{
    QList<QVariantList> out;
    {
        // The inner block destroys the query and the handle before removeDatabase() below; Qt
        // warns that a connection is still in use if either is alive then. The name "ask" is free
        // again for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "ask");
        db.setConnectOptions(conn);
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            // A statement without a result set, such as the DELETE in create(), gives an empty
            // list. So does a failed open or statement, which then fails any comparison with a
            // count, as a count always gives one row.
            while (q.isSelect() && q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row.append(q.value(i));
                out.append(row);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("ask");
    return out;
}

// Puts rows in both the original and the added tables, with Cyrillic text, a line break,
// fractions, dates and booleans among the values. Other cases rely on two details: Profil gets
// exactly one row, and the order is number 3.
void fill(StoreFixture &s)
{
    s.insert("Profil",
             {{"PName", "Профиль"}, {"PPrice", 1450.5}, {"PMaxWidth", 2600.0}, {"PMaxSq", 6.0}});
    s.insert("Mexanixm", {{"MName", "Привод"}, {"MPrice", 650.0}, {"MMass", 15}});
    s.insert("Lock", {{"LName", "Замок"}, {"LPrice", 450.0}, {"LComent", "ключ\nснаружи"}});
    s.insert("Atribute", {{"AName", "Покраска"}, {"APrice", 10.0}, {"APercent", true}});
    s.insert("Davirid",
             {{"ZID", 3},
              {"RWidth", 1200},
              {"RHeigth", 1500},
              {"RPrice", 3100.25},
              {"RProfil", "Профиль"}});
    s.insert("Zakaz",
             {{"ZNumber", 3.0},
              {"ZName", "Иванов"},
              {"ZDateIn", QDate(2024, 3, 1)},
              {"ZPrice", 3100.25}});
    s.insert("ProfilGeom",
             {{"GProfil", "Профиль"},
              {"GSlat", 39},
              {"GEndSlat", 42},
              {"GSlatMinus", 40},
              {"GGuide", 53},
              {"GShaftMinus", 10},
              {"GRollIn", 250}});
    s.insert("ProfilBox", {{"BProfil", "Профиль"}, {"BHeight", 1700}, {"BBox", 165}});
    s.insert("ProfilBox", {{"BProfil", "Профиль"}, {"BHeight", 2100}, {"BBox", 180}});
    // Two entries for order 3 with the same HWhen. Each leaves out fields the other sets, so unset
    // fields are part of the comparison too.
    s.insert("ZakazHistory",
             {{"HZakaz", 3},
              {"HKind", 0},
              {"HStatus", 1},
              {"HWhen", "2024-03-01T10:15:00"},
              {"HSeat", "касса"}});
    s.insert("ZakazHistory",
             {{"HZakaz", 3},
              {"HKind", 1},
              {"HWhen", "2024-03-01T10:15:00"},
              {"HDate", QDate(2024, 3, 1)},
              {"HAmount", 500.25},
              {"HHow", 1},
              {"HNote", "аванс"},
              {"HCancelled", false}});
    s.insert("Color", {{"CName", "коричневый"}, {"CPercent", 5.5}});
}

} // namespace

class TstServerTool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void create_data();
    void create();
    void copyToServer_data();
    void copyToServer();
    void copyRoundTrip();
    void copyFailureChangesNothing();
    void copyOlderStore_data();
    void copyOlderStore();

private:
    // Fixtures are handed the raw pointer, so they are locals of the test functions and are gone
    // before cleanupTestCase() resets it.
    std::unique_ptr<PgServer> m_server;
};

void TstServerTool::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    // A skip or failure in initTestCase() makes Qt Test pass over all the test functions, so none
    // of them checks for a missing server again.
    if (!m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstServerTool::create_data()
{
    QTest::addColumn<bool>("tablesBefore"); // the server already holds the tables (with a row)
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("profiles"); // rows of Profil after
    QTest::addColumn<int>("boxes");    // rows of ProfilBox after (the demo's: three per profile)
    QTest::newRow("empty server") << false << QStringList() << 0 << 0 << 0;
    QTest::newRow("empty server, demo") << false << QStringList({"--demo"}) << 0 << 6 << 18;
    // The preparation makes 6 demo profiles with 18 boxes, then deletes all profiles but one. A
    // refusal must leave exactly that: 1 and 18. Forced without --demo, both counts drop to 0.
    QTest::newRow("tables there, refused") << true << QStringList() << 1 << 1 << 18;
    QTest::newRow("tables there, forced") << true << QStringList({"--force"}) << 0 << 0 << 0;
}

void TstServerTool::create()
{
    QFETCH(bool, tablesBefore);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(int, profiles);
    QFETCH(int, boxes);
    // Each data row gets its own database, named after its tag: "empty server, demo" becomes
    // create_empty_server__demo.
    const QString conn = m_server->createDatabase(
        QString("create_%1").arg(QTest::currentDataTag()).replace(' ', '_').replace(',', '_'));
    QVERIFY2(!conn.isEmpty(), qPrintable(m_server->error()));
    if (tablesBefore)
        QCOMPARE(dbtool({"create", "--server", conn, "--demo"}).code, 0);
    // One profile left is a count the tool itself never produces: new tables hold 0 and demo
    // tables 6, so a count of 1 afterwards proves they were not touched.
    if (tablesBefore)
        ask(conn, "DELETE FROM \"Profil\" WHERE \"ID\" > 1");

    const Run r = dbtool(QStringList{"create", "--server", conn} + options);
    QCOMPARE(r.code, code);
    QCOMPARE(ask(conn, "SELECT count(*) FROM \"Profil\""),
             QList<QVariantList>({{qlonglong(profiles)}}));
    // The demo profiles' geometry: one row each, keyed by the profile's name.
    QCOMPARE(ask(conn,
                 "SELECT count(*) FROM \"Profil\" p JOIN \"ProfilGeom\" g ON g.\"GProfil\" = "
                 "p.\"PName\""),
             QList<QVariantList>({{qlonglong(profiles)}}));
    QCOMPARE(ask(conn, "SELECT count(*) FROM \"ProfilBox\""),
             QList<QVariantList>({{qlonglong(boxes)}}));
    // The indexes the program asks for, under their own names.
    QStringList indexes;
    // Checked in the refused case too, where the indexes come from the preparing run.
    for (const QVariantList &row :
         ask(conn, "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"))
        indexes.append(row.first().toString());
    for (const QString &ix : {"INDName",
                              "ProfilIndex1",
                              "ProfilMaxWidth",
                              "_tamzid",
                              "ZakazNumber",
                              "ZakazNumberUnique",
                              "ProfilGeomProfil",
                              "ProfilBoxProfil",
                              "ZakazHistoryOrder"})
        QVERIFY2(indexes.contains(ix), qPrintable(indexes.join(' ')));
    // The name index is case-insensitive.
    const QString nameIndex = ask(conn,
                                  "SELECT indexdef FROM pg_indexes WHERE indexname = 'INDName'")
                                  .value(0)
                                  .value(0)
                                  .toString();
    // PostgreSQL prints the index expression with the column cast to text, as
    // lower(("PName")::text), hence the double parenthesis in the text looked for.
    QVERIFY2(nameIndex.contains("lower((\"PName\")"), qPrintable(nameIndex));
    // Sizes and required flags.
    QCOMPARE(ask(conn,
                 "SELECT character_maximum_length, is_nullable FROM information_schema.columns "
                 "WHERE table_name = 'Profil' AND column_name = 'PName'"),
             QList<QVariantList>({{50, QString("NO")}}));
}

void TstServerTool::copyToServer_data()
{
    QTest::addColumn<bool>("serverRows"); // the server's tables already hold rows
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("copied"); // the server now holds exactly the folder's rows
    QTest::newRow("server without tables") << false << false << 0 << true;
    QTest::newRow("server with rows, refused") << true << false << 1 << false;
    QTest::newRow("server with rows, forced") << true << true << 0 << true;
}

void TstServerTool::copyToServer()
{
    QFETCH(bool, serverRows);
    QFETCH(bool, force);
    QFETCH(int, code);
    QFETCH(bool, copied);
    StoreFixture folder(StoreFixture::Kind::Folder, nullptr);
    fill(folder);
    StoreFixture server(StoreFixture::Kind::Server, m_server.get());
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    if (serverRows)
        server.insert("Lock", {{"LName", "Уже на сервере"}, {"LPrice", 1.0}});
    // Taken after the optional Lock row is stored, so the refused case also proves that this row
    // survives.
    const auto before = everything(server);

    QStringList args{"copy"};
    if (force)
        args << "--force";
    const Run r = dbtool(args << folder.bdFolder() << server.connInfo());
    QCOMPARE(r.code, code);
    // In the forced case equality with the folder also means that the server's earlier Lock row is
    // gone: the copy replaces rows and does not add to them.
    QCOMPARE(everything(server), copied ? everything(folder) : before);
    if (code != 0)
        QVERIFY2(r.err.contains("уже есть строки в таблицах Lock"), qPrintable(r.err));
    // The copied profile holds key 1, so the next must get 2. If the copy left the server's key
    // counter at its start, this insert would collide with the copied row.
    if (copied) {
        // The server numbers new rows after the copied ones.
        QCOMPARE(server.insert("Profil", {{"PName", "Новый"}, {"PPrice", 1.0}}), 2);
    }
}

void TstServerTool::copyRoundTrip()
{
    StoreFixture server(StoreFixture::Kind::Server, m_server.get());
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    fill(server);
    QTemporaryDir dir;
    // Only the path is chosen here; the folder doesn't exist yet. That is why the first copy
    // succeeds without --force and the second, finding the folder, is refused.
    const QString bd = dir.filePath("BD");
    QCOMPARE(dbtool({"copy", server.connInfo(), bd}).code, 0);
    QCOMPARE(dbtool({"copy", server.connInfo(), bd}).code, 1); // an existing folder is kept
    StoreFixture back(StoreFixture::Kind::Folder, nullptr);
    // The fixture has already made this folder, so --force is needed.
    QCOMPARE(dbtool({"copy", "--force", server.connInfo(), back.bdFolder()}).code, 0);
    QCOMPARE(everything(back), everything(server));
    // Two empty stores would also compare equal; this makes sure that something was copied.
    QCOMPARE(everything(back).at(0).size(), 1);
}

// A copy that fails half-way leaves the server as it was: one transaction.
void TstServerTool::copyFailureChangesNothing()
{
    StoreFixture folder(StoreFixture::Kind::Folder, nullptr);
    fill(folder);
    // The folder accepts a second order number 3, while the server's unique index on the number
    // refuses it, so the copy fails only once it is writing rows.
    folder.insert("Zakaz",
                  {{"ZNumber", 3.0}, {"ZName", "Тот же номер"}}); // the server keeps numbers unique
    StoreFixture server(StoreFixture::Kind::Server, m_server.get());
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    // A row that --force would replace. Finding it again at the end shows that the removal of old
    // rows was undone along with the inserts.
    server.insert("Profil", {{"PName", "Старый"}, {"PPrice", 1.0}});
    const auto before = everything(server);
    const Run r = dbtool({"copy", "--force", folder.bdFolder(), server.connInfo()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Zakaz"), qPrintable(r.err));
    QCOMPARE(everything(server), before);
}

void TstServerTool::copyOlderStore_data()
{
    QTest::addColumn<bool>("toServer"); // the older store is the folder (else the server)
    QTest::newRow("older folder to server") << true;
    QTest::newRow("older server to folder") << false;
}

// A store made before the added tables copies to one that has them, empty; the six as before.
void TstServerTool::copyOlderStore()
{
    QFETCH(bool, toServer);
    StoreFixture folder(StoreFixture::Kind::Folder, nullptr);
    StoreFixture server(StoreFixture::Kind::Server, m_server.get());
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    // Both stores always exist; the references only choose the direction, so the steps below are
    // written once.
    StoreFixture &older = toServer ? folder : server;
    StoreFixture &target = toServer ? server : folder;
    fill(older);
    // Must come before dropAddedTables(), because everything() reads the added tables too. The cut
    // relies on Schema::allTables() listing the tables of Schema::tables() first.
    const auto six = everything(older).mid(0, Schema::tables().size());
    older.dropAddedTables();
    const Run r = dbtool({"copy",
                          "--force",
                          toServer ? folder.bdFolder() : server.connInfo(),
                          toServer ? server.connInfo() : folder.bdFolder()});
    // Not QCOMPARE, so that a failure prints the tool's own error text.
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const auto copied = everything(target);
    QCOMPARE(copied.mid(0, Schema::tables().size()), six);
    // The remaining entries are the added tables: the target must have them, readable and without
    // rows, though the source had none to copy.
    for (qsizetype t = Schema::tables().size(); t < copied.size(); ++t)
        QCOMPARE(copied.at(t), QList<QVariantList>());
}

QTEST_GUILESS_MAIN(TstServerTool)
#include "tst_servertool.moc"
