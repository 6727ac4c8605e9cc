#pragma once

#include "Dataset.h"
#include "RowOrder.h"

#include <QHash>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

#include "store/Database.h"

// A table of the database, read in the order of a named index (or its primary-key order).
// Opening reads neither the rows nor the whole row order: the order is read in windows
// through the index as rows are visited, and rows are read when shown or visited.
class Table : public Dataset
{
    Q_OBJECT
public:
    Table(Database *db,
          const QString &name,
          const QString &tableName,
          const FieldDefs &fields,
          QObject *parent = nullptr);
    ~Table() override;
    Database *database() const { return m_db; }

    QString tableName() const { return m_tableName; }
    QString indexName() const { return m_indexName; }
    void setIndexName(const QString &index) { m_indexName = index; } // empty: primary-key order
    // Columns of the named index (set by the data module along with the index name).
    void setIndexFields(const QStringList &fields) { m_indexFields = fields; }

protected:
    void doOpen() override;
    void doClose() override;
    int doKnownRows() const override;
    bool doCanFetchMore() const override;
    void doFetchMore(int rows) override;
    QVariantList doRow(int row) override;
    bool doWritable() const override { return true; }
    int doPost(const QVariantList &values, int row, bool inserting) override;
    void doDelete(int row) override;
    void doRefresh() override;
    bool doRowStored(int row) override;

private:
    void loadOrder();
    void releaseStatements();
    QString tableRef() const; // the table as named in SQL, by the connection
    QString rowKey() const;   // a row's key in SQL
    // Stores `binds` in `columns` of the row; with `before`, only while every writable field
    // still holds its value there. False when no row was changed.
    bool update(qint64 rowid,
                const QStringList &columns,
                const QVariantList &binds,
                const QVariantList &before);
    bool rowExists(qint64 rowid);
    // Throws "Запись не сохранена в таблице <table>: <why>" for a failed write of a row.
    [[noreturn]] void failWrite(const QSqlError &error) const;
    // The fields whose values differ, by caption, with their values in `now` ("Цена = «11»");
    // every field when none differs.
    QString describeChanges(const QVariantList &before, const QVariantList &now) const;
    QSqlQuery &rowQuery();

    QPointer<Database> m_db;
    QString m_tableName;
    QString m_indexName;
    QStringList m_indexFields;
    RowOrder m_order;
    QStringList m_columns; // quoted column names, in field order
    std::unique_ptr<QSqlQuery> m_rowQuery;
    QHash<qint64, QVariantList> m_cache; // rows read lately, by rowid
};
