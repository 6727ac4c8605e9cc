#include "OrderSearchIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

#include <optional>

namespace OrderSearchIndex {

namespace {

constexpr QChar kSeparator(0x0001); // between the parts of an entry; never searched for

QString digitsOf(const QString &text)
{
    QString d;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
    return d;
}

QString argText(sqlite3_value *v)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(v)) : QString();
}

// shutter_order_words(number, name, telephone): what the index holds of one order row.
void orderWords(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString name = argText(argv[1]);
    const QString telephone = argText(argv[2]);
    const QString words = searchFold(name) + kSeparator + searchFold(telephone) + kSeparator
                          + QString::number(sqlite3_value_int64(argv[0])) + kSeparator
                          + digitsOf(name) + kSeparator + digitsOf(telephone);
    const QByteArray utf8 = words.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool exec(QSqlDatabase &db,
          const QString &sql,
          const QVariantList &values = {},
          QString *errorCode = nullptr)
{
    QSqlQuery q(db);
    const bool done = [&] {
        if (!q.prepare(sql))
            return false;
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }();
    if (!done && errorCode)
        *errorCode = q.lastError().nativeErrorCode();
    return done;
}

std::optional<QVariant> value(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return std::nullopt;
    return q.value(0);
}

// The change counter in the header of an SQLite file: it moves with every transaction that
// changed the file, whoever wrote it.
std::optional<quint32> changeCounter(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray h = f.read(28);
    if (h.size() < 28)
        return std::nullopt;
    return quint32(uchar(h[24])) << 24 | quint32(uchar(h[25])) << 16 | quint32(uchar(h[26])) << 8
           | quint32(uchar(h[27]));
}

const QString kIndexable = QStringLiteral("(%1 >= 1 AND %1 = CAST(%1 AS INTEGER))");

// The entry of the order number held in `n` (an expression of the trigger) made again. (A
// trigger writes only to tables named without their database: these names are the index's own.)
QStringList reindexStatements(const QString &n)
{
    const QString ok = kIndexable.arg(n);
    return {QStringLiteral("DELETE FROM ZakazSearch WHERE rowid = CAST(%1 AS INTEGER) AND %2;")
                .arg(n, ok),
            QStringLiteral("INSERT INTO ZakazSearch (rowid, Words) SELECT CAST(%1 AS INTEGER), "
                           "group_concat(shutter_order_words(ZNumber, ZName, ZTelephone), char(1)) "
                           "FROM Zakaz.Zakaz "
                           "WHERE ZNumber = %1 AND %2 HAVING count(*) > 0;")
                .arg(n, ok)};
}

QString oddSql(const QString &n)
{
    return QStringLiteral("coalesce(%1 < 1 OR %1 <> CAST(%1 AS INTEGER), 0)").arg(n);
}

// The index attached, its tables there, the connection's triggers made: once per connection.
bool attach(QSqlDatabase &db, const QString &orderFile, bool again = false)
{
    if (value(db,
              QStringLiteral(
                  "SELECT 1 FROM temp.sqlite_master WHERE name = 'shutter_search_sync'")))
        return true;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    if (!h
        || sqlite3_create_function_v2(h,
                                      "shutter_order_words",
                                      3,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr,
                                      orderWords,
                                      nullptr,
                                      nullptr,
                                      nullptr)
               != SQLITE_OK)
        return false;

    if (!value(db,
               QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = 'ZakazSearch'"))) {
        const QString path = QFileInfo(orderFile).absoluteDir().filePath(
            QString::fromLatin1(kFileName));
        // Created where missing, unless the folder cannot be written.
        // Kept in step by the connection's writes, so written with them: where it cannot be
        // (nor its journal made beside it), the folder is searched without it, and a store
        // never fails on it.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable()
            || (QFileInfo::exists(path) && !QFileInfo(path).isWritable()))
            return false;
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                            + QStringLiteral("?mode=rwc");
        QString code;
        if (!exec(db, QStringLiteral("ATTACH DATABASE ? AS ZakazSearch"), {uri}, &code)) {
            // A file that is no database holds nothing the orders do not: made anew (once).
            if (!again && code == QLatin1String("26") && QFile::remove(path))
                return attach(db, orderFile, true);
            return false;
        }
    }
    const QStringList setup = {
        QStringLiteral("PRAGMA ZakazSearch.synchronous = OFF"),
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS ZakazSearch.ZakazSearch USING "
                       "fts5(Words, tokenize = "
                       "'trigram case_sensitive 1', detail = 'none')"),
        // The order file's change counter the entries answer to (NULL: built for none yet),
        // and how many orders have a number the index cannot key.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZakazSearch.ZakazSearchState (ZakazCounter "
                       "INTEGER, Odd INTEGER)"),
        QStringLiteral("INSERT INTO ZakazSearch.ZakazSearchState SELECT NULL, 0 WHERE NOT EXISTS "
                       "(SELECT 1 FROM "
                       "ZakazSearch.ZakazSearchState)"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS shutter_search_insert AFTER INSERT ON "
                       "Zakaz.Zakaz BEGIN ")
            + reindexStatements(QStringLiteral("NEW.ZNumber")).join(QLatin1Char(' '))
            + QStringLiteral(" UPDATE ZakazSearchState SET Odd = Odd + %1; END")
                  .arg(oddSql(QStringLiteral("NEW.ZNumber"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS shutter_search_update AFTER UPDATE OF "
                       "ZNumber, ZName, "
                       "ZTelephone ON Zakaz.Zakaz BEGIN ")
            + reindexStatements(QStringLiteral("OLD.ZNumber")).join(QLatin1Char(' '))
            + reindexStatements(QStringLiteral("NEW.ZNumber")).join(QLatin1Char(' '))
            + QStringLiteral(" UPDATE ZakazSearchState SET Odd = Odd + %1 - %2; END")
                  .arg(oddSql(QStringLiteral("NEW.ZNumber")), oddSql(QStringLiteral("OLD.ZNumber"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS shutter_search_delete AFTER DELETE ON "
                       "Zakaz.Zakaz BEGIN ")
            + reindexStatements(QStringLiteral("OLD.ZNumber")).join(QLatin1Char(' '))
            + QStringLiteral(" UPDATE ZakazSearchState SET Odd = Odd - %1; END")
                  .arg(oddSql(QStringLiteral("OLD.ZNumber"))),
        // Made last: while it is there, every write of the connection to the order table has
        // gone through the triggers. Holds the order file's data version as of the last time
        // the index was found in step with it.
        QStringLiteral("CREATE TEMP TABLE shutter_search_sync (Version INTEGER)"),
        QStringLiteral("INSERT INTO temp.shutter_search_sync VALUES (NULL)"),
    };
    for (const QString &sql : setup) {
        QString code;
        if (!exec(db, sql, {}, &code)) {
            // Nothing half made stays on the connection: the next attempt starts afresh.
            for (const char *drop : {"DROP TRIGGER IF EXISTS temp.shutter_search_insert",
                                     "DROP TRIGGER IF EXISTS temp.shutter_search_update",
                                     "DROP TRIGGER IF EXISTS temp.shutter_search_delete",
                                     "DROP TABLE IF EXISTS temp.shutter_search_sync"})
                exec(db, QString::fromLatin1(drop));
            // Likewise a damaged one, or one found no database only now.
            if (!again && (code == QLatin1String("26") || code == QLatin1String("11"))
                && exec(db, QStringLiteral("DETACH DATABASE ZakazSearch"))) {
                const QString path = QFileInfo(orderFile).absoluteDir().filePath(
                    QString::fromLatin1(kFileName));
                QFile::remove(path + QStringLiteral("-journal"));
                if (QFile::remove(path))
                    return attach(db, orderFile, true);
            }
            return false;
        }
    }
    return true;
}

bool rebuild(QSqlDatabase &db, quint32 counter)
{
    if (!exec(db, QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    const bool done
        = exec(db, QStringLiteral("DELETE FROM ZakazSearch.ZakazSearch"))
          && exec(db,
                  QStringLiteral(
                      "INSERT INTO ZakazSearch.ZakazSearch (rowid, Words) SELECT CAST(ZNumber AS "
                      "INTEGER), "
                      "group_concat(shutter_order_words(ZNumber, ZName, ZTelephone), char(1)) FROM "
                      "Zakaz.Zakaz WHERE %1 GROUP BY ZNumber")
                      .arg(kIndexable.arg(QStringLiteral("ZNumber"))))
          // One segment for the whole history: the writes that follow merge only their own.
          && exec(db,
                  QStringLiteral(
                      "INSERT INTO ZakazSearch.ZakazSearch (ZakazSearch) VALUES ('optimize')"))
          && exec(db,
                  QStringLiteral("UPDATE ZakazSearch.ZakazSearchState SET ZakazCounter = ?, Odd = "
                                 "(SELECT count(*) "
                                 "FROM Zakaz.Zakaz WHERE %1)")
                      .arg(oddSql(QStringLiteral("ZNumber"))),
                  {qint64(counter)})
          && exec(db, QStringLiteral("COMMIT"));
    if (!done)
        exec(db, QStringLiteral("ROLLBACK"));
    return done;
}

} // namespace

QString searchFold(const QString &text)
{
    QList<uint> codes = text.toUcs4();
    for (uint &c : codes) {
        c = QChar::toCaseFolded(char32_t(c));
        if (c == U'ё')
            c = U'е';
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), codes.size());
}

bool ready(QSqlDatabase db, const QString &orderFile)
{
    if (!db.isOpen() || orderFile.isEmpty() || !attach(db, orderFile))
        return false;
    const std::optional<quint32> counter = changeCounter(orderFile);
    const std::optional<QVariant> version = value(db, QStringLiteral("PRAGMA Zakaz.data_version"));
    if (!counter || !version)
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT ZakazCounter, Odd, (SELECT Version FROM temp.shutter_search_sync) FROM "
            "ZakazSearch.ZakazSearchState"))
        || !q.next())
        return false;
    const QVariant stored = q.value(0);
    const qint64 odd = q.value(1).toLongLong();
    const QVariant synced = q.value(2);
    q.finish();
    if (stored.isNull() || stored.toLongLong() != qint64(*counter)) {
        if (!synced.isNull() && synced.toLongLong() == version->toLongLong()) {
            // Only this connection wrote the order file since the index was last in step, and
            // its triggers kept the entries with it.
            if (!exec(db,
                      QStringLiteral("UPDATE ZakazSearch.ZakazSearchState SET ZakazCounter = ?"),
                      {qint64(*counter)}))
                return false;
        } else if (!rebuild(db, *counter)) {
            return false;
        } else {
            return ready(db, orderFile);
        }
    }
    if (synced.isNull() || synced.toLongLong() != version->toLongLong())
        exec(db, QStringLiteral("UPDATE temp.shutter_search_sync SET Version = ?"), {*version});
    return odd == 0;
}

} // namespace OrderSearchIndex
