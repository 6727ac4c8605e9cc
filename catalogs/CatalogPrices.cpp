/*
 * Changes the prices of one catalog in bulk and can put them back. preview() turns a rule into a
 * list of old and new prices without writing; apply() keeps the old prices, then writes such a
 * list in one transaction. On a PostgreSQL server they are kept in a snapshot table, otherwise in
 * a copy of the database folder. What was changed and where the old prices lie is remembered in
 * the object, so undo() works on the same object that ran apply(), and for its last change alone.
 */
#include "CatalogPrices.h"

#include "base/AppError.h"
#include "store/Database.h"
#include "store/SqlDialect.h"
#include "store/StorageError.h"
#include "store/StoredNames.h"
#include "store/TableBackup.h"
#include "text/Currency.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cmath>

namespace {

namespace F = StoredNames::Fields;
namespace T = StoredNames::Tables;

// Prepares, binds the values in the order of the "?" marks and executes; either failure is thrown
// as an AppError that starts with `what`. Table and field names cannot be bound, so callers put
// them into the text beforehand.
void run(const Database &db,
         QSqlQuery &q,
         const QString &sql,
         const QVariantList &values,
         const QString &what)
{
    if (!q.prepare(db.dialect().namesSql(sql)))
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
}

// A write transaction, rolled back unless committed.
class Transaction
{
public:
    // If the begin statement fails, the constructor throws and the destructor does not run, so no
    // ROLLBACK is sent for a transaction that never started.
    Transaction(const Database &db, const QString &what)
        : m_db(db.sql())
        , m_what(what)
    {
        QSqlQuery q(m_db);
        if (!q.exec(db.dialect().beginWriteSql()))
            throw AppError(
                QStringLiteral("%1: %2").arg(m_what, StorageError::describe(q.lastError())));
    }
    // Reached with m_done unset when an exception leaves the block. The result of ROLLBACK is
    // ignored, since a destructor should not throw during unwinding.
    ~Transaction()
    {
        if (!m_done) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    // m_done is set only after COMMIT succeeds, so a failed commit is still followed by ROLLBACK.
    void commit()
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("COMMIT")))
            throw AppError(
                QStringLiteral("%1: %2").arg(m_what, StorageError::describe(q.lastError())));
        m_done = true;
    }

private:
    // A QSqlDatabase copy is a handle to the same connection, so these statements and the caller's
    // queries share one transaction.
    QSqlDatabase m_db;
    QString m_what;
    bool m_done = false;
};

const QString kWhat = QStringLiteral("Цены не изменены");

} // namespace

// Built once, on the first call; of() hands out references into this list. The last member names a
// flag field that marks a price as a percentage, and is empty for catalogs without one.
const QList<CatalogDef> &CatalogDef::all()
{
    static const QList<CatalogDef> defs{
        {T::profile,
         QStringLiteral("Профили"),
         F::profileName,
         QStringLiteral("Наименование"),
         {{F::profileRetailPrice, QStringLiteral("Цена розн.")},
          {F::profileWholesalePrice, QStringLiteral("Цена опт.")}},
         QString()},
        {T::mechanism,
         QStringLiteral("Механизмы"),
         F::mechanismName,
         QStringLiteral("Наименование"),
         {{F::mechanismPrice, QStringLiteral("Цена")}},
         QString()},
        {T::lock,
         QStringLiteral("Замки"),
         F::lockName,
         QStringLiteral("Наименование"),
         {{F::lockPrice, QStringLiteral("Цена")}},
         QString()},
        {T::attribute,
         QStringLiteral("Аксессуары"),
         F::attributeName,
         QStringLiteral("Наименование"),
         {{F::attributePrice, QStringLiteral("Цена")}},
         F::attributeIsPercent},
    };
    return defs;
}

// Throws for a table that is no catalog, so a returned definition is always a real entry.
const CatalogDef &CatalogDef::of(const QString &table)
{
    for (const CatalogDef &d : all())
        if (d.table == table)
            return d;
    throw AppError(QStringLiteral("Таблица «%1» — не каталог").arg(table));
}

CatalogPrices::CatalogPrices(Database &db, const QString &table)
    : m_db(db)
    , m_def(CatalogDef::of(table))
{}

