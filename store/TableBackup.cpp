#include "TableBackup.h"

#include "BackupName.h"

#include "FolderSwap.h"

#include "FolderLock.h"
#include "Schema.h"
#include "StoredNames.h"
#include "base/AppError.h"
#include "base/FileModes.h"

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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <windows.h>
#include <QUuid>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <sqlite3.h>

namespace {

QString stamp()
{
    return BackupName::stamp(QDateTime::currentDateTime());
}

// The file of `def` in `folder` as the program finds it: its own name, else the first matched
// without regard to case; empty when there is none. Entries that are no files (a FIFO, a device)
// count: the check names them.
QString findTableFile(const QString &folder, const TableDef &def)
{
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QString found;
    for (const QString &e : entries) {
        if (e == def.file)
            return QDir(folder).filePath(e);
        if (found.isEmpty() && e.compare(def.file, Qt::CaseInsensitive) == 0)
            found = QDir(folder).filePath(e);
    }
    return found;
}

// The indexes the program opens a table by (it refuses to start without them).
QStringList indexesOpenedBy(const TableDef &def)
{
    if (def.table == StoredNames::Tables::item)
        return {StoredNames::Indexes::itemsByOrder};
    return {};
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef Q_OS_WIN
// On Windows a folder cannot be locked: each work folder has a lock file beside it (its name
// and ".lock"), locked with LockFileEx while the command runs; the system lets go of it when the
// process ends. A later run removes a folder whose lock file it can lock (or that has none).
namespace {

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString lockFileOf(const QString &folder)
{
    return folder + QStringLiteral(".lock");
}

// The lock file, locked: INVALID_HANDLE_VALUE when another process holds it or it cannot be made.
HANDLE lockBeside(const QString &folder)
{
    HANDLE h = CreateFileW(nativePath(lockFileOf(folder)).c_str(),
                           GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr,
                           OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    OVERLAPPED at{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

} // namespace

class WorkFolder
{
public:
    WorkFolder(const QString &parent, const QString &prefix)
    {
        for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
            const QString path = QDir(parent).filePath(
                prefix + QUuid::createUuid().toString(QUuid::Id128).left(6));
            if (CreateDirectoryW(nativePath(path).c_str(), nullptr))
                m_path = path;
            else if (GetLastError() != ERROR_ALREADY_EXISTS)
                throw AppError(QStringLiteral("Не удалось создать папку в «%1»: %2")
                                   .arg(parent, qt_error_string(int(GetLastError()))));
        }
        if (m_path.isEmpty())
            throw AppError(QStringLiteral("Не удалось создать папку в «%1»").arg(parent));
        m_lockFile = lockFileOf(m_path);
        m_lock = lockBeside(m_path);
        if (m_lock == INVALID_HANDLE_VALUE) {
            const QString why = qt_error_string(int(GetLastError()));
            const QString path = m_path;
            remove();
            throw AppError(QStringLiteral("Не удалось закрепить папку «%1»: %2").arg(path, why));
        }
    }
    ~WorkFolder() { remove(); }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    const QString &path() const { return m_path; }
    void keep() { m_path.clear(); } // moved into place; the lock goes at the end of the scope

private:
    void remove()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
        m_path.clear();
        if (m_lock != INVALID_HANDLE_VALUE) {
            DeleteFileW(nativePath(m_lockFile).c_str());
            CloseHandle(m_lock);
        }
        m_lock = INVALID_HANDLE_VALUE;
    }
    QString m_path;
    QString m_lockFile;
    HANDLE m_lock = INVALID_HANDLE_VALUE;
};

void clearLeftWorkFolders(const QString &parent, const QString &pattern)
{
    const QDir dir(parent);
    for (const QString &entry :
         dir.entryList({pattern},
                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = dir.filePath(entry);
        HANDLE h = lockBeside(path);
        if (h == INVALID_HANDLE_VALUE)
            continue; // a command that runs holds it
        QDir(path).removeRecursively();
        DeleteFileW(nativePath(lockFileOf(path)).c_str());
        CloseHandle(h);
    }
}

// As on Linux; MoveFileEx without MOVEFILE_REPLACE_EXISTING never replaces.
QString renameToFreeName(const QString &from, const QString &name, QString *why)
{
    for (int n = 1; n <= 999; ++n) {
        const QString to = BackupName::numbered(name, n);
        if (QFileInfo::exists(to))
            continue;
        if (MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), 0))
            return to;
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            continue;
        *why = qt_error_string(int(error));
        return {};
    }
    *why = qt_error_string(ERROR_ALREADY_EXISTS);
    return {};
}
#else
// A folder a command builds in: made under a name of its own (`prefix` and six random
// characters) beside its final place, and locked (flock on the folder) while the command runs,
// so that a later run can tell one left by a command that was killed (free) from one in use.
// Removed at the end of the scope unless kept.
class WorkFolder
{
public:
    WorkFolder(const QString &parent, const QString &prefix)
    {
        QByteArray path = QFile::encodeName(
            QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
        if (!::mkdtemp(path.data()))
            throw AppError(QStringLiteral("Не удалось создать папку в «%1»: %2")
                               .arg(parent, systemReason(errno)));
        m_path = QFile::decodeName(path);
        m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const QString why = systemReason(errno);
            remove();
            throw AppError(QStringLiteral("Не удалось закрепить папку «%1»: %2")
                               .arg(QFile::decodeName(path), why));
        }
    }
    ~WorkFolder() { remove(); }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    const QString &path() const { return m_path; }
    void keep() { m_path.clear(); } // moved into place; the lock goes at the end of the scope

private:
    void remove()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
        m_path.clear();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    QString m_path;
    int m_fd = -1;
};

// Removes the folders of `parent` matching `pattern` that earlier commands left when they were
// killed: those whose lock is free. One still locked belongs to a command that runs.
void clearLeftWorkFolders(const QString &parent, const QString &pattern)
{
    const QDir dir(parent);
    for (const QString &entry :
         dir.entryList({pattern},
                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = dir.filePath(entry);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

// Renames the folder `from` to `name`, or, where that is taken, to `name`-2, -3 and so on; never
// replaces anything. Returns the new path; empty with the reason in `*why` when it fails.
QString renameToFreeName(const QString &from, const QString &name, QString *why)
{
    const QByteArray source = QFile::encodeName(from);
    for (int n = 1; n <= 999; ++n) {
        const QString to = BackupName::numbered(name, n);
        const QByteArray target = QFile::encodeName(to);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
            == 0)
            return to;
        if (errno == EEXIST || errno == ENOTEMPTY)
            continue;
        if (errno != EINVAL && errno != ENOSYS) {
            *why = systemReason(errno);
            return {};
        }
        // A file system without a rename that refuses to replace: checked first.
        if (QFileInfo::exists(to))
            continue;
        if (::rename(source.constData(), target.constData()) == 0)
            return to;
        *why = systemReason(errno);
        return {};
    }
    *why = systemReason(EEXIST);
    return {};
}

#endif

// A connection of its own to one file, opened through a URI so that nothing is ever created.
class FileConnection
{
public:
    FileConnection(const QString &path, bool readOnly)
        : m_name(QStringLiteral("shutter-backup-%1").arg(++s_counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
            + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        // A writer of the running calculator holds the file briefly: wait for it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000")
                             + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        if (!db.open())
            throw AppError(QStringLiteral("Не удалось открыть файл таблицы «%1»: %2")
                               .arg(path, db.lastError().text()));
    }
    ~FileConnection()
    {
        {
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
    // Opened only when it is a regular file: a FIFO would keep the reader waiting for ever.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw AppError(
            QStringLiteral("Файл таблицы «%1» не читается: %2").arg(path, systemReason(errno)));
    if (!S_ISREG(st.st_mode))
        throw AppError(
            QStringLiteral(
                "«%1» — не обычный файл, а канал, устройство или сокет; файл таблицы должен "
                "быть обычным файлом")
                .arg(path));
    FileConnection c(path, true);
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        throw AppError(
            QStringLiteral("Файл таблицы «%1» повреждён: %2").arg(path, q.lastError().text()));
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
        throw AppError(
            QStringLiteral("Файл таблицы «%1» не читается: %2").arg(path, q.lastError().text()));
    QStringList columns;
    while (q.next())
        columns.append(q.value(0).toString().toLower());
    q.finish();
    if (columns.isEmpty())
        throw AppError(QStringLiteral("В файле «%1» нет таблицы %2").arg(path, def.table));
    for (const FieldDef &f : def.fields)
        if (!columns.contains(f.name.toLower()))
            throw AppError(
                QStringLiteral("В таблице %1 файла «%2» нет поля %3").arg(def.table, path, f.name));
    for (const QString &index : indexesOpenedBy(def)) {
        q.prepare(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE "
            "AND tbl_name = ? COLLATE NOCASE"));
        q.addBindValue(index);
        q.addBindValue(def.table);
        if (!q.exec())
            throw AppError(
                QStringLiteral("Файл таблицы «%1» не читается: %2").arg(path, q.lastError().text()));
        const bool found = q.next();
        q.finish();
        if (!found)
            throw AppError(
                QStringLiteral(
                    "В файле таблицы «%1» нет индекса %2, без которого программа не открывает "
                    "таблицу %3")
                    .arg(path, index, def.table));
    }
}

// How the copy of one file lets a running program write meanwhile: it reads the file a few
// pages at a time, each step a read transaction of its own, so that a writer waits for one step
// at most (well within its wait for a busy file), never for the whole copy. A write between two
// steps makes SQLite begin the copy again from the first page, which keeps the copy a picture of
// the file at one moment; a file that is written again and again gives up after so many tries.
constexpr int kPagesPerStep = 64;       // 256 KB of 4 KB pages
constexpr int kStepWaitMs = 5;          // a writer holds the file for a moment: the step waits
constexpr int kBusyTriesPerStep = 2000; // ... this many times at most (10 s)
constexpr int kRestartsAllowed = 20;

// A SQLite handle of its own, closed at the end of the scope.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
    QString error() const
    {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    }
};

void copyTable(const QString &from, const QString &to)
{
    const auto failed = [&from](const QString &why) {
        return AppError(
            QStringLiteral("Не удалось скопировать файл таблицы «%1»: %2").arg(from, why));
    };
    Handle source, copy;
    // Opened through a URI read-only, so that nothing is ever created or changed in the folder.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(from).absoluteFilePath())
                               .toString(QUrl::FullyEncoded)
                               .toUtf8()
                           + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &source.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        != SQLITE_OK)
        throw failed(source.error());
    if (QFileInfo::exists(to))
        throw failed(QStringLiteral("файл «%1» уже есть").arg(to));
    if (sqlite3_open_v2(QFile::encodeName(to).constData(),
                        &copy.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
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
    const QString why = restarts > kRestartsAllowed ? QStringLiteral(
                            "файл всё время изменяется; повторите копирование позже")
                        : rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                            ? QStringLiteral("файл занят другой программой и не освобождается")
                            : QString::fromUtf8(sqlite3_errstr(rc));
    if (sqlite3_backup_finish(backup) != SQLITE_OK && done)
        throw failed(copy.error());
    if (!done)
        throw failed(why);
}

// Every table file of `source` copied into the folder `building`, which is then checked.
void copyTablesInto(const QString &source, const QString &building)
{
    for (const TableDef &def : Schema::allTables()) {
        if (!def.inFileOf.isEmpty())
            continue; // copied with the file that holds it
        const QString file = findTableFile(source, def);
        // A folder made before a table was added goes without it: opening creates it.
        if (file.isEmpty() && Schema::isAddedTable(def.table))
            continue;
        if (file.isEmpty())
            throw AppError(
                QStringLiteral("В папке «%1» нет файла таблицы %2").arg(source, def.file));
        // The copy keeps the file's own name, so that the folder works as a BD folder.
        copyTable(file, QDir(building).filePath(QFileInfo(file).fileName()));
    }
    checkTableFolder(building);
}

} // namespace

void checkTableFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("Папка «%1» не найдена").arg(folder));
    for (const TableDef &def : Schema::allTables()) {
        if (!def.inFileOf.isEmpty())
            continue; // in the file of another, checked with it
        const QString path = findTableFile(folder, def);
        if (path.isEmpty() && Schema::isAddedTable(def.table))
            continue;
        if (path.isEmpty())
            throw AppError(
                QStringLiteral("В папке «%1» нет файла таблицы %2").arg(folder, def.file));
        checkTableFile(path, def);
    }
}

QString backupTables(const QString &source, const QString &dest)
{
    if (!QFileInfo(source).isDir())
        throw AppError(QStringLiteral("Папка базы «%1» не найдена").arg(source));
    if (!QDir().mkpath(dest))
        throw AppError(QStringLiteral("Не удалось создать папку «%1»").arg(dest));
    const QString name = BackupName::dated(QDateTime::currentDateTime());
    // What backups killed outright left behind goes first; this one builds in a folder of its own.
    clearLeftWorkFolders(dest, QStringLiteral(".BD-*.part*"));
    WorkFolder building(dest, QLatin1Char('.') + name + QStringLiteral(".part-"));
    copyTablesInto(source, building.path());
    giveUmaskModes(building.path());
    // Two backups in the same second: the later one takes the next free name.
    QString why;
    const QString target = renameToFreeName(building.path(), QDir(dest).filePath(name), &why);
    if (target.isEmpty())
        throw AppError(QStringLiteral("Не удалось переименовать «%1» в «%2»: %3")
                           .arg(building.path(), QDir(dest).filePath(name), why));
    building.keep();
    return target;
}

QString restoreTables(const QString &source, const QString &bdFolder)
{
    const QString bd = QDir::cleanPath(QFileInfo(bdFolder).absoluteFilePath());
    checkTableFolder(source);
    // No program may work on the folder while it is replaced, nor start on it meanwhile.
    FolderLock lock;
    lock.holdToReplace(bd);
    const QString name = QFileInfo(bd).fileName();
    const QString parent = QFileInfo(bd).absolutePath();
    clearLeftWorkFolders(parent, QLatin1Char('.') + name + QStringLiteral(".restoring*"));
    WorkFolder building(parent, QLatin1Char('.') + name + QStringLiteral(".restoring-"));
    copyTablesInto(source, building.path());
    giveUmaskModes(building.path());
    FolderSwapResult swapped;
    QString why;
    if (!swapFolderIn(building.path(), bd, &swapped, &why))
        throw AppError(QStringLiteral("Не удалось поставить копию на место «%1»: %2").arg(bd, why));
    building.keep();
    if (swapped.oldFolder.isEmpty())
        return {};
    // The folder that was in place is kept beside it under a dated name, without the lock.
    const QString kept = renameToFreeName(swapped.oldFolder,
                                          bd + QStringLiteral(".before-restore-") + stamp(),
                                          &why);
    lock.releaseMovedTo(kept.isEmpty() ? swapped.oldFolder : kept);
    if (kept.isEmpty())
        throw AppError(QStringLiteral("База восстановлена; прежняя папка осталась под именем «%1»")
                           .arg(swapped.oldFolder));
    return kept;
}
