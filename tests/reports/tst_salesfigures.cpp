/*
 * Checks the sales calculations without a window: how a period is cut from a date, what a report
 * adds up for it, how it is split into days or months, and how a text of accessories is divided
 * into names. The report tests fill a new store with the same known sales for each data row,
 * attach a data module to it and compare the result with sums worked out by hand. Most of them run
 * on a folder store and on a PostgreSQL server store, which must agree.
 */
#include "SalesFixture.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "orders/SalesFigures.h"

#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)
Q_DECLARE_METATYPE(ReportPeriod)

namespace {

// Keeps the order of the list, so comparing the numbers also checks how the debtors are sorted.
QList<qint64> numbers(const QList<Debtor> &debtors)
{
    QList<qint64> out;
    for (const Debtor &d : debtors)
        out.append(d.number);
    return out;
}

// Puts a whole list into one string, such as "Замок:1:600.00", so one comparison covers names,
// counts, sums and order. Two fixed decimals keep rounding noise in the doubles out of it.
QString lines(const QList<SalesLine> &list)
{
    QStringList out;
    for (const SalesLine &l : list)
        out.append(QStringLiteral("%1:%2:%3").arg(l.name).arg(l.count).arg(l.sum, 0, 'f', 2));
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TstSalesFigures : public QObject
{
    Q_OBJECT
private slots:
    void periods_data();
    void periods();
    void totals_data();
    void totals();
    void partsAndDays_data();
    void partsAndDays();
    void months();
    void accessoryNames_data();
    void accessoryNames();

private:
    std::unique_ptr<StoreFixture> store(Kind kind);
    // Started on the first server row and shared by the later ones, while the store itself is made
    // anew for each call.
    std::unique_ptr<PgServer> m_server;
};

// Returns null only when the server programs are not installed, which callers turn into a skip.
// Any other trouble is left in the returned store's problem(), which callers check before using
// it. The caller owns the store.
std::unique_ptr<StoreFixture> TstSalesFigures::store(Kind kind)
{
    if (kind == Kind::Server) {
        if (!m_server)
            m_server = std::make_unique<PgServer>();
        if (!m_server->binariesFound())
            return nullptr;
    }
    auto s = std::make_unique<StoreFixture>(kind, m_server.get());
    fillSales(*s);
    return s;
}

void TstSalesFigures::periods_data()
{
    QTest::addColumn<ReportPeriod>("period");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("text");
    // A single day is written as one date, not as a range with equal ends.
    QTest::newRow("day") << ReportPeriod::day(QDate(2026, 3, 1)) << QDate(2026, 3, 1)
                         << QDate(2026, 3, 1) << "01.03.2026";
    // Weeks run from Monday to Sunday: the 1st of March 2026 is a Sunday, so its week began on the
    // 23rd of February.
    QTest::newRow("week of a Sunday") << ReportPeriod::week(QDate(2026, 3, 1)) << QDate(2026, 2, 23)
                                      << QDate(2026, 3, 1) << "23.02.2026 — 01.03.2026";
    QTest::newRow("week of a Monday")
        << ReportPeriod::week(QDate(2026, 3, 30)) << QDate(2026, 3, 30) << QDate(2026, 4, 5)
        << "30.03.2026 — 05.04.2026";
    QTest::newRow("February of a leap year")
        << ReportPeriod::month(QDate(2028, 2, 10)) << QDate(2028, 2, 1) << QDate(2028, 2, 29)
        << "01.02.2028 — 29.02.2028";
    // The last month and its last day, where finding the end of the month must not slip into the
    // next year.
    QTest::newRow("December") << ReportPeriod::month(QDate(2026, 12, 31)) << QDate(2026, 12, 1)
                              << QDate(2026, 12, 31) << "01.12.2026 — 31.12.2026";
    // The ends are swapped when the first is the later one, so from is never after to.
    QTest::newRow("range given backwards")
        << ReportPeriod::range(QDate(2026, 4, 1), QDate(2026, 2, 28)) << QDate(2026, 2, 28)
        << QDate(2026, 4, 1) << "28.02.2026 — 01.04.2026";
}

void TstSalesFigures::periods()
{
    QFETCH(ReportPeriod, period);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, text);
    QCOMPARE(period.from, from);
    QCOMPARE(period.to, to);
    QCOMPARE(period.text(), text);
}

void TstSalesFigures::totals_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<ReportPeriod>("period");
    QTest::addColumn<int>("orders");
    QTest::addColumn<double>("goods");
    QTest::addColumn<double>("delivery");
    QTest::addColumn<double>("received");
    QTest::addColumn<double>("owed");
    QTest::addColumn<QList<qint64>>("debtors");
    for (const Kind kind : {Kind::Folder, Kind::Server}) {
        const char *k = kind == Kind::Folder ? "folder" : "server";
        QTest::addRow("%s: one day", k) << kind << ReportPeriod::day(QDate(2026, 3, 1)) << 1
                                        << 1000.0 << 200.0 << 500.0 << 700.0 << QList<qint64>{2};
        // Money counts on the day it was paid and not on the day of its order, so 300 is received
        // on a day with no orders.
        QTest::addRow("%s: a day without orders, paid on", k)
            << kind << ReportPeriod::day(QDate(2026, 3, 2)) << 0 << 0.0 << 0.0 << 300.0 << 0.0
            << QList<qint64>{};
        QTest::addRow("%s: a day of a cancelled payment only", k)
            << kind << ReportPeriod::day(QDate(2026, 3, 20)) << 0 << 0.0 << 0.0 << 0.0 << 0.0
            << QList<qint64>{};
        // One order on each side of the month's end: goods 999 + 1000 and delivery 1 + 200. Only
        // order 2 still owes anything.
        QTest::addRow("%s: a week across two months", k)
            << kind << ReportPeriod::week(QDate(2026, 3, 1)) << 2 << 1999.0 << 201.0 << 1200.0
            << 700.0 << QList<qint64>{2};
        // Both ends of the period are included: goods 1000 + 2500.50 + 300.25 come from the 1st,
        // the 15th and the 31st.
        QTest::addRow("%s: a month, its first and last day in it", k)
            << kind << ReportPeriod::month(QDate(2026, 3, 15)) << 3 << 3800.75 << 300.0 << 3300.5
            << 1100.25 << QList<qint64>{2, 4};
        QTest::addRow("%s: a week ending in the next month", k)
            << kind << ReportPeriod::week(QDate(2026, 3, 31)) << 2 << 5300.25 << 100.0 << 1000.0
            << 4400.25 << QList<qint64>{5, 4};
        // The ends are given backwards here too. The debts are 4000 + 700 + 400.25, with the
        // largest debtor first.
        QTest::addRow("%s: a range", k)
            << kind << ReportPeriod::range(QDate(2026, 4, 1), QDate(2026, 2, 28)) << 5 << 9799.75
            << 301.0 << 4600.5 << 5100.25 << QList<qint64>{5, 2, 4};
    }
}

