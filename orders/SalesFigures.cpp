/*
 * Builds the sales report of a period from the order, item and payment tables. report() runs its
 * statements one after another inside a single Reading, so orders, payments, items and debts agree
 * with each other. Orders and payments are first gathered as SalesStep entries by day, then added
 * up into the totals and merged into the day or month steps; tallies by name go through ranked().
 * Where payments are kept as dated rows, the money received comes from them and not from the
 * advance in the order's row, apart from orders that have no such row. Sums are added as doubles
 * and rounded by money() at the end.
 */
#include "SalesFigures.h"

#include "OrderProgress.h"

#include "base/AppError.h"
#include "store/Database.h"
#include "store/SqlDialect.h"
#include "store/StorageError.h"
#include "text/Currency.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

const QString kWhat = QStringLiteral("Не удалось прочитать данные для отчёта");

// A sum as money: rounded to ten-thousandths as amounts are stored, so that a sum of stored
// amounts is exact.
double money(double v)
{
    // A value that Currency cannot hold is returned unrounded.
    return Currency::fits(v) ? Currency::fromDouble(v).toDouble() : v;
}

// Values are bound by position, so the list must follow the order of the question marks in the
// text. The same query object is prepared anew for each statement, which ends the previous result:
// its rows must have been read by then.
void run(const Database &db, QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(db.dialect().namesSql(sql)))
        throw AppError(QStringLiteral("%1: %2").arg(kWhat, StorageError::describe(q.lastError())));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw AppError(QStringLiteral("%1: %2").arg(kWhat, StorageError::describe(q.lastError())));
}

// Called after each loop over rows, because next() returns false both at the end and on an error;
// without it a broken read would pass for a shorter result.
void checkRead(const QSqlQuery &q)
{
    if (q.lastError().isValid())
        throw AppError(QStringLiteral("%1: %2").arg(kWhat, StorageError::describe(q.lastError())));
}

QDate dateOf(const QVariant &v)
{
    // A date on the server, ISO text in a table file.
    return v.typeId() == QMetaType::QDate ? v.toDate()
                                          : QDate::fromString(v.toString(), Qt::ISODate);
}

