// The reading child of the Paradox import: it opens one Paradox table, matches its fields to
// ours, converts every record to what our table stores and sends it through a pipe; and the
// importing side that starts it, reads its messages and stops it.

#include "ParadoxImportInternal.h"

#include "ParadoxTable.h"

#include <QDataStream>
#include <QDate>
#include <QIODevice>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ParadoxImportInternal {

namespace {

// Carries the records of one Paradox table across a process boundary. Reader's constructor forks;
// in the child, runReader calls readTable, which settles the field mapping once, passes the values
// through storedValue and sends them with PipeWriter, while in the parent Reader::next cuts the
// byte stream back into messages. The order on the pipe is Header, one Row per record, then Done;
// a Failure with its text may take the place of whatever would come next. A message is one type
// byte, a four-byte payload size in native byte order and the payload, so PipeWriter::send and
// Reader::next must change together.
QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::AutoInc:
        return QStringLiteral("счётчик");
    case FieldType::String:
        return QStringLiteral("текст");
    case FieldType::Money:
        return QStringLiteral("денежное");
    case FieldType::Float:
        return QStringLiteral("дробное число");
    case FieldType::SmallInt:
        return QStringLiteral("короткое целое");
    case FieldType::Integer:
        return QStringLiteral("целое");
    case FieldType::Memo:
        return QStringLiteral("примечание");
    case FieldType::Boolean:
        return QStringLiteral("логическое");
    case FieldType::Date:
        return QStringLiteral("дата");
    }
    return QString();
}

// Judges the column kind alone, once per field, before any record is read. A Number column is
// therefore let through for an integer field, and storedValue then checks each value. Currency is
// accepted for Money and Float but not for the integer types.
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
        return k == K::Short || k == K::Long || k == K::AutoInc || k == K::Currency
               || k == K::Number || k == K::Bcd;
    case FieldType::String:
    case FieldType::Memo:
        return k == K::Alpha || k == K::Memo;
    case FieldType::Boolean:
        return k == K::Logical;
    case FieldType::Date:
        return k == K::Date || k == K::Timestamp;
    }
    return false;
}

// A source value in the form our table stores it (DESIGN: REAL amounts, INTEGER, 0/1, ISO date).
QVariant storedValue(const FieldDef &def, const QVariant &v, int recno)
{
    // An optional field that the source lacks also arrives here as a null, and is stored as NULL.
    if (v.isNull()) {
        if (def.required || def.type == FieldType::AutoInc)
            throw AppError(QStringLiteral("запись %1: у обязательного поля «%2» нет значения")
                               .arg(recno)
                               .arg(def.name));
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
        // A double holds all 32-bit integers exactly, so one comparison serves both source forms.
        // For a SmallInt field 3.0 passes and becomes 3, 3.5 fails because its floor is 3, and
        // 40000 fails because it exceeds 32767. NaN fails too, as it is unequal to itself.
        if (std::floor(x) != x || x < lo || x > hi)
            throw AppError(
                QStringLiteral("запись %1: в поле «%2» значение %3, а не %4 (от %5 до %6)")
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
        // The length is counted in QChar units of the decoded text, not in bytes of the source.
        // With size 30, a text of 31 is refused rather than cut; a size of 0 sets no limit.
        if (def.size > 0 && s.size() > def.size)
            throw AppError(
                QStringLiteral("запись %1: в поле «%2» символов: %3, больше, чем оно вмещает (%4)")
                    .arg(recno)
                    .arg(def.name)
                    .arg(s.size())
                    .arg(def.size));
        return QVariant(s);
    }
    case FieldType::Memo:
        return QVariant(v.toString());
    case FieldType::Boolean:
        return QVariant(qint64(v.toBool() ? 1 : 0));
    case FieldType::Date:
        // Only the date part is kept, so a Timestamp column loses its time of day here.
        return QVariant(v.toDate().toString(Qt::ISODate));
    }
    return QVariant();
}

