/*
 * Holds the description of the database's tables, fields and indexes, and creates them as SQLite
 * files, one file per table. The list is built once, on first use, and table() and fields() look
 * things up in it. createStatements() turns one description into SQL, with columnDef() supplying
 * the type and checks of each column, and createTables() runs that SQL for each table in a folder
 * that must not hold such files yet.
 */
#include "Schema.h"

#include "AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

FieldDef f(const char *name, FieldType type, int size = 0, bool required = false)
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.type = type;
    d.size = size;
    d.required = required;
    // The database assigns these values itself, so they are not for editing.
    d.readOnly = type == FieldType::AutoInc;
    return d;
}

IndexDef ix(const char *name, QStringList fields, bool unique = false, bool caseInsensitive = false)
{
    return IndexDef{QString::fromLatin1(name), std::move(fields), unique, caseInsensitive};
}

// Field names become column names in the files, so a change here does not reach tables that were
// created before it.
QList<TableDef> buildTables()
{
    using T = FieldType;
    QList<TableDef> t;
    t.append(TableDef{QStringLiteral("Profil"), QStringLiteral("Profil.DB"),
                      {f("ID", T::AutoInc), f("PName", T::String, 50, true), f("PPrice", T::Money, 0, true),
                       f("PPrice2", T::Money), f("PMaxSq", T::Float), f("PMaxWidth", T::Float),
                       f("PMas", T::Float)},
                      {ix("ProfilIndex1", {QStringLiteral("ID")}, true),
                       ix("INDName", {QStringLiteral("PName")}, false, true),
                       // Serves the profile filter's ORDER BY PMaxWidth.
                       ix("ProfilMaxWidth", {QStringLiteral("PMaxWidth")})}});
    t.append(TableDef{QStringLiteral("Mexanixm"), QStringLiteral("Mexanixm.db"),
                      {f("MName", T::String, 50), f("MPrice", T::Money), f("MMass", T::SmallInt),
                       f("ID", T::AutoInc)},
                      {}});
    // The size given for a Memo sets no limit in the table: columnDef() writes plain TEXT for it.
    t.append(TableDef{QStringLiteral("Lock"), QStringLiteral("Lock.db"),
                      {f("LName", T::String, 50, true), f("LPrice", T::Money, 0, true),
                       f("LComent", T::Memo, 100), f("ID", T::AutoInc)},
                      {}});
    t.append(TableDef{QStringLiteral("Atribute"), QStringLiteral("Atribute.db"),
                      {f("AName", T::String, 50), f("APrice", T::Money), f("AComent", T::Memo, 100),
                       f("APercent", T::Boolean), f("ID", T::AutoInc)},
                      {}});
    // The index on ZID is not unique, so several rows can carry the same ZID, and the field may
    // also be null.
    t.append(TableDef{QStringLiteral("Davirid"), QStringLiteral("Davirid.DB"),
                      {f("ID", T::AutoInc), f("ZID", T::Integer), f("RWidth", T::Integer, 0, true),
                       f("RHeigth", T::Integer, 0, true), f("RProfil", T::String, 255),
                       f("RMexanizm", T::String, 255), f("RLock", T::String, 255),
                       f("RAtributs", T::String, 255), f("RPrice", T::Money, 0, true),
                       f("RColor", T::String, 255), f("PSelfPrice", T::Money)},
                      {ix("_tamzid", {QStringLiteral("ZID")})}});
    t.append(TableDef{QStringLiteral("Zakaz"), QStringLiteral("Zakaz.DB"),
                      {f("ZID", T::AutoInc), f("ZNumber", T::Float), f("ZName", T::String, 255),
                       f("ZAdres", T::String, 255), f("ZTelephone", T::String, 50),
                       f("ZDateIn", T::Date), f("ZDateOut", T::Date), f("ZPrice", T::Money),
                       f("ZAvans", T::Money), f("ZOstatok", T::Money), f("ZSelfPrice", T::Money),
                       f("ZDostavka", T::Money)},
                      // Serve the order register: newest first, with every field a search
                      // compares, so that a search reads the index alone; and the date range.
                      {ix("ZakazNumber", {QStringLiteral("ZNumber"), QStringLiteral("ZName"), QStringLiteral("ZTelephone"),
                                          QStringLiteral("ZDateIn")}),
                       ix("ZakazDateIn", {QStringLiteral("ZDateIn")})}});
    return t;
}

