/*
 * Runs order statuses and payments through the data module on both kinds of store, checking what
 * the calls return as well as the rows they leave in Zakaz and ZakazHistory. Each test makes its
 * store first, attaches and opens a TData on it, then puts OrderRegister and OrderProgress over
 * the same Db: the register stores, reads and removes orders, the progress object adds steps to
 * them. A change takes the OrderSummary last read and returns the new one, which has to be carried
 * into the next call, because a summary that is out of date is refused.
 */
#include "common/ErrorOf.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "orders/OrderProgress.h"
#include "orders/OrderRegister.h"

#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
using S = OrderStatus;
// The data columns travel as QVariant, so both types are declared to the meta-type system for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(StoreFixture::Kind)
Q_DECLARE_METATYPE(QList<OrderStatus>)

namespace {

// Price and delivery are fixed, 1200.5 together, while advance and remainder go in as given and
// are not made to add up. The debtors' orders use that: 0 paid with 100.5 left.
OrderHeader header(qint64 number,
                   double advance,
                   double remainder,
                   const QDate &taken = QDate(2026, 3, 10))
{
    OrderHeader h;
    h.number = number;
    h.name = QStringLiteral("Заказчик %1").arg(number);
    h.taken = taken;
    h.price = 1000.5;
    h.delivery = 200;
    h.advance = advance;
    h.remainder = remainder;
    return h;
}

// Drops the times and seats, keeping the order of the entries, so that a history compares with a
// plain list.
QList<OrderStatus> statuses(const QList<OrderProgress::StatusChange> &history)
{
    QList<OrderStatus> out;
    for (const auto &c : history)
        out.append(c.status);
    return out;
}

} // namespace

// The orders' statuses and payments, on a BD folder and on a server.
class TstOrderProgress : public QObject
{
    Q_OBJECT
private slots:
    void statusHistory_data();
    void statusHistory();
    void payments_data();
    void payments();
    void changedByAnotherSeat_data();
    void changedByAnotherSeat();
    void olderStore_data();
    void olderStore();
    // Borrows the rows of olderStore: one per store kind, with the "kind" column that store()
    // fetches.
    void cancelEarlierAdvance_data() { olderStore_data(); }
    void cancelEarlierAdvance();
    void stepsGoWithTheOrder_data();
    void stepsGoWithTheOrder();

private:
    void storeKinds();
    std::unique_ptr<StoreFixture> store();
    // Handed to StoreFixture::make for each row. As a member it outlives the fixtures, which are
    // locals of the tests.
    std::unique_ptr<PgServer> m_server;
};

void TstOrderProgress::storeKinds()
{
    QTest::addColumn<Kind>("kind");
}

// Fetches "kind" from the current data row itself, so every test that uses STORE needs that
// column. A null result makes STORE skip the row.
std::unique_ptr<StoreFixture> TstOrderProgress::store()
{
    QFETCH(Kind, kind);
    return StoreFixture::make(kind, m_server);
}

// A macro because QSKIP and QVERIFY2 return from the function they stand in; inside a helper they
// would leave just the helper and the test would run on. Use it before declaring a TData: locals
// go in reverse order, so the data module is then destroyed before its store.
#define STORE(name) \
    const std::unique_ptr<StoreFixture> name = store(); \
    if (!name) \
        QSKIP("no PostgreSQL server programs (postgresql-15) installed"); \
    QVERIFY2(name->problem().isEmpty(), qPrintable(name->problem()))

// "set" is what the test asks for, "history" what must be kept. They differ on purpose: Accepted
// comes first without being set, Closed follows Installed by itself when nothing is left to pay,
// and a repeated status adds no entry.
void TstOrderProgress::statusHistory_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("remainder");
    QTest::addColumn<QList<OrderStatus>>("set");
    QTest::addColumn<QList<OrderStatus>>("history");
    for (const auto &[kind, name] :
         {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}}) {
        QTest::addRow("%s: step by step, paid in full", name)
            << kind << 0.0 << QList<S>{S::Measuring, S::InProduction, S::Ready, S::Installed}
            << QList<S>{S::Accepted,
                        S::Measuring,
                        S::InProduction,
                        S::Ready,
                        S::Installed,
                        S::Closed};
        QTest::addRow("%s: installed, something left to pay", name)
            << kind << 900.5 << QList<S>{S::Installed} << QList<S>{S::Accepted, S::Installed};
        QTest::addRow("%s: the same status again", name)
            << kind << 900.5 << QList<S>{S::Ready, S::Ready} << QList<S>{S::Accepted, S::Ready};
    }
}

