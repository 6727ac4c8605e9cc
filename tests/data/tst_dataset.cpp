/*
 * Drives dataset tables and a query against a real store in a temporary fixture, checking the
 * cursor, the Browse, Insert and Edit states and what ends up stored. Each test seeds the fixture
 * first, then points a TData at its executable path and calls OpenData, so the seeded rows are
 * there when the datasets open. Changes go through the dataset's fields, and the outcome is read
 * twice: from the dataset for cursor and state, and through the fixture for the stored rows.
 * Leaving a row is the central rule, since it can post, drop or keep that row.
 */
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
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

// A dataset's cursor and editing states, on the tables of the data module.
class TstDataset : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_locale.apply(); }
    void cleanup() { m_locale.restore(); }

    void cursorEndOfData();
    void requiredFields_data();
    void requiredFields();
    void insertAndEditStoreRows();
    void unchangedNewRowIsDropped();
    void moveToGridRow_data();
    void moveToGridRow();
    void writeNeedsEditMode();

private:
    // Qt Test runs init and cleanup around every test function and every data row, so no case
    // inherits a locale changed by another.
    RussianLocale m_locale;
};

void TstDataset::cursorEndOfData()
{
    BdFixture fx;
    fx.addLock("A", 1);
    fx.addLock("B", 2);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Query &q = data.QLock;
    QVERIFY(!q.eof());
    q.next();
    QCOMPARE(q.fieldByName("LName").asString(), QStringLiteral("B"));
    QVERIFY(!q.eof());
    q.next(); // past the last row: the cursor stays, end-of-data is set
    QVERIFY(q.eof());
    QCOMPARE(q.fieldByName("LName").asString(), QStringLiteral("B"));

    // No row was seeded for this query, so reopening it gives an empty result, where reading a
    // field must yield null.
    data.QMexanizm.close();
    data.QMexanizm.open(); // an empty result is at its end at once
    QVERIFY(data.QMexanizm.eof());
    QVERIFY(data.QMexanizm.fieldValue("MName").isNull());
}

void TstDataset::requiredFields_data()
{
    QTest::addColumn<QString>("omitted");
    QTest::newRow("price") << "RPrice";
    QTest::newRow("width") << "RWidth";
    QTest::newRow("height") << "RHeigth";
}

void TstDataset::requiredFields()
{
    QFETCH(QString, omitted);
    BdFixture fx;
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Davirid;
    t.insert();
    // Fills the two fields that are not under test, so the error from post can only name the
    // omitted one.
    for (const char *f : {"RWidth", "RHeigth", "RPrice"})
        if (omitted != QLatin1String(f))
            t.fieldByName(f).setAsString("100");
    QCOMPARE(errorOf([&] { t.post(); }),
             QStringLiteral("Field '%1' must have a value").arg(omitted));
    QCOMPARE(t.state(), DatasetState::Insert); // the row stays in editing with its contents
    // The refused post must leave the table file untouched.
    QCOMPARE(fx.count("Davirid"), 0);

    t.fieldByName(omitted).setAsInteger(7); // ZID, RColor and PSelfPrice may stay empty
    t.post();
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(fx.rows("Davirid", {"ZID", "RColor", "PSelfPrice", omitted}),
             QList<Row>({{{}, {}, {}, 7}}));
}

