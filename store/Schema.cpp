/*
 * Defines the tables of the database as data and turns the definitions into SQLite files. Two
 * builders list the base tables and the ones added to them; each list is built once, on first use,
 * and kept for the life of the program, and the lookups search the joined list without regard to
 * case. createStatements() writes a definition as SQL, which both creation paths run inside a
 * transaction. createTables() fills a folder that has none of the table files, while
 * createMissingTables() adds to an existing folder only what it lacks. A table may live in another
 * table's file, named by inFileOf, and both paths treat such a table separately.
 */
#include "Schema.h"

#include "SqliteFile.h"
#include "StoredNames.h"
#include "base/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// An AutoInc field comes out read-only, since SQLite assigns its value. Give every String a size:
// columnDef() turns it into a length limit, so the default of 0 would admit only empty text. For
// the other types the 0 merely fills the place before `required`.
FieldDef f(const QString &name, FieldType type, int size = 0, bool required = false)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    d.readOnly = type == FieldType::AutoInc;
    return d;
}

// Indexes are plain unless asked otherwise: duplicates allowed and case respected. The order of
// `fields` is the order of the index columns, so it decides which lookups and sorts the index can
// serve.
IndexDef ix(const QString &name,
            QStringList fields,
            bool unique = false,
            bool caseInsensitive = false)
{
    return IndexDef{name, std::move(fields), unique, caseInsensitive};
}

// The order of the fields here becomes the column order in CREATE TABLE. Changing a definition
// affects only files made afterwards: no code here alters a table that already exists.
QList<TableDef> buildTables()
{
    namespace Tb = StoredNames::Tables;
    namespace Fl = StoredNames::Files;
    namespace F = StoredNames::Fields;
    namespace I = StoredNames::Indexes;
    using T = FieldType;
    QList<TableDef> t;
    // The name index ignores case but is not unique, so it speeds up lookups by name without
    // refusing two profiles of the same name.
    t.append(TableDef{Tb::profile,
                      Fl::profileFile,
                      {f(F::id, T::AutoInc),
                       f(F::profileName, T::String, 50, true),
                       f(F::profileRetailPrice, T::Money, 0, true),
                       f(F::profileWholesalePrice, T::Money),
                       f(F::profileMaxArea, T::Float),
                       f(F::profileMaxWidth, T::Float),
                       f(F::profileMassPerSquareMetre, T::Float)},
                      {ix(I::profileById, {F::id}, true),
                       ix(I::profileByName, {F::profileName}, false, true),
                       // Serves the profile filter's ORDER BY PMaxWidth.
                       ix(I::profileByMaxWidth, {F::profileMaxWidth})}});
    t.append(TableDef{Tb::mechanism,
                      Fl::mechanismFile,
                      {f(F::mechanismName, T::String, 50),
                       f(F::mechanismPrice, T::Money),
                       f(F::mechanismLoad, T::SmallInt),
                       f(F::id, T::AutoInc)},
                      {}});
    t.append(TableDef{Tb::lock,
                      Fl::lockFile,
                      {f(F::lockName, T::String, 50, true),
                       f(F::lockPrice, T::Money, 0, true),
                       f(F::lockComment, T::Memo, 100),
                       f(F::id, T::AutoInc)},
                      {}});
    t.append(TableDef{Tb::attribute,
                      Fl::attributeFile,
                      {f(F::attributeName, T::String, 50),
                       f(F::attributePrice, T::Money),
                       f(F::attributeComment, T::Memo, 100),
                       f(F::attributeIsPercent, T::Boolean),
                       f(F::id, T::AutoInc)},
                      {}});
    t.append(TableDef{Tb::item,
                      Fl::itemFile,
                      {f(F::id, T::AutoInc),
                       f(F::itemOrderId, T::Integer),
                       f(F::itemWidth, T::Integer, 0, true),
                       f(F::itemHeight, T::Integer, 0, true),
                       f(F::itemProfile, T::String, 255),
                       f(F::itemMechanism, T::String, 255),
                       f(F::itemLock, T::String, 255),
                       f(F::itemAttributes, T::String, 255),
                       f(F::itemPrice, T::Money, 0, true),
                       f(F::itemColor, T::String, 255),
                       f(F::itemCostPrice, T::Money)},
                      {ix(I::itemsByOrder, {F::itemOrderId})}});
    t.append(
        TableDef{Tb::order,
                 Fl::orderFile,
                 {f(F::orderId, T::AutoInc),
                  f(F::orderNumber, T::Float),
                  f(F::customerName, T::String, 255),
                  f(F::customerAddress, T::String, 255),
                  f(F::customerTelephone, T::String, 50),
                  f(F::orderTakenDate, T::Date),
                  f(F::orderDueDate, T::Date),
                  f(F::orderPrice, T::Money),
                  f(F::orderAdvance, T::Money),
                  f(F::orderRemainder, T::Money),
                  f(F::orderCostPrice, T::Money),
                  f(F::orderDelivery, T::Money)},
                 // Serve the order register: newest first, with every field a search
                 // compares, so that a search reads the index alone; and the date range.
                 {ix(I::ordersByNumber,
                     {F::orderNumber, F::customerName, F::customerTelephone, F::orderTakenDate}),
                  ix(I::ordersByDate, {F::orderTakenDate})}});
    return t;
}