void TstOrderProgress::statusHistory()
{
    QFETCH(double, remainder);
    QFETCH(QList<OrderStatus>, set);
    QFETCH(QList<OrderStatus>, history);
    STORE(fx);
    TData data;
    fx->attach(data);
    data.Db.open();
    OrderRegister reg(data.Db);
    OrderProgress progress(data.Db);
    // One second back, so that a time kept without its fraction of a second still counts as not
    // earlier than the start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The advance is whatever the remainder leaves of 1200.5: a remainder of 900.5 gives an
    // advance of 300, a remainder of 0 means paid in full.
    reg.storeOrder(header(7, 1200.5 - remainder, remainder));
    OrderSummary o = reg.order(7);
    QCOMPARE(o.status, S::Accepted); // printed
    // The summary is replaced at each step, since the next change is checked against what the
    // store holds by then.
    for (OrderStatus s : set)
        o = progress.setStatus(o, s);
    QCOMPARE(o.status, history.last());
    const QList<OrderProgress::StatusChange> kept = progress.history(7);
    QCOMPARE(statuses(kept), history);
    for (const auto &c : kept) {
        QVERIFY2(c.when >= before && c.when <= QDateTime::currentDateTime(),
                 qPrintable(c.when.toString()));
        QCOMPARE(c.seat, OrderProgress::seat());
    }
    // The register shows the status now and finds the order by it.
    reg.setStatusFilter(history.last());
    QCOMPARE(reg.search(QString()).size(), 1);
    // Filters by a status the order does not have. The rows end in Closed, Installed or Ready, so
    // Measuring serves for them; Ready is there for a row that would end in Measuring.
    reg.setStatusFilter(S::Measuring == history.last() ? S::Ready : S::Measuring);
    QCOMPARE(reg.search(QString()).size(), 0);
    // The installed order still to pay closes with its last payment.
    if (history.last() == S::Installed) {
        o = reg.recordPayment(7, remainder);
        QCOMPARE(o.status, S::Closed);
        QCOMPARE(statuses(progress.history(7)).last(), S::Closed);
    }
}

// Both rows of a store expect the same figures: an order stored earlier must behave like one whose
// advance was recorded when it was stored.
void TstOrderProgress::payments_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("storedEarlier"); // the order stored before payments were kept
    for (const auto &[kind, name] :
         {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}}) {
        QTest::addRow("%s", name) << kind << false;
        QTest::addRow("%s, an order stored earlier", name) << kind << true;
    }
}