bool CatalogPrices::onServer() const
{
    return m_db.sql().driverName() == QLatin1String("QPSQL");
}

// Rounds halves away from zero, for either sign.
double CatalogPrices::rounded(double price, int roundTo)
{
    // In ten-thousandths, as money is kept, so that halves are exact.
    const qint64 raw = Currency::fromDouble(price).raw;
    const qint64 unit = roundTo > 0 ? qint64(roundTo) * 10000 : 100; // 0: to kopecks
    // Integer division drops the remainder after half a unit is added. 1235 to tens: raw 12350000,
    // unit 100000, plus 50000 makes 12400000, so 1240; 1234.5 gives 1230. The sign is taken off
    // first and put back after, as the division truncates towards zero.
    const qint64 magnitude = (std::llabs(raw) + unit / 2) / unit * unit;
    return Currency::fromRaw(raw < 0 ? -magnitude : magnitude).toDouble();
}

// The configured folder is used only if it exists; otherwise the copies go next to the database
// folder rather than inside it: for "C:/W/BD" the result is "C:/W/BD-резервные копии".
QString CatalogPrices::defaultBackupDestination(const QString &bdFolder, const QString &backupFolder)
{
    if (!backupFolder.isEmpty() && QFileInfo(backupFolder).isDir())
        return backupFolder;
    return QFileInfo(bdFolder).absoluteDir().filePath(QStringLiteral("BD-резервные копии"));
}

QList<PriceChangeRow> CatalogPrices::preview(const PriceRule &rule) const
{
    const QString what = QStringLiteral("Не удалось прочитать каталог «%1»").arg(m_def.title);
    if (rule.roundTo != 0 && rule.roundTo != 1 && rule.roundTo != 10 && rule.roundTo != 100)
        throw AppError(QStringLiteral("Округлять можно до 1, 10 или 100"));
    // A cut of 100 per cent or more would leave zero or negative prices. A fixed amount cannot be
    // judged without the old price, so apply() refuses negative results later.
    if (!Currency::fits(rule.value) || (rule.mode == PriceRule::Mode::Percent && rule.value <= -100))
        throw AppError(QStringLiteral("Изменение цены задано неверно"));
    QList<CatalogDef::Price> fields;
    // An empty list of fields in the rule means all the prices of the catalog.
    for (const CatalogDef::Price &p : m_def.prices)
        if (rule.fields.isEmpty() || rule.fields.contains(p.field))
            fields.append(p);
    if (fields.isEmpty())
        throw AppError(QStringLiteral("Не выбрана ни одна цена"));

    m_db.open();
    // The positions matter below: 0 is the ID, 1 the name, prices start at 2, and the percentage
    // flag, if there is one, comes last.
    QStringList columns{QStringLiteral("ID"), m_def.nameField};
    for (const CatalogDef::Price &p : fields)
        columns.append(p.field);
    if (!m_def.percentField.isEmpty())
        columns.append(m_def.percentField);
    QSqlQuery q(m_db.sql());
    q.setForwardOnly(true);
    run(m_db,
        q,
        QStringLiteral("SELECT %1 FROM %2 ORDER BY ID")
            .arg(columns.join(QStringLiteral(", ")), m_def.table),
        {},
        what);
    QList<PriceChangeRow> out;
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (!rule.nameContains.isEmpty() && !name.contains(rule.nameContains, Qt::CaseInsensitive))
            continue;
        if (!m_def.percentField.isEmpty() && q.value(int(columns.size()) - 1).toBool())
            continue; // a per cent of the shutter's price, not money
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = q.value(2 + i);
            // No price stored is not a price of 0, so the rule leaves it alone.
            if (v.isNull())
                continue;
            const double old = v.toDouble();
            // The bounds are inclusive and apply to the old price; each price field of a row is
            // tested by itself, so one may change and the other not.
            if ((rule.minPrice && old < *rule.minPrice) || (rule.maxPrice && old > *rule.maxPrice))
                continue;
            const double raw = rule.mode == PriceRule::Mode::Percent
                                   ? old * (1.0 + rule.value / 100.0)
                                   : old + rule.value;
            // Tested before rounded(), which converts to ten-thousandths and needs an amount that
            // fits. One such price stops the whole preview.
            if (!Currency::fits(raw))
                throw AppError(QStringLiteral("Цена «%1» вышла бы за пределы").arg(name));
            // Rounding acts on the result of the rule, so a change of 0 per cent rounded to tens
            // still turns 1234 into 1230.
            const double changed = rounded(raw, rule.roundTo);
            // A small change may round back to the old price: 1000 plus 1 per cent, rounded to
            // hundreds, is 1000 again and gives no row.
            if (changed == old)
                continue;
            out.append(PriceChangeRow{q.value(0).toLongLong(),
                                      name,
                                      fields.at(i).field,
                                      fields.at(i).caption,
                                      old,
                                      changed});
        }
    }
    // Tells a read that broke off from one that reached the end, so a partial list is not offered
    // as the full change.
    if (q.lastError().isValid())
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
    return out;
}

