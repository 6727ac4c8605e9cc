#include "ParadoxImport.h"

#include "ParadoxTable.h"

#include "data/AppError.h"
#include "data/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <atomic>
#include <cmath>
#include <csignal>
#include <limits>
#include <optional>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void onSignal(int)
{
    g_interrupted = 1;
}

void checkInterrupted()
{
    if (g_interrupted)
        throw AppError(QStringLiteral("The import was interrupted; nothing was written"));
}

using Schema::quoted;

// The entry of `dir` named `name` without regard to case (an exact match preferred).
QString findEntry(const QDir &dir, const QStringList &entries, const QString &name)
{
    QString found;
    for (const QString &e : entries) {
        if (e == name)
            return dir.filePath(e);
        if (found.isEmpty() && e.compare(name, Qt::CaseInsensitive) == 0)
            found = dir.filePath(e);
    }
    return found;
}

bool isSqliteFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::AutoInc: return QStringLiteral("auto-increment");
    case FieldType::String: return QStringLiteral("text");
    case FieldType::Money: return QStringLiteral("money");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::SmallInt: return QStringLiteral("small integer");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::Memo: return QStringLiteral("memo");
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::Date: return QStringLiteral("date");
    }
    return QString();
}

bool compatible(FieldType target, ParadoxTable::Kind k)
{
    using K = ParadoxTable::Kind;
    switch (target) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
        return k == K::Short || k == K::Long || k == K::AutoInc || k == K::Number || k == K::Bcd;
    case FieldType::Money:
    case FieldType::Float:
        return k == K::Short || k == K::Long || k == K::AutoInc || k == K::Currency || k == K::Number || k == K::Bcd;
    case FieldType::String:
    case FieldType::Memo: return k == K::Alpha || k == K::Memo;
    case FieldType::Boolean: return k == K::Logical;
    case FieldType::Date: return k == K::Date || k == K::Timestamp;
    }
    return false;
}

// A source value in the form our table stores it (DESIGN: REAL amounts, INTEGER, 0/1, ISO date).
QVariant storedValue(const FieldDef &def, const QVariant &v, int recno)
{
    if (v.isNull()) {
        if (def.required || def.type == FieldType::AutoInc)
            throw AppError(QStringLiteral("record %1: the required field '%2' has no value").arg(recno).arg(def.name));
        return QVariant();
    }
    switch (def.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        const bool small = def.type == FieldType::SmallInt;
        const double lo = small ? -32768.0 : double(std::numeric_limits<qint32>::min());
        const double hi = small ? 32767.0 : double(std::numeric_limits<qint32>::max());
        const double x = v.typeId() == QMetaType::Double ? v.toDouble() : double(v.toLongLong());
        if (std::floor(x) != x || x < lo || x > hi)
            throw AppError(QStringLiteral("record %1: field '%2' holds %3, which is not a %4 (%5 to %6)")
                               .arg(recno)
                               .arg(def.name)
                               .arg(x, 0, 'g', 15)
                               .arg(typeName(def.type))
                               .arg(lo, 0, 'f', 0)
                               .arg(hi, 0, 'f', 0));
        return QVariant(qint64(x));
    }
    case FieldType::Money:
    case FieldType::Float:
        return QVariant(v.typeId() == QMetaType::Double ? v.toDouble() : double(v.toLongLong()));
    case FieldType::String: {
        const QString s = v.toString();
        if (def.size > 0 && s.size() > def.size)
            throw AppError(QStringLiteral("record %1: field '%2' holds %3 characters, more than the %4 it can hold")
                               .arg(recno)
                               .arg(def.name)
                               .arg(s.size())
                               .arg(def.size));
        return QVariant(s);
    }
    case FieldType::Memo: return QVariant(v.toString());
    case FieldType::Boolean: return QVariant(qint64(v.toBool() ? 1 : 0));
    case FieldType::Date: return QVariant(v.toDate().toString(Qt::ISODate));
    }
    return QVariant();
}

// One SQLite connection of our own, closed and removed however the scope is left.
class Connection
{
public:
    explicit Connection(const QString &path)
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("paradox-import-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            throw AppError(QStringLiteral("cannot open the new table file \"%1\": %2").arg(path, db.lastError().text()));
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

