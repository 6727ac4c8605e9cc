#pragma once

// The statements the orders room runs, shared by the register and the orders' progress
// (statuses and payments): bound values only, the names spelt for the store's dialect.

#include "base/AppError.h"
#include "store/Database.h"
#include "store/SqlDialect.h"
#include "store/StorageError.h"
#include "text/Currency.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace RegisterSql {

using Q = QSqlQuery;

// A money amount as stored: a REAL rounded to ten-thousandths.
inline QVariant money(double v)
{
    return Currency::fromDouble(v).toDouble();
}

inline QVariant dateValue(const QDate &d)
{
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
}

// Runs a prepared statement with its values bound in order; a failure throws `what`: reason.
// The statements name the tables and fields quoted as stored ("Zakaz", "ZNumber"), which both
// stores read alike (the server folds unquoted names to lower case); where the stores differ,
// the text is the dialect's (SqlDialect) or the room's own for each store.
inline void run(
    const Database &, Q &q, const QString &sql, const QVariantList &values, const QString &what)
{
    if (!q.prepare(sql))
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
}

// After rows were read one at a time: a step that failed (a damaged page of the file) throws
// `what`: reason, so that a list cut short is never taken for the whole.
inline void checkRead(const Q &q, const QString &what)
{
    if (q.lastError().isValid())
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
}

// A write transaction on the connection: rolled back unless committed.
class Transaction
{
public:
    Transaction(const Database &store, const QString &what)
        : m_db(store.sql())
        , m_what(what)
    {
        Q q(m_db);
        if (!q.exec(store.dialect().beginWriteSql()))
            throw AppError(
                QStringLiteral("%1: %2").arg(m_what, StorageError::describe(q.lastError())));
    }
    ~Transaction()
    {
        if (!m_done) {
            Q q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    void commit()
    {
        Q q(m_db);
        if (!q.exec(QStringLiteral("COMMIT")))
            throw AppError(
                QStringLiteral("%1: %2").arg(m_what, StorageError::describe(q.lastError())));
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    QString m_what;
    bool m_done = false;
};

} // namespace RegisterSql
