#include "RowOrder.h"

#include "base/AppError.h"
#include "store/Schema.h"
#include "store/SqlDialect.h"
#include "store/StorageError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// "c1 = ? AND ... AND c<n> IS NULL" for the first n columns: equal to a value, or NULL where the
// key has none, values appended to `binds`. Written apart for NULL, so that every store's index
// serves the comparison (a server's index serves "=" and "IS NULL", not "IS NOT DISTINCT FROM").
QStringList equalPrefix(const QStringList &fields,
                        const QVariantList &values,
                        int n,
                        QVariantList *binds)
{
    QStringList terms;
    for (int i = 0; i < n; ++i) {
        if (isNull(values.at(i))) {
            terms.append(fields.at(i) + QStringLiteral(" IS NULL"));
        } else {
            terms.append(fields.at(i) + QStringLiteral(" = ?"));
            binds->append(values.at(i));
        }
    }
    return terms;
}

} // namespace

void RowOrder::setSource(const QString &name,
                         const QString &tableRef,
                         const QString &rowKey,
                         const QStringList &indexFields,
                         const SqlDialect *dialect)
{
    m_dialect = dialect;
    m_name = name;
    m_table = tableRef;
    m_rowKey = rowKey;
    m_fields.clear();
    for (const QString &f : indexFields)
        m_fields.append(Schema::quoted(f));
    QStringList terms;
    for (const QString &f : m_fields)
        terms.append(dialect ? dialect->nullsFirstSql(f) : f);
    m_orderBy = (terms + QStringList{m_rowKey}).join(QStringLiteral(", "));
    clear();
}

void RowOrder::clear()
{
    m_rowids.clear();
    m_rowids.squeeze();
    m_last = Key();
    m_more = true;
}

void RowOrder::fail(const QString &text) const
{
    throw AppError(m_name + QStringLiteral(": ") + text);
}

int RowOrder::fetch(const QSqlDatabase &db, int rows)
{
    if (!m_more || rows <= 0)
        return 0;
    const QString select = QStringLiteral("SELECT ") + m_rowKey
                           + (m_fields.isEmpty() ? QString() : QStringLiteral(", "))
                           + m_fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                           + m_table;
    // The rows after the last known key, in index order: first those that share all of its
    // index values (by rowid), then those that share one value fewer and exceed it in the
    // next column, and so on. Each step is one range of the index.
    struct Step
    {
        QString where;
        QVariantList binds;
    };
    QList<Step> steps;
    if (m_rowids.isEmpty()) {
        steps.append(Step{});
    } else {
        const int k = int(m_fields.size());
        for (int level = k; level >= 0; --level) {
            Step s;
            QStringList terms = equalPrefix(m_fields, m_last.values, level, &s.binds);
            if (level == k) {
                terms.append(m_rowKey + QStringLiteral(" > ?"));
                s.binds.append(m_last.rowid);
            } else if (isNull(m_last.values.at(level))) {
                terms.append(m_fields.at(level) + QStringLiteral(" IS NOT NULL"));
            } else {
                terms.append(m_fields.at(level) + QStringLiteral(" > ?"));
                s.binds.append(m_last.values.at(level));
            }
            s.where = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
            steps.append(s);
        }
    }

    int added = 0;
    for (const Step &s : steps) {
        const int wanted = rows - added;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(select + s.where + QStringLiteral(" ORDER BY ") + m_orderBy
                       + QStringLiteral(" LIMIT ?")))
            fail(StorageError::describe(q.lastError()));
        for (const QVariant &b : s.binds)
            q.addBindValue(b);
        q.addBindValue(wanted);
        if (!q.exec())
            fail(StorageError::describe(q.lastError()));
        int got = 0;
        while (q.next()) {
            m_last.rowid = q.value(0).toLongLong();
            m_last.values.clear();
            for (int i = 0; i < m_fields.size(); ++i)
                m_last.values.append(q.value(i + 1));
            m_rowids.append(m_last.rowid);
            ++got;
        }
        if (q.lastError().isValid())
            fail(StorageError::describe(q.lastError()));
        q.finish();
        added += got;
        if (got == wanted)
            return added; // the window is full; more rows may follow
    }
    m_more = false;
    return added;
}

bool RowOrder::readKey(const QSqlDatabase &db, qint64 rowid, Key *key) const
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT ") + m_rowKey
                   + (m_fields.isEmpty() ? QString() : QStringLiteral(", "))
                   + m_fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table
                   + QStringLiteral(" WHERE ") + m_rowKey + QStringLiteral(" = ?")))
        fail(StorageError::describe(q.lastError()));
    q.addBindValue(rowid);
    if (!q.exec())
        fail(StorageError::describe(q.lastError()));
    if (!q.next())
        return false;
    key->rowid = q.value(0).toLongLong();
    key->values.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        key->values.append(q.value(i + 1));
    return true;
}

// How many rows of the table come before the key in index order, counted by ranges of the
// index (NULL sorts first).
qint64 RowOrder::rowsBefore(const QSqlDatabase &db, const Key &key) const
{
    const int k = int(m_fields.size());
    qint64 total = 0;
    auto count = [&](const QStringList &terms, const QVariantList &binds) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT count(*) FROM ") + m_table + QStringLiteral(" WHERE ")
                       + terms.join(QStringLiteral(" AND "))))
            fail(StorageError::describe(q.lastError()));
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec() || !q.next())
            fail(StorageError::describe(q.lastError()));
        total += q.value(0).toLongLong();
    };
    for (int level = k; level >= 0; --level) {
        QVariantList binds;
        QStringList terms = equalPrefix(m_fields, key.values, level, &binds);
        if (level == k) {
            terms.append(m_rowKey + QStringLiteral(" < ?"));
            binds.append(key.rowid);
            count(terms, binds);
        } else if (!isNull(key.values.at(level))) {
            QVariantList lessBinds = binds;
            lessBinds.append(key.values.at(level));
            count(terms + QStringList{m_fields.at(level) + QStringLiteral(" < ?")}, lessBinds);
            count(terms + QStringList{m_fields.at(level) + QStringLiteral(" IS NULL")}, binds);
        }
    }
    return total;
}

int RowOrder::place(const QSqlDatabase &db, qint64 rowid)
{
    const int old = indexOf(rowid);
    if (old >= 0)
        removeAt(db, old);
    Key key;
    if (!readKey(db, rowid, &key))
        return -1;
    const qint64 before = rowsBefore(db, key);
    if (before < known() || (!m_more && before == known())) {
        const int at = int(before);
        m_rowids.insert(at, rowid);
        if (at == known() - 1)
            m_last = key;
        return at;
    }
    // Beyond the known rows: read on up to it.
    while (m_more && known() <= before)
        fetch(db, int(qMax<qint64>(256, before + 1 - known())));
    const int from = int(qMin<qint64>(before, known()));
    const int at = indexOf(rowid, qMax(0, from - 1));
    return at >= 0 ? at : indexOf(rowid);
}

void RowOrder::removeAt(const QSqlDatabase &db, int row)
{
    if (row < 0 || row >= known())
        return;
    m_rowids.removeAt(row);
    if (row == known()) { // the last known row: the keys continue from the one before it
        if (m_rowids.isEmpty()) {
            m_last = Key();
        } else if (!readKey(db, m_rowids.last(), &m_last)) {
            // The row before it is gone too (another writer): start over.
            clear();
        }
    }
}