ParadoxTableResult importTable(const TableDef &def, const QString &sourcePath, const QString &memoPath,
                               const QString &targetPath, int codePage)
{
    ParadoxTableResult result;
    result.table = def.table;
    result.sourceFile = sourcePath;

    if (isSqliteFile(sourcePath))
        throw AppError(QStringLiteral("the file is already a table of the new format, not a Paradox table"));

    ParadoxTable source(sourcePath, memoPath, codePage);
    result.codePage = source.codePage();

    // Fields are matched by name; the column order of the Paradox file carries no meaning.
    QList<int> columnOf;
    QStringList names;
    for (const FieldDef &f : def.fields) {
        const int c = source.columnIndex(f.name);
        if (c < 0) {
            if (f.required || f.type == FieldType::AutoInc)
                throw AppError(QStringLiteral("the table has no field '%1', which the new table requires").arg(f.name));
        } else if (!compatible(f.type, source.columns()[c].kind)) {
            throw AppError(QStringLiteral("field '%1' is of type %2, which cannot be stored as %3")
                               .arg(f.name, ParadoxTable::kindName(source.columns()[c].kind), typeName(f.type)));
        }
        columnOf.append(c);
        names.append(quoted(f.name));
    }
    for (const ParadoxTable::Column &c : source.columns()) {
        bool used = false;
        for (const FieldDef &f : def.fields)
            used = used || f.name.compare(c.name, Qt::CaseInsensitive) == 0;
        if (!used)
            result.ignoredFields.append(c.name);
    }

    Connection conn(targetPath);
    QSqlDatabase db = conn.db();
    if (!db.transaction())
        throw AppError(QStringLiteral("cannot write the new table file \"%1\": %2").arg(targetPath, db.lastError().text()));
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks.append(QStringLiteral("?"));
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(def.table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw AppError(QStringLiteral("cannot write the new table file \"%1\": %2").arg(targetPath, insert.lastError().text()));

    const int count = source.recordCount();
    for (int r = 0; r < count; ++r) {
        checkInterrupted();
        source.readRecord(r);
        for (int i = 0; i < def.fields.size(); ++i) {
            const QVariant v = columnOf[i] < 0 ? QVariant() : source.value(columnOf[i]);
            insert.bindValue(i, storedValue(def.fields[i], v, r + 1));
        }
        if (!insert.exec())
            throw AppError(QStringLiteral("record %1 cannot be stored: %2").arg(r + 1).arg(insert.lastError().databaseText()));
        ++result.read;
    }
    insert.finish();
    if (!db.commit())
        throw AppError(QStringLiteral("cannot write the new table file \"%1\": %2").arg(targetPath, db.lastError().text()));

    QSqlQuery countQuery(db);
    if (!countQuery.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(def.table))) || !countQuery.next())
        throw AppError(QStringLiteral("cannot read back the new table file \"%1\"").arg(targetPath));
    result.stored = countQuery.value(0).toInt();
    countQuery.finish();
    if (result.stored != result.read)
        throw AppError(QStringLiteral("%1 records were read but %2 rows were stored").arg(result.read).arg(result.stored));
    return result;
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

QList<ParadoxTableResult> importParadoxFolder(const ParadoxImportOptions &options,
                                              const std::function<void(const ParadoxTableResult &)> &progress)
{
    const QFileInfo sourceInfo(options.source);
    if (options.source.isEmpty() || !sourceInfo.isDir())
        throw AppError(QStringLiteral("The Paradox folder \"%1\" does not exist").arg(options.source));
    const QString source = sourceInfo.canonicalFilePath();

    if (options.destination.isEmpty())
        throw AppError(QStringLiteral("No folder given for the new BD folder"));
    const QString destination = cleanAbsolute(options.destination);
    const QFileInfo destInfo(destination);
    const QString name = destInfo.fileName();
    const QFileInfo parentInfo(destInfo.absolutePath());
    if (name.isEmpty() || !parentInfo.isDir())
        throw AppError(QStringLiteral("The folder \"%1\" that is to hold the new BD folder does not exist")
                           .arg(destInfo.absolutePath()));
    const QString parent = parentInfo.canonicalFilePath();
    const bool exists = destInfo.exists() || destInfo.isSymLink();
    if (exists && !options.force)
        throw AppError(QStringLiteral("The folder \"%1\" already exists; give --force to replace it").arg(destination));
    if (exists && (!destInfo.isDir() || destInfo.isSymLink()))
        throw AppError(QStringLiteral("\"%1\" exists and is not a folder; it is not replaced").arg(destination));
    const QString target = exists ? destInfo.canonicalFilePath() : QDir(parent).filePath(name);
    // Nothing is ever written into the source folder, and replacing the destination must not
    // remove the source with it.
    if (isSameOrInside(target, source))
        throw AppError(QStringLiteral("The new BD folder \"%1\" must not be the Paradox folder or lie inside it")
                           .arg(destination));
    if (isSameOrInside(source, target))
        throw AppError(QStringLiteral("The Paradox folder \"%1\" lies inside \"%2\", which would be replaced")
                           .arg(options.source, destination));

    // Every source file is looked up first, so that a missing one fails before any work.
    const QDir sourceDir(source);
    const QStringList entries = sourceDir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList sources, memos;
    for (const TableDef &def : Schema::tables()) {
        const QString path = findEntry(sourceDir, entries, def.file);
        if (path.isEmpty())
            throw AppError(QStringLiteral("The Paradox folder \"%1\" holds no table file \"%2\" (table %3)")
                               .arg(options.source, def.file, def.table));
        sources.append(path);
        memos.append(findEntry(sourceDir, entries, QFileInfo(path).completeBaseName() + QStringLiteral(".MB")));
    }

    QTemporaryDir work(QDir(parent).filePath(QLatin1Char('.') + name + QStringLiteral(".import-XXXXXX")));
    if (!work.isValid())
        throw AppError(QStringLiteral("Cannot create a working folder beside \"%1\": %2").arg(destination, work.errorString()));
    Schema::createTables(work.path());
    const QDir workDir(work.path());
    const QStringList created = workDir.entryList(QDir::Files);

    QList<ParadoxTableResult> results;
    const QList<TableDef> &defs = Schema::tables();
    for (int i = 0; i < defs.size(); ++i) {
        const TableDef &def = defs[i];
        const QString targetFile = findEntry(workDir, created, def.file);
        try {
            if (targetFile.isEmpty())
                throw AppError(QStringLiteral("the new table file \"%1\" was not created").arg(def.file));
            results.append(importTable(def, sources[i], memos[i], targetFile, options.codePage));
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("%1 (table %2): %3").arg(QDir::toNativeSeparators(sources[i]), def.table, e.text()));
        }
        if (progress)
            progress(results.last());
    }
    checkInterrupted();

    // All six tables are stored: put the folder in place.
    if (exists) {
        const QString old = QDir(parent).filePath(QLatin1Char('.') + name + QStringLiteral(".old-")
                                                  + QUuid::createUuid().toString(QUuid::Id128).left(12));
        if (!QDir().rename(target, old))
            throw AppError(QStringLiteral("Cannot move the existing folder \"%1\" aside; it is left as it was").arg(destination));
        if (!QDir().rename(work.path(), target)) {
            QDir().rename(old, target);
            throw AppError(QStringLiteral("Cannot put the new BD folder in place at \"%1\"; the old one is left as it was")
                               .arg(destination));
        }
        work.setAutoRemove(false);
        QDir(old).removeRecursively();
    } else {
        if (!QDir().rename(work.path(), target))
            throw AppError(QStringLiteral("Cannot put the new BD folder in place at \"%1\"").arg(destination));
        work.setAutoRemove(false);
    }
    return results;
}

