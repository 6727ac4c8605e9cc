#include "SqliteFolderConnection.h"
#include "base/ToolCommand.h"

#include "Schema.h"
#include "SqlDialect.h"
#include "StorageError.h"
#include "base/AppError.h"
#include "base/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>

#include <atomic>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString nextConnectionName(const QString &name)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("shutter-%1-%2").arg(name).arg(++counter);
}

using Schema::quoted;

constexpr int kBusyWaitMs = 5000;

enum class FileKind { Empty, Sqlite, Paradox, NotRegular, Unreadable, Other };

// A table file of the older Paradox format (".DB"), told by its header: the record size, the
// header size, the file type (0 or 2: a table, indexed or not) and the version byte of
// Paradox 3 to 7. A damaged one still counts: the import tool reports what is wrong with it.
bool isParadoxHeader(const QByteArray &h)
{
    if (h.size() < 0x58)
        return false;
    const auto u16 = [&h](int at) { return int(uchar(h[at])) | int(uchar(h[at + 1])) << 8; };
    const int fileType = uchar(h[0x04]);
    const int version = uchar(h[0x39]);
    return u16(0x00) > 0 && u16(0x02) >= 0x58 && (fileType == 0 || fileType == 2) && version >= 3
           && version <= 12;
}

// What a file of the folder holds, from its first bytes. Opening never blocks (a FIFO in
// place of a table has no writer) and nothing but a regular file is read.
FileKind fileKind(const QString &path)
{
    QByteArray head;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileKind::Unreadable; // not known to be foreign: attaching it reports why
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileKind::NotRegular;
    }
    head.resize(0x58);
    qsizetype got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    head.truncate(got);
#else
    QFile f(path);
    if (!QFileInfo(path).isFile())
        return FileKind::NotRegular;
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Unreadable;
    head = f.read(0x58);
#endif
    if (head.isEmpty())
        return FileKind::Empty;
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return FileKind::Sqlite;
    return isParadoxHeader(head) ? FileKind::Paradox : FileKind::Other;
}

// The cause of a failed statement, with the URI of a file replaced by its path.
QString errorText(const QSqlError &e, const QString &uri, const QString &path)
{
    QString t = StorageError::describe(e);
    if (!uri.isEmpty())
        t.replace(uri, path);
    return t;
}

// The connection's own main database: a small hidden file in the folder, named after the host,
// the process and the connection. SQLite writes the journal that makes a commit over several
// table files atomic (the super-journal) beside the main database, so it is kept where the
// table files' journals are: whoever opens the folder next finds it there to roll back a
// commit cut in the middle, after a reboot too. Nothing but the connection reads the file;
// it is removed when the connection closes, and a file left by a process of this host that
// is no longer running is removed when the folder is opened next. The tools that copy the
// folder copy only the table files.
const QString kMainPrefix = QStringLiteral(".commit-");

