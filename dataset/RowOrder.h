#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

class SqlDialect;

// The row order of a table in the order of an index (its columns, then the row key), read in
// windows through the index instead of at once: the cost of opening, storing and deleting
// follows the rows used, not the size of the table. Rows are numbered from 0; the first
// known() rows are known, more follow while more() is true.
class RowOrder
{
public:
    // `name` prefixes the error texts ("<name>: <SQL error>"); `tableRef` and `rowKey` name the
    // table and a row's key in SQL (SqlDialect::tableRef(), SqlDialect::rowKey()); `dialect`,
    // when given, words the comparisons and the order for its store (NULL first throughout).
    void setSource(const QString &name,
                   const QString &tableRef,
                   const QString &rowKey,
                   const QStringList &indexFields,
                   const SqlDialect *dialect = nullptr);

    void clear(); // nothing known; the next fetch starts at the first row
    // Reads up to `rows` more rows of the order; returns how many were added.
    int fetch(const QSqlDatabase &db, int rows);
    int known() const { return int(m_rowids.size()); }
    bool more() const { return m_more; }
    qint64 rowid(int row) const { return m_rowids.at(row); }
    int indexOf(qint64 rowid, int from = 0) const { return int(m_rowids.indexOf(rowid, from)); }

    // A stored row (just inserted, or with changed index columns) takes its place in the
    // known rows; rows are read up to it when it lies beyond them. Returns its row number
    // (-1 when the table does not hold it).
    int place(const QSqlDatabase &db, qint64 rowid);
    void removeAt(const QSqlDatabase &db, int row);

private:
    struct Key
    {
        QVariantList values; // the index columns
        qint64 rowid = 0;
    };
    bool readKey(const QSqlDatabase &db, qint64 rowid, Key *key) const;
    qint64 rowsBefore(const QSqlDatabase &db, const Key &key) const;
    [[noreturn]] void fail(const QString &text) const;

    const SqlDialect *m_dialect = nullptr;
    QString m_name;
    QString m_table;      // the table as named in SQL
    QString m_rowKey;     // a row's key in SQL
    QStringList m_fields; // quoted index columns
    QString m_orderBy;    // the index columns, then the row key
    QList<qint64> m_rowids;
    Key m_last; // key of the last known row
    bool m_more = true;
};
