/*
 * Keeps the course of each order in one table, ZakazHistory, where HKind 0 marks a status change
 * and HKind 1 a payment, and keeps the order's own sums ZAvans and ZOstatok in step with the
 * payments. setStatus(), recordPayment() and cancelPayment() share one path: open a transaction,
 * hold the order's row, compare what is stored with what the caller last saw, write, commit, then
 * read the order anew. The static writers open no transaction themselves and do nothing where the
 * table is absent. Sums are compared as raw integers, not as doubles.
 */
#include "OrderProgress.h"

#include "RegisterSql.h"

#include "store/Connection.h"
#include "store/StoredNames.h"

#include <QSysInfo>

#include <limits>

using namespace RegisterSql;

namespace {

// Both nowText() and whenOf() use this one format, so a stored moment reads back as written, in
// local time and to the second. Changing it would make the moments already stored unreadable.
const QString kWhenFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString nowText()
{
    return QDateTime::currentDateTime().toString(kWhenFormat);
}

QDateTime whenOf(const QVariant &v)
{
    // A NULL or empty column gives an invalid QDateTime, as for the cancellation moment of a
    // payment that was not cancelled.
    return QDateTime::fromString(v.toString(), kWhenFormat);
}

QString numberText(qint64 n)
{
    return QString::number(n);
}

qint64 rawMoney(double v)
{
    // Two doubles that differ only by binary noise give the same raw integer, which is why
    // equality and zero tests on sums go through here.
    return Currency::fromDouble(v).raw;
}

// Adds a status row and never changes an earlier one: the current status is simply the newest row,
// which statusNow() finds by ID.
void insertStatus(const Database &db, Q &q, qint64 number, OrderStatus status, const QString &what)
{
    run(db,
        q,
        QStringLiteral("INSERT INTO \"ZakazHistory\" (\"HZakaz\", \"HKind\", \"HStatus\", "
                       "\"HWhen\", \"HSeat\") VALUES (?, 0, ?, ?, ?)"),
        {qint32(number), int(status), nowText(), OrderProgress::seat()},
        what);
    q.finish();
}

// The amount may be negative: writeAdvanceChange() records a lowered advance that way. Only the
// history row is written; bringing ZAvans and ZOstatok in line is up to the caller.
void insertPayment(const Database &db,
                   Q &q,
                   qint64 number,
                   const OrderProgress::NewPayment &p,
                   const QString &what)
{
    run(db,
        q,
        QStringLiteral("INSERT INTO \"ZakazHistory\" (\"HZakaz\", \"HKind\", \"HDate\", "
                       "\"HAmount\", \"HHow\", \"HNote\", \"HWhen\", "
                       "\"HSeat\", \"HCancelled\") VALUES (?, 1, ?, ?, ?, ?, ?, ?, 0)"),
        {qint32(number),
         p.date.toString(Qt::ISODate),
         money(p.amount),
         int(p.how),
         p.note,
         nowText(),
         OrderProgress::seat()},
        what);
    q.finish();
}

// The order's row held by this transaction until it ends, so that another seat's change of the
// same order waits for it (on the server; a BD folder has one writer); false: no such order row.
bool holdOrder(const Database &db, Q &q, qint64 number, const QString &what)
{
    // Setting ZNumber to itself changes no data but makes the statement a write, and it is the
    // write that takes the row lock.
    run(db,
        q,
        QStringLiteral("UPDATE \"Zakaz\" SET \"ZNumber\" = \"ZNumber\" WHERE \"ZNumber\" = ?"),
        {double(number)},
        what);
    // Read before finish(), since an inactive query no longer reports its affected rows.
    const bool held = q.numRowsAffected() > 0;
    q.finish();
    return held;
}

// The order's status now and its history row (0: none).
std::pair<OrderStatus, qint64> statusNow(const Database &db,
                                         Q &q,
                                         qint64 number,
                                         const QString &what)
{
    run(db,
        q,
        QStringLiteral("SELECT \"HStatus\", \"ZakazHistory\".\"ID\" FROM \"ZakazHistory\" WHERE "
                       "\"HZakaz\" = ? AND \"HKind\" = 0 ORDER BY "
                       "\"ZakazHistory\".\"ID\" DESC LIMIT 1"),
        {qint32(number)},
        what);
    // An order without status rows counts as Accepted, with change 0. The row ID doubles as a
    // version mark that setStatus() compares with the one the caller saw.
    std::pair<OrderStatus, qint64> out{OrderStatus::Accepted, 0};
    if (q.next())
        out = {OrderStatus(q.value(0).toInt()), q.value(1).toLongLong()};
    q.finish();
    return out;
}

// The sums stored in the order's row: paid, and left to pay.
std::pair<double, double> storedSums(const Database &db, Q &q, qint64 number, const QString &what)
{
    run(db,
        q,
        QStringLiteral("SELECT COALESCE(\"ZAvans\", 0), COALESCE(\"ZOstatok\", 0) FROM \"Zakaz\" "
                       "WHERE \"ZNumber\" = ?"),
        {double(number)},
        what);
    // A missing row gives the same zeros as empty columns, so callers that must tell them apart
    // call holdOrder() first.
    std::pair<double, double> out{0.0, 0.0};
    if (q.next())
        out = {q.value(0).toDouble(), q.value(1).toDouble()};
    q.finish();
    return out;
}

// An order stored before payments were kept holds its advance as a sum alone: it becomes the
// order's first payment, dated the day the order was taken, before any other is written.
void keepEarlierAdvance(const Database &db, Q &q, qint64 number, const QString &what)
{
    // Cancelled payments count here too. Otherwise an order whose advance was cancelled would get
    // that advance written a second time.
    run(db,
        q,
        QStringLiteral(
            "SELECT 1 FROM \"ZakazHistory\" WHERE \"HZakaz\" = ? AND \"HKind\" = 1 LIMIT 1"),
        {qint32(number)},
        what);
    const bool any = q.next();
    q.finish();
    if (any)
        return;
    run(db,
        q,
        QStringLiteral(
            "SELECT COALESCE(\"ZAvans\", 0), \"ZDateIn\" FROM \"Zakaz\" WHERE \"ZNumber\" = ?"),
        {double(number)},
        what);
    if (!q.next()) {
        q.finish();
        return;
    }
    OrderProgress::NewPayment p;
    // ZAvans must still be the sum from before the new payment. With 500 stored and 300 coming in,
    // the history gets 500 and then 300; read after the order's update, this row would say 800 and
    // the history would add up to 1100.
    p.amount = q.value(0).toDouble();
    p.date = QDate::fromString(q.value(1).toString(), Qt::ISODate);
    q.finish();
    if (rawMoney(p.amount) == 0)
        return;
    // An order date that is empty or does not parse is replaced by today, so that the payment row
    // has a date.
    if (!p.date.isValid())
        p.date = QDate::currentDate();
    p.note = QStringLiteral("Аванс при оформлении");
    insertPayment(db, q, number, p, what);
}

QString changedElsewhereText(qint64 number)
{
    return QStringLiteral("Заказ № %1 изменён на другом рабочем месте, пока вы с ним работали, и "
                          "ваше изменение не "
                          "сохранено, чтобы не затереть чужое. Журнал показывает заказ таким, "
                          "какой он сейчас; "
                          "повторите")
        .arg(numberText(number));
}

} // namespace

