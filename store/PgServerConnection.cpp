#include "PgServerConnection.h"
#include "base/ToolCommand.h"

#include "Schema.h"
#include "ServerSchema.h"
#include "SqlDialect.h"
#include "base/AppError.h"
#include "base/Platform.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <atomic>

namespace {

using Schema::quoted;

QString nextConnectionName(const QString &name)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("shutter-server-%1-%2").arg(name).arg(++counter);
}

struct Setting
{
    QString key;
    QString value;
};

QString badSetting(const QString &setting)
{
    return QStringLiteral(
               "Строка подключения к серверу «%1» не разобрана: ожидается имя службы (например, "
               "«service=shutters») или пары «ключ=значение» через пробел (например, "
               "«host=server dbname=shutters user=anna»)")
        .arg(setting);
}

// The key=value pairs of a libpq connection string; values may be quoted with ' and use \ escapes.
QList<Setting> parseSettings(const QString &s)
{
    QList<Setting> out;
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
    };
    while (true) {
        skipSpace();
        if (i >= s.size())
            break;
        const qsizetype keyStart = i;
        while (i < s.size() && !s.at(i).isSpace() && s.at(i) != QLatin1Char('='))
            ++i;
        const QString key = s.mid(keyStart, i - keyStart);
        skipSpace();
        if (key.isEmpty() || i >= s.size() || s.at(i) != QLatin1Char('='))
            throw AppError(badSetting(s));
        ++i;
        skipSpace();
        QString value;
        if (i < s.size() && s.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                const QChar c = s.at(i++);
                if (c == QLatin1Char('\\') && i < s.size()) {
                    value += s.at(i++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                throw AppError(badSetting(s));
        } else {
            while (i < s.size() && !s.at(i).isSpace()) {
                const QChar c = s.at(i++);
                if (c == QLatin1Char('\\') && i < s.size())
                    value += s.at(i++);
                else
                    value += c;
            }
        }
        out.append(Setting{key.toLower(), value});
    }
    return out;
}

// Where a secret would be, in a setting: libpq's keywords whose values are secrets (the
// user's password, the password of the client's SSL key), and the password of a URI's
// "user:password@". Each with the refusal that says where the secret belongs instead.
enum class Secret { None, Password, KeyPassword, UriPassword };

QString secretRefusal(Secret secret)
{
    switch (secret) {
    case Secret::Password:
        return QStringLiteral(
            "Программа не хранит пароль: уберите «password=…» из строки подключения "
            "и запишите пароль в файл ~/.pgpass (или в файл служб PostgreSQL)");
    case Secret::KeyPassword:
        return QStringLiteral(
            "Программа не хранит пароль ключа SSL: уберите «sslpassword=…» из строки "
            "подключения и запишите его в файл служб PostgreSQL (~/.pg_service.conf) "
            "или снимите пароль с ключа");
    case Secret::UriPassword:
        return QStringLiteral(
            "Программа не хранит пароль: уберите пароль из адреса сервера (после «имя:») "
            "и запишите его в файл ~/.pgpass (или в файл служб PostgreSQL)");
    case Secret::None:
        break;
    }
    return QString();
}

// The secret `setting` carries in any form libpq reads: a key of key=value pairs (in any case,
// quoted or not, with ";" or anything else around it), a query parameter of a URI (its name
// percent-encoded or not), or the password of a URI's user. Looked for in the text itself,
// before anything is parsed, so that a setting refused for another reason is never shown
// with a secret in it.
Secret secretIn(const QString &setting)
{
    static const QRegularExpression key(QStringLiteral("\\b(ssl)?password\\s*="),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString decoded = QUrl::fromPercentEncoding(setting.toUtf8());
    for (const QString &text : {setting, decoded}) {
        const QRegularExpressionMatch m = key.match(text);
        if (m.hasMatch())
            return m.capturedLength(1) > 0 ? Secret::KeyPassword : Secret::Password;
    }
    // URI: scheme://[user[:password]@]host...; the user part ends at the last "@" before the
    // path, the query or the fragment.
    const qsizetype scheme = setting.indexOf(QLatin1String("://"));
    if (scheme > 0) {
        const qsizetype start = scheme + 3;
        qsizetype end = setting.size();
        for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
            const qsizetype at = setting.indexOf(stop, start);
            if (at >= 0 && at < end)
                end = at;
        }
        const qsizetype user = setting.lastIndexOf(QLatin1Char('@'), end - 1);
        if (user >= start && setting.mid(start, user - start).contains(QLatin1Char(':')))
            return Secret::UriPassword;
    }
    return Secret::None;
}

QString quotedValue(const QString &v)
{
    QString s = v;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Whether the driver's connection is broken: libpq says so (after a statement failed on it),
// or the server has sent something while no statement runs, which it does only when it ends
// the session (an administrator's termination, a restart) and closes its end. libpq's functions
// are found in the library the driver loaded.
bool connectionBroken(const QSqlDatabase &db)
{
    using IntFn = int (*)(const void *);
    struct Libpq
    {
        IntFn status = nullptr;
        IntFn socket = nullptr;
    };
    static const Libpq pq = [] {
        Libpq l;
        l.status = reinterpret_cast<IntFn>(
            Platform::loadedLibraryFunction("libpq.so.5", "libpq.dll", "PQstatus"));
        l.socket = reinterpret_cast<IntFn>(
            Platform::loadedLibraryFunction("libpq.so.5", "libpq.dll", "PQsocket"));
        return l;
    }();
    if (!pq.status || !pq.socket || !db.driver())
        return false;
    const QVariant handle = db.driver()->handle();
    // The driver hands out its PGconn, known to the type system as "pg_conn*".
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    const void *conn = *static_cast<void *const *>(handle.constData());
    constexpr int connectionBad = 1; // CONNECTION_BAD
    if (!conn || pq.status(conn) == connectionBad)
        return true;
    const int socket = pq.socket(conn);
    if (socket < 0)
        return true;
    return Platform::socketHasInput(socket);
}

// The first key of the session-level advisory lock by which a live session holds its mark
// (the second key is the mark, negated). Only this program takes locks of this class.
constexpr int kMarkLockClass = 0x53484D4B; // "SHMK"

} // namespace

QString PgServerConnection::connectOptions(const QString &setting)
{
    const QString s = setting.trimmed();
    if (s.isEmpty())
        throw AppError(QStringLiteral("Не задана строка подключения к серверу базы данных"));
    if (const Secret secret = secretIn(s); secret != Secret::None)
        throw AppError(secretRefusal(secret));
    if (s.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive))
        throw AppError(badSetting(s));
    // The driver turns every ";" into a space before libpq reads the string.
    if (s.contains(QLatin1Char(';')))
        throw AppError(
            QStringLiteral(
                "Строка подключения к серверу «%1» содержит «;», который драйвер базы данных "
                "не передаёт; уберите его")
                .arg(s));
    QList<Setting> settings;
    if (!s.contains(QLatin1Char('=')) && !s.contains(QLatin1Char(' ')))
        settings.append(Setting{QStringLiteral("service"), s});
    else
        settings = parseSettings(s);
    QStringList parts;
    for (const Setting &p : settings) {
        if (p.key == QLatin1String("password") || p.key == QLatin1String("sslpassword"))
            throw AppError(secretRefusal(p.key == QLatin1String("password") ? Secret::Password
                                                                            : Secret::KeyPassword));
        parts.append(p.key + QLatin1Char('=') + quotedValue(p.value));
    }
    return parts.join(QLatin1Char(' '));
}

