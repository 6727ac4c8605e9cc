/*
 * Keeps the parameters, the table list and the registered datasets, and leaves storage work to the
 * Connection it owns. open() runs beforeConnect and then opens the connection on the PATH folder.
 * close() closes the datasets, announces the disconnect and only then closes the connection. The
 * table list is kept here as well, so that setConnection() can declare the same tables to a
 * replacement.
 */
#include "Database.h"

#include "SqlDialect.h"
#include "SqlText.h"
#include "SqliteFolderConnection.h"

QString dbFolderForExecutable(const QString &executableFile)
{
    qsizetype cut = executableFile.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = qMax(cut, executableFile.lastIndexOf(QLatin1Char('\\')));
    cut = qMax(cut, executableFile.lastIndexOf(QLatin1Char(':')));
#endif
    // Without a separator cut stays -1, left(0) is empty and the result is the relative "BD".
    return executableFile.left(cut + 1) + QStringLiteral("BD");
}

Database::Database(const QString &databaseName, QObject *parent)
    : QObject(parent)
    , m_name(databaseName)
    , m_connection(std::make_unique<SqliteFolderConnection>(databaseName))
{}

Database::~Database()
{
    close();
}

QString Database::paramValue(const QString &key) const
{
    const QString prefix = key + QLatin1Char('=');
    for (const QString &p : m_params)
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    return {};
}

void Database::setParamValue(const QString &key, const QString &value)
{
    const QString prefix = key + QLatin1Char('=');
    for (QString &p : m_params) {
        if (p.startsWith(prefix, Qt::CaseInsensitive)) {
            // Keeps the key as it was first spelled: setting "path" to "/b" on "PATH=/a" gives
            // "PATH=/b".
            p = p.left(prefix.size()) + value;
            return;
        }
    }
    m_params.append(prefix + value);
}

void Database::addTableFile(const QString &tableName,
                            const QString &declaredFile,
                            const QStringList &requiredIndexes)
{
    m_files.append(TableFile{tableName, declaredFile, requiredIndexes});
    m_connection->addTable(tableName, declaredFile, requiredIndexes);
}

void Database::setConnection(std::unique_ptr<Connection> connection)
{
    Q_ASSERT(connection);
    // Must precede the swap, while the datasets can still be closed on the connection they use.
    close();
    m_connection = std::move(connection);
    for (const TableFile &f : m_files)
        m_connection->addTable(f.table, f.file, f.indexes);
}

const SqlDialect &Database::dialect() const
{
    return m_connection->dialect();
}

bool Database::isConnected() const
{
    return m_connection->isOpen();
}

QSqlDatabase Database::sql() const
{
    return m_connection->sql();
}

QString Database::tableFilePath(const QString &tableName) const
{
    return m_connection->tableLocation(tableName);
}

void Database::requireTable(const QString &tableName) const
{
    m_connection->requireTable(tableName);
}

void Database::requireTablesOf(const QString &sql) const
{
    const QStringList names = SqlText::names(sql);
    // Tables are checked in the order they were added, not the order in which the statement names
    // them.
    for (const TableFile &f : m_files)
        if (names.contains(f.table, Qt::CaseInsensitive))
            m_connection->requireTable(f.table);
}

QString Database::writeProblem() const
{
    return m_connection->writeProblem();
}

QStringList Database::missingColumns(const QString &tableName, const QStringList &columns) const
{
    return m_connection->missingColumns(tableName, columns);
}

void Database::registerDataset(const QObject *user, std::function<void()> close)
{
    // A user already registered keeps its first close function; the new one is dropped.
    for (const auto &d : std::as_const(m_datasets))
        if (d.first == user)
            return;
    m_datasets.append({user, std::move(close)});
}

void Database::unregisterDataset(const QObject *user)
{
    m_datasets.removeIf([user](const auto &d) { return d.first == user; });
}

void Database::open()
{
    if (isConnected()) {
        // A connection found broken is opened again before the next statement; whoever keeps a
        // prepared statement lets go of it first.
        if (m_connection->isLost()) {
            emit aboutToDisconnect();
            m_connection->reconnect();
        }
        return;
    }
    // Runs before folder() is read, so the hook can still set PATH.
    if (beforeConnect)
        beforeConnect(*this);
    m_connection->open(folder());
    emit connectedChanged(true);
}

void Database::close()
{
    if (!isConnected())
        return;
    // Works on a copy, because a close function may call unregisterDataset() and change m_datasets
    // during the loop.
    const auto datasets = m_datasets;
    for (const auto &d : datasets)
        d.second();
    emit aboutToDisconnect();
    m_connection->close();
    emit connectedChanged(false);
}