OrderProgress::OrderProgress(Database &db)
    : m_db(db)
{}

// The statuses an order can be given, in working order. Quote is left out, and because setStatus()
// checks against this list, it refuses Quote.
QList<OrderStatus> OrderProgress::orderStatuses()
{
    return {OrderStatus::Accepted,
            OrderStatus::Measuring,
            OrderStatus::InProduction,
            OrderStatus::Ready,
            OrderStatus::Installed,
            OrderStatus::Closed};
}

QString OrderProgress::statusText(OrderStatus status)
{
    switch (status) {
    case OrderStatus::Quote:
        return QStringLiteral("Расчёт");
    case OrderStatus::Accepted:
        return QStringLiteral("Принят");
    case OrderStatus::Measuring:
        return QStringLiteral("Замер");
    case OrderStatus::InProduction:
        return QStringLiteral("В производстве");
    case OrderStatus::Ready:
        return QStringLiteral("Готов");
    case OrderStatus::Installed:
        return QStringLiteral("Установлен");
    case OrderStatus::Closed:
        return QStringLiteral("Закрыт");
    }
    // Reached when the stored number matches no enumerator: the readers cast HStatus to
    // OrderStatus without a check, so an unknown value arrives here and is shown by its number.
    return QStringLiteral("Неизвестный статус %1").arg(int(status));
}

