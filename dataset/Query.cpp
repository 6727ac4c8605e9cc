#include "Query.h"

#include "base/AppError.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/SqlDialect.h"
#include "store/SqlText.h"
#include "store/StorageError.h"

#include <QSqlError>
#include <QSqlRecord>

Query::Query(Database *db,
             const QString &name,
             const QStringList &sqlLines,
             const FieldDefs &fields,
             QObject *parent)
    : Dataset(name, fields, parent)
    , m_db(db)
    , m_sql(sqlLines)
{
    parseParams();
    if (m_db) {
        m_db->registerDataset(this, [this] { close(); });
        connect(m_db, &Database::aboutToDisconnect, this, [this] { releaseStatements(); });
    }
}

Query::Query(Database *db,
             const QString &name,
             SqlDialect::Statement statement,
             const FieldDefs &fields,
             QObject *parent)
    : Query(db,
            name,
            SqlDialect::folder().statement(statement).split(QLatin1Char('\n')),
            fields,
            parent)
{
    m_statement = statement;
}

Query::~Query()
{
    releaseStatements();
    if (m_db)
        m_db->unregisterDataset(this);
}

namespace {

// The statement with its parameters (":Name", outside quoted text) as positional placeholders,
// and their names in the order in which they appear.
QString positional(const QString &text, QStringList *names)
{
    QString out;
    out.reserve(text.size());
    for (const SqlText::Part &p : SqlText::parts(text)) {
        if (p.kind == SqlText::Part::Kind::Parameter) {
            names->append(text.mid(p.start + 1, p.length - 1));
            out += QLatin1Char('?');
        } else {
            out += QStringView(text).mid(p.start, p.length);
        }
    }
    return out;
}

} // namespace

void Query::parseParams()
{
    QStringList names;
    m_execSql = positional(sqlText(), &names);
    for (const QString &name : names)
        m_params.append(Param{name, QVariant()});
}

QString Query::nativeSql() const
{
    const SqlDialect &dialect = m_db->dialect();
    // A statement of a caller's, written for the table files, is put in the store's dialect as
    // it runs; the program's own statements are written for each.
    if (!m_statement)
        return dialect.nativeSql(m_execSql);
    QStringList names;
    const QString sql = positional(dialect.statement(*m_statement), &names);
    if (names != paramNames())
        fail(QStringLiteral("The statement's parameters differ between the stores"));
    return sql;
}