void TstOrderProgress::payments()
{
    QFETCH(bool, storedEarlier);
    STORE(fx);
    TData data;
    fx->attach(data);
    data.Db.open();
    OrderRegister reg(data.Db);
    OrderProgress progress(data.Db);
    // The row inserted directly has no entry in ZakazHistory, so its first payment can come only
    // from ZAvans and ZDateIn. The sums and the date equal those of the other branch, and the
    // checks below hold for both.
    if (storedEarlier)
        fx->insert("Zakaz",
                   {{"ZNumber", 3.0},
                    {"ZName", "Прежний"},
                    {"ZDateIn", "2025-12-01"},
                    {"ZPrice", 1000.5},
                    {"ZDostavka", 200.0},
                    {"ZAvans", 300.0},
                    {"ZOstatok", 900.5}});
    else
        reg.storeOrder(header(3, 300, 900.5, QDate(2025, 12, 1)));
    // The advance at print is the first payment.
    QList<OrderProgress::Payment> paid = progress.payments(3);
    QCOMPARE(paid.size(), 1);
    QCOMPARE(paid.at(0).amount, 300.0);
    QCOMPARE(paid.at(0).date, QDate(2025, 12, 1));

    OrderSummary o = reg.order(3);
    o = progress.recordPayment(o,
                               {QDate(2026, 1, 5),
                                400.25,
                                OrderProgress::PaidBy::Card,
                                QStringLiteral("вторая")});
    o = progress
            .recordPayment(o,
                           {QDate(2026, 1, 9), 500.25, OrderProgress::PaidBy::Transfer, QString()});
    // Paid: 300 + 400.25 + 500.25 = 1200.5. Left: 900.5 - 400.25 - 500.25 = 0, so the order is no
    // debtor.
    QCOMPARE(fx->rows("Zakaz", {"ZAvans", "ZOstatok"}), QList<QVariantList>({{1200.5, 0.0}}));
    QCOMPARE(progress.debtors().orders.size(), 0);
    paid = progress.payments(3);
    // The advance counts here too, also for the order that was inserted without a history.
    QCOMPARE(paid.size(), 3);
    QCOMPARE(paid.at(1).how, OrderProgress::PaidBy::Card);
    QCOMPARE(paid.at(1).note, QStringLiteral("вторая"));
    QCOMPARE(paid.at(2).date, QDate(2026, 1, 9));

    // A cancelled payment stays, marked; the sums follow in the order's row.
    o = progress.cancelPayment(o, paid.at(1).id);
    // The cancelled 400.25 moves back from paid to left: 1200.5 - 400.25 = 800.25.
    QCOMPARE(fx->rows("Zakaz", {"ZAvans", "ZOstatok"}), QList<QVariantList>({{800.25, 400.25}}));
    paid = progress.payments(3);
    QCOMPARE(paid.size(), 3);
    QVERIFY(paid.at(1).cancelled && !paid.at(0).cancelled && !paid.at(2).cancelled);
    QCOMPARE(paid.at(1).cancelledSeat, OrderProgress::seat());
    // The summary is the one the first cancellation returned, so it is up to date and the refusal
    // is about the payment, not about a changed order.
    QVERIFY(errorOf([&] { progress.cancelPayment(o, paid.at(1).id); }).contains("уже отменена"));
    QCOMPARE(fx->rows("Zakaz", {"ZAvans", "ZOstatok"}), QList<QVariantList>({{800.25, 400.25}}));
    // 400.25 is left, so this is one hundredth too much; paying exactly the remainder is allowed,
    // as the 500.25 above shows.
    QCOMPARE(errorOf([&] {
                 progress.recordPayment(o, {QDate(2026, 1, 10), 400.26, {}, {}});
             }),
             QStringLiteral("Сумма оплаты больше остатка по заказу"));

    // The debtors: the oldest first, with what is left in all.
    reg.storeOrder(header(5, 0, 100.5));
    // Nothing left to pay, so this order must not appear among the debtors.
    reg.storeOrder(header(4, 100, 0));
    const OrderProgress::Debtors d = progress.debtors();
    QCOMPARE(d.orders.size(), 2);
    QCOMPARE(d.orders.at(0).header.number, 3);
    QCOMPARE(d.orders.at(1).header.number, 5);
    // Order 3 owes 400.25 and order 5 owes 100.5. Order 3 comes first because it was taken in
    // December 2025, the other in March 2026.
    QCOMPARE(d.total, 500.75);
}

void TstOrderProgress::changedByAnotherSeat_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("change"); // 0: a status, 1: a payment, 2: a payment cancelled
    for (const auto &[kind, name] :
         {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}})
        for (const auto &[change, what] :
             {std::pair{0, "status"}, std::pair{1, "payment"}, std::pair{2, "cancel"}})
            QTest::addRow("%s: %s", name, what) << kind << change;
}