QString OrderProgress::paidByText(PaidBy how)
{
    switch (how) {
    case PaidBy::Cash:
        return QStringLiteral("наличные");
    case PaidBy::Card:
        return QStringLiteral("карта");
    case PaidBy::Transfer:
        return QStringLiteral("перевод");
    }
    return QString();
}

QString OrderProgress::seat()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("рабочее место без имени") : host;
}

// Tells whether the history table can be used, without opening anything: an unconnected database
// gives false. The member overload opens the database first and then asks this one.
bool OrderProgress::kept(const Database &db)
{
    if (!db.isConnected())
        return false;
    const Connection &c = db.connection();
    return !c.tableLocation(QString(StoredNames::Tables::orderHistory)).isEmpty();
}

bool OrderProgress::kept() const
{
    m_db.open();
    return kept(m_db);
}

// Gives a new order its first rows: the status Accepted and, unless the advance is zero, that
// advance as a payment dated the day the order was taken. The rows belong to whatever transaction
// the caller has open on db.
void OrderProgress::writeFirstSteps(
    const Database &db, qint64 number, const QDate &taken, double advance, const QString &what)
{
    if (!kept(db))
        return;
    Q q(db.sql());
    insertStatus(db, q, number, OrderStatus::Accepted, what);
    if (rawMoney(advance) != 0) {
        NewPayment p;
        p.date = taken.isValid() ? taken : QDate::currentDate();
        p.amount = advance;
        p.note = QStringLiteral("Аванс при оформлении");
        insertPayment(db, q, number, p, what);
    }
}

// Removes status and payment rows alike, as the condition does not look at HKind.
void OrderProgress::eraseSteps(const Database &db, qint64 number, const QString &what)
{
    if (!kept(db))
        return;
    Q q(db.sql());
    run(db,
        q,
        QStringLiteral("DELETE FROM \"ZakazHistory\" WHERE \"HZakaz\" = ?"),
        {qint32(number)},
        what);
    q.finish();
}

// Carries the whole history over to another order number. The row IDs stay, so the sequence of
// steps and the newest status stay as well.
void OrderProgress::moveSteps(const Database &db, qint64 from, qint64 to, const QString &what)
{
    if (!kept(db))
        return;
    Q q(db.sql());
    run(db,
        q,
        QStringLiteral("UPDATE \"ZakazHistory\" SET \"HZakaz\" = ? WHERE \"HZakaz\" = ?"),
        {qint32(to), qint32(from)},
        what);
    q.finish();
}

// Records an advance edited with the order as a payment of the difference, so that the history
// still adds up to the new advance. From 500 to 700 it writes 200; from 500 to 300 it writes -200.
// If the order has no payment rows yet, the 500 is written first. The order's own row is not
// touched here.
void OrderProgress::writeAdvanceChange(
    const Database &db, qint64 number, double before, double now, const QString &what)
{
    if (!kept(db) || rawMoney(before) == rawMoney(now))
        return;
    Q q(db.sql());
    // The earlier advance as a payment first, then the difference.
    run(db,
        q,
        QStringLiteral(
            "SELECT 1 FROM \"ZakazHistory\" WHERE \"HZakaz\" = ? AND \"HKind\" = 1 LIMIT 1"),
        {qint32(number)},
        what);
    const bool any = q.next();
    q.finish();
    if (!any && rawMoney(before) != 0) {
        NewPayment p;
        p.date = QDate::currentDate();
        p.amount = before;
        p.note = QStringLiteral("Аванс при оформлении");
        insertPayment(db, q, number, p, what);
    }
    NewPayment change;
    change.date = QDate::currentDate();
    // The subtraction is done on raw integers, so the difference carries no rounding error of
    // doubles.
    change.amount = Currency::fromRaw(rawMoney(now) - rawMoney(before)).toDouble();
    change.note = QStringLiteral("Аванс изменён при сохранении заказа");
    insertPayment(db, q, number, change, what);
}

