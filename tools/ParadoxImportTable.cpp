// One table of the Paradox import: the rows its reading child sends are stored in the new
// table file in one transaction and counted back from it.

#include "ParadoxImportInternal.h"

#include "store/SqliteFile.h"

#include <QDataStream>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace ParadoxImportInternal {

namespace {

using Schema::quoted;

// Drives a Reader through one table and writes what it sends into an SQLite file. importTable
// first takes the Header with the code page, the ignored fields and the expected number of
// records, then runs one prepared INSERT for each Row until Done, and commits only when the
// numbers agree. A Failure or a message out of turn becomes an AppError, and leaving the scope
// then closes the new file and stops the child. Column names, placeholders and bound values all
// follow the order of def.fields, which the reading side keeps too.
bool isSqliteFile(const QString &path)
{
    QFile f(path);
    // The length 16 is given explicitly because the signature includes its closing zero byte: 15
    // characters and the zero. A shorter file compares unequal, and one that doesn't open counts
    // as not SQLite, so the Reader goes on to try it.
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// The new table file on a connection of its own, closed and removed however the scope is left
// (a transaction left open is rolled back).
class NewTableFile : public SqliteFile
{
public:
    explicit NewTableFile(const QString &path)
        : SqliteFile(path)
    {
        // The base class is complete by now, so its destructor still runs when this throws.
        if (!isOpen())
            throw AppError(QStringLiteral("новый файл таблицы «%1» не открывается: %2")
                               .arg(path, openError().text()));
    }
};

// Reads the types in the order in which pack wrote them. The stream status is looked at once,
// after all values, and catches a payload that ended too early.
template<typename... T>
void unpack(const QByteArray &payload, T &...values)
{
    QDataStream stream(payload);
    (stream >> ... >> values);
    if (stream.status() != QDataStream::Ok)
        throw AppError(QStringLiteral("читающий процесс прислал непонятное сообщение"));
}

} // namespace

ParadoxTableResult importTable(const TableDef &def,
                               const QString &sourcePath,
                               const QString &memoPath,
                               const QString &targetPath,
                               int codePage,
                               int stallMs)
{
    ParadoxTableResult result;
    result.table = def.table;
    result.sourceFile = sourcePath;

    if (isSqliteFile(sourcePath))
        throw AppError(
            QStringLiteral("файл уже является таблицей нового формата, а не таблицей Paradox"));

    // The child is forked before the new table file is opened below, so it doesn't inherit that
    // SQLite connection, which must not be carried across a fork.
    Reader reader(def, sourcePath, memoPath, codePage);
    QByteArray payload;
    Message m = reader.next(&payload, stallMs);
    if (m == Message::Failure) {
        QString text;
        unpack(payload, text);
        throw AppError(text);
    }
    if (m != Message::Header)
        throw AppError(QStringLiteral("читающий процесс прислал непонятное сообщение"));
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
        throw AppError(QStringLiteral("новый файл таблицы «%1» не записывается: %2")
                           .arg(targetPath, db.lastError().text()));
    QSqlQuery insert(db);
    // For two fields the text has the form INSERT INTO t (a, b) VALUES (?, ?). The three parts go
    // into a single arg() call, so a "%1" inside a name would not be replaced in turn.
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(def.table),
                                 names.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")))))
        throw AppError(QStringLiteral("новый файл таблицы «%1» не записывается: %2")
                           .arg(targetPath, insert.lastError().text()));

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
        // With a count of 3, a fourth Row arrives when read is already 3 and is refused before it
        // is stored.
        if (m != Message::Row || result.read >= count)
            throw AppError(QStringLiteral("читающий процесс прислал непонятное сообщение"));
        unpack(payload, row);
        if (row.size() != def.fields.size())
            throw AppError(QStringLiteral("читающий процесс прислал непонятное сообщение"));
        for (int i = 0; i < row.size(); ++i)
            insert.bindValue(i, row[i]);
        if (!insert.exec())
            throw AppError(QStringLiteral("запись %1 не сохраняется: %2")
                               .arg(result.read + 1)
                               .arg(insert.lastError().databaseText()));
        ++result.read;
    }
    insert.finish();
    // Done alone isn't taken as proof of completeness; the rows received must match the count from
    // the Header.
    if (result.read != count)
        throw AppError(
            QStringLiteral("ожидалось записей: %1, прочитано: %2").arg(count).arg(result.read));
    // Reader::next returns messages it already holds without looking for a signal, so one that
    // came during the last rows is noticed here, before the commit.
    checkInterrupted();
    if (!db.commit())
        throw AppError(QStringLiteral("новый файл таблицы «%1» не записывается: %2")
                           .arg(targetPath, db.lastError().text()));

    // Counted after the commit from the table itself, so `stored` is independent of the loop's own
    // counter and the comparison below means something.
    QSqlQuery countQuery(db);
    if (!countQuery.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(def.table)))
        || !countQuery.next())
        throw AppError(
            QStringLiteral("новый файл таблицы «%1» не читается обратно").arg(targetPath));
    result.stored = countQuery.value(0).toInt();
    countQuery.finish();
    if (result.stored != result.read)
        throw AppError(QStringLiteral("прочитано записей: %1, а сохранено строк: %2")
                           .arg(result.read)
                           .arg(result.stored));
    return result;
}

} // namespace ParadoxImportInternal
