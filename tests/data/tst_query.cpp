#include "DataTests.h"

#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "common/FakeAttributeLists.h"
#include "common/OrdinaryUser.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "text/NumText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

// The data module's queries: their statements, parameters and fetching.
class TstQuery : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_locale.apply(); }
    void cleanup() { m_locale.restore(); }

    void profileFilter();
    void mechanismFilter();
    void deleteOrderItems();
    void itemStatements();
    void declaredParameters_data();
    void declaredParameters();
    void queryFetchesOnDemand();
    void writeWhileQueryPending();
    void queryIsReadOnly();
    void idleProgramHoldsNoTable_data();
    void idleProgramHoldsNoTable();

private:
    RussianLocale m_locale;
};

void TstQuery::profileFilter()
{
    BdFixture fx;
    fx.addProfil("wide enough", 10, 8, 3000, 5.0, 4);
    fx.addProfil("area too small", 10, 8, 2000, 1.5, 4);
    fx.addProfil("no width limit", 10, 8, 0, 1.0, 4);
    fx.addProfil("just enough", 10, 8, 2000, 2.0, 4);
    fx.addProfil("too narrow", 10, 8, 1000, 9.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(data.QProfil.paramNames(), QStringList({"Width", "Sq"}));
    QCOMPARE(data.QProfil.recordCount(), 5); // both parameters 0 at start: every profile

    data.QProfil.close();
    data.QProfil.param(0).setAsFloat(1500);
    data.QProfil.param(1).setAsFloat(1.8);
    data.QProfil.open();
    QCOMPARE(data.QProfil.fieldByName("PName").asString(), QStringLiteral("no width limit"));
    QCOMPARE(column(data.QProfil, "PName"),
             QStringList({"no width limit", "just enough", "wide enough"}));
    QCOMPARE(column(data.QProfil, "PMaxWidth"), QStringList({"0", "2000", "3000"}));
}

// The fraction in the parameter counts: against 25.2 the cap of 25 is too low and 26 is enough.
// Cut to 25, the parameter would let "cap 25" through. A cap of 0 means no limit.
void TstQuery::mechanismFilter()
{
    BdFixture fx;
    fx.addMex("cap 26", 300, 26);
    fx.addMex("cap 25", 100, 25);
    fx.addMex("cap 0", 200, 0);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.QMexanizm.close();
    data.QMexanizm.paramByName("Mass").setAsFloat(25.2);
    data.QMexanizm.open();
    QCOMPARE(column(data.QMexanizm, "MName"), QStringList({"cap 0", "cap 26"})); // cheapest first
}

void TstQuery::deleteOrderItems()
{
    BdFixture fx;
    fx.addItem(0, 1000, 1000, 10);
    fx.addItem(1, 1000, 1000, 20);
    fx.addItem(0, 1200, 1000, 30);
    fx.addItem(5, 1000, 1000, 40);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // Two of the four items carry ZID 0, priced 10 and 30; the prices left over show that exactly
    // those two went.
    data.QDelZak.paramByName("ZID").setAsInteger(0);
    data.QDelZak.execSQL();
    data.CloseData();
    QCOMPARE(fx.rows("Davirid", {"ZID", "RPrice"}), QList<Row>({{1, 20.0}, {5, 40.0}}));
}

void TstQuery::itemStatements()
{
    BdFixture fx;
    // Both items share ZID 0, so only the ID can keep the two statements from touching the wrong
    // row.
    const qint64 a = fx.addItem(0, 1000, 1000, 10);
    const qint64 b = fx.addItem(0, 1000, 1000, 20);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.QChenge.paramByName("Price").setAsCurrency(Currency::fromDouble(1234.56));
    data.QChenge.paramByName("ID").setAsInteger(int(b));
    data.QChenge.execSQL();
    data.QDelRol.paramByName("ID").setAsInteger(int(a));
    data.QDelRol.execSQL();
    QCOMPARE(fx.rows("Davirid", {"ID", "RPrice"}), QList<Row>({{b, 1234.56}}));
    QCOMPARE(fx.value("Davirid", b, "RPrice").typeId(), QMetaType::Double); // stored as an amount
}

void TstQuery::declaredParameters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("QProfil") << "QProfil" << QStringList({"Width", "Sq"})
                             << QVariantList({0.0, 0.0});
    QTest::newRow("QMexanizm") << "QMexanizm" << QStringList({"Mass"}) << QVariantList({0.0});
    QTest::newRow("QDavirid") << "QDavirid" << QStringList({"ZID"}) << QVariantList({1});
    QTest::newRow("QDelZak") << "QDelZak" << QStringList({"ZID"}) << QVariantList({1});
    QTest::newRow("QDelRol") << "QDelRol" << QStringList({"ID"}) << QVariantList({0});
    QTest::newRow("QChenge") << "QChenge" << QStringList({"Price", "ID"}) << QVariantList({0.0, 0});
    QTest::newRow("QLock") << "QLock" << QStringList() << QVariantList();
}