QList<OrderProgress::StatusChange> OrderProgress::history(qint64 number) const
{
    QList<StatusChange> out;
    if (!kept())
        return out;
    const QString what = QStringLiteral("Не удалось прочитать статусы заказа");
    Q q(m_db.sql());
    q.setForwardOnly(true);
    run(m_db,
        q,
        QStringLiteral("SELECT \"ZakazHistory\".\"ID\", \"HStatus\", \"HWhen\", \"HSeat\" FROM "
                       "\"ZakazHistory\" WHERE \"HZakaz\" = ? AND \"HKind\" = 0 "
                       "ORDER BY \"ZakazHistory\".\"ID\""),
        {qint32(number)},
        what);
    while (q.next())
        out.append({q.value(0).toLongLong(),
                    OrderStatus(q.value(1).toInt()),
                    whenOf(q.value(2)),
                    q.value(3).toString()});
    // next() returns false on a read error as well as after the last row, so the loop's end alone
    // does not prove that the list is complete.
    checkRead(q, what);
    return out;
}

// Gives the order a new status, provided that nobody changed it since the caller read `seen`, and
// returns the order as it is stored afterwards. Arguments and table are checked before the
// transaction starts, so those refusals leave the order's row unlocked.
OrderSummary OrderProgress::setStatus(const OrderSummary &seen, OrderStatus status)
{
    const qint64 number = seen.header.number;
    const QString what = QStringLiteral("Статус заказа № %1 не изменён").arg(numberText(number));
    if (!orderStatuses().contains(status))
        throw AppError(QStringLiteral("%1: такого статуса заказа нет").arg(what));
    if (!kept())
        throw AppError(
            QStringLiteral(
                "%1: в базе нет таблицы статусов, а создать её нельзя (база открыта только "
                "для чтения)")
                .arg(what));
    OrderRegister reg(m_db);
    {
        Q q(m_db.sql()); // freed after the rollback of a failed transaction
        Transaction t(m_db, what);
        if (!holdOrder(m_db, q, number, what))
            throw AppError(
                QStringLiteral("%1: заказа нет в журнале (он неполный или удалён)").arg(what));
        const auto [now, change] = statusNow(m_db, q, number, what);
        // Comparing row IDs rather than statuses also catches a change there and back: Ready, then
        // Closed, then Ready again looks the same but has a new ID.
        if (change != seen.statusChange)
            throw AppError(changedElsewhereText(number));
        // Choosing the current status again adds no row; the transaction ends without a commit,
        // having nothing to keep. The test follows the one above, so an outdated view is refused
        // even if the status happens to match.
        if (now == status)
            return reg.order(number);
        insertStatus(m_db, q, number, status, what);
        // Installed with nothing left to pay: the order closes by itself.
        if (status == OrderStatus::Installed
            && rawMoney(storedSums(m_db, q, number, what).second) <= 0)
            insertStatus(m_db, q, number, OrderStatus::Closed, what);
        t.commit();
    }
    return reg.order(number);
}

// Lists the payments in the order they were written, cancelled ones included and marked. If there
// are none, the advance held in the order's row stands in as a single payment, which is not stored
// by this reading.
QList<OrderProgress::Payment> OrderProgress::payments(qint64 number) const
{
    QList<Payment> out;
    const QString what = QStringLiteral("Не удалось прочитать оплаты заказа");
    if (kept()) {
        Q q(m_db.sql());
        q.setForwardOnly(true);
        run(m_db,
            q,
            QStringLiteral("SELECT \"ZakazHistory\".\"ID\", \"HDate\", \"HAmount\", \"HHow\", "
                           "\"HNote\", \"HWhen\", \"HSeat\", \"HCancelled\", "
                           "\"HCancelWhen\", \"HCancelSeat\" FROM \"ZakazHistory\" WHERE "
                           "\"HZakaz\" = ? AND \"HKind\" = 1 ORDER BY \"ZakazHistory\".\"ID\""),
            {qint32(number)},
            what);
        while (q.next()) {
            Payment p;
            p.id = q.value(0).toLongLong();
            p.date = QDate::fromString(q.value(1).toString(), Qt::ISODate);
            p.amount = q.value(2).toDouble();
            p.how = PaidBy(q.value(3).toInt());
            p.note = q.value(4).toString();
            p.when = whenOf(q.value(5));
            p.seat = q.value(6).toString();
            p.cancelled = q.value(7).toInt() != 0;
            p.cancelledWhen = whenOf(q.value(8));
            p.cancelledSeat = q.value(9).toString();
            out.append(p);
        }
        checkRead(q, what);
    }
    if (out.isEmpty()) {
        // An order stored before payments were kept: its advance, as the order holds it.
        const OrderSummary o = OrderRegister(m_db).order(number);
        if (o.missing != OrderSummary::Missing::Row && rawMoney(o.header.advance) != 0) {
            Payment p;
            p.date = o.header.taken;
            p.amount = o.header.advance;
            p.note = QStringLiteral("Аванс при оформлении");
            out.append(p);
        }
    }
    return out;
}

