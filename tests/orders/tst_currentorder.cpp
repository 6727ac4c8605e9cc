// The order being collected, without any window, on both stores: its items added, listed,
// totalled and deleted under the session's mark, and the order stored and printed, the store
// taken back when the print fails, a proposed number another seat took meanwhile giving way to
// the next free one.

#include "common/ErrorOf.h"
#include "common/StoreFixture.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "orders/OrderRegister.h"
#include "orders/OrderSession.h"
#include "store/Connection.h"

#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

class TestCurrentOrder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void items_data();
    void items();
    void storeAndPrint_data();
    void storeAndPrint();

private:
    std::unique_ptr<StoreFixture> store(Kind kind);
    std::unique_ptr<PgServer> m_server;
};

void TestCurrentOrder::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TestCurrentOrder::cleanupTestCase()
{
    m_server.reset();
}

std::unique_ptr<StoreFixture> TestCurrentOrder::store(Kind kind)
{
    if (kind == Kind::Server && !m_server->binariesFound())
        return nullptr;
    return std::make_unique<StoreFixture>(kind, m_server.get());
}

#define STORE(name, kind) \
    const std::unique_ptr<StoreFixture> name = store(kind); \
    if (!name) \
        QSKIP("no PostgreSQL server programs (postgresql-15) installed"); \
    QVERIFY2(name->problem().isEmpty(), qPrintable(name->problem()))

namespace {

// A seat on the store: the data module opened through the session, which takes the mark.
struct Seat
{
    TData data;
    OrderSession order{data};
    QList<double> shown; // the totals the session told
    explicit Seat(const StoreFixture &store)
    {
        store.attach(data);
        order.setTotalShown([this](double total) { shown.append(total); });
        order.ensureOpen();
    }
    void add(int width, double price)
    {
        OrderSession::NewItem item;
        item.width = width;
        item.height = 1000;
        item.profile = QStringLiteral("Профиль %1").arg(width);
        item.price = price;
        order.addItem(item);
    }
};

CustomerInput customer(const QString &number, bool proposed)
{
    CustomerInput in;
    in.orderNumber = number;
    in.numberProposed = proposed;
    in.name = QStringLiteral("Кузнецова Мария");
    in.deadline = QDate(2026, 3, 17);
    in.goodsPrice = QStringLiteral("1500.5");
    in.advance = QStringLiteral("500");
    in.delivery = QStringLiteral("100");
    return in;
}

QList<QVariantList> column(const QVariant &value, int count)
{
    return QList<QVariantList>(count, QVariantList{value});
}

} // namespace

void TestCurrentOrder::items_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QList<double>>("prices");
    for (const auto &[kind, name] :
         {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}}) {
        QTest::addRow("%s: one item", name) << kind << QList<double>{1250.5};
        QTest::addRow("%s: three items", name) << kind << QList<double>{1000.0, 12.25, 500.5};
    }
}

// Items are stored under the session's mark, listed and totalled; deleting the current one
// takes it out of the store, the list and the total.
void TestCurrentOrder::items()
{
    QFETCH(Kind, kind);
    QFETCH(QList<double>, prices);
    STORE(fx, kind);
    Seat seat(*fx);
    const qint32 mark = seat.data.Db.connection().sessionOrderMark();
    QCOMPARE(seat.order.mark(), mark);
    QVERIFY(kind == Kind::Folder ? mark == 0 : mark < 0);
    QVERIFY(seat.order.holdsNoItems());
    fx->insert("Davirid",
               {{"ZID", 77}, {"RWidth", 1}, {"RHeigth", 1}, {"RPrice", 9.0}}); // another order's

    double sum = 0.0;
    for (int i = 0; i < prices.size(); ++i) {
        seat.add(1000 + i, prices.at(i));
        sum += prices.at(i);
    }
    seat.order.reloadItems();
    QCOMPARE(seat.data.QDavirid.recordCount(), prices.size());
    QCOMPARE(seat.order.itemsTotal(), sum);
    QCOMPARE(seat.order.goodsTotal(), sum);
    QCOMPARE(seat.shown, QList<double>{sum});
    QVERIFY(!seat.order.holdsNoItems());
    QCOMPARE(fx->rows("Davirid", {"ZID"}), column(77, 1) + column(mark, prices.size()));

    // The current item goes.
    seat.data.QDavirid.first();
    const qint64 id = seat.data.QDavirid.fieldByName("ID").asInteger();
    const double price = seat.data.QDavirid.fieldByName("RPrice").asCurrency().toDouble();
    seat.order.deleteCurrentItem();
    QCOMPARE(seat.data.QDavirid.recordCount(), prices.size() - 1);
    QCOMPARE(seat.order.itemsTotal(), sum - price);
    QCOMPARE(seat.shown.constLast(), sum - price);
    const QList<QVariantList> left = fx->rows("Davirid", {"ID", "ZID"});
    QCOMPARE(left.size(), prices.size()); // the other order's item stays
    for (const QVariantList &row : left)
        QVERIFY(row.at(0).toLongLong() != id);
    QCOMPARE(seat.order.holdsNoItems(), prices.size() == 1);
}