// Takes the rows of preview(). Order matters: check the rows, keep the old prices, write, and
// remember the change only after the commit. Returns a text saying where the old prices are kept.
QString CatalogPrices::apply(const QList<PriceChangeRow> &rows, const QString &backupDestination)
{
    if (rows.isEmpty())
        throw AppError(QStringLiteral("%1: ни одна цена не меняется").arg(kWhat));
    for (const PriceChangeRow &r : rows) {
        if (r.newPrice < 0)
            throw AppError(QStringLiteral("%1: цена «%2» (%3) стала бы меньше нуля")
                               .arg(kWhat, r.name, r.caption));
        // The field name goes into the SQL text as it is, so it must be one of the price fields
        // this catalog defines.
        bool known = false;
        for (const CatalogDef::Price &p : m_def.prices)
            known = known || p.field == r.field;
        if (!known)
            throw AppError(QStringLiteral("%1: в каталоге нет поля «%2»").arg(kWhat, r.field));
    }
    m_db.open();
    const bool server = onServer();
    QString backupFolder, kept;
    qint64 snapshot = 0;
    if (!server) {
        // The whole BD folder, as it is now, before anything is written.
        if (!QDir().mkpath(backupDestination))
            throw AppError(QStringLiteral("%1: не удалось создать папку резервных копий «%2»")
                               .arg(kWhat, QDir::toNativeSeparators(backupDestination)));
        // Made before the transaction starts, so the copy holds none of the new prices; an
        // exception from it leaves the catalog untouched.
        backupFolder = backupTables(m_db.folder(), backupDestination);
        kept = QDir::toNativeSeparators(backupFolder);
    }

    QSqlQuery q(m_db.sql());
    {
        Transaction t(m_db, kWhat);
        if (server) {
            // The old prices in a table of their own, in the same transaction as the change.
            // Statements without values (a server prepares none of its DDL).
            for (const QString &sql :
                 {QStringLiteral(
                      "CREATE TABLE IF NOT EXISTS price_snapshot (snapshot bigint NOT NULL, "
                      "taken timestamptz NOT NULL DEFAULT now(), catalog text NOT NULL, "
                      "row_id integer NOT NULL, field text NOT NULL, price double precision)"),
                  QStringLiteral("CREATE SEQUENCE IF NOT EXISTS price_snapshot_number"),
                  QStringLiteral("SELECT nextval('price_snapshot_number')")}) {
                if (!q.exec(sql))
                    throw AppError(
                        QStringLiteral("%1: %2").arg(kWhat, StorageError::describe(q.lastError())));
            }
            // q still holds the result of the last statement of the loop, the nextval, which
            // becomes the number tying this change's rows together.
            snapshot = q.next() ? q.value(0).toLongLong() : 0;
            q.finish();
        }
        for (const PriceChangeRow &r : rows) {
            if (server) {
                // Copies the price straight from the table in the moment before it is overwritten,
                // so undo() gets what was really there, even if it has moved on since preview().
                run(m_db,
                    q,
                    QStringLiteral(
                        "INSERT INTO price_snapshot (snapshot, catalog, row_id, field, price) "
                        "SELECT ?, ?, ID, ?, %1 FROM %2 WHERE ID = ?")
                        .arg(r.field, m_def.table),
                    {snapshot, m_def.table, r.field, r.id},
                    kWhat);
            }
            run(m_db,
                q,
                QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(m_def.table, r.field),
                {Currency::fromDouble(r.newPrice).toDouble(), r.id},
                kWhat);
            // The row may have been deleted since preview(). Throwing here rolls back the prices
            // already written, and on a server their snapshot rows too.
            if (q.numRowsAffected() != 1)
                throw AppError(
                    QStringLiteral("%1: строки «%2» больше нет в каталоге").arg(kWhat, r.name));
        }
        q.finish();
        t.commit();
    }
    if (server)
        kept = QStringLiteral("снимок № %1 (таблица price_snapshot на сервере)").arg(snapshot);
    // Reached only after the commit, so a failed apply() leaves the previous change available to
    // undo().
    m_lastRows = rows;
    m_lastBackup = kept;
    m_lastBackupFolder = backupFolder;
    m_lastSnapshot = snapshot;
    return kept;
}