// One read transaction: the statements of a report see the tables as they were at one moment.
class Reading
{
public:
    explicit Reading(const Database &db)
        : m_db(db.sql())
    {
        QSqlQuery q(m_db);
        m_open = q.exec(QStringLiteral("BEGIN"));
        // PostgreSQL by default gives each statement its own view of the data, so the level is
        // raised to keep one view for the whole transaction. It accepts this only before the first
        // query of the transaction, hence right after BEGIN.
        if (m_open && m_db.driverName() == QLatin1String("QPSQL"))
            q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    }
    ~Reading()
    {
        // Nothing was written, so a rollback is enough to end the transaction, also when an
        // exception leaves report(). It is sent only if BEGIN succeeded.
        if (m_open) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

struct Tally
{
    int count = 0;
    double sum = 0.0;
};

// The hash gives its entries in no fixed order, so the sort decides the list. Sums are rounded
// before they are compared: 0.1 + 0.2 and 0.3 differ as doubles but tie here, and the name then
// decides.
QList<SalesLine> ranked(const QHash<QString, Tally> &tallies)
{
    QList<SalesLine> out;
    for (auto it = tallies.cbegin(); it != tallies.cend(); ++it)
        out.append(SalesLine{it.key(), it->count, money(it->sum)});
    std::sort(out.begin(), out.end(), [](const SalesLine &a, const SalesLine &b) {
        if (a.sum != b.sum)
            return a.sum > b.sum;
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// Starts with a space because it is appended directly after WHERE. Its two marks take the first
// and the last day, in that order; the days are bound as ISO text, whose alphabetical order is
// also the order of the dates.
const QString kInPeriod = QStringLiteral(" ZDateIn >= ? AND ZDateIn <= ?");

} // namespace

ReportPeriod ReportPeriod::day(const QDate &d)
{
    return {d, d};
}

ReportPeriod ReportPeriod::week(const QDate &d)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday. For Wednesday 11.03.2026 it is 3, so 1 -
    // 3 = -2 days gives Monday 09.03, and the week ends on 15.03.
    const QDate monday = d.addDays(1 - d.dayOfWeek());
    return {monday, monday.addDays(6)};
}

ReportPeriod ReportPeriod::month(const QDate &d)
{
    const QDate first(d.year(), d.month(), 1);
    // The last day is found as the day before the next month's first, which takes care of month
    // lengths and leap years: 01.02.2026 gives 01.03, then 28.02.
    return {first, first.addMonths(1).addDays(-1)};
}

ReportPeriod ReportPeriod::range(const QDate &a, const QDate &b)
{
    // An invalid date stays in the pair, so isValid() is false and report() refuses the period.
    return a <= b ? ReportPeriod{a, b} : ReportPeriod{b, a};
}

QString ReportPeriod::text() const
{
    const QString f = QStringLiteral("dd.MM.yyyy");
    if (from == to)
        return from.toString(f);
    return QStringLiteral("%1 — %2").arg(from.toString(f), to.toString(f));
}

SalesFigures::SalesFigures(Database &db)
    : m_db(db)
{}

// The text "A, B, " splits into "A", "B" and an empty part after the last separator; the empty
// part is dropped. Repeated names are kept here, and report() removes them itself.
QStringList SalesFigures::accessoryNames(const QString &attributesText)
{
    QStringList out;
    for (const QString &part : attributesText.split(QStringLiteral(", "))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

SalesReport SalesFigures::report(const ReportPeriod &period) const
{
    if (!period.isValid())
        throw AppError(QStringLiteral("Период отчёта задан неверно: начало позже конца"));
    m_db.open(); // a session the server ended is opened again first
    SalesReport r;
    r.period = period;
    const QVariantList range{period.from.toString(Qt::ISODate), period.to.toString(Qt::ISODate)};

    // Declared before q so that q is destroyed first: its statement is finished by the time the
    // destructor sends ROLLBACK.
    Reading reading(m_db);
    QSqlQuery q(m_db.sql());
    // Rows are read once, front to back, so the driver need not keep those already passed. This
    // has to be set before the statement is prepared and run.
    q.setForwardOnly(true);

    // The orders of the period, day by day; the totals are their sum.
    run(m_db,
        q,
        QStringLiteral(
            "SELECT ZDateIn, COUNT(*), COALESCE(SUM(ZPrice), 0), COALESCE(SUM(ZDostavka), 0), "
            "COALESCE(SUM(ZAvans), 0), COALESCE(SUM(ZOstatok), 0) FROM Zakaz WHERE")
            + kInPeriod + QStringLiteral(" GROUP BY ZDateIn ORDER BY ZDateIn"),
        range);
    QList<SalesStep> days;
    double goods = 0, delivery = 0, received = 0, owed = 0;
    const bool dated = OrderProgress::kept(m_db); // payments kept as dated rows
    while (q.next()) {
        SalesStep s;
        s.first = dateOf(q.value(0));
        s.orders = q.value(1).toInt();
        s.goods = q.value(2).toDouble();
        s.delivery = q.value(3).toDouble();
        // With dated payments the advance is left at 0 here; the money is added from the payment
        // rows below, and taking both would count it twice.
        if (!dated)
            s.received = q.value(4).toDouble();
        r.totals.orders += s.orders;
        goods += s.goods;
        delivery += s.delivery;
        received += s.received;
        owed += q.value(5).toDouble();
        days.append(s);
    }
    checkRead(q);
    QHash<QString, Tally> byHow;
    const QString noRecord = QStringLiteral("аванс без записи");
    if (!dated && received != 0) {
        int count = 0;
        for (const SalesStep &d : days)
            count += d.received != 0 ? d.orders : 0;
        byHow[noRecord] = Tally{count, received};
    }
    if (dated) {
        // The payments paid within the period, by day and by how; then the advances of orders
        // that have no payment rows (stored before payments were kept), on the order's day.
        const auto addPaid = [&](const QDate &day, const QString &how, int count, double sum) {
            SalesStep s;
            s.first = day;
            s.received = sum;
            days.append(s);
            received += sum;
            Tally &t = byHow[how];
            t.count += count;
            t.sum += sum;
        };
        // Selected by the day of payment without regard to the order's own date: an order taken in
        // February and paid in March adds to the March figure.
        run(m_db,
            q,
            QStringLiteral(
                "SELECT HDate, HHow, COUNT(*), COALESCE(SUM(HAmount), 0) FROM ZakazHistory "
                "WHERE HKind = 1 AND (HCancelled IS NULL OR HCancelled = 0) AND HDate >= ? AND "
                "HDate <= ? "
                "GROUP BY HDate, HHow"),
            range);
        while (q.next())
            addPaid(dateOf(q.value(0)),
                    OrderProgress::paidByText(OrderProgress::PaidBy(q.value(1).toInt())),
                    q.value(2).toInt(),
                    q.value(3).toDouble());
        checkRead(q);
        // The inner SELECT does not leave out cancelled payments. An order whose payments were all
        // cancelled still has rows of its own, so its advance is not counted here.
        run(m_db,
            q,
            QStringLiteral("SELECT ZDateIn, COUNT(*), COALESCE(SUM(ZAvans), 0) FROM Zakaz WHERE")
                + kInPeriod
                + QStringLiteral(
                    " AND ZAvans <> 0 AND CAST(ZNumber AS INTEGER) NOT IN "
                    "(SELECT HZakaz FROM ZakazHistory WHERE HKind = 1) GROUP BY ZDateIn"),
            range);
        while (q.next())
            addPaid(dateOf(q.value(0)), noRecord, q.value(1).toInt(), q.value(2).toDouble());
        checkRead(q);
        // The payment entries were appended behind the orders' days, and the merge into steps
        // below needs the dates ascending. Entries of one day may come in any order, since they
        // are summed.
        std::sort(days.begin(), days.end(), [](const SalesStep &a, const SalesStep &b) {
            return a.first < b.first;
        });
    }
    r.payments = ranked(byHow);
    r.totals.goods = money(goods);
    r.totals.delivery = money(delivery);
    r.totals.received = money(received);
    r.totals.owed = money(owed);

    // Every day (or month) of the period, those without orders too.
    r.step = period.days() > SalesReport::kDailyUpTo ? SalesReport::Step::Month
                                                     : SalesReport::Step::Day;
    // Maps a date to the first day of its step. For 15.01 to 31.03.2026 (76 days, so by month) the
    // steps start on 15.01, 01.02 and 01.03; 20.01 gives 01.01, which lies before the period and
    // so becomes 15.01.
    const auto stepOf = [&](const QDate &d) {
        if (r.step == SalesReport::Step::Day)
            return d;
        const QDate first(d.year(), d.month(), 1);
        return first < period.from ? period.from : first;
    };
    // In months the next step is reckoned from the first of the month, not from d: 15.01 goes on
    // to 01.02, so a period that starts late in a month skips none.
    for (QDate d = period.from; d <= period.to;
         d = r.step == SalesReport::Step::Day ? d.addDays(1)
                                              : QDate(d.year(), d.month(), 1).addMonths(1))
        r.steps.append(SalesStep{stepOf(d)});
    // Both lists ascend, so one index that only moves forward is enough. Several entries with the
    // same key add up in the same step.
    int at = 0;
    for (const SalesStep &day : days) {
        const QDate key = stepOf(day.first);
        while (at < r.steps.size() && r.steps.at(at).first < key)
            ++at;
        if (at == r.steps.size())
            break;
        SalesStep &s = r.steps[at];
        s.orders += day.orders;
        s.goods += day.goods;
        s.delivery += day.delivery;
        s.received += day.received;
    }
    for (SalesStep &s : r.steps) {
        s.goods = money(s.goods);
        s.delivery = money(s.delivery);
        s.received = money(s.received);
    }

    // The items of those orders, by profile, mechanism and accessories.
    run(m_db,
        q,
        QStringLiteral(
            "SELECT RProfil, RMexanizm, RAtributs, COUNT(*), COALESCE(SUM(RPrice), 0) FROM Davirid "
            "WHERE ZID IN (SELECT CAST(ZNumber AS INTEGER) FROM Zakaz WHERE")
            + kInPeriod + QStringLiteral(") GROUP BY RProfil, RMexanizm, RAtributs"),
        range);
    QHash<QString, Tally> profiles, mechanisms, accessories;
    while (q.next()) {
        const int count = q.value(3).toInt();
        const double sum = q.value(4).toDouble();
        // Rows are grouped by profile, mechanism and accessories together, so one profile can come
        // in several rows; rows of 3 and 2 items make 5 under its name.
        const auto add = [&](QHash<QString, Tally> &to, const QString &name) {
            Tally &t = to[name];
            t.count += count;
            t.sum += sum;
        };
        add(profiles, q.value(0).toString());
        add(mechanisms, q.value(1).toString());
        QStringList names = accessoryNames(q.value(2).toString());
        // An accessory named twice in one item counts once. An item with two different ones adds
        // its full price to both: 100 with A and B gives 100 under each, so these sums can exceed
        // the price of the goods.
        names.removeDuplicates();
        for (const QString &name : names)
            add(accessories, name);
    }
    checkRead(q);
    r.profiles = ranked(profiles);
    r.mechanisms = ranked(mechanisms);
    r.accessories = ranked(accessories);

    // What is still owed, most first.
    run(m_db,
        q,
        QStringLiteral("SELECT ZNumber, ZName, ZTelephone, ZDateIn, ZPrice, ZDostavka, ZAvans, "
                       "ZOstatok FROM Zakaz "
                       "WHERE")
            + kInPeriod + QStringLiteral(" AND ZOstatok > 0 ORDER BY ZOstatok DESC, ZNumber"),
        range);
    while (q.next()) {
        Debtor d;
        d.number = qint64(q.value(0).toDouble());
        d.name = q.value(1).toString();
        d.telephone = q.value(2).toString();
        d.taken = dateOf(q.value(3));
        // The total is worked out from goods and delivery, while paid and owed are read from the
        // order's own row and not from the payment rows.
        d.total = money(q.value(4).toDouble() + q.value(5).toDouble());
        d.paid = q.value(6).toDouble();
        d.owed = q.value(7).toDouble();
        r.debtors.append(d);
    }
    checkRead(q);
    return r;
}