// Tables that createMissingTables() can bring to a folder lacking them. One kept in another's file
// must give the same file name as its host and the host's exact table name in inFileOf: the file
// is found by the first, and createTableFile() matches the second with case respected. The host
// must have a file of its own, because hosted tables are looked up one level deep only.
QList<TableDef> buildAddedTables()
{
    namespace Tb = StoredNames::Tables;
    namespace Fl = StoredNames::Files;
    namespace F = StoredNames::Fields;
    namespace I = StoredNames::Indexes;
    using T = FieldType;
    QList<TableDef> t;
    // Keyed by the profile's name, as the order items name their profile.
    t.append(TableDef{Tb::profileGeometry,
                      Fl::profileGeometryFile,
                      {f(F::id, T::AutoInc),
                       f(F::geometryProfile, T::String, 50, true),
                       f(F::geometrySlatHeight, T::Integer),
                       f(F::geometryEndSlatHeight, T::Integer),
                       f(F::geometryWidthDeduction, T::Integer),
                       f(F::geometryGuideWidth, T::Integer),
                       f(F::geometryShaftDeduction, T::Integer),
                       f(F::geometryRollIn, T::Integer)},
                      {ix(I::geometryByProfile, {F::geometryProfile})}});
    t.append(TableDef{Tb::boxSize,
                      Fl::boxSizeFile,
                      {f(F::id, T::AutoInc),
                       f(F::boxProfile, T::String, 50, true),
                       f(F::boxUpToHeight, T::Integer, 0, true),
                       f(F::boxBox, T::Integer, 0, true)},
                      {ix(I::boxByProfile, {F::boxProfile, F::boxUpToHeight})}});
    // Statuses and payments in one table, so that a BD folder attaches one file more for both
    // (SQLite attaches at most ten): an order's latest status row (the highest ID of its kind)
    // holds its status now.
    t.append(TableDef{Tb::orderHistory,
                      Fl::orderHistoryFile,
                      {f(F::id, T::AutoInc),
                       f(F::historyOrder, T::Integer, 0, true),
                       f(F::historyKind, T::SmallInt, 0, true),
                       f(F::historyStatus, T::SmallInt),
                       f(F::historyWhen, T::String, 19, true),
                       f(F::historySeat, T::String, 100),
                       f(F::historyPaidOn, T::Date),
                       f(F::historyAmount, T::Money),
                       f(F::historyPaidBy, T::SmallInt),
                       f(F::historyNote, T::String, 255),
                       f(F::historyCancelled, T::Boolean),
                       f(F::historyCancelWhen, T::String, 19),
                       f(F::historyCancelSeat, T::String, 100)},
                      {ix(I::historyByOrder, {F::historyOrder, F::historyKind, F::id})}});
    // Kept in the geometry's file: a BD folder attaches no more files for it.
    t.append(TableDef{Tb::color,
                      Fl::profileGeometryFile,
                      {f(F::id, T::AutoInc),
                       f(F::colorName, T::String, 50, true),
                       f(F::colorSurcharge, T::Float)},
                      {},
                      Tb::profileGeometry});
    return t;
}