namespace {

void printUsage(QTextStream &out)
{
    out << "usage: dbtool import [--force] [--codepage N] <Paradox folder> <new BD folder>\n"
           "  Reads the six Paradox tables (Profil.DB, Mexanixm.db, Lock.db, Atribute.db, Davirid.DB,\n"
           "  Zakaz.DB, with their .MB memo files) and writes them as a new BD folder.\n"
           "  --force        replace an existing BD folder (only after the import succeeded)\n"
           "  --codepage N   decode texts from code page N (e.g. 1251, 866) instead of the one\n"
           "                 each table's header states\n";
}

} // namespace

int runParadoxImport(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    ParadoxImportOptions options;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--force")) {
            options.force = true;
        } else if (a == QLatin1String("--codepage") || a.startsWith(QLatin1String("--codepage="))) {
            const QString value = a.contains(QLatin1Char('=')) ? a.section(QLatin1Char('='), 1)
                                                               : (i + 1 < args.size() ? args[++i] : QString());
            bool ok = false;
            options.codePage = value.toInt(&ok);
            if (!ok || options.codePage <= 0) {
                err << "dbtool import: '" << value << "' is not a code page number\n";
                printUsage(err);
                return 2;
            }
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printUsage(out);
            return 0;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            err << "dbtool import: unknown option " << a << "\n";
            printUsage(err);
            return 2;
        } else {
            positional.append(a);
        }
    }
    if (positional.size() != 2) {
        printUsage(err);
        return 2;
    }
    options.source = positional[0];
    options.destination = positional[1];

    g_interrupted = 0;
    auto previousInt = std::signal(SIGINT, onSignal);
    auto previousTerm = std::signal(SIGTERM, onSignal);
    int code = 0;
    try {
        importParadoxFolder(options, [&out](const ParadoxTableResult &r) {
            out << r.table << ": read " << r.read << " rows, stored " << r.stored << " rows\n";
            if (!r.ignoredFields.isEmpty())
                out << "  (fields not carried over: " << r.ignoredFields.join(QStringLiteral(", ")) << ")\n";
            out.flush();
        });
        out << "The new BD folder is ready: " << QDir::toNativeSeparators(cleanAbsolute(options.destination)) << "\n";
    } catch (const AppError &e) {
        out.flush();
        err << "dbtool import: " << e.text() << "\n";
        err << "Nothing was written.\n";
        code = 1;
    } catch (const std::exception &e) {
        out.flush();
        err << "dbtool import: " << e.what() << "\nNothing was written.\n";
        code = 1;
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return code;
}