Param &Query::param(int index)
{
    if (index < 0 || index >= m_params.size())
        fail(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_params[index];
}

Param &Query::paramByName(const QString &name)
{
    for (Param &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    fail(QStringLiteral("Parameter '%1' not found").arg(name));
}

QStringList Query::paramNames() const
{
    QStringList names;
    for (const Param &p : m_params)
        names.append(p.name);
    return names;
}

void Query::bindAll(QSqlQuery &q)
{
    for (int i = 0; i < m_params.size(); ++i) {
        const QVariant &v = m_params.at(i).value;
        q.bindValue(i, v.isValid() ? v : QVariant());
    }
}

void Query::releaseStatements()
{
    if (m_query)
        m_query->finish();
    if (m_next)
        m_next->finish();
    m_query.reset();
    m_next.reset();
    m_reading = nullptr;
}

void Query::mapColumns()
{
    const QSqlRecord rec = m_query->record();
    m_columnOf.clear();
    for (const FieldDef &f : m_fields)
        m_columnOf.append(rec.indexOf(f.name));
    // A computed column ("MAX OF ZNumber") has no name of its own in the result: take the
    // column at the field's position when that one is not claimed by name (and is one of the
    // statement's own, not an order column added for reading in windows).
    const int own = int(rec.count()) - m_windows.addedColumns;
    const QList<int> byName = m_columnOf;
    for (int i = 0; i < m_columnOf.size(); ++i)
        if (m_columnOf.at(i) < 0)
            m_columnOf[i] = (i < own && !byName.contains(i)) ? i : -1;
    // The order's columns, the statement's own where it returns them (the first of that name).
    m_orderColumnOf.clear();
    for (const QString &name : m_windows.orderColumns)
        m_orderColumnOf.append(rec.indexOf(name));
    m_mapped = true;
}

void Query::doOpen()
{
    if (!m_db)
        fail(QStringLiteral("No database"));
    m_db->open();
    m_db->requireTablesOf(sqlText());
    const Connection &c = m_db->connection();
    if (!m_query) {
        const QString native = nativeSql();
        m_windows = m_db->dialect().selectWindows(native);
        m_query = std::make_unique<QSqlQuery>(m_db->sql());
        m_query->setForwardOnly(c.readsRowsApart());
        m_mapped = false;
        if (!m_query->prepare(m_windows.first.isEmpty() ? native : m_windows.first)) {
            const QString text = StorageError::describe(m_query->lastError());
            releaseStatements();
            fail(text);
        }
    }
    bindAll(*m_query);
    if (!m_windows.first.isEmpty())
        m_query->bindValue(int(m_params.size()), m_firstWindow);
    m_windowLeft = m_firstWindow;
    if (!m_query->exec()) {
        const QString text = StorageError::describe(m_query->lastError());
        releaseStatements();
        fail(text);
    }
    m_reading = m_query.get();
    // The columns of a prepared statement stay as they are from one run to the next.
    if (!m_mapped)
        mapColumns();
    m_rows.clear();
    m_ahead.clear();
    m_more = true;
    fetchRows(1);
}

// The rows after the last one read, up to `rows` of them (at least a window's worth).
void Query::runWindow(int rows)
{
    if (m_reading)
        m_reading->finish(); // the window before, read to its last row
    if (!m_next) {
        m_next = std::make_unique<QSqlQuery>(m_db->sql());
        if (!m_next->prepare(m_windows.next)) {
            const QString text = StorageError::describe(m_next->lastError());
            m_next.reset();
            m_more = false;
            fail(text);
        }
    }
    bindAll(*m_next);
    int at = int(m_params.size());
    for (int column : m_windows.nextBinds)
        m_next->bindValue(at++, m_lastOrder.at(column));
    m_windowLeft = qMax(rows, kNextWindow);
    m_next->bindValue(at, m_windowLeft);
    m_reading = m_next.get();
    if (!m_next->exec()) {
        m_more = false;
        fail(StorageError::describe(m_next->lastError()));
    }
}

QVariantList Query::currentValues() const
{
    const int n = int(m_fields.size());
    QVariantList values(n);
    for (int i = 0; i < n; ++i) {
        const int col = m_columnOf.at(i);
        if (col >= 0 && !m_reading->isNull(col))
            values[i] = fieldValueFromSql(m_fields.at(i), m_reading->value(col));
    }
    return values;
}

void Query::fetchRows(int rows)
{
    // The rows read ahead come first.
    while (rows > 0 && !m_ahead.isEmpty()) {
        m_rows.append(m_ahead.takeFirst());
        --rows;
    }
    if (!m_ahead.isEmpty())
        return;
    const bool windows = !m_windows.first.isEmpty();
    // A window read to its end and finished: the next one follows where that one was full.
    const bool nextWindow = m_more && !m_reading && windows && m_windowLeft == 0;
    if (!m_more || (!m_reading && !nextWindow)) {
        m_more = false;
        return;
    }
    if (rows == 0)
        return;
    if (nextWindow)
        runWindow(rows);
    for (int r = 0; r < rows; ++r) {
        if (!readRow(m_rows)) {
            if (!m_reading)
                return;
            runWindow(rows - r); // a full window: more rows may follow it
            --r;
        }
    }
    if (windows && !m_db->connection().readsRowsApart())
        return; // a window the store sent whole; the next one is asked for when needed
    // A statement whose rows are read one by one holds the tables (a read transaction on
    // their files) until it ends: the rest of it (of its window, where it has windows) is read
    // now, so that nothing waits for this program between two of the user's steps. A list is
    // short, a window too; the rows are given out as they are asked for.
    while (readRow(m_ahead)) {
    }
    if (m_reading) {
        // The window was full: the statement is finished, the next window run when needed.
        m_reading->finish();
        m_reading = nullptr;
    } else {
        m_more = !m_ahead.isEmpty();
    }
}

// The next row of the statement being read appended to `to`; false at the end of the rows
// (m_reading then null, m_more false) or of a full window (m_reading left for the next one).
bool Query::readRow(QList<QVariantList> &to)
{
    const bool windows = !m_windows.first.isEmpty();
    if (windows && m_windowLeft == 0)
        return false;
    if (!m_reading->next()) {
        const QSqlError error = m_reading->lastError();
        m_reading->finish(); // releases the read lock on the files
        m_reading = nullptr;
        m_more = false;
        // A failed step is not the end of the rows.
        if (error.type() != QSqlError::NoError) {
            m_ahead.clear();
            fail(StorageError::describe(error));
        }
        return false;
    }
    to.append(currentValues());
    // The last row of a full window: the next one starts after it.
    if (windows && --m_windowLeft == 0) {
        m_lastOrder.clear();
        for (int col : m_orderColumnOf)
            m_lastOrder.append(m_reading->value(col));
    }
    return true;
}

void Query::doClose()
{
    if (m_query)
        m_query->finish();
    if (m_next)
        m_next->finish();
    // A list read to its end (the items of an order, totalled) is read whole again, with room
    // to grow; a grid's list as far as it was read.
    m_firstWindow = qBound(16, int(m_rows.size()) + (m_more ? 0 : 16), kNextWindow);
    m_rows.clear();
    m_ahead.clear();
    m_reading = nullptr;
    m_more = false;
}

void Query::doFetchMore(int rows)
{
    fetchRows(qMax(1, rows));
}

QVariantList Query::doRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return QVariantList(m_fields.size());
    return m_rows.at(row);
}

void Query::execSQL()
{
    if (!m_db)
        fail(QStringLiteral("No database"));
    m_db->open();
    m_db->requireTablesOf(sqlText());
    QSqlQuery q(m_db->sql());
    // Preparing fails too where another seat holds the table; the message names the table the
    // statement changes.
    const auto failWrite = [this, &q] {
        fail(QStringLiteral("Изменение не записано в таблицу %1: %2")
                 .arg(SqlText::changedTable(sqlText()), StorageError::describe(q.lastError())));
    };
    if (!q.prepare(nativeSql()))
        failWrite();
    bindAll(q);
    if (!q.exec())
        failWrite();
    q.finish();
}