void TestCurrentOrder::storeAndPrint_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("proposed");    // the dialog's number left as proposed
    QTest::addColumn<bool>("takenBefore"); // another seat stored order 1 meanwhile
    QTest::addColumn<bool>("printFails");
    QTest::addColumn<qint64>("stored"); // the number stored (0: nothing stored)
    QTest::addColumn<QString>("error");
    const QString failed = QStringLiteral("Не удалось начать печать");
    for (const auto &[kind, name] :
         {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}}) {
        QTest::addRow("%s: printed", name)
            << kind << true << false << false << qint64(1) << QString();
        QTest::addRow("%s: typed number printed", name)
            << kind << false << false << false << qint64(1) << QString();
        QTest::addRow("%s: print fails", name)
            << kind << true << false << true << qint64(0) << failed;
        QTest::addRow("%s: proposed number taken meanwhile", name)
            << kind << true << true << false << qint64(2) << QString();
        QTest::addRow("%s: taken meanwhile, print fails", name)
            << kind << true << true << true << qint64(0) << failed;
        QTest::addRow("%s: typed number taken", name)
            << kind << false << true << false << qint64(0)
            << QStringLiteral("Номер заказа 1 уже занят другим заказом. Введите другой номер");
    }
}

// The order is stored with its items before it is printed; a print that fails takes the store
// back; after a print the order being collected is empty and totalled once.
void TestCurrentOrder::storeAndPrint()
{
    QFETCH(Kind, kind);
    QFETCH(bool, proposed);
    QFETCH(bool, takenBefore);
    QFETCH(bool, printFails);
    QFETCH(qint64, stored);
    QFETCH(QString, error);
    STORE(fx, kind);
    if (takenBefore)
        fx->insert("Zakaz", {{"ZNumber", 1.0}, {"ZName", "Другое место"}});
    const QList<QVariantList> ordersBefore = fx->rows("Zakaz", {"ZNumber", "ZName"});
    Seat seat(*fx);
    const qint32 mark = seat.order.mark();
    seat.add(1500, 1000.0);
    seat.add(900, 500.5);
    seat.order.reloadItems();
    seat.shown.clear();

    // The fake printer: what the store holds when the print starts, and a print that fails.
    QList<OrderSession::StoredNumber> printed;
    QList<QVariantList> itemsAtPrint;
    const auto printer = [&](const OrderSession::StoredNumber &s) {
        printed.append(s);
        itemsAtPrint = fx->rows("Davirid", {"ZID"});
        if (printFails)
            throw AppError(QStringLiteral("Не удалось начать печать"));
    };
    OrderSession::StoredNumber result;
    QCOMPARE(errorOf([&] { result = seat.order.storeAndPrint(customer("1", proposed), printer); }),
             error);

    const bool refused = !printFails && stored == 0;
    QCOMPARE(printed.size(), refused ? 0 : 1);
    if (!refused) {
        const qint64 tried = takenBefore ? 2 : 1;
        QCOMPARE(printed.at(0).number, tried);
        QCOMPARE(printed.at(0).asked, qint64(1));
        QCOMPARE(printed.at(0).moved(), takenBefore);
        // Stored, with its items, before the print started.
        QCOMPARE(itemsAtPrint, column(int(tried), 2));
    }
    if (stored > 0) {
        QCOMPARE(result.number, stored);
        QCOMPARE(fx->rows("Zakaz", {"ZNumber", "ZName", "ZPrice", "ZOstatok"}).constLast(),
                 QVariantList({double(stored), "Кузнецова Мария", 1500.5, 1100.5}));
        QCOMPARE(fx->rows("Davirid", {"ZID"}), column(int(stored), 2));
        // The order being collected is the next one, listed and totalled once.
        QVERIFY(seat.order.holdsNoItems());
        QCOMPARE(seat.data.QDavirid.recordCount(), 0);
        QCOMPARE(seat.order.itemsTotal(), 0.0);
        QCOMPARE(seat.shown, QList<double>{0.0});
        QCOMPARE(OrderRegister(seat.data.Db).nextFreeNumber(), stored + 1);
    } else {
        // Nothing stored: the items are the order being collected again, the number stays free.
        QCOMPARE(fx->rows("Zakaz", {"ZNumber", "ZName"}), ordersBefore);
        QCOMPARE(fx->rows("Davirid", {"ZID"}), column(mark, 2));
        QVERIFY(!seat.order.holdsNoItems());
        QCOMPARE(seat.data.QDavirid.recordCount(), 2);
        QCOMPARE(seat.order.itemsTotal(), 1500.5);
        QCOMPARE(OrderRegister(seat.data.Db).nextFreeNumber(), takenBefore ? 2 : 1);
    }
}

QTEST_GUILESS_MAIN(TestCurrentOrder)
#include "tst_currentorder.moc"
