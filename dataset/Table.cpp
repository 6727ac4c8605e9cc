/*
 * Presents one database table as numbered rows: a list of row keys in index order turns a row
 * number into a key, and the fields are then read by that key and kept in a small cache. Opening
 * checks the table, its columns and its index before the first window of keys is read; later
 * windows are read on demand. Writes go to the store first, and the key list and cache are then
 * brought into line with it. An update also compares the old values, so that a row changed
 * elsewhere meanwhile is not silently overwritten.
 */
#include "Table.h"

#include "base/AppError.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/SqlDialect.h"
#include "store/StorageError.h"

#include <QSqlError>

#include <optional>

namespace {

using Schema::quoted;

// Rows held in m_cache before it is emptied as a whole.
constexpr int kCacheLimit = 512;
constexpr int kOrderWindow = 256; // rows of the order read at open

} // namespace

Table::Table(Database *db,
             const QString &name,
             const QString &tableName,
             const FieldDefs &fields,
             QObject *parent)
    : Dataset(name, fields, parent)
    , m_db(db)
    , m_tableName(tableName)
{
    // Position i here matches position i of the field list; doRow() and doPost() rely on it.
    for (const FieldDef &f : fields)
        m_columns.append(quoted(f.name));
    if (m_db) {
        // The callback captures this table, so the destructor has to take the registration back.
        m_db->registerDataset(this, [this] { close(); });
        // A prepared statement must not outlive its connection; rowQuery() prepares it anew when
        // next needed.
        connect(m_db, &Database::aboutToDisconnect, this, [this] { releaseStatements(); });
    }
}

Table::~Table()
{
    releaseStatements();
    // m_db is null here when the database was destroyed first.
    if (m_db)
        m_db->unregisterDataset(this);
}

void Table::releaseStatements()
{
    m_rowQuery.reset();
}

QString Table::tableRef() const
{
    return m_db->dialect().tableRef(m_tableName);
}

QString Table::rowKey() const
{
    return m_db->dialect().rowKey(m_tableName);
}

// The source has to be set before the fetch, which builds its SQL from it.
void Table::loadOrder()
{
    m_order.setSource(name(), tableRef(), rowKey(), m_indexFields, &m_db->dialect());
    m_order.fetch(m_db->sql(), kOrderWindow);
    m_cache.clear();
}

void Table::doOpen()
{
    if (!m_db)
        fail(QStringLiteral("No database"));
    m_db->open();
    m_db->requireTable(m_tableName);
    QStringList fields;
    for (const FieldDef &d : fieldDefs())
        fields.append(d.name);
    // Checked before any row is read, so that one message names all the missing fields instead of
    // an SQL error about a column.
    if (const QStringList missing = m_db->missingColumns(m_tableName, fields); !missing.isEmpty())
        fail(QStringLiteral("В файле таблицы «%1» нет поля %2")
                 .arg(m_db->tableFilePath(m_tableName), missing.join(QStringLiteral(", "))));

    // The lookup runs even when the index fields are already set: its failure still stops the
    // opening, but fields set beforehand take precedence over the columns it returns.
    if (!m_indexName.isEmpty()) {
        QStringList columns;
        try {
            columns = m_db->connection().indexColumns(m_tableName, m_indexName);
        } catch (const AppError &e) {
            fail(e.text());
        }
        if (m_indexFields.isEmpty())
            m_indexFields = columns;
    }
    loadOrder();
}

void Table::doClose()
{
    releaseStatements();
    m_order.clear();
    m_cache.clear();
}

int Table::doKnownRows() const
{
    return m_order.known();
}

bool Table::doCanFetchMore() const
{
    return m_order.more();
}

void Table::doFetchMore(int rows)
{
    // At least one row is asked for, because RowOrder::fetch() does nothing for zero or a negative
    // count.
    m_order.fetch(m_db->sql(), qMax(1, rows));
}

// Prepares the single-row SELECT on first use and keeps it until releaseStatements(). After a
// failed prepare nothing is kept, so the next call tries again.
QSqlQuery &Table::rowQuery()
{
    if (!m_rowQuery) {
        m_rowQuery = std::make_unique<QSqlQuery>(m_db->sql());
        m_rowQuery->setForwardOnly(true);
        if (!m_rowQuery->prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                    .arg(m_columns.join(QStringLiteral(", ")), tableRef(), rowKey()))) {
            // The error text is taken first, since the reset destroys the query that holds it.
            const QString text = StorageError::describe(m_rowQuery->lastError());
            m_rowQuery.reset();
            fail(text);
        }
    }
    return *m_rowQuery;
}