// PName, a required String of size 50, becomes "PName" TEXT CHECK ("PName" IS NULL OR
// length("PName") <= 50) NOT NULL. The checks are needed because SQLite's column types alone
// enforce neither a length nor a range.
QString columnDef(const FieldDef &d)
{
    const QString c = Schema::quoted(d.name);
    QString s = c + QLatin1Char(' ');
    switch (d.type) {
    // Returns early, as a primary key needs no NOT NULL here. SQLite accepts AUTOINCREMENT only on
    // a column declared exactly INTEGER PRIMARY KEY, and it then does not reuse the numbers of
    // deleted rows.
    case FieldType::AutoInc: return s + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Integer:
        s += QStringLiteral("INTEGER CHECK (%1 IS NULL OR %1 BETWEEN -2147483648 AND 2147483647)").arg(c);
        break;
    case FieldType::SmallInt:
        // SQLite integers go up to 64 bits, so the range is checked here: 32767 passes, 32768 is
        // refused, and null passes unless the field is required.
        s += QStringLiteral("INTEGER CHECK (%1 IS NULL OR %1 BETWEEN -32768 AND 32767)").arg(c);
        break;
    case FieldType::Boolean: s += QStringLiteral("INTEGER CHECK (%1 IS NULL OR %1 IN (0, 1))").arg(c); break;
    case FieldType::Money:
    case FieldType::Float: s += QStringLiteral("REAL"); break;
    case FieldType::String:
        s += QStringLiteral("TEXT CHECK (%1 IS NULL OR length(%1) <= %2)").arg(c).arg(d.size);
        break;
    case FieldType::Memo: s += QStringLiteral("TEXT"); break;
    // SQLite has no date type of its own, so dates are kept as text.
    case FieldType::Date: s += QStringLiteral("TEXT"); break;
    }
    if (d.required)
        s += QStringLiteral(" NOT NULL");
    return s;
}

} // namespace

namespace Schema {

// Doubles any quote inside the name, as SQL requires: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The list lives until the program ends and does not change, so the references that tables() and
// table() return can be kept.
const QList<TableDef> &tables()
{
    static const QList<TableDef> defs = buildTables();
    return defs;
}

const TableDef &table(const QString &tableName)
{
    for (const TableDef &d : tables())
        if (d.table.compare(tableName, Qt::CaseInsensitive) == 0)
            return d;
    throw AppError(QStringLiteral("Table '%1' not found").arg(tableName));
}

// The result follows the order of names, not that of the table, and takes the spelling from the
// table. A name given twice comes out twice; an unknown one throws.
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

// The table comes first, because the index statements refer to it and the caller runs them in this
// order.
QStringList createStatements(const TableDef &def, const QString &schemaName)
{
    QStringList cols;
    for (const FieldDef &d : def.fields)
        cols.append(columnDef(d));
    QStringList out;
    out.append(QStringLiteral("CREATE TABLE %1.%2 (%3)")
                   .arg(quoted(schemaName), quoted(def.table), cols.join(QStringLiteral(", "))));
    for (const IndexDef &ix : def.indexes) {
        // NOCASE makes the index ignore case for the letters A to Z only; SQLite does not fold
        // other alphabets.
        QStringList ixCols;
        for (const QString &c : ix.fields)
            ixCols.append(quoted(c) + (ix.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString()));
        // SQLite wants the schema name on the index and not on the table: with schema main, the
        // first index of Profil reads CREATE UNIQUE INDEX "main"."ProfilIndex1" ON "Profil"
        // ("ID").
        out.append(QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
                       .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(schemaName),
                            quoted(ix.name), quoted(def.table), ixCols.join(QStringLiteral(", "))));
    }
    return out;
}

// Looks for existing files of all tables before making the first one, so a folder that already
// holds one of them is refused unchanged.
void createTables(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("The database folder \"%1\" does not exist").arg(folder));
    // Hidden and system entries are listed too, so that they also count as existing. The
    // comparison ignores case: a file named profil.db blocks Profil.DB.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const TableDef &def : tables())
        for (const QString &e : entries)
            if (e.compare(def.file, Qt::CaseInsensitive) == 0)
                throw AppError(QStringLiteral("The table file \"%1\" already exists").arg(dir.filePath(e)));

    // Qt connection names are shared by the whole process; the atomic counter gives calls running
    // at the same time different names.
    static std::atomic<int> counter{0};
    for (const TableDef &def : tables()) {
        const QString path = dir.filePath(def.file);
        const QString conn = QStringLiteral("shutter-create-%1").arg(++counter);
        QString error;
        {
            // The connection and its query live in this inner block so that both are gone before
            // removeDatabase(), which must not find the connection in use. The error text is kept
            // outside for that reason.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(path);
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                // One transaction covers a table and its indexes. After an error the remaining
                // statements and the COMMIT are skipped, and closing the connection rolls the work
                // back.
                if (!q.exec(QStringLiteral("BEGIN")))
                    error = q.lastError().text();
                for (const QString &stmt : createStatements(def)) {
                    if (!error.isEmpty())
                        break;
                    if (!q.exec(stmt))
                        error = q.lastError().text();
                }
                if (error.isEmpty() && !q.exec(QStringLiteral("COMMIT")))
                    error = q.lastError().text();
                q.finish();
                // Lets go of the statement, which would otherwise still refer to the connection
                // while it closes.
                q = QSqlQuery();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(conn);
        if (!error.isEmpty()) {
            // SQLite may have made the file before the failure; left in place, it would make the
            // next attempt stop at the check for existing files.
            QFile::remove(path);
            throw AppError(QStringLiteral("Cannot create the table file \"%1\": %2").arg(path, error));
        }
    }
}

} // namespace Schema