void TstQuery::declaredParameters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    // The module is never opened here, so names and start values must be present from
    // construction.
    TData data;
    // Gives null for a dataset that is not a Query, and the check below then ends the test before
    // q is used.
    auto *q = qobject_cast<Query *>(datasetByName(data, query));
    QVERIFY(q);
    QCOMPARE(q->paramNames(), names);
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(q->param(i).value, values.at(i));
        // Needed next to the value check, because QVariant treats 0 and 0.0 as equal.
        QCOMPARE(q->param(i).value.typeId(), values.at(i).typeId());
    }
    // Also runs for QLock, whose empty list skips the loop.
    QCOMPARE(errorOf([&] { q->paramByName("Nope"); }), query + ": Parameter 'Nope' not found");
}

void TstQuery::queryFetchesOnDemand()
{
    BdFixture fx;
    QList<QVariantList> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({QStringLiteral("p%1").arg(i), 10.0, double(i), 1.0});
    fx.insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, rows);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Query &q = data.QProfil;
    QCOMPARE(q.fetchedCount(), 1); // opening fetches the first row only
    QVERIFY(q.canFetchMore());
    QSignalSpy fetched(&q, &Dataset::rowsFetched);
    q.fetchMore(100);
    QCOMPARE(q.fetchedCount(), 101);
    QCOMPARE(fetched.size(), 1);
    QCOMPARE(fetched.at(0), QVariantList({1, 101}));
    QCOMPARE(q.displayTextAt(100, q.fieldIndex("PName")), QStringLiteral("p100"));
    q.fetchMore(5); // no more than asked for
    QCOMPARE(q.fetchedCount(), 106);
    QCOMPARE(q.recordCount(), 300);
    QVERIFY(!q.canFetchMore());
    q.last();
    QCOMPARE(q.fieldByName("PMaxWidth").asInteger(), 299);
}

// A catalog editor stores a row while the calculator's query has rows still to fetch.
void TstQuery::writeWhileQueryPending()
{
    BdFixture fx;
    QList<QVariantList> rows;
    for (int i = 0; i < 50; ++i)
        rows.append({QStringLiteral("p%1").arg(i), 10.0, 0.0, 0.0});
    fx.insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, rows);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // Makes sure the case is real: with 50 rows and only the first one fetched, the query is still
    // unfinished when the table posts.
    QVERIFY(data.QProfil.canFetchMore());
    data.Profil.insert();
    data.Profil.fieldByName("PName").setAsString("new");
    data.Profil.fieldByName("PPrice").setAsInteger(5);
    data.Profil.post();
    QCOMPARE(fx.count("Profil"), 51); // committed to the file, seen by another connection
}

void TstQuery::queryIsReadOnly()
{
    BdFixture fx;
    fx.addProfil("p", 10, 8, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(errorOf([&] { data.QProfil.insert(); }),
             QStringLiteral("QProfil: Cannot modify a read-only dataset"));
    QCOMPARE(errorOf([&] { data.QProfil.edit(); }),
             QStringLiteral("QProfil: Cannot modify a read-only dataset"));
}

// Right after start, every list open and its first row shown, the program holds no table
// file: another connection that needs a file to itself (a writer of another program, a
// backup) gets it without waiting. The lists are longer than one read of rows.
void TstQuery::idleProgramHoldsNoTable_data()
{
    QTest::addColumn<QString>("table");
    for (const TableDef &def : Schema::tables())
        QTest::newRow(qPrintable(def.table)) << def.table;
}

void TstQuery::idleProgramHoldsNoTable()
{
    QFETCH(QString, table);
    BdFixture fx;
    QList<QVariantList> named, profiles,
        mechanisms; // the last two without limits: in the filters' lists
    for (int i = 0; i < 300; ++i) {
        named.append(QVariantList{QStringLiteral("n%1").arg(i), 10.0});
        profiles.append(named.last() + QVariantList{0.0, 0.0});
        mechanisms.append(named.last() + QVariantList{0});
    }
    fx.insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, profiles);
    fx.insertRows("Mexanixm", {"MName", "MPrice", "MMass"}, mechanisms);
    fx.insertRows("Lock", {"LName", "LPrice"}, named);
    fx.insertRows("Atribute", {"AName", "APrice"}, named);
    QList<QVariantList> items, orders;
    for (int i = 0; i < 300; ++i) {
        items.append(QVariantList{1, 1000, 1000, 300.0});
        orders.append(QVariantList{double(i + 1)});
    }
    fx.insertRows("Davirid", {"ZID", "RWidth", "RHeigth", "RPrice"}, items);
    fx.insertRows("Zakaz", {"ZNumber"}, orders);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    const QString name = QStringLiteral("tst-idle-writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fx.tableFile(table));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        const bool alone = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        const QString why = q.lastError().text();
        q.exec(QStringLiteral("ROLLBACK"));
        db.close();
        QVERIFY2(alone, qPrintable(why));
    }
    QSqlDatabase::removeDatabase(name);
}

// Starts the tests on a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstQuery)
#include "tst_query.moc"