void TstSalesFigures::totals()
{
    QFETCH(Kind, kind);
    QFETCH(ReportPeriod, period);
    QFETCH(int, orders);
    QFETCH(double, goods);
    QFETCH(double, delivery);
    QFETCH(double, received);
    QFETCH(double, owed);
    QFETCH(QList<qint64>, debtors);
    const std::unique_ptr<StoreFixture> s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    // Declared after the store, so the data module is destroyed first, while the store it is
    // attached to still exists.
    TData data;
    s->attach(data);
    const SalesReport r = SalesFigures(data.Db).report(period);
    QCOMPARE(r.totals.orders, orders);
    QCOMPARE(r.totals.goods, goods);
    QCOMPARE(r.totals.delivery, delivery);
    QCOMPARE(r.totals.discounts, 0.0);
    QCOMPARE(r.totals.received, received);
    QCOMPARE(r.totals.owed, owed);
    // Goods plus delivery is the whole total here because the discounts were just checked to be
    // zero.
    QCOMPARE(r.totals.total(), goods + delivery);
    QCOMPARE(numbers(r.debtors), debtors);
    // The debtors list and the total debt must agree: for March, 700 + 400.25 gives 1100.25.
    double owedByDebtors = 0;
    for (const Debtor &d : r.debtors)
        owedByDebtors += d.owed;
    QCOMPARE(owedByDebtors, owed);
}