QString hostTag()
{
    QString host = QSysInfo::machineHostName();
    for (QChar &c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return host.isEmpty() ? QStringLiteral("host") : host;
}

QString mainFileName(int serial)
{
    return kMainPrefix
           + QStringLiteral("%1-%2-%3")
                 .arg(hostTag())
                 .arg(QCoreApplication::applicationPid())
                 .arg(serial);
}

// Removes what connections of this host whose process has ended left in the folder: their main
// databases with their own journals, and their super-journals once no table file's journal is
// left, none of which can need them then (opening the table files has rolled back what their
// journals held). A super-journal that SQLite itself removes when it rolls back: one that a
// commit made just before it was killed, before any table journal named it, stays otherwise.
void removeLeftovers(const QDir &dir, bool tableJournalsLeft)
{
    const QString own = kMainPrefix + hostTag() + QLatin1Char('-');
    const QRegularExpression name(QStringLiteral("^%1(\\d+)-\\d+(-journal|-mj[0-9A-Fa-f]+)?$")
                                      .arg(QRegularExpression::escape(own)));
    for (const QString &e :
         dir.entryList({kMainPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = name.match(e);
        if (!m.hasMatch() || (tableJournalsLeft && m.captured(2).startsWith(QLatin1String("-mj"))))
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        if (!Platform::processRunning(pid))
            QFile::remove(dir.filePath(e));
    }
}

} // namespace

SqliteFolderConnection::SqliteFolderConnection(const QString &databaseName)
    : m_name(databaseName)
    , m_connectionName(nextConnectionName(databaseName))
{}

SqliteFolderConnection::~SqliteFolderConnection()
{
    close();
}

void SqliteFolderConnection::addTable(const QString &table,
                                      const QString &storedName,
                                      const QStringList &requiredIndexes)
{
    m_files.append(TableFile{table, storedName, requiredIndexes, QString()});
}

QSqlDatabase SqliteFolderConnection::sql() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

const SqlDialect &SqliteFolderConnection::dialect() const
{
    return SqlDialect::folder();
}

QString SqliteFolderConnection::tableLocation(const QString &table) const
{
    for (const TableFile &f : m_files)
        if (f.table.compare(table, Qt::CaseInsensitive) == 0)
            return f.path;
    return {};
}

void SqliteFolderConnection::requireTable(const QString &table) const
{
    for (const TableFile &f : m_files) {
        if (f.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        if (m_open && !f.path.isEmpty())
            return;
        throw AppError(QStringLiteral("Файл таблицы «%1» не найден в папке базы данных")
                           .arg(QDir(m_folder).filePath(f.file)));
    }
}

QStringList SqliteFolderConnection::indexColumns(const QString &table, const QString &index) const
{
    // Index names are matched without regard to case; an index has at least one column, so
    // no row means no such index.
    QStringList columns;
    {
        QSqlQuery q(sql());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno"));
        q.addBindValue(index);
        q.addBindValue(Schema::fileSchema(table));
        if (!q.exec())
            throw AppError(StorageError::describe(q.lastError()));
        while (q.next())
            columns.append(q.value(0).toString());
    }
    if (columns.isEmpty())
        throw AppError(
            QStringLiteral("В файле таблицы «%2» нет индекса %1").arg(index, tableLocation(table)));
    return columns;
}

QStringList SqliteFolderConnection::missingColumns(const QString &table,
                                                   const QStringList &columns) const
{
    QStringList present;
    {
        QSqlQuery q(sql());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"));
        q.addBindValue(table);
        q.addBindValue(Schema::fileSchema(table));
        if (!q.exec())
            return {};
        while (q.next())
            present.append(q.value(0).toString());
    }
    QStringList missing;
    for (const QString &c : columns)
        if (!present.contains(c, Qt::CaseInsensitive))
            missing.append(c);
    return missing;
}

QString SqliteFolderConnection::writeProblem() const
{
    if (!m_open)
        return {};
    // What SQLite meets when it writes: the file opened for writing, and a journal created
    // beside it in the folder.
    QString what;
    if (!QFileInfo(m_folder).isWritable()) {
        what = QStringLiteral("в папку");
    } else {
        for (const TableFile &f : m_files) {
            if (!f.path.isEmpty() && !QFileInfo(f.path).isWritable()) {
                what = QStringLiteral("в файл «%1»").arg(f.path);
                break;
            }
        }
    }
    if (what.isEmpty())
        return {};
    return QStringLiteral(
               "Таблицы в папке «%1» нельзя изменить: запись %2 невозможна (нет права записи "
               "или диск только для чтения). Цены считаются, но позиции заказа, заказы и правки "
               "каталогов не сохранятся")
        .arg(m_folder, what);
}

void SqliteFolderConnection::forgetPaths()
{
    for (TableFile &f : m_files)
        f.path.clear();
}

void SqliteFolderConnection::open(const QString &folder)
{
    if (m_open)
        return;
    m_folder = folder;
    const QDir dir(folder);
    const QFileInfo folderInfo(folder);
    if (folder.isEmpty() || !folderInfo.isDir())
        throw AppError(QStringLiteral("Папка базы данных «%1» не найдена").arg(folder));
    if (!folderInfo.isExecutable())
        throw AppError(
            QStringLiteral("Папка базы данных «%1» недоступна: нет права входа в неё").arg(folder));
    if (!folderInfo.isReadable())
        throw AppError(
            QStringLiteral("Список файлов папки базы данных «%1» нельзя прочитать: нет права "
                           "чтения папки")
                .arg(folder));

    // Find every table file by a case-insensitive match of its name. A file that is missing
    // is reported by the first dataset that needs it. Only regular files that hold SQLite
    // tables are attached.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QString notRegular, notTable;
    bool paradox = false;
    for (TableFile &f : m_files) {
        f.path.clear();
        QString found;
        for (const QString &e : entries) {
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
        switch (fileKind(f.path)) {
        case FileKind::NotRegular:
            if (notRegular.isEmpty())
                notRegular = f.path;
            break;
        case FileKind::Other:
            if (notTable.isEmpty())
                notTable = f.path;
            break;
        case FileKind::Paradox:
            paradox = true;
            break;
        case FileKind::Empty:
        case FileKind::Sqlite:
        case FileKind::Unreadable:
            break;
        }
    }
    const auto refuse = [this](const QString &text) {
        forgetPaths();
        throw AppError(text);
    };
    if (!notRegular.isEmpty())
        refuse(QStringLiteral(
                   "«%1» — не обычный файл, а канал, устройство или сокет; файл таблицы должен "
                   "быть обычным файлом")
                   .arg(notRegular));
    if (!notTable.isEmpty())
        refuse(QStringLiteral(
                   "Файл «%1» — не файл таблицы: в нём нет ни таблицы SQLite, ни таблицы Paradox")
                   .arg(notTable));
    if (paradox) {
#ifdef Q_OS_WIN
        // The Windows build has no Paradox import (tools/ParadoxImportWindows.cpp).
        refuse(QStringLiteral(
                   "Папка «%1» содержит таблицы в старом формате Paradox. В программе для Windows "
                   "они не преобразуются: скопируйте папку на компьютер с Linux, преобразуйте там "
                   "таблицы командой:\nshutter-dbtool import <папка Paradox> <новая папка BD>\n"
                   "и поставьте новую папку BD на место этой.")
                   .arg(QDir::toNativeSeparators(folder)));
#else
        const QString old = folder + QStringLiteral(".old");
        refuse(
            QStringLiteral(
                "Папка «%1» содержит таблицы в старом формате Paradox. Переименуйте её, например "
                "в «%2», и преобразуйте таблицы командой:\n"
                "%3 import --force \"%2\" \"%1\"")
                .arg(folder, old, dbtoolCommand()));
#endif
    }

    // One program at a time works on a folder: another one here would wait for this one's
    // statements and remove its unsaved items (both keep them under the same mark).
    // A folder that cannot be written has no lock: nothing can be stored there, by either.
    const FolderLock::Result locked = m_lock.take(folder);
    if (locked == FolderLock::Result::Held)
        refuse(folderInUseText(folder, m_lock.holder()));
    if (locked == FolderLock::Result::Failed)
        refuse(QStringLiteral("Папку базы данных «%1» не удалось закрепить за программой: %2")
                   .arg(folder, m_lock.why()));
    // A table added since the folder was made is created, empty, once the folder is this
    // program's (a folder that cannot be written goes without it).
    if (locked == FolderLock::Result::Taken) {
        try {
            for (const QString &made : Schema::createMissingTables(folder))
                for (TableFile &f : m_files)
                    if (f.path.isEmpty()
                        && QFileInfo(made).fileName().compare(f.file, Qt::CaseInsensitive) == 0)
                        f.path = made;
        } catch (const AppError &) {
            m_lock.release();
            forgetPaths();
            throw;
        }
    }

    // The main database: a file of the connection's own in the folder, so that a transaction
    // over several table files commits atomically. Where the folder cannot be written, nothing
    // can be (no journal can be made there) and an in-memory one does.
    static std::atomic<int> serial{0};
    m_mainFile.clear();
    {
        const QString path = dir.filePath(mainFileName(++serial));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            m_mainFile = path;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_mainFile.isEmpty()
                               ? QStringLiteral(":memory:")
                               : QUrl::fromLocalFile(QFileInfo(m_mainFile).absoluteFilePath())
                                         .toString(QUrl::FullyEncoded)
                                     + QStringLiteral("?mode=rw"));
        // A table file held by another reader makes a write wait this long before it is turned
        // away. Nothing that may run beside the program holds a file longer: the backup reads
        // in short steps and lets a waiting writer in between two of them.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
        try {
            if (!db.open())
                throw AppError(QStringLiteral("Базу данных %1 не удалось открыть: %2")
                                   .arg(m_name, StorageError::describe(db.lastError())));
            attachFiles(db);
            bool journalsLeft = false;
            for (const TableFile &f : m_files)
                journalsLeft = journalsLeft
                               || (!f.path.isEmpty()
                                   && QFile::exists(f.path + QStringLiteral("-journal")));
            removeLeftovers(dir, journalsLeft);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            removeMainFile();
            forgetPaths();
            m_lock.release();
            throw;
        }
    }
    m_open = true;
}

void SqliteFolderConnection::removeMainFile()
{
    if (m_mainFile.isEmpty())
        return;
    QFile::remove(m_mainFile + QStringLiteral("-journal"));
    QFile::remove(m_mainFile);
    m_mainFile.clear();
}

void SqliteFolderConnection::attachFiles(QSqlDatabase &db)
{
    for (const TableFile &f : m_files) {
        if (f.path.isEmpty() || Schema::fileSchema(f.table) != f.table)
            continue; // a table kept in another's file comes with it (below)
        const QString uri
            = QUrl::fromLocalFile(QFileInfo(f.path).absoluteFilePath()).toString(QUrl::FullyEncoded)
              + QStringLiteral("?mode=rw");
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + quoted(f.table));
            q.addBindValue(uri);
            if (!q.exec())
                throw AppError(QStringLiteral("Файл таблицы «%1» не удалось открыть: %2")
                                   .arg(f.path, errorText(q.lastError(), uri, f.path)));
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
                      "SELECT type, name FROM %1.sqlite_master WHERE type IN ('table', 'index')")
                      .arg(quoted(f.table)));
        if (!q.exec())
            throw AppError(QStringLiteral("Файл таблицы «%1» не читается: %2")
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
            throw AppError(
                QStringLiteral(
                    "В файле «%1» нет таблицы %2: это файл другой таблицы или пустой файл")
                    .arg(f.path, f.table));
        for (const QString &index : f.indexes)
            if (!indexes.contains(index, Qt::CaseInsensitive))
                throw AppError(
                    QStringLiteral("В файле таблицы «%2» нет индекса %1").arg(index, f.path));
        requireRollbackJournal(db, f);
    }
    // A table kept in another's file is there when that file was attached and holds it.
    for (TableFile &f : m_files) {
        const QString schema = Schema::fileSchema(f.table);
        if (f.path.isEmpty() || schema == f.table)
            continue;
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral(
                "SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                .arg(quoted(schema)));
        q.addBindValue(f.table);
        if (!q.exec() || !q.next())
            f.path.clear();
    }
}

void SqliteFolderConnection::requireRollbackJournal(QSqlDatabase &db, const TableFile &f)
{
    // A file in write-ahead-log mode commits on its own, outside the atomic commit over the
    // folder's files: it is put back to a rollback journal, which stays in the file.
    const auto mode = [&](const QString &set) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA %1.journal_mode%2").arg(quoted(f.table), set))
            || !q.next())
            return QString();
        return q.value(0).toString().toLower();
    };
    if (mode(QString()) != QLatin1String("wal"))
        return;
    if (mode(QStringLiteral(" = DELETE")) == QLatin1String("wal")
        || mode(QString()) == QLatin1String("wal"))
        throw AppError(
            QStringLiteral(
                "Файл таблицы «%1» ведёт журнал упреждающей записи (WAL), и его не удалось "
                "перевести в обычный режим журнала: закройте другие программы, открывшие "
                "этот файл, и проверьте право записи в папку")
                .arg(f.path));
}

void SqliteFolderConnection::close()
{
    if (!m_open)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    removeMainFile();
    forgetPaths();
    m_lock.release();
    m_open = false;
}