// Makes the table file `path` holding the table `def` and its indexes; removes what it made
// when it fails. Returns the failure's text, empty on success.
QString createTableFile(const QString &path, const TableDef &def)
{
    // The first failure's text is kept here, and once it is set no later statement runs. It
    // outlives the inner block, whose end destroys the query and then the SqliteFile, so that the
    // file is let go before it may be removed.
    QString error;
    {
        SqliteFile file(path);
        if (!file.isOpen()) {
            error = file.openError().text();
        } else {
            QSqlQuery q(file.db());
            // One transaction covers the table, its indexes and the tables hosted in the file. No
            // ROLLBACK is needed on failure, because the whole file is deleted below.
            if (!q.exec(QStringLiteral("BEGIN")))
                error = q.lastError().text();
            // The table, and those its file holds too.
            QStringList statements = Schema::createStatements(def);
            for (const TableDef &other : Schema::allTables())
                if (other.inFileOf == def.table)
                    statements += Schema::createStatements(other);
            for (const QString &stmt : statements) {
                if (!error.isEmpty())
                    break;
                if (!q.exec(stmt))
                    error = q.lastError().text();
            }
            if (error.isEmpty() && !q.exec(QStringLiteral("COMMIT")))
                error = q.lastError().text();
        }
    }
    if (!error.isEmpty())
        QFile::remove(path);
    return error;
}

// SQLite does not bound a column by its declared type, so ranges and lengths are enforced with
// CHECK constraints. Each lets NULL through, leaving NOT NULL to decide whether a value may be
// missing.
QString columnDef(const FieldDef &d)
{
    const QString c = Schema::quoted(d.name);
    QString s = c + QLatin1Char(' ');
    switch (d.type) {
    case FieldType::AutoInc:
        // Returns at once, so `required` adds nothing to a key column. AUTOINCREMENT keeps the ID
        // of a deleted row from being given out again, so the highest ID is also the latest row.
        return s + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Integer:
        s += QStringLiteral("INTEGER CHECK (%1 IS NULL OR %1 BETWEEN -2147483648 AND 2147483647)")
                 .arg(c);
        break;
    case FieldType::SmallInt:
        s += QStringLiteral("INTEGER CHECK (%1 IS NULL OR %1 BETWEEN -32768 AND 32767)").arg(c);
        break;
    case FieldType::Boolean:
        s += QStringLiteral("INTEGER CHECK (%1 IS NULL OR %1 IN (0, 1))").arg(c);
        break;
    case FieldType::Money:
    case FieldType::Float:
        s += QStringLiteral("REAL");
        break;
    case FieldType::String:
        // arg() replaces every %1 with the quoted name, then %2 with the size: a field "A" of size
        // 50 gives TEXT CHECK ("A" IS NULL OR length("A") <= 50). SQLite's length() counts
        // characters, not bytes, so Cyrillic text gets the full 50.
        s += QStringLiteral("TEXT CHECK (%1 IS NULL OR length(%1) <= %2)").arg(c).arg(d.size);
        break;
    case FieldType::Memo:
        // The size of a Memo is not enforced: a field defined with 100 still takes longer text.
        s += QStringLiteral("TEXT");
        break;
    case FieldType::Date:
        s += QStringLiteral("TEXT");
        break;
    }
    if (d.required)
        s += QStringLiteral(" NOT NULL");
    return s;
}

} // namespace

