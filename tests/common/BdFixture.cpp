/*
 * Builds a throwaway BD folder and reads and writes its SQLite table files directly. The table
 * name given to a call picks the file; the call opens its own connection to it, runs one statement
 * with quoted names and bound values, and lets the connection go on return. Nothing is cached
 * between calls, so a test can change, rename or remove a file in between. A statement that SQLite
 * refuses becomes an AppError carrying the statement or a label and the driver's text.
 */
#include "BdFixture.h"

#include "base/AppError.h"
#include "store/Schema.h"
#include "store/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using Schema::quoted;

[[noreturn]] void fixtureError(const QString &what, const QSqlError &e)
{
    throw AppError(QStringLiteral("BdFixture: %1: %2").arg(what, e.text()));
}

// SQLite by default creates a missing file when it opens one, so a removed table would come back
// as an empty database. Checking the path inside the base initializer makes the error come before
// the open.
const QString &existingFile(const QString &path)
{
    if (!QFile::exists(path))
        throw AppError(QStringLiteral("BdFixture: no file %1").arg(path));
    return path;
}

// A plain connection to one existing table file, for the time of one call.
class FileConnection : public SqliteFile
{
public:
    explicit FileConnection(const QString &path)
        : SqliteFile(existingFile(path))
    {
        // Turns a failed open into an exception, so the methods can use db() straight after
        // constructing the connection.
        if (!isOpen())
            fixtureError(path, openError());
    }
};

} // namespace

BdFixture::BdFixture(bool createTables)
{
    if (!m_dir.isValid())
        throw AppError(QStringLiteral("BdFixture: cannot create a temporary folder"));
    QDir(m_dir.path()).mkdir(QStringLiteral("BD"));
    // Only the file's presence matters, so it stays empty. The execute bits are added to the
    // permissions it already has.
    QFile exe(exeFile());
    if (!exe.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("BdFixture: cannot create %1").arg(exeFile()));
    exe.close();
    exe.setPermissions(exe.permissions() | QFile::ExeOwner | QFile::ExeUser);
    if (createTables)
        Schema::createTables(bdFolder());
}

// The temporary directory member deletes the folder and all it holds when the fixture goes.
BdFixture::~BdFixture() = default;

QString BdFixture::root() const
{
    return m_dir.path();
}
QString BdFixture::bdFolder() const
{
    return m_dir.path() + QStringLiteral("/BD");
}
QString BdFixture::exeFile() const
{
    return m_dir.path() + QStringLiteral("/calc");
}

QString BdFixture::tableFile(const QString &table) const
{
    return bdFolder() + QLatin1Char('/') + Schema::table(table).file;
}

// Names cannot be bound in SQL, so they are quoted into the text, and each value gets a question
// mark. Columns MName and MPrice give INSERT INTO Mexanixm (MName, MPrice) VALUES (?, ?), with the
// names quoted.
qint64 BdFixture::insert(const QString &table, const Values &values)
{
    FileConnection c(tableFile(table));
    QStringList cols, marks;
    for (const auto &[col, v] : values) {
        cols.append(quoted(col));
        marks.append(QStringLiteral("?"));
    }
    QSqlQuery q(c.db());
    // SQLite does not accept empty brackets for columns and values, so a row without values needs
    // the DEFAULT VALUES form.
    const QString sql = cols.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoted(table),
                                       cols.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", ")));
    if (!q.prepare(sql))
        fixtureError(sql, q.lastError());
    // Binding goes by position, so this loop must follow the same order as the one that built the
    // column list.
    for (const auto &[col, v] : values)
        q.addBindValue(v);
    if (!q.exec())
        fixtureError(sql, q.lastError());
    return q.lastInsertId().toLongLong();
}

// The statement is prepared once and run for each row inside one transaction, which spares SQLite
// a separate commit per row. An error thrown before the commit leaves the transaction uncommitted,
// so none of the rows stay.
void BdFixture::insertRows(const QString &table,
                           const QStringList &columns,
                           const QList<QVariantList> &rows)
{
    FileConnection c(tableFile(table));
    QSqlDatabase db = c.db();
    QStringList cols, marks;
    for (const QString &col : columns) {
        cols.append(quoted(col));
        marks.append(QStringLiteral("?"));
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(table),
                                 cols.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
    db.transaction();
    {
        // The inner scope destroys the query before the commit, so no statement is still open on
        // the connection by then.
        QSqlQuery q(db);
        if (!q.prepare(sql))
            fixtureError(sql, q.lastError());
        for (const QVariantList &row : rows) {
            // Binds by position, so each row must hold one value per column, in the order of
            // `columns`.
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row.at(i));
            if (!q.exec())
                fixtureError(sql, q.lastError());
        }
    }
    if (!db.commit())
        fixtureError(sql, db.lastError());
}

qint64 BdFixture::addProfil(const QString &name,
                            const QVariant &price,
                            const QVariant &price2,
                            const QVariant &maxWidth,
                            const QVariant &maxSq,
                            const QVariant &mas)
{
    return insert(QStringLiteral("Profil"),
                  {{QStringLiteral("PName"), name},
                   {QStringLiteral("PPrice"), price},
                   {QStringLiteral("PPrice2"), price2},
                   {QStringLiteral("PMaxWidth"), maxWidth},
                   {QStringLiteral("PMaxSq"), maxSq},
                   {QStringLiteral("PMas"), mas}});
}

qint64 BdFixture::addMex(const QString &name, const QVariant &price, const QVariant &mass)
{
    return insert(QStringLiteral("Mexanixm"),
                  {{QStringLiteral("MName"), name},
                   {QStringLiteral("MPrice"), price},
                   {QStringLiteral("MMass"), mass}});
}