// Restores from the kept prices, not from the old prices in the rows. Returns how many prices were
// written back.
int CatalogPrices::undo()
{
    const QString what = QStringLiteral("Изменение цен не отменено");
    if (m_lastRows.isEmpty())
        throw AppError(QStringLiteral("%1: цены в этом окне ещё не менялись").arg(what));
    m_db.open();
    // The old prices, read from where apply() kept them.
    QHash<QPair<qint64, QString>, QVariant> old;
    // A snapshot number above 0 means the change ran on a server; the other branch of apply()
    // leaves it at 0 and sets a backup folder.
    if (m_lastSnapshot > 0) {
        QSqlQuery q(m_db.sql());
        run(m_db,
            q,
            QStringLiteral("SELECT row_id, field, price FROM price_snapshot WHERE snapshot = ?"),
            {m_lastSnapshot},
            what);
        while (q.next())
            old.insert({q.value(0).toLongLong(), q.value(1).toString()}, q.value(2));
    } else {
        // The copy keeps the table's file under its own name, so just the folder differs from the
        // live path.
        const QString file = QDir(m_lastBackupFolder)
                                 .filePath(QFileInfo(m_db.tableFilePath(m_def.table)).fileName());
        if (!QFileInfo(file).isFile())
            throw AppError(QStringLiteral("%1: в резервной копии нет файла «%2»")
                               .arg(what, QDir::toNativeSeparators(file)));
        // A fresh name for each call, because addDatabase() replaces an existing connection of the
        // same name.
        const QString name = QStringLiteral("price-backup-")
                             + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            b.setDatabaseName(file);
            // Read only, so that reading the old prices cannot alter the backup.
            b.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!b.open())
                throw AppError(
                    QStringLiteral("%1: %2").arg(what, StorageError::describe(b.lastError())));
            QSqlQuery q(b);
            for (const PriceChangeRow &r : m_lastRows) {
                // Prepared anew for each row, since the price field may differ from one to the
                // next. A row the copy does not have gets no entry in old and is passed over
                // below.
                if (!q.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE ID = ?")
                                   .arg(r.field, m_def.table))) {
                    const QString why = StorageError::describe(q.lastError());
                    q = QSqlQuery();
                    b.close();
                    QSqlDatabase::removeDatabase(name);
                    throw AppError(QStringLiteral("%1: %2").arg(what, why));
                }
                q.addBindValue(r.id);
                if (q.exec() && q.next())
                    old.insert({r.id, r.field}, q.value(0));
            }
            // The query is dropped and b goes out of scope before removeDatabase(), which Qt
            // requires: nothing may still use the connection when it is removed.
            q = QSqlQuery();
            b.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QSqlQuery q(m_db.sql());
    // One transaction for the whole undo, so a failing UPDATE leaves the new prices standing as a
    // whole.
    Transaction t(m_db, what);
    int count = 0;
    for (const PriceChangeRow &r : m_lastRows) {
        const auto it = old.constFind({r.id, r.field});
        if (it == old.cend())
            continue; // a row added after the change: nothing to put back
        run(m_db,
            q,
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(m_def.table, r.field),
            {*it, r.id},
            what);
        // Unlike apply(), a row deleted since is no failure here; it is merely not counted.
        count += q.numRowsAffected() > 0 ? 1 : 0;
    }
    q.finish();
    t.commit();
    // Cleared after the commit, so an undo that failed can be tried again, while a second one
    // after success is refused until the next apply().
    m_lastRows.clear();
    return count;
}
