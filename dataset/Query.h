#pragma once

#include "Dataset.h"
#include "store/ServerSchema.h"
#include "store/SqlDialect.h"
#include "text/Currency.h"

#include <memory>
#include <optional>
#include <QPointer>
#include <QSqlQuery>

#include "store/Database.h"

// A parameter of a query: a name and a current value.
struct Param
{
    QString name;
    QVariant value;
    void setAsFloat(double v) { value = v; }
    void setAsInteger(qint32 v) { value = v; }
    void setAsCurrency(Currency v) { value = v.toDouble(); }
    void setValue(const QVariant &v) { value = v; }
};

// A query: SQL text (lines joined with a line break), parameters numbered from 0 in the order
// in which they appear in the text, the fields listed for it. Rows are read-only and given out
// lazily: opening gives the first row only. No statement is left running between two calls:
// where the store reads rows one at a time, the rest of them are read ahead at once.
class Query : public Dataset
{
    Q_OBJECT
public:
    Query(Database *db,
          const QString &name,
          const QStringList &sqlLines,
          const FieldDefs &fields,
          QObject *parent = nullptr);
    // One of the program's statements, run in the text of the dialect of the store in use
    // (SqlDialect::statement()); sql() is the BD folder's text.
    Query(Database *db,
          const QString &name,
          SqlDialect::Statement statement,
          const FieldDefs &fields,
          QObject *parent = nullptr);
    ~Query() override;
    Database *database() const { return m_db; }

    const QStringList &sql() const { return m_sql; }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }
    int paramCount() const { return int(m_params.size()); }
    Param &param(int index);                 // by position
    Param &paramByName(const QString &name); // "<Query>: Parameter '%s' not found"
    QStringList paramNames() const;

    void execSQL(); // runs a statement that returns no rows

protected:
    void doOpen() override;
    void doClose() override;
    int doKnownRows() const override { return int(m_rows.size()); }
    bool doCanFetchMore() const override { return m_more; }
    void doFetchMore(int rows) override;
    QVariantList doRow(int row) override;

private:
    void bindAll(QSqlQuery &q);
    void parseParams();
    QString nativeSql() const; // the statement, with positional placeholders, for the store in use
    void mapColumns();
    void fetchRows(int rows);
    bool readRow(QList<QVariantList> &to);
    QVariantList currentValues() const; // the fields of the row m_reading is on
    void runWindow(int rows);
    void releaseStatements();
    QPointer<Database> m_db;
    QStringList m_sql;
    QList<Param> m_params;
    static constexpr int kNextWindow = 256; // rows of each window after the first
    std::unique_ptr<QSqlQuery> m_query;     // the prepared text, kept from one open to the next
    // Where the statement has the shape for it: read in windows of rows (m_query the first
    // window, m_next those after), each prepared once.
    ServerSchema::SelectWindows m_windows;
    std::unique_ptr<QSqlQuery> m_next;
    QSqlQuery *m_reading = nullptr; // the statement whose rows are being read
    QVariantList m_lastOrder;       // the order columns of the last row read
    int m_windowLeft = 0;           // rows the window can still give
    // The first window: as many rows as the last run of the list was read to (a grid reads a
    // screenful and a margin), more where it was read to its end; at first a tall screenful.
    int m_firstWindow = 64;
    QList<int> m_orderColumnOf; // result column of each of m_windows.orderColumns
    bool m_mapped = false;      // m_columnOf is that of the prepared statement
    QList<QVariantList> m_rows;
    QList<QVariantList> m_ahead; // read from the store, not yet given out
    bool m_more = false;
    QString m_execSql; // the text with its parameters as positional placeholders
    std::optional<SqlDialect::Statement> m_statement; // one of the program's statements
    QList<int> m_columnOf; // result column of each field, -1 when the result lacks it
};