void TstOrderProgress::changedByAnotherSeat()
{
    QFETCH(Kind, kind);
    QFETCH(int, change);
    STORE(fx);
    // On a server, two seats; a BD folder has one seat, where another window read it earlier.
    TData first, second;
    fx->attach(first);
    first.Db.open();
    // In a folder both sides share one connection, and only the summary read earlier plays the
    // part of the second window.
    TData &other = kind == Kind::Server ? second : first;
    if (kind == Kind::Server) {
        fx->attach(second);
        second.Db.open();
    }
    OrderRegister reg(first.Db);
    reg.storeOrder(header(2, 300, 900.5));
    // Read before the other side's change and never refreshed: this is the outdated summary that
    // the refusals below depend on.
    const OrderSummary seen = reg.order(2);
    OrderProgress mine(first.Db), theirs(other.Db);
    const qint64 advance = theirs.payments(2).at(0).id;
    switch (change) {
    case 0:
        theirs.setStatus(seen, S::Measuring);
        break;
    case 1:
        theirs.recordPayment(seen, {QDate::currentDate(), 10, {}, {}});
        break;
    default:
        theirs.cancelPayment(seen, advance);
        break;
    }
    // Taken after the other side's change and before this seat's attempts, so any difference later
    // would come from a refused call.
    const QList<QVariantList> stored = fx->rows("Zakaz", {"ZAvans", "ZOstatok"});
    // A step added would show as a new ID, a cancellation as a changed flag.
    const QList<QVariantList> steps = fx->rows("ZakazHistory", {"ID", "HCancelled"});
    // This seat's change of the order as it read it is refused, and nothing is written.
    const QString refused = change == 0
                                ? errorOf([&] { mine.setStatus(seen, S::Ready); })
                                : errorOf([&] {
                                      mine.recordPayment(seen, {QDate::currentDate(), 5, {}, {}});
                                  });
    QVERIFY2(refused.contains("изменён на другом рабочем месте"), qPrintable(refused));
    // When the other side has already cancelled the advance, the answer is still that the order
    // was changed: the summary is checked before the state of the payment.
    if (change != 0)
        QVERIFY(errorOf([&] {
                    mine.cancelPayment(seen, advance);
                }).contains("изменён на другом рабочем месте"));
    QCOMPARE(fx->rows("Zakaz", {"ZAvans", "ZOstatok"}), stored);
    QCOMPARE(fx->rows("ZakazHistory", {"ID", "HCancelled"}), steps);
    // Read again, the order can be changed.
    QCOMPARE(errorOf([&] { mine.setStatus(reg.order(2), S::Ready); }), QString());
    // The order is read once more because the status just set has made the previous summary
    // outdated.
    QCOMPARE(errorOf([&] {
                 mine.recordPayment(reg.order(2), {QDate::currentDate(), 5, {}, {}});
             }),
             QString());
}

