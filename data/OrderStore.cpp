/*
 * Stores an order under the next number and moves the session's items to it. Each attempt inserts
 * the order, reads its number back through RETURNING and then changes the items' order id from the
 * session mark to that number. Where the connection can span tables, both steps share a
 * transaction; a number already taken rolls it back and starts a new attempt, while other failures
 * are thrown as AppError.
 */
#include "OrderStore.h"

#include "AppError.h"
#include "Connection.h"
#include "Database.h"
#include "Schema.h"
#include "StoredNames.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

namespace T = StoredNames::Tables;
namespace F = StoredNames::Fields;
using Schema::quoted;

// Bounds the retries, so that storeOrder ends with an error rather than looping while other seats
// keep taking numbers.
constexpr int kAttempts = 50;

QString errorText(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText().trimmed();
}

bool isUniqueViolation(const QSqlQuery &q)
{
    // SQLSTATE unique_violation on the server.
    return q.lastError().nativeErrorCode() == QLatin1String("23505");
}

QVariant money(double v) { return QVariant(v); }
// An invalid date is stored as NULL.
QVariant date(const QDate &d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); }

} // namespace

qint32 storeOrder(Database &db, qint32 sessionMark, const OrderRecord &order)
{
    db.open(); // a broken connection is opened again first
    db.requireTable(T::order);
    db.requireTable(T::item);
    const Connection &c = db.connection();
    const bool together = c.transactionsSpanTables();
    const QString orders = c.tableRef(T::order);
    const QString items = c.tableRef(T::item);
    const QStringList columns{F::customerName,   F::customerAddress, F::customerTelephone, F::orderTakenDate,
                              F::orderDueDate,   F::orderPrice,      F::orderAdvance,      F::orderRemainder,
                              F::orderCostPrice, F::orderDelivery};
    // The number is worked out by the statement itself, so that in a folder no other writer
    // comes in between; on the server the unique index turns away a number taken meanwhile.
    QStringList cols{quoted(F::orderNumber)},
        values{QStringLiteral("(SELECT COALESCE(MAX(%1), 0) + 1 FROM %2)").arg(quoted(F::orderNumber), orders)};
    // The number column comes first with its subquery and takes no placeholder, so the order of
    // columns must match the order of binds below.
    for (const QString &col : columns) {
        cols.append(quoted(col));
        values.append(QStringLiteral("?"));
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                               .arg(orders, cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                                    quoted(F::orderNumber));
    const QVariantList binds{order.name.isEmpty() ? QVariant() : QVariant(order.name),
                             order.address.isEmpty() ? QVariant() : QVariant(order.address),
                             order.telephone.isEmpty() ? QVariant() : QVariant(order.telephone),
                             date(order.taken), date(order.due), money(order.price), money(order.advance),
                             money(order.remainder), money(order.costPrice), money(order.delivery)};

    QSqlDatabase sql = db.sql();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (together && !sql.transaction())
            throw AppError(QStringLiteral("Заказ не сохранён: %1").arg(sql.lastError().text()));
        qint32 number = 0;
        QString failure;
        bool taken = false;
        {
            // The block ends the insert's query, and with it the open RETURNING result, before the
            // update and the commit run.
            QSqlQuery q(sql);
            if (!q.prepare(insert)) {
                failure = errorText(q);
            } else {
                for (const QVariant &b : binds)
                    q.addBindValue(b);
                if (!q.exec()) {
                    taken = isUniqueViolation(q);
                    failure = errorText(q);
                } else if (q.next()) {
                    number = qint32(q.value(0).toDouble());
                }
            }
        }
        if (failure.isEmpty()) {
            QSqlQuery q(sql);
            // With the mark -7 and the new number 120, the items under -7 move to 120; %2 names
            // the same column in both places.
            q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(items, quoted(F::itemOrderId)));
            q.addBindValue(number);
            q.addBindValue(sessionMark);
            if (!q.exec())
                failure = errorText(q);
        }
        // Without a transaction the insert is already in force here, and the number is returned as
        // soon as the update succeeds.
        if (failure.isEmpty() && (!together || sql.commit()))
            return number;
        if (together) {
            if (failure.isEmpty())
                failure = sql.lastError().text();
            sql.rollback();
        }
        // Only a unique violation on the insert sets taken; the next attempt evaluates MAX again
        // and so sees the number the other seat committed.
        if (!taken)
            throw AppError(QStringLiteral("Заказ не сохранён: %1").arg(failure));
    }
    throw AppError(QStringLiteral("Заказ не сохранён: другие рабочие места заняли %1 номеров подряд; повторите")
                       .arg(kAttempts));
}
