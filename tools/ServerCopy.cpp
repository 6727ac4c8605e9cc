/*
 * Moves the program's tables between a BD folder and a PostgreSQL server, and creates them on a
 * server. Both entry points read their own words, then do the work under one try block that turns
 * an AppError into a message and exit code 1. Server work goes through a ServerSession, whose
 * destructor rolls back unless commit was reached, so an early return or an exception leaves the
 * server as it was. A copy first reads its whole source into memory as one Rows per table, in the
 * order of Schema::allTables(), and starts writing when that reading is complete. The two
 * directions share readRows and writeRows.
 */
#include "ServerCopy.h"
#include "FolderSwap.h"

#include "CreateBd.h"

#include "base/AppError.h"
#include "base/FileModes.h"
#include "dataset/Dataset.h"
#include "store/FolderLock.h"
#include "store/PgServerConnection.h"
#include "store/Schema.h"
#include "store/ServerSchema.h"
#include "store/SqlDialect.h"
#include "store/SqliteFile.h"
#include "store/SqliteFolderConnection.h"
#include "store/StoredNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>

namespace {

using Schema::quoted;

// The stream is built on first use and kept for the whole run. It buffers, so whoever writes to it
// flushes before returning.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Returns the exit code along with printing, so a caller can write "return fail(...)". Inside the
// scope of an uncommitted ServerSession that return also rolls the transaction back.
int fail(const QString &text)
{
    err() << "dbtool: " << text << "\n";
    err().flush();
    return 1;
}

// Exit code 2 keeps wrong arguments apart from work that was tried and failed, which gives 1.
int usage()
{
    err() << QStringLiteral("Использование:\n"
                            "  dbtool create --server <строка подключения> [--demo] [--force]\n"
                            "  dbtool copy [--force] <папка BD> <строка подключения>\n"
                            "  dbtool copy [--force] <строка подключения> <новая папка BD>\n");
    err().flush();
    return 2;
}

// The "=" alone decides: "service=shutters" is a server, "/data/BD" a folder. A folder whose path
// holds "=" is therefore taken for a server.
bool isConnectionString(const QString &arg)
{
    return arg.contains(QLatin1Char('='));
}

// Prefers the database's own words; the general text of the Qt error stands in when the driver
// gave none. Trimming removes the line break that server messages may end with, as the text goes
// into the middle of a message.
QString sqlError(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    return (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
}

// One QPSQL connection for the time of a scope; leaving it rolls back what was not committed.
class ServerSession
{
public:
    // Opens the connection at once or throws AppError with the server's reason. No transaction is
    // started here: a caller that wants its changes to stand or fall together calls begin() next
    // and commit() last.
    explicit ServerSession(const QString &setting)
        : m_setting(setting)
    {
        // Qt finds connections by name, and adding one under a name in use replaces the old one.
        // The counter gives each session its own: dbtool-server-1, then dbtool-server-2.
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("dbtool-server-%1").arg(++counter);
        const QString options = PgServerConnection::connectOptions(setting);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setConnectOptions(options);
        if (!db.open())
            throw AppError(QStringLiteral("Нет связи с сервером «%1»: %2")
                               .arg(setting, db.lastError().databaseText().trimmed()));
    }
    ~ServerSession()
    {
        {
            // The inner block ends the life of this handle before removeDatabase, which must not
            // run while a QSqlDatabase for the name is still alive.
            QSqlDatabase db = this->db();
            if (db.isOpen()) {
                if (m_inTransaction)
                    db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // Looks the connection up by name on each call, so the class holds no handle that could
    // outlive removeDatabase. The false keeps the lookup from reopening a closed connection.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Runs one statement and throws AppError when it fails, so callers need no result check.
    // Values are bound in order to the "?" marks.
    void exec(const QString &sql, const QVariantList &binds = {})
    {
        // The driver runs a prepared statement through PREPARE, which takes no DDL nor BEGIN:
        // a statement without values is run as it is.
        QSqlQuery q(db());
        bool ok;
        if (binds.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            for (const QVariant &b : binds)
                q.addBindValue(b);
            // A failed prepare skips the execution, so the error reported below is the one from
            // the prepare.
            ok = ok && q.exec();
        }
        if (!ok)
            throw AppError(QStringLiteral("%1: %2").arg(m_setting, sqlError(q)));
    }
    // Sends BEGIN as a plain statement because QSqlDatabase::transaction() has no place for a
    // mode. With "READ ONLY" the statement becomes "BEGIN READ ONLY"; an empty mode gives the
    // server's defaults.
    void begin(const QString &mode = {})
    {
        exec(QStringLiteral("BEGIN") + (mode.isEmpty() ? QString() : QLatin1Char(' ') + mode));
        m_inTransaction = true;
    }

    // The tables of the schema that the server holds (in its current schema).
    QStringList presentTables()
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        // The kinds are ordinary tables, partitioned tables and sequences. Sequences are asked for
        // because the session mark is one of them.
        if (!q.exec(QStringLiteral(
                "SELECT relname FROM pg_class WHERE relnamespace = current_schema()::regnamespace "
                "AND relkind IN ('r', 'p', 'S')")))
            throw AppError(QStringLiteral("%1: %2").arg(m_setting, sqlError(q)));
        QStringList names;
        while (q.next())
            names.append(q.value(0).toString());
        QStringList ours;
        // Walks the schema, not the server's answer, so the result is in schema order and foreign
        // tables are left out. Replacing with --force thus never names a table the program does
        // not define.
        for (const TableDef &def : Schema::allTables())
            if (names.contains(def.table))
                ours.append(def.table);
        // The sequence counts as present too: a server holding nothing but it still gives a
        // non-empty list.
        if (names.contains(QString(ServerSchema::sessionMarkSequence)))
            ours.append(ServerSchema::sessionMarkSequence);
        return ours;
    }
    // The tables of the schema that hold at least one row.
    QStringList tablesWithRows()
    {
        // Goes over the table definitions, so the sequence that presentTables() may add is not
        // queried for rows. EXISTS lets the server stop at the first row instead of counting them.
        QStringList with;
        const QStringList present = presentTables();
        for (const TableDef &def : Schema::allTables()) {
            if (!present.contains(def.table))
                continue;
            QSqlQuery q(db());
            if (!q.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quoted(def.table)))
                || !q.next())
                throw AppError(QStringLiteral("%1: %2").arg(m_setting, sqlError(q)));
            if (q.value(0).toBool())
                with.append(def.table);
        }
        return with;
    }
    // Takes the list once, then drops each entry by its kind, since DROP TABLE refuses a sequence.
    // CASCADE also removes what depends on a table, such as foreign keys, so the order of dropping
    // does not matter. It can be undone until commit().
    void dropTables()
    {
        for (const QString &t : presentTables())
            exec((t == QString(ServerSchema::sessionMarkSequence)
                      ? QStringLiteral("DROP SEQUENCE %1")
                      : QStringLiteral("DROP TABLE %1 CASCADE"))
                     .arg(quoted(t)));
    }
    void createTables()
    {
        for (const QString &stmt : ServerSchema::createAllStatements())
            exec(stmt);
    }
    void commit()
    {
        QSqlDatabase d = db();
        // Cleared before the attempt, so the destructor sends no second ending for this
        // transaction even when the commit fails.
        m_inTransaction = false;
        if (!d.commit())
            throw AppError(
                QStringLiteral("%1: %2").arg(m_setting, d.lastError().databaseText().trimmed()));
    }

private:
    QString m_setting;
    QString m_name;
    // True from a successful BEGIN until commit() is called; it tells the destructor whether there
    // is something to roll back.
    bool m_inTransaction = false;
};

// Every row of a table, in key order, as the program's values (the form both stores read back).
using Rows = QList<QVariantList>;

// Selects the columns in the order of def.fields, so value i of a row belongs to field i. tableRef
// and key go into the SQL as they are: the caller must pass them already quoted. An SQL null
// becomes an invalid QVariant, other values pass through fieldValueFromSql.
Rows readRows(const QSqlDatabase &db,
              const QString &tableRef,
              const TableDef &def,
              const QString &key)
{
    QStringList cols;
    for (const FieldDef &f : def.fields)
        cols.append(quoted(f.name));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(cols.join(QStringLiteral(", ")), tableRef, key)))
        throw AppError(QStringLiteral("Таблица %1 не читается: %2").arg(def.table, sqlError(q)));
    Rows rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < def.fields.size(); ++i)
            row.append(q.isNull(i) ? QVariant() : fieldValueFromSql(def.fields.at(i), q.value(i)));
        rows.append(row);
    }
    // next() returns false both at the end of the rows and on an error. Without this check a
    // reading broken off midway would pass for a shorter table.
    if (q.lastError().type() != QSqlError::NoError)
        throw AppError(QStringLiteral("Таблица %1 не читается: %2").arg(def.table, sqlError(q)));
    return rows;
}

