#include "ParadoxImport.h"

#include "ParadoxTable.h"

#include "data/AppError.h"
#include "data/Schema.h"
#include "data/SqliteFile.h"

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

#include <QDataStream>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Ctrl-C and SIGTERM: the handler notes the signal and wakes the waiting import through a pipe
// (the self-pipe trick), so that the import ends at once, also while a table is being read.
volatile std::sig_atomic_t g_signal = 0;
int g_wakePipe[2] = {-1, -1};

void onSignal(int sig)
{
    g_signal = sig;
    if (g_wakePipe[1] >= 0) {
        const char c = 1;
        const ssize_t ignored = ::write(g_wakePipe[1], &c, 1);
        (void)ignored;
    }
}

class Interrupted : public AppError
{
public:
    explicit Interrupted(int sig)
        : AppError(QStringLiteral("The import was interrupted (%1); nothing was written")
                       .arg(QString::fromLocal8Bit(strsignal(sig))))
        , signal(sig)
    {
    }
    int signal;
};

void checkInterrupted()
{
    if (g_signal)
        throw Interrupted(g_signal);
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

// The new table file on a connection of its own, closed and removed however the scope is left
// (a transaction left open is rolled back).
class NewTableFile : public SqliteFile
{
public:
    explicit NewTableFile(const QString &path) : SqliteFile(path)
    {
        if (!isOpen())
            throw AppError(QStringLiteral("cannot open the new table file \"%1\": %2").arg(path, openError().text()));
    }
};

// A table is read in a child process of its own, which sends the rows, converted to what our
// table stores, through a pipe. Whatever the reading library does with a damaged file (loop,
// crash, read without end), the import stays in control: it stops the reader when a signal
// arrives, when the reader sends nothing for `stallMs`, or when it dies, and says so.
enum class Message : quint8 { Header = 1, Row = 2, Failure = 3, Done = 4 };

class PipeWriter
{
public:
    explicit PipeWriter(int fd) : m_fd(fd) {}
    void send(Message type, const QByteArray &payload)
    {
        const quint32 size = quint32(payload.size());
        m_buffer.append(char(type));
        m_buffer.append(reinterpret_cast<const char *>(&size), sizeof size);
        m_buffer.append(payload);
        if (m_buffer.size() >= 64 * 1024 || type != Message::Row)
            flush();
    }
    void flush()
    {
        qsizetype done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(3); // the importing process is gone
            done += n;
        }
        m_buffer.clear();
    }

private:
    int m_fd;
    QByteArray m_buffer;
};

template<typename... T>
QByteArray pack(const T &...values)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    (stream << ... << values);
    return out;
}

// The child's work: open the Paradox file, match its fields to ours, send every record.
void readTable(PipeWriter &out, const TableDef &def, const QString &sourcePath, const QString &memoPath, int codePage)
{
    ParadoxTable source(sourcePath, memoPath, codePage);

    // Fields are matched by name; the column order of the Paradox file carries no meaning.
    QList<int> columnOf;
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
    }
    QStringList ignored;
    for (const ParadoxTable::Column &c : source.columns()) {
        bool used = false;
        for (const FieldDef &f : def.fields)
            used = used || f.name.compare(c.name, Qt::CaseInsensitive) == 0;
        if (!used)
            ignored.append(c.name);
    }
    const qint32 count = source.recordCount();
    out.send(Message::Header, pack(qint32(source.codePage()), ignored, count));

    QVariantList row;
    for (int r = 0; r < count; ++r) {
        source.readRecord(r);
        row.clear();
        for (int i = 0; i < def.fields.size(); ++i)
            row.append(storedValue(def.fields[i], columnOf[i] < 0 ? QVariant() : source.value(columnOf[i]), r + 1));
        out.send(Message::Row, pack(row));
    }
    out.send(Message::Done, pack(count));
}

[[noreturn]] void runReader(int fd, pid_t parent, const TableDef &def, const QString &sourcePath,
                            const QString &memoPath, int codePage)
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive the import
    if (::getppid() != parent)
        ::_exit(3);
    PipeWriter out(fd);
    try {
        readTable(out, def, sourcePath, memoPath, codePage);
    } catch (const AppError &e) {
        out.send(Message::Failure, pack(e.text()));
    } catch (const std::exception &e) {
        out.send(Message::Failure, pack(QString::fromLocal8Bit(e.what())));
    }
    out.flush();
    ::_exit(0); // no destructors or exit handlers of the parent's objects run in the copy
}