// Moves an amount from what is left to pay to what is paid, and adds a history row where the table
// exists. Without the table the sums are still updated, unlike setStatus() and cancelPayment(),
// which refuse.
OrderSummary OrderProgress::recordPayment(const OrderSummary &seen, const NewPayment &payment)
{
    const qint64 number = seen.header.number;
    const QString what = QStringLiteral("Оплата не записана");
    if (seen.missing == OrderSummary::Missing::Row)
        throw AppError(
            QStringLiteral(
                "Заказ № %1 неполный: от него остались только изделия, без записи заказа, и "
                "оплату записать некуда. Скопируйте изделия в текущий заказ и напечатайте "
                "его заново или удалите неполный заказ")
                .arg(numberText(number)));
    // An amount no money field holds is more than any remainder, or not above zero.
    const Currency paid = Currency::fits(payment.amount)
                              ? Currency::fromDouble(payment.amount)
                              : Currency::fromRaw(
                                  payment.amount > 0 ? std::numeric_limits<qint64>::max() : 0);
    // Tested after the conversion, so a positive amount too small for the money type, which
    // becomes 0, is refused as well.
    if (paid.raw <= 0)
        throw AppError(QStringLiteral("Сумма оплаты должна быть больше нуля"));
    if (!payment.date.isValid())
        throw AppError(QStringLiteral("%1: не указана дата оплаты").arg(what));
    const bool keep = kept();
    OrderRegister reg(m_db);
    {
        Q q(m_db.sql());
        Transaction t(m_db, what);
        if (!holdOrder(m_db, q, number, what))
            throw AppError(QStringLiteral("Заказ № %1 не найден").arg(numberText(number)));
        const auto [advance, remainder] = storedSums(m_db, q, number, what);
        // Both sums are compared under the row lock, so another seat's payment made in the
        // meantime is noticed instead of being counted on top of outdated figures.
        if (rawMoney(advance) != rawMoney(seen.header.advance)
            || rawMoney(remainder) != rawMoney(seen.header.remainder))
            throw AppError(changedElsewhereText(number));
        // A payment equal to the remainder is allowed and brings it to zero.
        if (paid.raw > rawMoney(remainder))
            throw AppError(QStringLiteral("Сумма оплаты больше остатка по заказу"));
        if (keep) {
            // Has to come before both the new payment row and the update of ZAvans: it writes
            // nothing once a payment row exists, and it takes the advance from ZAvans.
            keepEarlierAdvance(m_db, q, number, what);
            NewPayment p = payment;
            // The history gets the converted amount, the same one that the update below adds to
            // the order's sums.
            p.amount = paid.toDouble();
            insertPayment(m_db, q, number, p, what);
        }
        // The database does the arithmetic on the stored values, with an empty column taken as 0.
        // With 500 paid and 1500 left, a payment of 1500 leaves 2000 and 0. The amount is bound
        // twice, once for each column, ahead of the order number.
        run(m_db,
            q,
            QStringLiteral(
                "UPDATE \"Zakaz\" SET \"ZAvans\" = %1, \"ZOstatok\" = %2 WHERE \"ZNumber\" = ?")
                .arg(m_db.dialect().roundedSql(QStringLiteral("COALESCE(\"ZAvans\", 0) + ?"), 4),
                     m_db.dialect().roundedSql(QStringLiteral("COALESCE(\"ZOstatok\", 0) - ?"), 4)),
            {paid.toDouble(), paid.toDouble(), double(number)},
            what);
        q.finish();
        // Paid in full after the installation: the order closes by itself.
        if (keep && paid.raw == rawMoney(remainder)
            && statusNow(m_db, q, number, what).first == OrderStatus::Installed)
            insertStatus(m_db, q, number, OrderStatus::Closed, what);
        t.commit();
    }
    return reg.order(number);
}

