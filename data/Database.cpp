/*
 * Joins a folder of one-table SQLite files into a single connection, so that SQL can name the
 * tables as if they lived in one database. addTableFile() and the PATH parameter come first;
 * open() then looks up the real path of the declared files, and connectFiles() attaches those it
 * found under their table names. The found path doubles as the mark that a table is present:
 * requireTable() and requireTablesOf() go by it, and close() or a failed open() empties it.
 * Registered datasets are closed before the connection is removed.
 */
#include "Database.h"

#include "AppError.h"
#include "Dataset.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

QString dbFolderForExecutable(const QString &executableFile)
{
    // Without a separator lastIndexOf() gives -1, left(0) is empty and the result is the relative
    // "BD".
    qsizetype cut = executableFile.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = qMax(cut, executableFile.lastIndexOf(QLatin1Char('\\')));
    cut = qMax(cut, executableFile.lastIndexOf(QLatin1Char(':')));
#endif
    return executableFile.left(cut + 1) + QStringLiteral("BD");
}

namespace {

QString nextConnectionName(const QString &name)
{
    // Qt keeps connections in one process-wide registry by name, and adding a name twice replaces
    // the first connection. The counter keeps two Database objects with the same database name
    // apart.
    static std::atomic<int> counter{0};
    return QStringLiteral("shutter-%1-%2").arg(name).arg(++counter);
}

using Schema::quoted;

enum class FileKind { Empty, Sqlite, Unreadable, Other };

FileKind fileKind(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Unreadable; // not known to be foreign: attaching it reports why
    const QByteArray head = f.read(16);
    // An empty file is a valid empty database to SQLite, so it is not foreign; connectFiles()
    // rejects it later for lacking its table.
    if (head.isEmpty())
        return FileKind::Empty;
    // The length is given because the header ends in a zero byte, at which the constructor would
    // otherwise stop. A file of 1 to 15 bytes compares unequal and counts as Other.
    return head == QByteArray("SQLite format 3\0", 16) ? FileKind::Sqlite : FileKind::Other;
}

// The database text of a failed statement, with the URI of a file replaced by its path.
QString errorText(const QSqlError &e, const QString &uri, const QString &path)
{
    QString t = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (!uri.isEmpty())
        t.replace(uri, path);
    return t;
}

} // namespace

Database::Database(const QString &databaseName, QObject *parent)
    : QObject(parent), m_name(databaseName), m_connectionName(nextConnectionName(databaseName))
{
}

Database::~Database()
{
    // m_datasets holds plain pointers that close() calls through, so a dataset destroyed earlier
    // must have unregistered itself.
    close();
}

QString Database::paramValue(const QString &key) const
{
    // The "=" belongs to the prefix, so PATH does not match an entry such as PATHS=x. The first
    // match wins.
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
            // Keeps the key as it was spelled: setting PATH to /b turns "Path=/a" into "Path=/b".
            p = p.left(prefix.size()) + value;
            return;
        }
    }
    m_params.append(prefix + value);
}

void Database::addTableFile(const QString &tableName, const QString &declaredFile, const QStringList &requiredIndexes)
{
    m_files.append(TableFile{tableName, declaredFile, requiredIndexes, QString()});
}

QSqlDatabase Database::sql() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString Database::tableFilePath(const QString &tableName) const
{
    for (const TableFile &f : m_files)
        if (f.table.compare(tableName, Qt::CaseInsensitive) == 0)
            return f.path;
    return {};
}

// A name that was not added with addTableFile() passes without an error.
void Database::requireTable(const QString &tableName) const
{
    for (const TableFile &f : m_files) {
        if (f.table.compare(tableName, Qt::CaseInsensitive) != 0)
            continue;
        if (m_connected && !f.path.isEmpty())
            return;
        throw AppError(QStringLiteral("The table file \"%1\" does not exist")
                           .arg(QDir(folder()).filePath(f.file)));
    }
}

void Database::requireTablesOf(const QString &sql) const
{
    for (const TableFile &f : m_files) {
        if (m_connected && !f.path.isEmpty())
            continue;
        // Names match as whole words without parsing the SQL, so Prof is not found in Profiles,
        // while a column or literal spelled like an absent table counts as a use of it.
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(f.table)),
                                      QRegularExpression::CaseInsensitiveOption);
        if (sql.contains(word))
            requireTable(f.table);
    }
}