void TstOrderProgress::olderStore_data()
{
    storeKinds();
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstOrderProgress::olderStore()
{
    STORE(fx);
    // A store made before the history was kept: its orders are accepted, and the table is made
    // when the program opens it.
    fx->dropAddedTables();
    fx->insert("Zakaz",
               {{"ZNumber", 1.0}, {"ZName", "Прежний"}, {"ZAvans", 100.0}, {"ZOstatok", 50.0}});
    TData data;
    fx->attach(data);
    data.Db.open();
    OrderRegister reg(data.Db);
    OrderSummary o = reg.order(1);
    QCOMPARE(o.status, S::Accepted);
    // 0 means that no status entry exists; the order then counts as Accepted.
    QCOMPARE(o.statusChange, 0);
    // Opening the store and reading the order make the table but write no entries for existing
    // orders.
    QCOMPARE(fx->rows("ZakazHistory", {"ID"}).size(), 0);
    o = OrderProgress(data.Db).setStatus(o, S::Installed);
    QCOMPARE(o.status, S::Installed);
    // The earlier advance becomes the first payment when the next one is written; all paid: closed.
    o = reg.recordPayment(1, 50);
    QCOMPARE(o.status, S::Closed);
    // Entries of kind 0 carry a status and no amount, those of kind 1 the reverse; 5 is Installed
    // and 6 Closed. The advance of 100 is written just before the payment of 50, and the closing
    // comes last, once 50 - 50 leaves nothing.
    QCOMPARE(fx->rows("ZakazHistory", {"HKind", "HStatus", "HAmount"}),
             QList<QVariantList>({{0, 5, QVariant()},
                                  {1, QVariant(), 100.0},
                                  {1, QVariant(), 50.0},
                                  {0, 6, QVariant()}}));
}

void TstOrderProgress::cancelEarlierAdvance()
{
    STORE(fx);
    // The advance of an order stored before payments were kept, listed from the order's row,
    // cancelled: written as a payment and kept as cancelled.
    fx->insert("Zakaz",
               {{"ZNumber", 1.0},
                {"ZName", "Прежний"},
                {"ZDateIn", "2025-11-02"},
                {"ZAvans", 100.0},
                {"ZOstatok", 50.0}});
    TData data;
    fx->attach(data);
    data.Db.open();
    OrderProgress progress(data.Db);
    const QList<OrderProgress::Payment> listed = progress.payments(1);
    QCOMPARE(listed.size(), 1);
    // Id 0 marks a payment listed from the order's row that has no entry of its own yet;
    // cancelPayment accepts it.
    QCOMPARE(listed.at(0).id, 0);
    const OrderSummary o = progress.cancelPayment(OrderRegister(data.Db).order(1), listed.at(0).id);
    // 50 was left and the cancelled 100 is owed again.
    QCOMPARE(o.header.remainder, 150.0);
    QCOMPARE(fx->rows("Zakaz", {"ZAvans", "ZOstatok"}), QList<QVariantList>({{0.0, 150.0}}));
    // The entry is dated by the order's ZDateIn, not by the day of the cancellation.
    QCOMPARE(fx->rows("ZakazHistory", {"HKind", "HDate", "HAmount", "HCancelled"}),
             QList<QVariantList>({{1, QDate(2025, 11, 2), 100.0, true}}));
}

void TstOrderProgress::stepsGoWithTheOrder_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>(
        "end"); // 0: the store taken back (the print failed), 1: deleted, 2: stored again
    for (const auto &[kind, name] :
         {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}})
        for (const auto &[end, what] :
             {std::pair{0, "taken back"}, std::pair{1, "deleted"}, std::pair{2, "stored again"}})
            QTest::addRow("%s: %s", name, what) << kind << end;
}

void TstOrderProgress::stepsGoWithTheOrder()
{
    QFETCH(int, end);
    STORE(fx);
    TData data;
    fx->attach(data);
    data.Db.open();
    OrderRegister reg(data.Db);
    fx->insert("Davirid",
               {{"ZID", reg.currentOrder()},
                {"RWidth", 1000},
                {"RHeigth", 1000},
                {"RPrice", 1200.5}});
    reg.storeOrder(header(4, 300, 900.5));
    // A second order with a payment of its own, to show that removing the steps of order 4 touches
    // no other.
    reg.storeOrder(header(5, 100, 0));
    // Gives order 4 a status step beside its advance, so both kinds of entry have to go or follow.
    OrderProgress(data.Db).setStatus(reg.order(4), S::Measuring);
    switch (end) {
    case 0:
        reg.withdrawOrder(4);
        break;
    case 1:
        reg.deleteOrder(4);
        break;
    default: {
        // Stored again under another number with a higher advance: the steps follow it, the
        // difference is a payment of its own.
        OrderHeader h = header(6, 500, 700.5);
        // The second argument is the number the order was stored under until now.
        reg.storeOrder(h, 4);
        const QList<OrderProgress::Payment> paid = OrderProgress(data.Db).payments(6);
        QCOMPARE(paid.size(), 2);
        // The 300 already recorded plus the difference of 200 make the new advance of 500.
        QCOMPARE(paid.at(0).amount + paid.at(1).amount, 500.0);
        QCOMPARE(reg.order(6).status, S::Measuring);
        break;
    }
    }
    // Nothing of order 4 is left to a later order of that number; order 5 keeps its steps.
    QList<QVariantList> left;
    for (const QVariantList &r : fx->rows("ZakazHistory", {"HZakaz"}))
        if (r.at(0).toInt() == 4)
            left.append(r);
    QCOMPARE(left, QList<QVariantList>());
    // Kind 1 is the payment entry made from order 5's advance of 100.
    QCOMPARE(fx->rows("ZakazHistory", {"HZakaz", "HKind"}).contains(QVariantList({5, 1})), true);
}

QTEST_GUILESS_MAIN(TstOrderProgress)
#include "tst_orderprogress.moc"