namespace Schema {

// Doubles the quotes inside the name, as SQL requires: a"b becomes "a""b". Quoting also keeps the
// case of a name and allows reserved words.
QString quoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The list is built on the first call and never changed, so references into it stay valid until
// the program ends.
const QList<TableDef> &tables()
{
    static const QList<TableDef> defs = buildTables();
    return defs;
}

const QList<TableDef> &addedTables()
{
    static const QList<TableDef> defs = buildAddedTables();
    return defs;
}

const QList<TableDef> &allTables()
{
    static const QList<TableDef> defs = tables() + addedTables();
    return defs;
}

// Gives the table whose file holds `tableName`: the host for a hosted table (profileGeometry for
// color), otherwise the table itself in the spelling of its definition. An unknown name comes back
// unchanged, where table() would throw.
QString fileSchema(const QString &tableName)
{
    for (const TableDef &d : allTables())
        if (d.table.compare(tableName, Qt::CaseInsensitive) == 0)
            return d.inFileOf.isEmpty() ? d.table : d.inFileOf;
    return tableName;
}

bool isAddedTable(const QString &tableName)
{
    for (const TableDef &d : addedTables())
        if (d.table.compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The reference points into the static list, so callers may keep it. An unknown name throws, so
// there is no empty result to check for.
const TableDef &table(const QString &tableName)
{
    for (const TableDef &d : allTables())
        if (d.table.compare(tableName, Qt::CaseInsensitive) == 0)
            return d;
    throw AppError(QStringLiteral("Table '%1' not found").arg(tableName));
}

// The result follows the order of `names`, not that of the table, and a name given twice appears
// twice. Spelling comes from the definition. The first unknown name throws, so a partial list is
// never returned.
FieldDefs fields(const QString &tableName, const QStringList &names)
{
    const TableDef &d = table(tableName);
    FieldDefs out;
    for (const QString &n : names) {
        bool found = false;
        for (const FieldDef &fd : d.fields) {
            if (fd.name.compare(n, Qt::CaseInsensitive) == 0) {
                out.append(fd);
                found = true;
                break;
            }
        }
        if (!found)
            throw AppError(QStringLiteral("%1: Field '%2' not found").arg(tableName, n));
    }
    return out;
}

// The table's statement comes first because the index statements refer to it. No transaction is
// included: the callers open one around the whole list.
QStringList createStatements(const TableDef &def, const QString &schemaName)
{
    QStringList cols;
    for (const FieldDef &d : def.fields)
        cols.append(columnDef(d));
    QStringList out;
    out.append(QStringLiteral("CREATE TABLE %1.%2 (%3)")
                   .arg(quoted(schemaName), quoted(def.table), cols.join(QStringLiteral(", "))));
    for (const IndexDef &ix : def.indexes) {
        QStringList ixCols;
        // SQLite uses an index for a comparison only when their collations agree, so queries need
        // NOCASE too to profit from it. NOCASE folds ASCII letters only; Cyrillic letters still
        // differ by case.
        for (const QString &c : ix.fields)
            ixCols.append(quoted(c)
                          + (ix.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString()));
        // SQLite takes the schema before the index name and a bare table name after ON, as in
        // CREATE INDEX "s"."i" ON "t" (...).
        out.append(QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
                       .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                            quoted(schemaName),
                            quoted(ix.name),
                            quoted(def.table),
                            ixCols.join(QStringLiteral(", "))));
    }
    return out;
}

void createTables(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("Папка базы данных «%1» не найдена").arg(folder));
    // Hidden and system files are listed too, since QDir::Files alone leaves hidden ones out. All
    // names are checked before anything is made, and without regard to case, so a folder holding
    // even one table file is refused untouched.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const TableDef &def : allTables())
        for (const QString &e : entries)
            if (e.compare(def.file, Qt::CaseInsensitive) == 0)
                throw AppError(QStringLiteral("Файл таблицы «%1» уже есть").arg(dir.filePath(e)));

    for (const TableDef &def : allTables()) {
        if (!def.inFileOf.isEmpty())
            continue; // made with the table whose file holds it
        const QString path = dir.filePath(def.file);
        const QString error = createTableFile(path, def);
        if (!error.isEmpty())
            throw AppError(
                QStringLiteral("Cannot create the table file \"%1\": %2").arg(path, error));
    }
}

// A folder that is absent or not writable gives an empty list, not an error. The result names
// table files only: a table added inside an existing file is not reported.
QStringList createMissingTables(const QString &folder)
{
    const QDir dir(folder);
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isWritable())
        return {};
    QStringList made;
    for (const TableDef &def : addedTables()) {
        if (!def.inFileOf.isEmpty())
            continue; // below
        // Reads the folder anew at each call, so that the second check, after the build, notices a
        // file another process put there meanwhile.
        const auto present = [&] {
            for (const QString &e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
                if (e.compare(def.file, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        if (present())
            continue;
        // Built under a name of its own and renamed, so that the table file appears whole.
        const QString path = dir.filePath(def.file);
        // The process ID keeps two programs working in the same folder from building into one
        // file: process 4120 builds ".NAME.new-4120".
        const QString building = dir.filePath(
            QStringLiteral(".%1.new-%2").arg(def.file).arg(QCoreApplication::applicationPid()));
        // A leftover from an interrupted run under the same process ID would already hold the
        // table, and CREATE TABLE would fail on it.
        QFile::remove(building);
        const QString error = createTableFile(building, def);
        if (!error.isEmpty())
            throw AppError(
                QStringLiteral("Файл таблицы «%1» не удалось создать: %2").arg(path, error));
        // If the table file has appeared since the first check, it is kept and the one built here
        // is dropped. QFile::rename() does not overwrite, so an existing file cannot be replaced
        // even between this check and the rename.
        if (!present() && !QFile::rename(building, path)) {
            QFile::remove(building);
            throw AppError(QStringLiteral("Файл таблицы «%1» не удалось создать").arg(path));
        }
        QFile::remove(building);
        made.append(path);
    }
    // A table kept in another's file, added since that file was made: created in it.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The folder was listed again after the first loop, so files just made are included. Those
    // already hold their hosted tables, and the query below then finds nothing to add.
    for (const TableDef &def : addedTables()) {
        if (def.inFileOf.isEmpty())
            continue;
        QString path;
        for (const QString &e : entries)
            if (e.compare(def.file, Qt::CaseInsensitive) == 0)
                path = dir.filePath(e);
        if (path.isEmpty())
            continue;
        QString error;
        {
            SqliteFile file(path);
            if (!file.isOpen()) {
                error = file.openError().text();
            } else {
                QSqlQuery q(file.db());
                // SQLite treats table names that differ only in ASCII case as the same, so the
                // check does too; otherwise CREATE TABLE could run against a table already there.
                q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                         "name = ? COLLATE NOCASE"));
                q.addBindValue(def.table);
                if (!q.exec()) {
                    error = q.lastError().text();
                } else if (!q.next()) {
                    q.finish();
                    // IMMEDIATE takes the write lock at the start, so a competing writer is met
                    // here and not halfway through the statements.
                    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
                        error = q.lastError().text();
                    for (const QString &stmt : createStatements(def)) {
                        if (!error.isEmpty())
                            break;
                        if (!q.exec(stmt))
                            error = q.lastError().text();
                    }
                    if (error.isEmpty() && !q.exec(QStringLiteral("COMMIT")))
                        error = q.lastError().text();
                    // This file already holds another table's rows, so a failure is undone by
                    // rollback and the file is kept, unlike in createTableFile(). When BEGIN
                    // itself failed there is nothing to roll back; the result is ignored and
                    // `error` keeps the first cause.
                    if (!error.isEmpty())
                        q.exec(QStringLiteral("ROLLBACK"));
                }
            }
        }
        if (!error.isEmpty())
            throw AppError(QStringLiteral("Таблицу %1 не удалось создать в файле «%2»: %3")
                               .arg(def.table, path, error));
    }
    return made;
}

} // namespace Schema
