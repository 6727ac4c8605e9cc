#include "TableBackup.h"

#include "FolderSwap.h"

#include "AppError.h"
#include "Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <atomic>

#include <sqlite3.h>

namespace {

// Local time to the second, without colons, so that it can be part of a folder name: at 09:05:07
// it ends in 090507. Names made this way sort by time.
QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// The file of `def` in `folder`, matched without regard to case; empty when there is none.
QString findTableFile(const QString &folder, const TableDef &def)
{
    // Hidden and system files are listed too, since a table file carrying such an attribute would
    // otherwise count as missing.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(def.file, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(e);
    return {};
}

// A connection of its own to one file, opened through a URI so that nothing is ever created.
class FileConnection
{
public:
    // Each connection gets a name of its own from the counter, because addDatabase() replaces an
    // existing connection of the same name.
    FileConnection(const QString &path, bool readOnly)
        : m_name(QStringLiteral("shutter-backup-%1").arg(++s_counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The path is percent-encoded as a URL, since a character such as ? or # in a folder name
        // would otherwise end the path within the URI. Neither mode creates a missing file.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        // A writer of the running calculator holds the file briefly: wait for it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000")
                             + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        if (!db.open())
            throw AppError(QStringLiteral("Не удалось открыть файл таблицы «%1»: %2").arg(path, db.lastError().text()));
    }
    ~FileConnection()
    {
        {
            // The handle lives in an inner block because removeDatabase() expects no QSqlDatabase
            // or query to be using the connection any more. For the same reason, code using this
            // class declares its query after the connection, so that the query is destroyed first.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    static inline std::atomic<int> s_counter{0};
    QString m_name;
};

void checkTableFile(const QString &path, const TableDef &def)
{
    FileConnection c(path, true);
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        throw AppError(QStringLiteral("Файл таблицы «%1» повреждён: %2").arg(path, q.lastError().text()));
    // A sound file answers with the single row "ok"; otherwise each row describes a problem, and
    // the first three go into the message.
    QStringList problems;
    while (q.next())
        problems.append(q.value(0).toString());
    q.finish();
    if (problems != QStringList({QStringLiteral("ok")}))
        throw AppError(QStringLiteral("Файл таблицы «%1» повреждён: %2")
                           .arg(path, problems.mid(0, 3).join(QStringLiteral("; "))));
    q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    q.addBindValue(def.table);
    if (!q.exec())
        throw AppError(QStringLiteral("Файл таблицы «%1» не читается: %2").arg(path, q.lastError().text()));
    QStringList columns;
    // Lowered on both sides of the comparison, as SQLite ignores case in column names.
    while (q.next())
        columns.append(q.value(0).toString().toLower());
    q.finish();
    if (columns.isEmpty())
        throw AppError(QStringLiteral("В файле «%1» нет таблицы %2").arg(path, def.table));
    for (const FieldDef &f : def.fields)
        if (!columns.contains(f.name.toLower()))
            throw AppError(QStringLiteral("В таблице %1 файла «%2» нет поля %3").arg(def.table, path, f.name));
}

// How the copy of one file lets a running program write meanwhile: it reads the file a few
// pages at a time, each step a read transaction of its own, so that a writer waits for one step
// at most (well within its wait for a busy file), never for the whole copy. A write between two
// steps makes SQLite begin the copy again from the first page, which keeps the copy a picture of
// the file at one moment; a file that is written again and again gives up after so many tries.
constexpr int kPagesPerStep = 64;      // 256 KB of 4 KB pages
constexpr int kStepWaitMs = 5;         // a writer holds the file for a moment: the step waits
constexpr int kBusyTriesPerStep = 2000; // ... this many times at most (10 s)
constexpr int kRestartsAllowed = 20;

// A SQLite handle of its own, closed at the end of the scope.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }
};

void copyTable(const QString &from, const QString &to)
{
    const auto failed = [&from](const QString &why) {
        return AppError(QStringLiteral("Не удалось скопировать файл таблицы «%1»: %2").arg(from, why));
    };
    Handle source, copy;
    // Opened through a URI read-only, so that nothing is ever created or changed in the folder.
    const QByteArray uri =
        QUrl::fromLocalFile(QFileInfo(from).absoluteFilePath()).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &source.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        throw failed(source.error());
    if (QFileInfo::exists(to))
        throw failed(QStringLiteral("файл «%1» уже есть").arg(to));
    if (sqlite3_open_v2(QFile::encodeName(to).constData(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        throw failed(copy.error());
    sqlite3_backup *backup = sqlite3_backup_init(copy.db, "main", source.db, "main");
    if (!backup)
        throw failed(copy.error());
    int rc = SQLITE_OK, busy = 0, restarts = 0, left = -1;
    while (true) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > kBusyTriesPerStep)
                break;
            sqlite3_sleep(kStepWaitMs);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        busy = 0;
        const int now = sqlite3_backup_remaining(backup);
        if (left >= 0 && now > left && ++restarts > kRestartsAllowed)
            break;
        left = now;
    }
    const bool done = rc == SQLITE_DONE;
    const QString why = restarts > kRestartsAllowed
                            ? QStringLiteral("файл всё время изменяется; повторите копирование позже")
                        : rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                            ? QStringLiteral("файл занят другой программой и не освобождается")
                            : QString::fromUtf8(sqlite3_errstr(rc));
    if (sqlite3_backup_finish(backup) != SQLITE_OK && done)
        throw failed(copy.error());
    if (!done)
        throw failed(why);
}

// Removes a folder this command made.
void removeMade(const QString &folder)
{
    // An empty path means that nothing was made yet. Without this test QDir would take it as the
    // current directory and delete that.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

// Every table file of `source` copied into the folder `building`, which is then checked.
void copyTablesInto(const QString &source, const QString &building)
{
    for (const TableDef &def : Schema::tables()) {
        const QString file = findTableFile(source, def);
        if (file.isEmpty())
            throw AppError(QStringLiteral("В папке «%1» нет файла таблицы %2").arg(source, def.file));
        // The copy keeps the file's own name, so that the folder works as a BD folder.
        copyTable(file, QDir(building).filePath(QFileInfo(file).fileName()));
    }
    // The copies are checked, not the originals, so an error made while copying is found as well.
    checkTableFolder(building);
}

} // namespace

void checkTableFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("Папка «%1» не найдена").arg(folder));
    for (const TableDef &def : Schema::tables()) {
        const QString path = findTableFile(folder, def);
        if (path.isEmpty())
            throw AppError(QStringLiteral("В папке «%1» нет файла таблицы %2").arg(folder, def.file));
        checkTableFile(path, def);
    }
}

QString backupTables(const QString &source, const QString &dest)
{
    // Declared outside the try block so that the catch block can see it; it stays empty until
    // there is a folder to clean up.
    QString building;
    try {
        if (!QFileInfo(source).isDir())
            throw AppError(QStringLiteral("Папка базы «%1» не найдена").arg(source));
        if (!QDir().mkpath(dest))
            throw AppError(QStringLiteral("Не удалось создать папку «%1»").arg(dest));
        const QString name = QStringLiteral("BD-") + stamp();
        const QString target = QDir(dest).filePath(name);
        // Reached when two backups are started within the same second.
        if (QFileInfo::exists(target))
            throw AppError(QStringLiteral("Папка «%1» уже есть").arg(target));
        building = QDir(dest).filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
        // Clears what an interrupted run may have left under this name, as mkdir() would fail on
        // an existing folder.
        removeMade(building);
        if (!QDir().mkdir(building))
            throw AppError(QStringLiteral("Не удалось создать папку «%1»").arg(building));
        copyTablesInto(source, building);
        // The last step, so a folder under the final name holds a complete, checked set. Both
        // names lie in `dest`, which keeps this a plain rename.
        if (!QDir().rename(building, target))
            throw AppError(QStringLiteral("Не удалось переименовать «%1» в «%2»").arg(building, target));
        return target;
    } catch (...) {
        removeMade(building);
        throw;
    }
}

QString restoreTables(const QString &source, const QString &bdFolder)
{
    // Cleaning drops a trailing slash, which would make fileName() empty: "/data/BD/" becomes
    // "/data/BD", and the building folder is "/data/.BD.restoring".
    const QString bd = QDir::cleanPath(QFileInfo(bdFolder).absoluteFilePath());
    QString building;
    try {
        checkTableFolder(source);
        const QString name = QFileInfo(bd).fileName();
        const QDir parent = QFileInfo(bd).dir();
        building = parent.filePath(QLatin1Char('.') + name + QStringLiteral(".restoring"));
        removeMade(building);
        if (!QDir().mkdir(building))
            throw AppError(QStringLiteral("Не удалось создать папку «%1»").arg(building));
        copyTablesInto(source, building);
        const QString kept = bd + QStringLiteral(".before-restore-") + stamp();
        FolderSwapResult swapped;
        QString why;
        if (!swapFolderIn(building, bd, &swapped, &why))
            throw AppError(QStringLiteral("Не удалось поставить копию на место «%1»: %2").arg(bd, why));
        // From here the restored folder is in place. Clearing the path keeps the catch block from
        // deleting whatever stands under that name after the swap, which may be the former folder.
        building.clear();
        if (swapped.oldFolder.isEmpty())
            return {};
        // The folder that was in place is kept beside it under a dated name.
        if (!QDir().rename(swapped.oldFolder, kept))
            throw AppError(QStringLiteral("База восстановлена; прежняя папка осталась под именем «%1»").arg(swapped.oldFolder));
        // If the rename above throws, the restore has still taken effect, and the message tells
        // where the former folder is.
        return kept;
    } catch (...) {
        removeMade(building);
        throw;
    }
}