// The cache goes by row key, not row number, so its entries stay right when an insert or delete
// shifts the rows. A row number outside the known rows gives a list of invalid values.
QVariantList Table::doRow(int row)
{
    if (row < 0 || row >= m_order.known())
        return QVariantList(m_fields.size());
    const qint64 rowid = m_order.rowid(row);
    const auto it = m_cache.constFind(rowid);
    if (it != m_cache.constEnd())
        return *it;

    QSqlQuery &q = rowQuery();
    q.addBindValue(rowid);
    if (!q.exec())
        fail(StorageError::describe(q.lastError()));
    // Stays all invalid when the row no longer exists, and is cached like that; only rowExists()
    // tells such a row from one whose fields are all NULL.
    QVariantList values(m_fields.size());
    if (q.next())
        for (int i = 0; i < m_fields.size(); ++i)
            values[i] = q.isNull(i) ? QVariant() : fieldValueFromSql(m_fields.at(i), q.value(i));
    q.finish();
    // With 512 rows cached, reading another one empties the cache and leaves just that row in it.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    m_cache.insert(rowid, values);
    return values;
}

int Table::doPost(const QVariantList &values, int row, bool inserting)
{
    QStringList cols;
    QVariantList binds;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef &f = m_fields.at(i);
        if (f.readOnly)
            continue;
        // cols and binds grow together, so each value stays paired with its column.
        cols.append(m_columns.at(i));
        binds.append(fieldValueToSql(f, i < values.size() ? values.at(i) : QVariant()));
    }

    m_db->open(); // a broken connection is opened again first
    QSqlQuery q(m_db->sql());
    if (inserting) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks.append(QStringLiteral("?"));
        // Preparing may fail too (the table held by another seat past the wait).
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                           .arg(tableRef(),
                                cols.join(QStringLiteral(", ")),
                                marks.join(QStringLiteral(", ")),
                                rowKey())))
            failWrite(q.lastError());
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            failWrite(q.lastError());
        // A table file commits in the statement's last step, after its row is returned: the
        // statement is stepped to its end, and a failure there (the file held by a reader past
        // the wait, a full disk) is one of the row, which is then not stored.
        std::optional<qint64> rowid;
        while (q.next())
            if (!rowid)
                rowid = q.value(0).toLongLong();
        if (q.lastError().type() != QSqlError::NoError)
            failWrite(q.lastError());
        // The insert is finished before place() runs its own statements on the same connection.
        q.finish();
        return m_order.place(m_db->sql(), rowid ? *rowid : q.lastInsertId().toLongLong());
    }

    const qint64 rowid = m_order.rowid(row);
    // What the edit began from, not the row read again now: the other fields of the edit carry
    // those values, and a row changed since must not take them.
    const QVariantList before = editedFrom().size() == m_fields.size() ? editedFrom() : doRow(row);
    if (!update(rowid, cols, binds, before)) {
        // Changed or deleted by someone else since it was read: the edit is refused unless what
        // is stored now reads the same as what the edit began from (only its stored form differs).
        m_cache.remove(rowid);
        // With the cache entry gone, this reads the store.
        const QVariantList now = doRow(row);
        // Must come before the comparison: a deleted row reads as empty values and would otherwise
        // be reported as changed.
        if (!rowExists(rowid))
            failRowGone(RowGone::Post);
        // Without old values the second update matches on the row key alone, which is acceptable
        // only because the row was just found to read the same.
        if (now != before || !update(rowid, cols, binds, {})) {
            // doRow() above has cached the row again; removing it makes the next reading go to the
            // store.
            m_cache.remove(rowid);
            const QString changed = describeChanges(before, now);
            // The edit is dropped: the row shows as stored now, so that nothing typed before the
            // other seat's change can be stored later over it.
            dropEditAndReread();
            fail(
                QStringLiteral(
                    "Запись изменена на другом рабочем месте, пока вы её правили, и ваша правка не "
                    "сохранена, чтобы не затереть чужую. Изменено: %1. Запись показана такой, "
                    "какая она сейчас; внесите правку снова")
                    .arg(changed));
        }
    }
    // The next doRow() then shows what the store holds, not what was typed.
    m_cache.remove(rowid);

    // Only a changed index column can move the row. With an index on A and B, editing C keeps the
    // row number, while editing B sends the row through place().
    bool orderChanged = false;
    for (const QString &f : m_indexFields) {
        const int i = fieldIndex(f);
        if (i >= 0 && before.value(i) != values.value(i))
            orderChanged = true;
    }
    if (!orderChanged)
        return row;
    return m_order.place(m_db->sql(), rowid);
}