void TstDataset::insertAndEditStoreRows()
{
    BdFixture fx;
    fx.addProfil("first", 10, 8, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Profil;
    // Records the row number carried by each currentChanged; after the post below, the last one
    // must be 1.
    QSignalSpy moved(&t, &Dataset::currentChanged);
    t.insert();
    QCOMPARE(t.insertPosition(), 0);
    QCOMPARE(t.cursorRow(), 0);
    // The pending row counts as fetched: one stored row plus the new one gives 2, although nothing
    // has been posted yet.
    QCOMPARE(t.fetchedCount(), 2);
    t.fieldByName("PName").setAsString("second");
    // Text with a decimal comma must reach the store as the number 12.5.
    t.fieldByName("PPrice").setAsString("12,5");
    t.fieldByName("PMas").setAsCurrency(Currency::fromDouble(3.25));
    t.post();
    // Stored with its auto-increment, the cursor on the posted row (primary-key order: last).
    QCOMPARE(t.currentRow(), 1);
    QCOMPARE(moved.last(), QVariantList({1}));
    QCOMPARE(t.fieldByName("ID").asInteger(), 2);
    // PPrice2 was never set on the new row, so it is stored as null, not as zero.
    QCOMPARE(fx.rows("Profil", {"ID", "PName", "PPrice", "PPrice2", "PMas"}),
             QList<Row>({{1, "first", 10.0, 8.0, 4.0}, {2, "second", 12.5, {}, 3.25}}));

    t.first();
    t.edit();
    t.fieldByName("PPrice2").clear();
    t.next(); // moving off a changed row posts it
    QCOMPARE(t.state(), DatasetState::Browse);
    // Row 1 was seeded with PPrice2 = 8, so a null here proves that next() wrote the cleared
    // field.
    QCOMPARE(fx.value("Profil", 1, "PPrice2"), QVariant());

    t.first();
    t.edit();
    t.fieldByName("PName").setAsString("changed");
    t.cancel();
    QCOMPARE(t.fieldByName("PName").asString(), QStringLiteral("first"));
    // Cancel left the cursor on "first", so that row is deleted and "second" moves up under the
    // cursor.
    t.remove();
    QCOMPARE(fx.rows("Profil", {"PName"}), QList<Row>({{"second"}}));
    QCOMPARE(t.fieldByName("PName").asString(), QStringLiteral("second"));
}

void TstDataset::unchangedNewRowIsDropped()
{
    BdFixture fx;
    fx.addLock("A", 1);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.Lock.insert();
    // While the new row is pending there is no current stored row, hence -1.
    QCOMPARE(data.Lock.currentRow(), -1);
    data.Lock.first(); // never changed: dropped, not posted (it would fail the required fields)
    QCOMPARE(data.Lock.state(), DatasetState::Browse);
    QCOMPARE(data.Lock.recordCount(), 1);
    QCOMPARE(fx.count("Lock"), 1);

    data.Lock.insert();
    data.Lock.fieldByName("LName").setAsString("B");
    // Closing differs from moving the cursor: a changed row is discarded here, where a move would
    // post it.
    data.CloseData(); // an unposted row is not stored
    QCOMPARE(fx.count("Lock"), 1);
}

void TstDataset::moveToGridRow_data()
{
    // Rows A, B, C; the cursor on B. Inserting there, a grid shows A, the new row, B, C.
    QTest::addColumn<bool>("inserting"); // else B is being edited
    QTest::addColumn<bool>("changed");
    // A grid position, which counts the pending new row; stored rows after it are shifted by one.
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("current");
    QTest::addColumn<DatasetState>("state");
    QTest::addColumn<QStringList>("stored");
    const QStringList abc{"A", "B", "C"};
    QTest::newRow("unchanged new row, to the row before it")
        << true << false << 0 << "A" << DatasetState::Browse << abc;
    // Grid row 2 is B only while the new row sits at 1; once that is dropped, B is row 1 again, so
    // the target must be adjusted.
    QTest::newRow("unchanged new row, to the row after it")
        << true << false << 2 << "B" << DatasetState::Browse << abc;
    QTest::newRow("unchanged new row, to the last row")
        << true << false << 3 << "C" << DatasetState::Browse << abc;
    // D is posted and comes last in the stored order, yet the cursor must land on B.
    QTest::newRow("changed new row, to the row after it")
        << true << true << 2 << "B" << DatasetState::Browse << QStringList{"A", "B", "C", "D"};
    // The target is the row being edited, so nothing is posted: D shows in the dataset while the
    // store still holds A, B, C.
    QTest::newRow("onto the new row itself")
        << true << true << 1 << "D" << DatasetState::Insert << abc;
    QTest::newRow("edited row, to another row")
        << false << true << 2 << "C" << DatasetState::Browse << QStringList{"A", "D", "C"};
    QTest::newRow("edited row, onto itself")
        << false << true << 1 << "D" << DatasetState::Edit << abc;
}

void TstDataset::moveToGridRow()
{
    QFETCH(bool, inserting);
    QFETCH(bool, changed);
    QFETCH(int, target);
    QFETCH(QString, current);
    QFETCH(DatasetState, state);
    QFETCH(QStringList, stored);
    BdFixture fx;
    for (const char *name : {"A", "B", "C"})
        fx.addLock(name, 1);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Lock;
    // Puts the cursor on B, so an insert takes grid position 1 and an edit changes B.
    t.moveTo(1);
    if (inserting)
        t.insert();
    else
        t.edit();
    if (changed) {
        t.fieldByName("LName").setAsString("D");
        t.fieldByName("LPrice").setAsString("4");
    }
    t.moveToGridRow(target);
    QCOMPARE(t.state(), state);
    QCOMPARE(t.fieldByName("LName").asString(), current);
    QStringList names;
    // Reads the names from the store, not the dataset, so an edit still pending does not show.
    for (const Row &row : fx.rows("Lock", {"LName"}))
        names.append(row.value(0).toString());
    QCOMPARE(names, stored);
}

void TstDataset::writeNeedsEditMode()
{
    BdFixture fx;
    fx.addLock("A", 1);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // OpenData leaves the table in Browse, so the assignment must raise an error and keep the old
    // value.
    QCOMPARE(errorOf([&] { data.Lock.fieldByName("LName").setAsString("B"); }),
             QStringLiteral("Lock: Dataset not in edit or insert mode"));
    QCOMPARE(data.Lock.fieldByName("LName").asString(), QStringLiteral("A"));
}

QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