PgServerConnection::PgServerConnection(const QString &databaseName, const QString &connectionString)
    : m_name(databaseName)
    , m_setting(connectionString.trimmed())
    , m_connectionName(nextConnectionName(databaseName))
{}

PgServerConnection::~PgServerConnection()
{
    close();
}

void PgServerConnection::addTable(const QString &table,
                                  const QString &,
                                  const QStringList &requiredIndexes)
{
    m_tables.append(ServedTable{table, requiredIndexes, false, {}});
}

QSqlDatabase PgServerConnection::sql() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString PgServerConnection::unreachable(const QString &why) const
{
    return QStringLiteral(
               "Сервер базы данных «%1» недоступен: %2\nПроверьте, что сервер запущен и принимает "
               "подключения, что строка подключения в «Параметрах» верна (узел, порт, имя базы, "
               "пользователь) и что пароль этого пользователя записан в файле ~/.pgpass (или в "
               "файле "
               "служб). Ничего не сохранено и не потеряно.")
        .arg(m_setting, why.simplified());
}

void PgServerConnection::connectDriver()
{
    const QString options = connectOptions(m_setting);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
#ifdef Q_OS_WIN
        // The Windows build has no PostgreSQL client library yet.
        throw AppError(
            QStringLiteral(
                "Программа для Windows пока не работает с сервером базы данных: к серверу "
                "«%1» подключиться нельзя. Чтобы работать с папкой BD, очистите поле "
                "«Сервер базы данных» в «Настройки» → «Параметры»; с сервером работает "
                "программа для Linux.")
                .arg(m_setting));
#else
        throw AppError(
            QStringLiteral(
                "Нет драйвера сервера базы данных QPSQL (пакет libqt6sql6-psql): к серверу "
                "«%1» подключиться нельзя")
                .arg(m_setting));
#endif
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                              ? QSqlDatabase::database(m_connectionName, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        db.setConnectOptions(options); // handed to libpq as they are
        if (!db.open()) {
            const QSqlError e = db.lastError();
            error = e.driverText().isEmpty() ? e.text() : e.databaseText();
            if (error.isEmpty())
                error = e.text();
        } else {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SET client_encoding = 'UTF8'"));
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw AppError(unreachable(error));
    }
}

void PgServerConnection::readCatalog()
{
    for (ServedTable &t : m_tables) {
        t.present = false;
        t.serverIndexes.clear();
    }
    QSqlQuery q(sql());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT c.relname, i.relname FROM pg_class c "
            "LEFT JOIN pg_index x ON x.indrelid = c.oid "
            "LEFT JOIN pg_class i ON i.oid = x.indexrelid "
            "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p')")))
        throw AppError(unreachable(q.lastError().text()));
    while (q.next()) {
        const QString table = q.value(0).toString();
        for (ServedTable &t : m_tables) {
            if (t.table != table)
                continue;
            t.present = true;
            if (!q.isNull(1))
                t.serverIndexes.append(q.value(1).toString());
        }
    }
    q.finish();
    for (const ServedTable &t : m_tables) {
        if (!t.present)
            continue;
        for (const QString &index : t.indexes)
            if (!t.serverIndexes.contains(index, Qt::CaseInsensitive))
                throw AppError(QStringLiteral("В таблице %2 нет индекса %1")
                                   .arg(index, tableLocation(t.table)));
    }
}