bool Table::update(qint64 rowid,
                   const QStringList &columns,
                   const QVariantList &binds,
                   const QVariantList &before)
{
    QStringList sets;
    for (const QString &c : columns)
        sets.append(c + QStringLiteral(" = ?"));
    QString where = rowKey() + QStringLiteral(" = ?");
    QVariantList whereBinds{rowid};
    // The comparison is part of the UPDATE itself, so no other writer can get in between check and
    // write.
    if (!before.isEmpty()) {
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields.at(i).readOnly)
                continue;
            where += QStringLiteral(" AND ") + m_db->dialect().sameValueSql(m_columns.at(i));
            whereBinds.append(fieldValueToSql(m_fields.at(i), before.value(i)));
        }
    }
    QSqlQuery q(m_db->sql());
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(tableRef(), sets.join(QStringLiteral(", ")), where)))
        failWrite(q.lastError());
    // Placeholders are filled by position: first the SET values, then the row key, then the old
    // values, in the order the text was built.
    for (const QVariant &b : binds)
        q.addBindValue(b);
    for (const QVariant &b : whereBinds)
        q.addBindValue(b);
    if (!q.exec())
        failWrite(q.lastError());
    // False covers both a missing row and a differing value; doPost() finds out which.
    const bool changed = q.numRowsAffected() > 0;
    q.finish();
    return changed;
}

bool Table::rowExists(qint64 rowid)
{
    QSqlQuery q(m_db->sql());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(tableRef(), rowKey())))
        fail(StorageError::describe(q.lastError()));
    q.addBindValue(rowid);
    if (!q.exec())
        fail(StorageError::describe(q.lastError()));
    const bool found = q.next();
    q.finish();
    return found;
}

void Table::failWrite(const QSqlError &error) const
{
    fail(QStringLiteral("Запись не сохранена в таблице %1: %2")
             .arg(m_tableName, StorageError::describe(error)));
}

QString Table::describeChanges(const QVariantList &before, const QVariantList &now) const
{
    QStringList changed, all;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).readOnly)
            continue;
        const QString part = QStringLiteral("%1 = «%2»")
                                 .arg(fieldCaption(i),
                                      fieldDisplayText(m_fields.at(i), now.value(i)));
        // Kept for the case where no writable field differs, for example when only a read-only one
        // does, so that the message still has something to show.
        all.append(part);
        if (before.value(i) != now.value(i))
            changed.append(part);
    }
    return (changed.isEmpty() ? all : changed).join(QStringLiteral(", "));
}

void Table::doDelete(int row)
{
    m_db->open(); // a broken connection is opened again first
    const qint64 rowid = m_order.rowid(row);
    QSqlQuery q(m_db->sql());
    const auto failDelete = [this, &q] {
        fail(QStringLiteral("Запись не удалена из таблицы %1: %2")
                 .arg(m_tableName, StorageError::describe(q.lastError())));
    };
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tableRef(), rowKey())))
        failDelete();
    q.addBindValue(rowid);
    if (!q.exec())
        failDelete();
    const bool deleted = q.numRowsAffected() > 0;
    q.finish();
    m_cache.remove(rowid);
    if (!deleted)
        failRowGone(RowGone::Delete);
    // The database is passed because removing the last known row makes the order read the key of
    // the row before it, from which fetching continues.
    m_order.removeAt(m_db->sql(), row);
}

// Asks the store, not the cache, which may still hold a row deleted elsewhere.
bool Table::doRowStored(int row)
{
    if (row < 0 || row >= m_order.known())
        return false;
    m_db->open(); // a broken connection is opened again first
    return rowExists(m_order.rowid(row));
}

void Table::doRefresh()
{
    m_db->open();
    const int old = m_current;
    // The key is noted before the order is cleared, since row numbers may mean other rows
    // afterwards.
    const qint64 rowid = old >= 0 && old < m_order.known() ? m_order.rowid(old) : -1;
    // The rows known before stay known, so that the cursor finds its row again.
    const int keep = qMax(kOrderWindow, m_order.known());
    // Clearing keeps the source, so the fetch can follow at once. With 600 rows known 600 are read
    // again; with 40 known, 256.
    m_order.clear();
    m_order.fetch(m_db->sql(), keep);
    m_cache.clear();
    if (rowid >= 0) {
        const int at = m_order.indexOf(rowid);
        // If the row is not found, the cursor keeps its number, limited to the last known row:
        // from row 9 with 9 rows left it goes to 8, and with none left to -1.
        m_current = at >= 0 ? at : qMin(old, m_order.known() - 1);
    } else {
        m_current = m_order.known() == 0 ? -1 : 0;
    }
}