void Database::registerDataset(Dataset *ds)
{
    if (!m_datasets.contains(ds))
        m_datasets.append(ds);
}

void Database::unregisterDataset(Dataset *ds)
{
    m_datasets.removeAll(ds);
}

void Database::open()
{
    if (m_connected)
        return;
    // Runs before the folder is read, so the hook can still set PATH.
    if (beforeConnect)
        beforeConnect(*this);

    const QString folder = this->folder();
    const QDir dir(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("The database folder \"%1\" does not exist").arg(folder));

    // Find every table file by a case-insensitive match of its name. A file that is missing
    // is reported by the first dataset that needs it.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    bool foreign = false;
    for (TableFile &f : m_files) {
        f.path.clear();
        QString found;
        for (const QString &e : entries) {
            // An exact name beats one that differs in case, whatever the order of the listing.
            if (e == f.file) {
                found = e;
                break;
            }
            if (found.isEmpty() && e.compare(f.file, Qt::CaseInsensitive) == 0)
                found = e;
        }
        if (found.isEmpty())
            continue;
        f.path = dir.filePath(found);
        if (fileKind(f.path) == FileKind::Other)
            foreign = true;
    }
    // Decided before anything is attached: one foreign file rejects the whole folder, and the
    // paths are emptied so that no table looks present.
    if (foreign) {
        for (TableFile &f : m_files)
            f.path.clear();
        throw AppError(QStringLiteral("The folder \"%1\" holds tables in the older Paradox format; "
                                      "convert them with: dbtool import \"%1\" <new BD folder>")
                           .arg(folder));
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        // Lets ATTACH take a file URI, which connectFiles() needs for its mode=rw.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        try {
            if (!db.open())
                throw AppError(QStringLiteral("Cannot open the database \"%1\": %2")
                                   .arg(m_name, db.lastError().text()));
            connectFiles(db);
        } catch (...) {
            db.close();
            // The handle has to be dropped before removeDatabase(), which expects no QSqlDatabase
            // or query to use the connection any more.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            for (TableFile &f : m_files)
                f.path.clear();
            throw;
        }
    }
    m_connected = true;
    emit connectedChanged(true);
}

void Database::connectFiles(QSqlDatabase &db)
{
    for (const TableFile &f : m_files) {
        if (f.path.isEmpty())
            continue;
        // Full encoding keeps characters that have a meaning in a URI inside the path: a space
        // becomes %20 and a # becomes %23.
        const QString uri = QUrl::fromLocalFile(QFileInfo(f.path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                            + QStringLiteral("?mode=rw");
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + quoted(f.table));
            q.addBindValue(uri);
            if (!q.exec())
                throw AppError(QStringLiteral("Cannot open the table file \"%1\": %2")
                                   .arg(f.path, errorText(q.lastError(), uri, f.path)));
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT type, name FROM %1.sqlite_master WHERE type IN ('table', 'index')")
                      .arg(quoted(f.table)));
        if (!q.exec())
            throw AppError(QStringLiteral("Cannot read the table file \"%1\": %2")
                               .arg(f.path, errorText(q.lastError(), uri, f.path)));
        bool hasTable = false;
        QStringList indexes;
        while (q.next()) {
            const QString type = q.value(0).toString();
            const QString name = q.value(1).toString();
            if (type == QLatin1String("table") && name.compare(f.table, Qt::CaseInsensitive) == 0)
                hasTable = true;
            else if (type == QLatin1String("index"))
                indexes.append(name);
        }
        q.finish();
        if (!hasTable)
            throw AppError(QStringLiteral("The table file \"%1\" holds no table %2").arg(f.path, f.table));
        for (const QString &index : f.indexes)
            if (!indexes.contains(index, Qt::CaseInsensitive))
                throw AppError(QStringLiteral("Index '%1' not found in the table file \"%2\"").arg(index, f.path));
    }
}

void Database::close()
{
    if (!m_connected)
        return;
    // A copy is walked, so a dataset that unregisters itself while closing does not disturb the
    // loop.
    const QList<Dataset *> datasets = m_datasets;
    for (Dataset *ds : datasets)
        ds->close();
    emit aboutToDisconnect();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    for (TableFile &f : m_files)
        f.path.clear();
    m_connected = false;
    emit connectedChanged(false);
}
