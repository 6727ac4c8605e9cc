/*
 * Runs one SQL text with named parameters against a Database and gives its rows to the Dataset
 * base. The constructor turns the names into positional placeholders. Opening prepares the
 * statement if none is kept, binds the present values and reads the first row; further rows are
 * added to m_rows on request, and doRow() serves them from there. Closing keeps the prepared
 * statement for the next opening, while a disconnect of the database drops it.
 */
#include "Query.h"

#include "AppError.h"
#include "Connection.h"
#include "Database.h"

#include <QSqlError>
#include <QSqlRecord>

Query::Query(Database *db, const QString &name, const QStringList &sqlLines, const FieldDefs &fields,
             QObject *parent)
    : Dataset(name, fields, parent), m_db(db), m_sql(sqlLines)
{
    parseParams();
    if (m_db) {
        m_db->registerDataset(this);
        // The statement belongs to the connection, so it has to go before the connection does.
        connect(m_db, &Database::aboutToDisconnect, this, [this] { releaseStatements(); });
    }
}

Query::~Query()
{
    releaseStatements();
    if (m_db)
        m_db->unregisterDataset(this);
}

// Finds the parameters (":Name") in the order in which they appear, outside quoted text, and
// turns them into positional placeholders.
void Query::parseParams()
{
    // For example, "ZID = :id AND ZName = ':x'" becomes "ZID = ? AND ZName = ':x'" with the single
    // parameter id. Each occurrence of a name gets an entry of its own, since the placeholders are
    // matched by position.
    const QString text = sqlText();
    QString out;
    out.reserve(text.size());
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            out += c;
            // A doubled quote inside quoted text closes it and opens it again at the next
            // character, so the state stays right.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        // A colon before a digit, as in 12:30, is left as it stands.
        if (c == QLatin1Char(':') && i + 1 < text.size()
            && (text.at(i + 1).isLetter() || text.at(i + 1) == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_')))
                ++j;
            m_params.append(Param{text.mid(i + 1, j - i - 1), QVariant()});
            out += QLatin1Char('?');
            // The loop's own step then lands on the first character after the name.
            i = j - 1;
            continue;
        }
        out += c;
    }
    m_execSql = out;
}

Param &Query::param(int index)
{
    if (index < 0 || index >= m_params.size())
        fail(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_params[index];
}

// Ignores case and returns the first match, by reference, so that the caller can set its value.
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
    m_query.reset();
}

void Query::mapColumns()
{
    const QSqlRecord rec = m_query->record();
    m_columnOf.clear();
    for (const FieldDef &f : m_fields)
        m_columnOf.append(rec.indexOf(f.name));
    // A computed column ("MAX OF ZNumber") has no name of its own in the result: take the
    // column at the field's position when that one is not claimed by name.
    const QList<int> byName = m_columnOf;
    for (int i = 0; i < m_columnOf.size(); ++i)
        if (m_columnOf.at(i) < 0)
            m_columnOf[i] = (i < rec.count() && !byName.contains(i)) ? i : -1;
}

void Query::doOpen()
{
    if (!m_db)
        fail(QStringLiteral("No database"));
    m_db->open();
    m_db->requireTablesOf(sqlText());
    if (!m_query) {
        m_query = std::make_unique<QSqlQuery>(m_db->sql());
        // Has to be set before the statement is executed to take effect.
        m_query->setForwardOnly(m_db->connection().readsRowsApart());
        if (!m_query->prepare(m_db->connection().nativeSql(m_execSql))) {
            // Copied first, because releaseStatements() destroys the query that holds the error.
            const QString text = m_query->lastError().text();
            releaseStatements();
            fail(text);
        }
    }
    bindAll(*m_query);
    if (!m_query->exec()) {
        const QString text = m_query->lastError().text();
        releaseStatements();
        fail(text);
    }
    mapColumns();
    m_rows.clear();
    m_more = true;
    // Reading one row now lets an error in the first step fail the opening itself.
    fetchRows(1);
}

void Query::fetchRows(int rows)
{
    if (!m_more || !m_query)
        return;
    const int n = int(m_fields.size());
    for (int r = 0; r < rows; ++r) {
        if (!m_query->next()) {
            m_more = false;
            // Taken before finish(), which clears the query's last error.
            const QSqlError error = m_query->lastError();
            m_query->finish(); // releases the read lock on the files
            // A failed step is not the end of the rows.
            if (error.type() != QSqlError::NoError)
                fail(error.text());
            return;
        }
        QVariantList values(n);
        for (int i = 0; i < n; ++i) {
            const int col = m_columnOf.at(i);
            if (col >= 0 && !m_query->isNull(col))
                values[i] = fieldValueFromSql(m_fields.at(i), m_query->value(col));
        }
        m_rows.append(std::move(values));
    }
}

void Query::doClose()
{
    if (m_query)
        m_query->finish();
    m_rows.clear();
    m_more = false;
}

void Query::doFetchMore(int rows)
{
    fetchRows(qMax(1, rows));
}

QVariantList Query::doRow(int row)
{
    // A row outside those fetched so far gives a null for each field.
    if (row < 0 || row >= m_rows.size())
        return QVariantList(m_fields.size());
    return m_rows.at(row);
}

// Uses a statement of its own, so an open result in m_query and its fetched rows are left alone.
void Query::execSQL()
{
    if (!m_db)
        fail(QStringLiteral("No database"));
    m_db->open();
    m_db->requireTablesOf(sqlText());
    QSqlQuery q(m_db->sql());
    if (!q.prepare(m_db->connection().nativeSql(m_execSql)))
        fail(q.lastError().text());
    bindAll(q);
    if (!q.exec())
        fail(q.lastError().text());
    q.finish();
}