// The reading child; stopped and reaped however the scope is left.
class Reader
{
public:
    Reader(const TableDef &def, const QString &sourcePath, const QString &memoPath, int codePage)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw AppError(QStringLiteral("cannot start reading the file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        const pid_t parent = ::getpid();
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            runReader(fds[1], parent, def, sourcePath, memoPath, codePage);
        }
        ::close(fds[1]);
        m_fd = fds[0];
        if (m_pid < 0) {
            ::close(m_fd);
            m_fd = -1;
            throw AppError(QStringLiteral("cannot start reading the file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    ~Reader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The next message; throws when a signal arrives, the reader stalls or dies.
    Message next(QByteArray *payload, int stallMs)
    {
        for (;;) {
            if (m_buffer.size() >= 5) {
                quint32 size = 0;
                std::memcpy(&size, m_buffer.constData() + 1, sizeof size);
                if (qint64(m_buffer.size()) >= 5 + qint64(size)) {
                    const auto type = Message(quint8(m_buffer[0]));
                    *payload = m_buffer.mid(5, qsizetype(size));
                    m_buffer.remove(0, 5 + qsizetype(size));
                    return type;
                }
            }
            checkInterrupted();
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
            const int r = ::poll(fds, g_wakePipe[0] >= 0 ? 2 : 1, stallMs);
            checkInterrupted();
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0)
                throw AppError(QStringLiteral("reading the file made no progress for %1 seconds (damaged file?); "
                                              "it was stopped")
                                   .arg(stallMs / 1000.0, 0, 'g', 3));
            if (r < 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char chunk[65536];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0) {
                m_buffer.append(chunk, n);
                continue;
            }
            const QString end = endOfReader();
            checkInterrupted(); // Ctrl-C in a terminal reaches the reader too
            throw AppError(QStringLiteral("reading the file ended abnormally (%1; damaged file?)").arg(end));
        }
    }

private:
    QString endOfReader()
    {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        if (r > 0 && WIFSIGNALED(status))
            return QStringLiteral("the reader was ended by %1").arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
        return QStringLiteral("the reader stopped with code %1").arg(r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    QByteArray m_buffer;
};

template<typename... T>
void unpack(const QByteArray &payload, T &...values)
{
    QDataStream stream(payload);
    (stream >> ... >> values);
    if (stream.status() != QDataStream::Ok)
        throw AppError(QStringLiteral("the reader sent a message that cannot be read"));
}

ParadoxTableResult importTable(const TableDef &def, const QString &sourcePath, const QString &memoPath,
                               const QString &targetPath, int codePage, int stallMs)
{
    ParadoxTableResult result;
    result.table = def.table;
    result.sourceFile = sourcePath;

    if (isSqliteFile(sourcePath))
        throw AppError(QStringLiteral("the file is already a table of the new format, not a Paradox table"));

    Reader reader(def, sourcePath, memoPath, codePage);
    QByteArray payload;
    Message m = reader.next(&payload, stallMs);
    if (m == Message::Failure) {
        QString text;
        unpack(payload, text);
        throw AppError(text);
    }
    if (m != Message::Header)
        throw AppError(QStringLiteral("the reader sent a message that cannot be read"));
    qint32 cp = 0, count = 0;
    unpack(payload, cp, result.ignoredFields, count);
    result.codePage = cp;

    QStringList names, marks;
    for (const FieldDef &f : def.fields) {
        names.append(quoted(f.name));
        marks.append(QStringLiteral("?"));
    }
    NewTableFile file(targetPath);
    QSqlDatabase db = file.db();
    if (!db.transaction())
        throw AppError(QStringLiteral("cannot write the new table file \"%1\": %2").arg(targetPath, db.lastError().text()));
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(def.table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw AppError(QStringLiteral("cannot write the new table file \"%1\": %2").arg(targetPath, insert.lastError().text()));

    QVariantList row;
    for (;;) {
        m = reader.next(&payload, stallMs);
        if (m == Message::Done)
            break;
        if (m == Message::Failure) {
            QString text;
            unpack(payload, text);
            throw AppError(text);
        }
        if (m != Message::Row || result.read >= count)
            throw AppError(QStringLiteral("the reader sent a message that cannot be read"));
        unpack(payload, row);
        if (row.size() != def.fields.size())
            throw AppError(QStringLiteral("the reader sent a message that cannot be read"));
        for (int i = 0; i < row.size(); ++i)
            insert.bindValue(i, row[i]);
        if (!insert.exec())
            throw AppError(QStringLiteral("record %1 cannot be stored: %2").arg(result.read + 1).arg(insert.lastError().databaseText()));
        ++result.read;
    }
    insert.finish();
    if (result.read != count)
        throw AppError(QStringLiteral("%1 records were expected but %2 were read").arg(count).arg(result.read));
    checkInterrupted();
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

// The working folder of an import: created beside the destination and locked (flock on the
// folder itself) for as long as the import runs, so that a later import can tell a folder left
// by a killed one (unlocked) from one still in use. Removed unless released.
class WorkFolder
{
public:
    WorkFolder(const QString &parent, const QString &name)
    {
        const QByteArray templ = QFile::encodeName(QDir(parent).filePath(prefix(name) + QStringLiteral("XXXXXX")));
        QByteArray path = templ;
        if (!::mkdtemp(path.data()))
            throw AppError(QStringLiteral("Cannot create a working folder in \"%1\": %2")
                               .arg(parent, QString::fromLocal8Bit(std::strerror(errno))));
        m_path = QFile::decodeName(path);
        m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            remove();
            throw AppError(QStringLiteral("Cannot lock the working folder \"%1\"").arg(m_path));
        }
    }
    ~WorkFolder() { remove(); }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    static QString prefix(const QString &name) { return QLatin1Char('.') + name + QStringLiteral(".import-"); }
    const QString &path() const { return m_path; }
    void release() { m_path.clear(); } // the folder has been moved into place; the lock goes with the process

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

// Removes the working folders of earlier imports to the same destination whose process is gone
// (their lock is free). Folders still locked belong to an import that is running.
void clearStaleWorkFolders(const QString &parent, const QString &name)
{
    const QString prefix = WorkFolder::prefix(name);
    const QDir dir(parent);
    for (const QString &entry : dir.entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = dir.filePath(entry);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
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
        const QString memo = findEntry(sourceDir, entries, QFileInfo(path).completeBaseName() + QStringLiteral(".MB"));
        for (const QString &file : {path, memo})
            if (!file.isEmpty() && !isRegularFile(file))
                throw AppError(QStringLiteral("%1 (table %2): it is not a regular file")
                                   .arg(QDir::toNativeSeparators(file), def.table));
        sources.append(path);
        memos.append(memo);
    }

    checkInterrupted();
    clearStaleWorkFolders(parent, name);
    WorkFolder work(parent, name);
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
            results.append(importTable(def, sources[i], memos[i], targetFile, options.codePage, options.stallMs));
        } catch (const Interrupted &) {
            throw;
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("%1 (table %2): %3").arg(QDir::toNativeSeparators(sources[i]), def.table, e.text()));
        }
        if (progress)
            progress(results.last());
    }
    checkInterrupted();

    // All six tables are stored: put the folder in place in one step.
    const QByteArray from = QFile::encodeName(work.path());
    const QByteArray to = QFile::encodeName(target);
    const QString notMoved = exists ? QStringLiteral("Cannot put the new BD folder in place at \"%1\"; the old one is left as it was: %2")
                                    : QStringLiteral("Cannot put the new BD folder in place at \"%1\": %2");
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), exists ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
        // Exchanged: the working folder's name now holds the old BD folder, removed below.
        if (!exists)
            work.release();
    } else if (errno == EINVAL) {
        // The file system cannot exchange folders: two renames, with a moment between them in
        // which the destination is missing.
        if (options.notice)
            options.notice(QStringLiteral("the file system of \"%1\" cannot swap folders in one step; "
                                          "the old folder was moved aside first")
                               .arg(parent));
        if (exists) {
            const QString old = QDir(parent).filePath(QLatin1Char('.') + name + QStringLiteral(".old-")
                                                      + QUuid::createUuid().toString(QUuid::Id128).left(12));
            if (!QDir().rename(target, old))
                throw AppError(notMoved.arg(destination, QStringLiteral("it cannot be moved aside")));
            if (!QDir().rename(work.path(), target)) {
                QDir().rename(old, target);
                throw AppError(notMoved.arg(destination, QStringLiteral("the rename failed")));
            }
            work.release();
            QDir(old).removeRecursively();
        } else {
            if (QFileInfo::exists(target) || !QDir().rename(work.path(), target))
                throw AppError(notMoved.arg(destination, QStringLiteral("the rename failed")));
            work.release();
        }
    } else {
        throw AppError(notMoved.arg(destination, QString::fromLocal8Bit(std::strerror(errno))));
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

    options.notice = [&err](const QString &text) { err << "dbtool import: note: " << text << "\n"; err.flush(); };

    g_signal = 0;
    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wakePipe[0] = g_wakePipe[1] = -1;
    struct sigaction action, previousInt, previousTerm;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
    int code = 0;
    try {
        importParadoxFolder(options, [&out](const ParadoxTableResult &r) {
            out << r.table << ": read " << r.read << " rows, stored " << r.stored << " rows\n";
            if (!r.ignoredFields.isEmpty())
                out << "  (fields not carried over: " << r.ignoredFields.join(QStringLiteral(", ")) << ")\n";
            out.flush();
        });
        out << "The new BD folder is ready: " << QDir::toNativeSeparators(cleanAbsolute(options.destination)) << "\n";
    } catch (const Interrupted &e) {
        out.flush();
        err << "dbtool import: " << e.text() << "\n";
        code = 128 + e.signal;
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
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    for (int &fd : g_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    return code;
}