void PgServerConnection::createAddedTables()
{
    // A table added since the server's tables were made is created, empty, when the server
    // holds the program's tables (else the seat is told to create them). Another seat may make
    // it meanwhile, and a user without the right to create tables goes without it: the catalog
    // read again says what is there.
    bool missing = false, ours = false;
    for (const ServedTable &t : m_tables) {
        if (Schema::isAddedTable(t.table))
            missing = missing || !t.present;
        else
            ours = ours || t.present;
    }
    if (!missing || !ours)
        return;
    {
        QSqlDatabase db = sql();
        if (!db.transaction())
            return;
        bool done = true;
        for (const ServedTable &t : m_tables) {
            if (!done || t.present || !Schema::isAddedTable(t.table))
                continue;
            for (const QString &stmt : ServerSchema::createStatements(Schema::table(t.table))) {
                QSqlQuery q(db);
                if (!q.exec(stmt)) {
                    done = false;
                    break;
                }
            }
        }
        if (!done || !db.commit())
            db.rollback();
    }
    readCatalog();
}

void PgServerConnection::dropDriver()
{
    {
        QSqlDatabase db = sql();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void PgServerConnection::takeMark()
{
    QSqlQuery q(sql());
    q.setForwardOnly(true);
    if (m_mark == 0) {
        // The mark and its lock in one statement: no item carries a mark before its lock is held.
        q.prepare(QStringLiteral(
            "SELECT s.mark, pg_try_advisory_lock(?, -s.mark) "
            "FROM (SELECT CAST(-nextval(CAST(? AS regclass)) AS integer) AS mark) s"));
        q.addBindValue(kMarkLockClass);
        q.addBindValue(quoted(ServerSchema::sessionMarkSequence));
        if (!q.exec() || !q.next())
            throw AppError(
                QStringLiteral("На сервере «%1» нет таблиц программы (%2). Создайте их командой:\n"
                               "%3 create --server \"%1\"")
                    .arg(m_setting, q.lastError().databaseText().trimmed(), dbtoolCommand()));
        m_mark = q.value(0).toInt();
        m_markHeld = q.value(1).toBool();
        return;
    }
    // A new session of this seat holds its mark again. The lock may be held elsewhere for a
    // while: by another seat for the moment it takes over items it found without a session,
    // or by this seat's old session where the server has not yet seen it end (a cut network).
    // It is never waited for: tried now, and again before later statements until it is held.
    q.finish();
    m_markHeld = false;
    holdOwnMark();
}

void PgServerConnection::holdOwnMark() const
{
    QSqlQuery q(sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"));
    q.addBindValue(kMarkLockClass);
    q.addBindValue(-m_mark);
    m_markHeld = q.exec() && q.next() && q.value(0).toBool();
}

void PgServerConnection::open(const QString &)
{
    if (m_open)
        return;
    connectDriver();
    try {
        readCatalog();
        createAddedTables();
        takeMark();
    } catch (...) {
        dropDriver();
        throw;
    }
    m_open = true;
    m_lost = false;
}

void PgServerConnection::close()
{
    if (!m_open)
        return;
    dropDriver();
    m_open = false;
    m_lost = false;
}

bool PgServerConnection::isLost() const
{
    if (!m_open)
        return false;
    if (m_lost || connectionBroken(sql()))
        return true;
    if (!m_markHeld)
        holdOwnMark();
    return false;
}

void PgServerConnection::reconnect()
{
    if (!m_open) {
        open(QString());
        return;
    }
    // The seat stays connected in its own eyes while the server cannot be reached: every later
    // statement tries again first, and fails with the server's message until it answers.
    dropDriver();
    m_lost = true;
    connectDriver();
    try {
        readCatalog();
        createAddedTables();
        takeMark();
    } catch (...) {
        dropDriver();
        throw;
    }
    m_lost = false;
}

bool PgServerConnection::holdAbandonedMark(qint32 mark) const
{
    if (mark >= 0 || mark == m_mark || !m_open || m_lost)
        return false;
    QSqlQuery q(sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"));
    q.addBindValue(kMarkLockClass);
    q.addBindValue(-mark);
    return q.exec() && q.next() && q.value(0).toBool();
}

void PgServerConnection::releaseMark(qint32 mark) const
{
    if (mark >= 0 || mark == m_mark || !m_open || m_lost)
        return;
    QSqlQuery q(sql());
    q.prepare(QStringLiteral("SELECT pg_advisory_unlock(?, ?)"));
    q.addBindValue(kMarkLockClass);
    q.addBindValue(-mark);
    q.exec();
}

const PgServerConnection::ServedTable *PgServerConnection::served(const QString &table) const
{
    for (const ServedTable &t : m_tables)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const SqlDialect &PgServerConnection::dialect() const
{
    return SqlDialect::server();
}

QString PgServerConnection::tableLocation(const QString &table) const
{
    const ServedTable *t = served(table);
    if (!t || !m_open || !t->present)
        return {};
    return QStringLiteral("«%1» на сервере «%2»").arg(t->table, m_setting);
}

void PgServerConnection::requireTable(const QString &table) const
{
    const ServedTable *t = served(table);
    if (!t)
        return;
    if (!m_open)
        throw AppError(QStringLiteral("Нет подключения к серверу базы данных «%1»").arg(m_setting));
    if (!t->present)
        throw AppError(QStringLiteral("Таблицы «%1» нет на сервере «%2»").arg(t->table, m_setting));
}

QStringList PgServerConnection::indexColumns(const QString &table, const QString &index) const
{
    const ServedTable *t = served(table);
    if (!t || !t->serverIndexes.contains(index, Qt::CaseInsensitive))
        throw AppError(
            QStringLiteral("В таблице %2 нет индекса %1").arg(index, tableLocation(table)));
    // The server's index was made from the schema's definition.
    for (const IndexDef &ix : Schema::table(table).indexes)
        if (ix.name.compare(index, Qt::CaseInsensitive) == 0)
            return ix.fields;
    return {};
}

QStringList PgServerConnection::missingColumns(const QString &table,
                                               const QStringList &columns) const
{
    QStringList present;
    {
        QSqlQuery q(sql());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                 "WHERE table_schema = current_schema() AND table_name = ?"));
        q.addBindValue(served(table) ? served(table)->table : table);
        if (!q.exec())
            return {};
        while (q.next())
            present.append(q.value(0).toString());
    }
    QStringList missing;
    for (const QString &c : columns)
        if (!present.contains(c))
            missing.append(c);
    return missing;
}

QString PgServerConnection::writeProblem() const
{
    if (!m_open)
        return {};
    QSqlQuery q(sql());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) && q.next()
        && q.value(0).toString() == QLatin1String("on"))
        return QStringLiteral(
                   "Сервер «%1» открыт только для чтения (например, это копия основного сервера). "
                   "Цены "
                   "считаются, но позиции заказа, заказы и правки каталогов не сохранятся")
            .arg(m_setting);
    q.finish();
    for (const ServedTable &t : m_tables) {
        if (!t.present)
            continue;
        // Several privileges in one call would ask for any of them, not for all.
        q.prepare(QStringLiteral("SELECT has_table_privilege(CAST(? AS regclass), 'INSERT') AND "
                                 "has_table_privilege(CAST(? AS regclass), 'UPDATE') AND "
                                 "has_table_privilege(CAST(? AS regclass), 'DELETE')"));
        for (int i = 0; i < 3; ++i)
            q.addBindValue(quoted(t.table));
        if (q.exec() && q.next() && !q.value(0).toBool())
            return QStringLiteral("На сервере «%1» у пользователя нет права изменять таблицу «%2». "
                                  "Цены считаются, "
                                  "но позиции заказа, заказы и правки каталогов не сохранятся")
                .arg(m_setting, t.table);
        q.finish();
    }
    return {};
}
