// The item table read in the order of its ZID index without reading every row id at open:
// walks, stores, edits and deletes keep the order a plain "ORDER BY ZID, rowid" gives, with
// rows beyond the first window and NULL, negative and repeated ZIDs.

#include "common/BdFixture.h"

#include "data/TData.h"

#include <QtTest>

namespace {

using Row = QVariantList;

// ZIDs of a table of `count` rows, a repeating pattern; a null QVariant is NULL.
QList<QVariantList> itemRows(int count, const QVariantList &pattern)
{
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({pattern.at(i % pattern.size()), 1000 + i, 1200, 10.0 + i});
    return rows;
}

QList<qint64> storedOrder(const BdFixture &fx)
{
    QList<qint64> ids;
    for (const Row &r :
         fx.rows(QStringLiteral("Davirid"), {QStringLiteral("ID")}, QStringLiteral("ZID, rowid")))
        ids.append(r.at(0).toLongLong());
    return ids;
}

QList<qint64> walk(Table &t)
{
    QList<qint64> ids;
    for (t.first(); !t.eof(); t.next())
        ids.append(t.fieldByName(QStringLiteral("ID")).asInteger());
    return ids;
}

const QVariantList kMixed{QVariant(), -1, 0, 3, 3, 5, 9, 0};

} // namespace

class TstRowOrder : public QObject
{
    Q_OBJECT

private slots:
    void walkFollowsIndex_data();
    void walkFollowsIndex();
    void storeKeepsOrder_data();
    void storeKeepsOrder();
    void deleteKeepsOrder_data();
    void deleteKeepsOrder();
};

void TstRowOrder::walkFollowsIndex_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QVariantList>("pattern");
    QTest::newRow("empty") << 0 << kMixed;
    QTest::newRow("one row") << 1 << QVariantList{7};
    QTest::newRow("one short of a window") << 255 << kMixed;
    QTest::newRow("a window") << 256 << kMixed;
    QTest::newRow("a window and one") << 257 << kMixed;
    QTest::newRow("several windows, mixed ZIDs") << 1500 << kMixed;
    QTest::newRow("several windows, one ZID") << 1500 << QVariantList{0};
    QTest::newRow("several windows, every ZID null") << 700 << QVariantList{QVariant()};
}

void TstRowOrder::walkFollowsIndex()
{
    QFETCH(int, count);
    QFETCH(QVariantList, pattern);
    BdFixture fx;
    fx.insertRows(QStringLiteral("Davirid"),
                  {"ZID", "RWidth", "RHeigth", "RPrice"},
                  itemRows(count, pattern));
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Davirid;
    // Opening reads the first rows of the order only.
    QVERIFY(t.fetchedCount() <= 256);
    QCOMPARE(t.fetchedCount(), qMin(count, 256));
    QCOMPARE(walk(t), storedOrder(fx));
    QCOMPARE(t.recordCount(), count);
}

// One store: a new row with a ZID, or a changed ZID of the row at a position, while the
// cursor stands at a position; then the cursor stands on that row, in the stored order.
void TstRowOrder::storeKeepsOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("cursor"); // where the cursor stands first (-1: nowhere moved)
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QVariant>("zid");

    QTest::newRow("insert into an empty table") << 0 << -1 << true << QVariant(0);
    QTest::newRow("insert first (null ZID)") << 1500 << 10 << true << QVariant();
    QTest::newRow("insert before every ZID") << 1500 << 10 << true << QVariant(-50);
    QTest::newRow("insert into the current order") << 1500 << 0 << true << QVariant(0);
    QTest::newRow("insert beyond the rows read") << 1500 << 0 << true << QVariant(7);
    QTest::newRow("insert last") << 1500 << 3 << true << QVariant(100);
    QTest::newRow("insert last, every row read") << 300 << 299 << true << QVariant(100);
    QTest::newRow("edit a first row to last") << 1500 << 0 << false << QVariant(100);
    QTest::newRow("edit a far row to first") << 1500 << 1400 << false << QVariant(-50);
    QTest::newRow("edit the last row read to null") << 1500 << 255 << false << QVariant();
    QTest::newRow("edit a row within its ZID") << 1500 << 600 << false << QVariant(3);
}

void TstRowOrder::storeKeepsOrder()
{
    QFETCH(int, count);
    QFETCH(int, cursor);
    QFETCH(bool, inserting);
    QFETCH(QVariant, zid);
    BdFixture fx;
    fx.insertRows(QStringLiteral("Davirid"),
                  {"ZID", "RWidth", "RHeigth", "RPrice"},
                  itemRows(count, kMixed));
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Davirid;
    if (cursor >= 0)
        t.moveTo(cursor);
    if (inserting) {
        t.insert();
        t.fieldByName(QStringLiteral("RWidth")).setAsInteger(1);
        t.fieldByName(QStringLiteral("RHeigth")).setAsInteger(2);
        t.fieldByName(QStringLiteral("RPrice")).setAsFloat(3.0);
    } else {
        t.edit();
    }
    t.fieldByName(QStringLiteral("ZID")).setValue(zid);
    t.post();
    const qint64 id = t.fieldByName(QStringLiteral("ID")).asInteger();
    const QList<qint64> order = storedOrder(fx);
    QCOMPARE(fx.count(QStringLiteral("Davirid")), count + (inserting ? 1 : 0));
    QCOMPARE(t.currentRow(), int(order.indexOf(id)));
    QCOMPARE(fx.value(QStringLiteral("Davirid"), id, QStringLiteral("ZID")), zid);
    QCOMPARE(walk(t), order);
}

void TstRowOrder::deleteKeepsOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::newRow("the first row") << 1500 << 0;
    QTest::newRow("the last row read") << 1500 << 255;
    QTest::newRow("a far row") << 1500 << 1000;
    QTest::newRow("the last row") << 1500 << 1499;
    QTest::newRow("the only row") << 1 << 0;
}

void TstRowOrder::deleteKeepsOrder()
{
    QFETCH(int, count);
    QFETCH(int, row);
    BdFixture fx;
    fx.insertRows(QStringLiteral("Davirid"),
                  {"ZID", "RWidth", "RHeigth", "RPrice"},
                  itemRows(count, kMixed));
    const QList<qint64> before = storedOrder(fx);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Davirid;
    t.moveTo(row);
    QCOMPARE(qint64(t.fieldByName(QStringLiteral("ID")).asInteger()), before.at(row));
    t.remove();
    QList<qint64> after = before;
    after.removeAt(row);
    QCOMPARE(storedOrder(fx), after);
    // The cursor goes to the row that followed, or to the new last row.
    const int expected = row < after.size() ? row : int(after.size()) - 1;
    QCOMPARE(t.currentRow(), expected);
    if (expected >= 0)
        QCOMPARE(qint64(t.fieldByName(QStringLiteral("ID")).asInteger()), after.at(expected));
    QCOMPARE(walk(t), after);
}

QTEST_GUILESS_MAIN(TstRowOrder)
#include "tst_roworder.moc"