qint64 BdFixture::addLock(const QString &name, const QVariant &price, const QVariant &comment)
{
    return insert(QStringLiteral("Lock"),
                  {{QStringLiteral("LName"), name},
                   {QStringLiteral("LPrice"), price},
                   {QStringLiteral("LComent"), comment}});
}

qint64 BdFixture::addAttr(const QString &name,
                          const QVariant &price,
                          const QVariant &percent,
                          const QVariant &comment)
{
    QVariant p = percent;
    // A test may pass true or false for the percent flag; the column then gets the number 1 or 0.
    // Other values, NULL included, go in unchanged.
    if (p.typeId() == QMetaType::Bool)
        p = p.toBool() ? 1 : 0;
    return insert(QStringLiteral("Atribute"),
                  {{QStringLiteral("AName"), name},
                   {QStringLiteral("APrice"), price},
                   {QStringLiteral("AComent"), comment},
                   {QStringLiteral("APercent"), p}});
}

qint64 BdFixture::addItem(const QVariant &zid,
                          const QVariant &width,
                          const QVariant &height,
                          const QVariant &price,
                          const QString &profil,
                          const QString &mexanizm,
                          const QString &lock,
                          const QString &atributs)
{
    // An empty name is stored as NULL, which is also what a left-out argument gives. A test that
    // needs an empty text in one of these columns has to call insert() itself.
    auto text = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    return insert(QStringLiteral("Davirid"),
                  {{QStringLiteral("ZID"), zid},
                   {QStringLiteral("RWidth"), width},
                   {QStringLiteral("RHeigth"), height},
                   {QStringLiteral("RPrice"), price},
                   {QStringLiteral("RProfil"), text(profil)},
                   {QStringLiteral("RMexanizm"), text(mexanizm)},
                   {QStringLiteral("RLock"), text(lock)},
                   {QStringLiteral("RAtributs"), text(atributs)}});
}

// The columns are quoted but `orderBy` goes into the statement as it stands, so it may hold
// several terms, such as "MName, rowid". It must not be empty, since ORDER BY is always written.
QList<QVariantList> BdFixture::rows(const QString &table,
                                    const QStringList &columns,
                                    const QString &orderBy) const
{
    FileConnection c(tableFile(table));
    QStringList cols;
    for (const QString &col : columns)
        cols.append(quoted(col));
    QSqlQuery q(c.db());
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                            .arg(cols.join(QStringLiteral(", ")), quoted(table), orderBy);
    if (!q.exec(sql))
        fixtureError(sql, q.lastError());
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        // A NULL from the driver may still carry a type; replacing it with a plain QVariant() lets
        // a test compare it with a default one.
        for (int i = 0; i < columns.size(); ++i)
            row.append(q.isNull(i) ? QVariant() : q.value(i));
        out.append(row);
    }
    return out;
}

QVariant BdFixture::value(const QString &table, qint64 rowid, const QString &column) const
{
    FileConnection c(tableFile(table));
    QSqlQuery q(c.db());
    const QString sql
        = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(quoted(column), quoted(table));
    q.prepare(sql);
    q.addBindValue(rowid);
    if (!q.exec())
        fixtureError(sql, q.lastError());
    // A missing row throws, so an invalid result can only mean that the column holds NULL.
    if (!q.next())
        throw AppError(QStringLiteral("BdFixture: %1 has no row %2").arg(table).arg(rowid));
    return q.isNull(0) ? QVariant() : q.value(0);
}

int BdFixture::count(const QString &table) const
{
    FileConnection c(tableFile(table));
    QSqlQuery q(c.db());
    const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table));
    // count(*) gives one row even for an empty table, so having no row to read is an error as
    // well.
    if (!q.exec(sql) || !q.next())
        fixtureError(sql, q.lastError());
    return q.value(0).toInt();
}

// `table` only picks the file; the statement must name its own table. The method is const because
// the fixture object does not change, though the file may.
void BdFixture::exec(const QString &table, const QString &sql, const QVariantList &binds) const
{
    FileConnection c(tableFile(table));
    QSqlQuery q(c.db());
    if (!q.prepare(sql))
        fixtureError(sql, q.lastError());
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        fixtureError(sql, q.lastError());
}

// Lists the indexes of the whole file, including those SQLite makes itself for UNIQUE and similar
// constraints.
QStringList BdFixture::indexes(const QString &table) const
{
    FileConnection c(tableFile(table));
    QSqlQuery q(c.db());
    if (!q.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name")))
        fixtureError(QStringLiteral("indexes"), q.lastError());
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

QList<QVariantList> BdFixture::select(const QString &table,
                                      const QString &sql,
                                      const QVariantList &binds) const
{
    FileConnection c(tableFile(table));
    QSqlQuery q(c.db());
    if (!q.prepare(sql))
        fixtureError(sql, q.lastError());
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        fixtureError(sql, q.lastError());
    QList<QVariantList> out;
    // The statement is free text, so the number of columns is taken from the result and not from
    // the caller.
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row.append(q.isNull(i) ? QVariant() : q.value(i));
        out.append(row);
    }
    return out;
}

// After this, calls for the same table throw "no file", because the path is checked before each
// open.
void BdFixture::removeTableFile(const QString &table)
{
    QFile::remove(tableFile(table));
}

// tableFile() goes on giving the declared name, so the fixture does not find the table under its
// new one.
void BdFixture::renameTableFile(const QString &table, const QString &newName)
{
    QFile::rename(tableFile(table), bdFolder() + QLatin1Char('/') + newName);
}