void TstSalesFigures::partsAndDays_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstSalesFigures::partsAndDays()
{
    QFETCH(Kind, kind);
    const std::unique_ptr<StoreFixture> s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    TData data;
    s->attach(data);
    const SalesReport r = SalesFigures(data.Db).report(ReportPeriod::month(QDate(2026, 3, 15)));
    // The profile sums and the mechanism sums below each come to 3800.75, March's goods total; the
    // accessory sums come to 3700.50, so they do not have to match it.
    QCOMPARE(lines(r.profiles), QStringLiteral("Сталь:1:2500.50 | Алюминий 55:3:1300.25"));
    QCOMPARE(lines(r.mechanisms), QStringLiteral("Электро:2:2900.50 | Ручной:2:900.25"));
    QCOMPARE(lines(r.accessories), QStringLiteral("Сетка:2:3100.50 | Замок:1:600.00"));

    // Order 2 has the largest debt of the month. Its total includes delivery, 1000 + 200, and 1200
    // - 500 leaves 700.
    const Debtor &d = r.debtors.first();
    QCOMPARE(d.name, QStringLiteral("Клиент 2"));
    QCOMPARE(d.telephone, QStringLiteral("555-2"));
    QCOMPARE(d.taken, QDate(2026, 3, 1));
    QCOMPARE(d.total, 1200.0);
    QCOMPARE(d.paid, 500.0);
    QCOMPARE(d.owed, 700.0);

    // Every day of March, in order, those without orders too.
    QCOMPARE(r.step, SalesReport::Step::Day);
    QCOMPARE(r.steps.size(), 31);
    QStringList busy;
    for (int i = 0; i < r.steps.size(); ++i) {
        const SalesStep &st = r.steps.at(i);
        // Step i has to be exactly i days after the 1st, so a gap, a repeat or a wrong order fails
        // here.
        QCOMPARE(st.first, QDate(2026, 3, 1).addDays(i));
        // Only days with orders are collected, so money received on other days needs the separate
        // checks further down.
        if (st.orders)
            busy.append(QStringLiteral("%1:%2:%3:%4")
                            .arg(st.first.day())
                            .arg(st.orders)
                            .arg(st.total(), 0, 'f', 2)
                            .arg(st.received, 0, 'f', 2));
    }
    QCOMPARE(busy.join(' '),
             QStringLiteral("1:1:1200.00:500.00 15:1:2500.50:2500.50 31:1:400.25:0.00"));
    // Money came in on a day without orders; the cancelled payment of the 20th counts nowhere.
    QCOMPARE(r.steps.at(1).received, 300.0);
    // Steps count from zero, so index 19 is the 20th of March.
    QCOMPARE(r.steps.at(19).received, 0.0);
    // By how it was paid: the advance of an order stored before payments were kept on its own.
    QCOMPARE(lines(r.payments),
             QStringLiteral("аванс без записи:1:2500.50 | наличные:1:500.00 | карта:1:300.00"));
}

void TstSalesFigures::months()
{
    // A period longer than two months goes by month, the first cut at the period's start.
    const std::unique_ptr<StoreFixture> s = store(Kind::Folder);
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    TData data;
    s->attach(data);
    const SalesReport r = SalesFigures(data.Db).report(
        ReportPeriod::range(QDate(2026, 2, 15), QDate(2026, 4, 30)));
    // The 15th of February to the 30th of April is 75 days, long enough to switch from days to
    // months.
    QCOMPARE(r.step, SalesReport::Step::Month);
    QStringList steps;
    for (const SalesStep &st : r.steps)
        steps.append(QStringLiteral("%1:%2:%3")
                         .arg(st.first.toString(Qt::ISODate))
                         .arg(st.orders)
                         .arg(st.total(), 0, 'f', 2));
    // The first step begins on the 15th and not on the 1st of February. March is 3800.75 for goods
    // plus 300 for delivery, 4100.75 in all.
    QCOMPARE(steps.join(' '),
             QStringLiteral("2026-02-15:1:1000.00 2026-03-01:3:4100.75 2026-04-01:1:5000.00"));
}

void TstSalesFigures::accessoryNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("none") << "" << QStringList{};
    // The text ends with a separator, which must not produce an empty last name.
    QTest::newRow("as written") << "Замок, Сетка, " << QStringList{"Замок", "Сетка"};
    // A name cut off at the end of the text is kept as it stands, not dropped or completed.
    QTest::newRow("cut short") << "Замок, Сет" << QStringList{"Замок", "Сет"};
    // Parts that are blank once trimmed are left out, so separators alone give an empty list.
    QTest::newRow("spaces only") << " ,  , " << QStringList{};
}

void TstSalesFigures::accessoryNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(SalesFigures::accessoryNames(text), names);
}

// Nothing here needs a widget, so the test runs with a plain core application and no display.
QTEST_GUILESS_MAIN(TstSalesFigures)
#include "tst_salesfigures.moc"