// Collects messages in memory and writes them to the pipe in larger pieces. It doesn't own the
// descriptor and has no flushing destructor, so Row messages still buffered at the end need a
// later flush.
class PipeWriter
{
public:
    explicit PipeWriter(int fd)
        : m_fd(fd)
    {}
    void send(Message type, const QByteArray &payload)
    {
        const quint32 size = quint32(payload.size());
        m_buffer.append(char(type));
        m_buffer.append(reinterpret_cast<const char *>(&size), sizeof size);
        m_buffer.append(payload);
        // Rows wait until 64 KiB have gathered, which saves a write call per record. The other
        // types go out at once and take the waiting rows along in front of them, so the order of
        // the messages is kept.
        if (m_buffer.size() >= 64 * 1024 || type != Message::Row)
            flush();
    }
    void flush()
    {
        qsizetype done = 0;
        // A pipe may accept only part of the buffer, so `done` moves on by what was written and
        // the rest is tried again.
        while (done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd,
                                      m_buffer.constData() + done,
                                      size_t(m_buffer.size() - done));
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

// Writes the values one after another without names or a count, so unpack has to read the same
// types in the same order. This is why callers cast to qint32 where the width matters.
template<typename... T>
QByteArray pack(const T &...values)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    (stream << ... << values);
    return out;
}

// The child's work: open the Paradox file, match its fields to ours, send every record.
void readTable(PipeWriter &out,
               const TableDef &def,
               const QString &sourcePath,
               const QString &memoPath,
               int codePage)
{
    ParadoxTable source(sourcePath, memoPath, codePage);

    // Fields are matched by name; the column order of the Paradox file carries no meaning.
    QList<int> columnOf;
    // Fills columnOf with one entry per field of ours, in the order of def.fields; a negative
    // entry marks an optional field that the source lacks. Required and AutoInc fields must be
    // present, and this is checked before the Header is sent, so such a table fails before any
    // row.
    for (const FieldDef &f : def.fields) {
        const int c = source.columnIndex(f.name);
        if (c < 0) {
            if (f.required || f.type == FieldType::AutoInc)
                throw AppError(
                    QStringLiteral("в таблице нет поля «%1», которое нужно новой таблице")
                        .arg(f.name));
        } else if (!compatible(f.type, source.columns()[c].kind)) {
            throw AppError(QStringLiteral("поле «%1» типа «%2» не сохраняется как «%3»")
                               .arg(f.name,
                                    ParadoxTable::kindName(source.columns()[c].kind),
                                    typeName(f.type)));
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
    // The count goes ahead of the rows so that importTable can refuse a surplus row and notice a
    // missing one.
    out.send(Message::Header, pack(qint32(source.codePage()), ignored, count));

    QVariantList row;
    for (int r = 0; r < count; ++r) {
        source.readRecord(r);
        row.clear();
        // The row follows def.fields and not the source columns, because the importing side binds
        // values by position. Records are read from index 0 but numbered from 1 in messages, hence
        // r + 1.
        for (int i = 0; i < def.fields.size(); ++i)
            row.append(storedValue(def.fields[i],
                                   columnOf[i] < 0 ? QVariant() : source.value(columnOf[i]),
                                   r + 1));
        out.send(Message::Row, pack(row));
    }
    out.send(Message::Done, pack(count));
}

[[noreturn]] void runReader(int fd,
                            pid_t parent,
                            const TableDef &def,
                            const QString &sourcePath,
                            const QString &memoPath,
                            int codePage)
{
    // The fork copied the import's handlers, which would only set the child's own g_signal, and
    // that is not looked at here. With the default actions a signal ends the child.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive the import
    // The death signal covers only a parent that dies after prctl. If it was already gone by then,
    // getppid() returns another process, so the child ends itself.
    if (::getppid() != parent)
        ::_exit(3);
    PipeWriter out(fd);
    // An exception must not unwind past this point into the copied frames of the parent. Its text
    // goes over as a Failure, which importTable throws again as an AppError.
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

} // namespace

Reader::Reader(const TableDef &def, const QString &sourcePath, const QString &memoPath, int codePage)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw AppError(QStringLiteral("чтение файла не начинается: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
    const pid_t parent = ::getpid();
    // Output still held in stdio buffers would be copied by the fork and could appear twice.
    std::fflush(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(fds[0]);
        runReader(fds[1], parent, def, sourcePath, memoPath, codePage);
    }
    ::close(fds[1]);
    // The parent has closed its copy of the write end above; while it stayed open, read() would
    // never report the end of the stream after the child ended.
    m_fd = fds[0];
    // A destructor doesn't run for an object whose constructor throws, so the descriptor is closed
    // by hand here.
    if (m_pid < 0) {
        ::close(m_fd);
        m_fd = -1;
        throw AppError(QStringLiteral("чтение файла не начинается: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// SIGKILL cannot be caught or ignored, so even a reader caught in a loop ends and the wait
// returns; the wait itself keeps it from staying behind as a zombie. After endOfReader m_pid is -1
// and this part is skipped.
Reader::~Reader()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

Message Reader::next(QByteArray *payload, int stallMs)
{
    for (;;) {
        // Five bytes are the type and the size, the least needed to know how long the message is.
        // With a payload of 20 bytes, 25 must be in the buffer before it is handed out; surplus
        // bytes stay for the next call. The size is copied with memcpy because it starts at the
        // unaligned offset 1.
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
        // A signal that arrives between this check and poll() isn't lost: its byte is already in
        // the wake pipe, so poll() returns at once and the check after it throws.
        checkInterrupted();
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
        // The full stallMs starts again with each wait, so it limits the silence between two
        // arrivals and not the time for the whole table.
        const int r = ::poll(fds, g_wakePipe[0] >= 0 ? 2 : 1, stallMs);
        checkInterrupted();
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            throw AppError(QStringLiteral("чтение файла не продвигалось %1 с (файл повреждён?); "
                                          "оно остановлено")
                               .arg(stallMs / 1000.0, 0, 'g', 3));
        // A hang-up counts as readable as well: read() first delivers what is left in the pipe and
        // only then returns 0, so the last messages of an ended reader are not lost.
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
        // Reached when the stream ends with no complete message left in the buffer, while the
        // caller still expects one.
        const QString end = endOfReader();
        checkInterrupted(); // Ctrl-C in a terminal reaches the reader too
        throw AppError(QStringLiteral("чтение файла прервалось (%1; файл повреждён?)").arg(end));
    }
}

QString Reader::endOfReader()
{
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // The process has been waited for and its number may be given to another one, so the
    // destructor must not send a kill to it.
    m_pid = -1;
    if (r > 0 && WIFSIGNALED(status))
        return QStringLiteral("читающий процесс завершён сигналом %1")
            .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    // The -1 stands for a wait that failed or gave no exit code. A code of 3 comes from the child
    // itself, when its parent was gone or the pipe could not be written.
    return QStringLiteral("читающий процесс завершился с кодом %1")
        .arg(r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

} // namespace ParadoxImportInternal