// Takes a payment back: its row stays in the history, marked with the moment and the seat, and its
// amount returns from paid to left to pay. An ID of 0 stands for the advance that payments() shows
// for an order without payment rows.
OrderSummary OrderProgress::cancelPayment(const OrderSummary &seen, qint64 paymentId)
{
    const qint64 number = seen.header.number;
    const QString what = QStringLiteral("Оплата не отменена");
    if (!kept())
        throw AppError(
            QStringLiteral(
                "%1: в базе нет таблицы оплат, а создать её нельзя (база открыта только для "
                "чтения)")
                .arg(what));
    OrderRegister reg(m_db);
    {
        Q q(m_db.sql());
        Transaction t(m_db, what);
        if (!holdOrder(m_db, q, number, what))
            throw AppError(QStringLiteral("Заказ № %1 не найден").arg(numberText(number)));
        const auto [advance, remainder] = storedSums(m_db, q, number, what);
        if (rawMoney(advance) != rawMoney(seen.header.advance)
            || rawMoney(remainder) != rawMoney(seen.header.remainder))
            throw AppError(changedElsewhereText(number));
        if (paymentId == 0) {
            // The advance of an order stored before payments were kept: written as its first
            // payment, then cancelled.
            keepEarlierAdvance(m_db, q, number, what);
            run(m_db,
                q,
                QStringLiteral("SELECT MIN(\"ZakazHistory\".\"ID\") FROM \"ZakazHistory\" WHERE "
                               "\"HZakaz\" = ? AND \"HKind\" = 1"),
                {qint32(number)},
                what);
            // MIN over no rows still returns one row, holding NULL, which reads as 0. That ID
            // matches nothing in the next query, and the cancellation is refused there.
            paymentId = q.next() ? q.value(0).toLongLong() : 0;
            q.finish();
        }
        // The order number and HKind are part of the condition, so the ID of another order's
        // payment or of a status row finds nothing.
        run(m_db,
            q,
            QStringLiteral("SELECT \"HAmount\", \"HCancelled\" FROM \"ZakazHistory\" WHERE "
                           "\"ZakazHistory\".\"ID\" = ? AND \"HZakaz\" = ? AND \"HKind\" = 1"),
            {paymentId, qint32(number)},
            what);
        if (!q.next())
            throw AppError(
                QStringLiteral("%1: у заказа № %2 нет такой оплаты").arg(what, numberText(number)));
        const Currency amount = Currency::fromDouble(q.value(0).toDouble());
        const bool cancelled = q.value(1).toInt() != 0;
        q.finish();
        // Without this check a second cancellation would move the same amount back twice.
        if (cancelled)
            throw AppError(QStringLiteral("%1: эта оплата заказа № %2 уже отменена")
                               .arg(what, numberText(number)));
        run(m_db,
            q,
            QStringLiteral("UPDATE \"ZakazHistory\" SET \"HCancelled\" = 1, \"HCancelWhen\" = ?, "
                           "\"HCancelSeat\" = ? WHERE "
                           "\"ZakazHistory\".\"ID\" = ?"),
            {nowText(), seat(), paymentId},
            what);
        // The reverse of the update in recordPayment(): with 2000 paid and 0 left, cancelling 1500
        // gives 500 and 1500 again.
        run(m_db,
            q,
            QStringLiteral(
                "UPDATE \"Zakaz\" SET \"ZAvans\" = %1, \"ZOstatok\" = %2 WHERE \"ZNumber\" = ?")
                .arg(m_db.dialect().roundedSql(QStringLiteral("COALESCE(\"ZAvans\", 0) - ?"), 4),
                     m_db.dialect().roundedSql(QStringLiteral("COALESCE(\"ZOstatok\", 0) + ?"), 4)),
            {amount.toDouble(), amount.toDouble(), double(number)},
            what);
        q.finish();
        // Something to pay again: a closed order is installed, not closed.
        if (amount.raw > 0 && statusNow(m_db, q, number, what).first == OrderStatus::Closed)
            insertStatus(m_db, q, number, OrderStatus::Installed, what);
        t.commit();
    }
    return reg.order(number);
}

OrderProgress::Debtors OrderProgress::debtors() const
{
    Debtors d;
    d.orders = OrderRegister(m_db).withRemainder();
    // Added up as raw integers and converted once at the end, so a long list gathers no rounding
    // error.
    qint64 total = 0;
    for (const OrderSummary &o : d.orders)
        total += rawMoney(o.header.remainder);
    d.total = Currency::fromRaw(total).toDouble();
    return d;
}