// Prepares one INSERT and runs it for each row. Values in a row follow the order of columns, which
// may be a part of the table's fields or in another order. The function opens no transaction; the
// caller's must cover it, or a failure midway leaves the earlier rows in place. The where text
// goes into error messages, not into the SQL.
void writeRows(const QSqlDatabase &db,
               const QString &tableRef,
               const TableDef &def,
               const QStringList &columns,
               const Rows &rows,
               const QString &where)
{
    QStringList cols, marks;
    QList<int> fieldAt;
    for (const QString &c : columns) {
        cols.append(quoted(c));
        marks.append(QStringLiteral("?"));
        // Maps a column to its field: for fields a, b, c and columns c, a the result is 2, 0. A
        // column without a field keeps -1.
        int at = -1;
        for (int i = 0; i < def.fields.size(); ++i)
            if (def.fields.at(i).name == c)
                at = i;
        fieldAt.append(at);
    }
    QSqlQuery q(db);
    if (!q.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(tableRef, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw AppError(
            QStringLiteral("Таблица %1 не записывается %2: %3").arg(def.table, where, sqlError(q)));
    for (const QVariantList &row : rows) {
        for (int i = 0; i < fieldAt.size(); ++i) {
            const int f = fieldAt.at(i);
            // i is the place in the row and in the statement, f selects the field that governs the
            // conversion. A column marked -1 is bound unconverted.
            q.bindValue(i, f >= 0 ? fieldValueToSql(def.fields.at(f), row.value(i)) : row.value(i));
        }
        if (!q.exec())
            throw AppError(QStringLiteral("Таблица %1 не записывается %2: %3")
                               .arg(def.table, where, sqlError(q)));
    }
}

// Gives the same order as the SELECT in readRows, so rows read there can go to writeRows
// unchanged.
QStringList fieldNames(const TableDef &def)
{
    QStringList names;
    for (const FieldDef &f : def.fields)
        names.append(f.name);
    return names;
}

// Reads the folder completely and closes it before connecting, so an unreadable table stops the
// copy before the server is touched. Dropping, creating and filling then share one transaction.
int copyFolderToServer(const QString &folder, const QString &setting, bool force)
{
    SqliteFolderConnection bd(StoredNames::Tables::databaseName);
    for (const TableDef &def : Schema::allTables())
        bd.addTable(def.table, def.file, {});
    bd.open(QFileInfo(folder).absoluteFilePath());
    QList<Rows> all;
    for (const TableDef &def : Schema::allTables()) {
        // A table added since the folder was made, missing from a folder that cannot be
        // written, has no rows to copy.
        if (Schema::isAddedTable(def.table) && bd.tableLocation(def.table).isEmpty()) {
            // The empty entry keeps the list in step with Schema::allTables(); the writing loop
            // below pairs the two by index.
            all.append(Rows());
            continue;
        }
        bd.requireTable(def.table);
        all.append(readRows(bd.sql(),
                            bd.dialect().tableRef(def.table),
                            def,
                            bd.dialect().rowKey(def.table)));
    }
    bd.close();

    ServerSession server(setting);
    server.begin();
    const QStringList present = server.presentTables();
    // Tables that exist but hold no rows are replaced even without --force, as nothing is lost.
    // They are dropped and made anew, not reused, so they get the present definitions.
    if (!present.isEmpty()) {
        const QStringList full = server.tablesWithRows();
        if (!full.isEmpty() && !force)
            return fail(QStringLiteral("на сервере «%1» уже есть строки в таблицах %2; ничего не "
                                       "изменено (замените их "
                                       "с --force)")
                            .arg(setting, full.join(QStringLiteral(", "))));
        server.dropTables();
    }
    server.createTables();
    for (int t = 0; t < Schema::allTables().size(); ++t) {
        const TableDef &def = Schema::allTables().at(t);
        writeRows(server.db(),
                  quoted(def.table),
                  def,
                  fieldNames(def),
                  all.at(t),
                  QStringLiteral("на сервере «%1»").arg(setting));
        // Runs after the rows of this table are in, and inside the same transaction, so it is
        // undone with them if a later table fails.
        server.exec(ServerSchema::resetNumberingStatement(def));
    }
    server.commit();
    int rows = 0;
    for (const Rows &r : all)
        rows += int(r.size());
    // The number is filled in first, then both texts in one call, so a "%3" inside the folder's
    // name is not taken for a place to fill.
    out() << QStringLiteral("Скопировано строк: %1, из «%2» на сервер «%3»\n")
                 .arg(rows)
                 .arg(folder, setting);
    out().flush();
    return 0;
}

// Checks the target, locks it, reads the server, builds a temporary folder beside the target and
// finally puts that in place. Until the last step the target is not written here, so a failure
// before it leaves an existing folder alone.
int copyServerToFolder(const QString &setting, const QString &target, bool force)
{
    const QFileInfo info(target);
    const QString path = info.absoluteFilePath();
    // exists() is false for a link that points nowhere, hence the separate isSymLink() test. With
    // --force a directory may be replaced, but a plain file or a dangling link is still refused.
    if ((info.exists() || info.isSymLink()) && (!force || !info.isDir()))
        return fail(QStringLiteral("«%1» уже есть; ничего не изменено (замените её с --force)")
                        .arg(QDir::toNativeSeparators(path)));
    // A folder a program has open is not replaced under it.
    FolderLock lock;
    try {
        // The lock object lives until the function returns, so it spans the reading, the building
        // and the replacement.
        lock.holdToReplace(path);
    } catch (const AppError &e) {
        return fail(e.text());
    }

    QList<Rows> all;
    {
        ServerSession server(setting);
        // One consistent reading of every table, while seats may go on writing.
        server.begin(QStringLiteral("ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        const QStringList present = server.presentTables();
        for (const TableDef &def : Schema::allTables()) {
            // A table added since the server's tables were made and not made there yet has no rows.
            if (!present.contains(def.table) && Schema::isAddedTable(def.table)) {
                all.append(Rows());
                continue;
            }
            // A missing table that is not among the later additions means that this is not a full
            // set of tables; treating it as empty would hide lost data.
            if (!present.contains(def.table))
                return fail(
                    QStringLiteral("на сервере «%1» нет таблицы %2").arg(setting, def.table));
            all.append(
                readRows(server.db(), quoted(def.table), def, quoted(ServerSchema::keyField(def))));
        }
    }

    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir())
        return fail(
            QStringLiteral(
                "Папки «%1», в которой должна лежать новая папка BD, нет; ничего не создано")
                .arg(QDir::toNativeSeparators(parent)));
    // For a target /data/BD the name is /data/.BD.new- with six characters chosen by Qt.
    // QTemporaryDir deletes the folder on the returns and exceptions that follow, until automatic
    // removal is switched off.
    QTemporaryDir temp(parent + QStringLiteral("/.") + info.fileName()
                       + QStringLiteral(".new-XXXXXX"));
    if (!temp.isValid())
        return fail(QStringLiteral("в папке «%1» не создаётся временная папка").arg(parent));
    Schema::createTables(temp.path());
    for (int t = 0; t < Schema::allTables().size(); ++t) {
        const TableDef &def = Schema::allTables().at(t);
        const QString file = QDir(temp.path()).filePath(def.file);
        SqliteFile sqlite(file);
        if (!sqlite.isOpen())
            return fail(
                QStringLiteral("«%1» не открывается: %2").arg(file, sqlite.openError().text()));
        QSqlDatabase db = sqlite.db();
        // One transaction per table spares SQLite a commit for each row. That the folder appears
        // whole does not rest on it, but on the folder being put in place after the last table.
        db.transaction();
        writeRows(db,
                  quoted(def.table),
                  def,
                  fieldNames(def),
                  all.at(t),
                  QStringLiteral("в «%1»").arg(file));
        if (!db.commit())
            return fail(QStringLiteral("«%1» не записывается: %2").arg(file, db.lastError().text()));
    }

    // The modes of the user's umask, as for any folder the user makes.
    giveUmaskModes(temp.path());
    try {
        putFolderInPlace(temp.path(), path);
    } catch (const AppError &e) {
        return fail(e.text());
    }
    // Reached after the replacement succeeded. Switching it off earlier would leave the temporary
    // folder behind if putFolderInPlace threw.
    temp.setAutoRemove(false);
    out() << QStringLiteral("Таблицы сервера «%1» скопированы в «%2»\n")
                 .arg(setting, QDir::toNativeSeparators(path));
    out().flush();
    return 0;
}

} // namespace

// Creates the tables in one transaction, so a server where something fails halfway keeps what it
// had. Unlike the copy, it refuses tables that are present but empty unless --force is given.
int runServerCreate(const QStringList &args)
{
    bool demo = false, force = false, server = false;
    QString setting;
    // --server is read as a plain flag and the connection string as the one free word, so their
    // order does not matter. A second free word or an unknown option, --if-missing included, ends
    // in usage().
    for (const QString &a : args) {
        if (a == QLatin1String("--demo"))
            demo = true;
        else if (a == QLatin1String("--force"))
            force = true;
        else if (a == QLatin1String("--server"))
            server = true;
        else if (a.startsWith(QLatin1String("--")) || !setting.isEmpty())
            return usage();
        else
            setting = a;
    }
    if (!server || setting.isEmpty())
        return usage();
    try {
        ServerSession session(setting);
        session.begin();
        if (!session.presentTables().isEmpty()) {
            if (!force)
                return fail(QStringLiteral(
                                "на сервере «%1» таблицы уже есть; ничего не изменено (замените их "
                                "с --force)")
                                .arg(setting));
            session.dropTables();
        }
        session.createTables();
        if (demo) {
            // Demo rows name their own columns; columns not listed get the defaults of the new
            // table.
            for (const DemoTable &t : demoCatalog())
                writeRows(session.db(),
                          quoted(t.table),
                          Schema::table(t.table),
                          t.columns,
                          t.rows,
                          QStringLiteral("на сервере «%1»").arg(setting));
        }
        session.commit();
    } catch (const AppError &e) {
        // The session is already destroyed here, so the rollback has happened before the message
        // is printed.
        return fail(e.text());
    }
    out() << QStringLiteral("Таблицы созданы на сервере «%1»%2\n")
                 .arg(setting, demo ? QStringLiteral(", с демонстрационным каталогом") : QString());
    out().flush();
    return 0;
}

// Takes --force at any position and expects two places, one of each kind.
int runCopy(const QStringList &args)
{
    bool force = false;
    QStringList places;
    for (const QString &a : args) {
        if (a == QLatin1String("--force"))
            force = true;
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            places.append(a);
    }
    // Equal answers mean two folders or two servers, and neither pair can be copied.
    if (places.size() != 2 || isConnectionString(places.at(0)) == isConnectionString(places.at(1)))
        return usage();
    try {
        return isConnectionString(places.at(1))
                   ? copyFolderToServer(places.at(0), places.at(1), force)
                   : copyServerToFolder(places.at(0), places.at(1), force);
    } catch (const AppError &e) {
        return fail(e.text());
    }
}
