/*
 * Turns a failed statement's QSqlError into Russian text for the user. describe() picks the
 * driver's text and asks reason() for a cause; reason() looks the error code up in the SQLite or
 * the PostgreSQL table and falls back to searching the message itself. An empty string means
 * "cause not known" at each of these steps, which is what lets the next one take over. Nothing is
 * kept between calls.
 */
#include "StorageError.h"

#include <QSqlError>

namespace StorageError {

namespace {

// The driver's text of a failed statement: the store's own message, else Qt's.
QString driverText(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// SQLite's result codes, as the driver gives them (the primary code in the low byte).
QString sqliteReason(int code)
{
    // Extended codes carry the primary one in the low byte: 778 is 3 * 256 + 10, so it gets the
    // disk error sentence of 10.
    switch (code & 0xff) {
    case 3:  // SQLITE_PERM
    case 23: // SQLITE_AUTH
        return QStringLiteral("нет доступа к файлу таблицы");
    case 5: // SQLITE_BUSY
        return QStringLiteral(
            "файл таблицы занят другой программой (вторая копия программы на той же папке, "
            "резервное копирование или просмотр таблиц) и не освободился вовремя; повторите "
            "немного позже");
    case 6: // SQLITE_LOCKED
        return QStringLiteral("таблица занята другим действием этой же программы; повторите");
    case 7: // SQLITE_NOMEM
        return QStringLiteral("не хватает памяти");
    case 8: // SQLITE_READONLY
        return QStringLiteral(
            "файл таблицы открыт только для чтения: нет права записи в файл или в его папку, "
            "или диск только для чтения");
    case 10: // SQLITE_IOERR
        return QStringLiteral("ошибка чтения или записи диска");
    case 11: // SQLITE_CORRUPT
        return QStringLiteral("файл таблицы повреждён; восстановите папку базы из резервной копии");
    case 13: // SQLITE_FULL
        return QStringLiteral("на диске не осталось места; освободите место и повторите");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("файл таблицы не удаётся открыть");
    case 26: // SQLITE_NOTADB
        return QStringLiteral("файл не является файлом таблицы");
    default:
        // Empty rather than a general sentence, so that reason() goes on to try the message text.
        return {};
    }
}

// PostgreSQL's SQLSTATE codes: the exact code, else its class (the first two characters).
QString serverReason(const QString &state)
{
    // Must stay ahead of the class test for "53" below, which would match this code too and give
    // the vaguer sentence.
    if (state == QLatin1String("53100"))
        return QStringLiteral(
            "на диске сервера не осталось места; сообщите администратору сервера");
    if (state == QLatin1String("55P03") || state == QLatin1String("57014"))
        return QStringLiteral(
            "таблица на сервере занята другим рабочим местом и не освободилась вовремя; "
            "повторите немного позже");
    if (state == QLatin1String("40001") || state == QLatin1String("40P01"))
        return QStringLiteral(
            "запись помешала одновременной записи другого рабочего места; повторите");
    if (state == QLatin1String("25006"))
        return QStringLiteral(
            "сервер сейчас принимает только чтение (резервный сервер или база только для "
            "чтения); сообщите администратору сервера");
    if (state == QLatin1String("42501"))
        return QStringLiteral(
            "у пользователя сервера нет права изменять эту таблицу; сообщите администратору "
            "сервера");
    const QString cls = state.left(2);
    if (cls == QLatin1String("53"))
        return QStringLiteral(
            "серверу не хватает ресурсов (памяти, соединений или места); сообщите "
            "администратору сервера");
    // The 57 codes are compared whole, since the class also holds 57014, which is answered above
    // as a busy table.
    if (cls == QLatin1String("08") || state == QLatin1String("57P01")
        || state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        return QStringLiteral("связь с сервером прервана или сервер недоступен");
    if (cls == QLatin1String("XX"))
        return QStringLiteral("данные на сервере повреждены; сообщите администратору сервера");
    return {};
}

// Where the driver gives no code: SQLite's own texts of the causes above.
QString reasonByText(const QString &text)
{
    static const struct
    {
        // Written in lower case, because the message is lowered before the search; an entry with a
        // capital would never match.
        const char *text;
        int code;
    } known[] = {
        {"database is locked", 5},
        {"database table is locked", 6},
        {"readonly database", 8},
        {"disk i/o error", 10},
        {"database disk image is malformed", 11},
        {"database or disk is full", 13},
        {"unable to open database", 14},
        {"file is not a database", 26},
    };
    const QString lower = text.toLower();
    // A fragment may stand anywhere in the message, and the first match wins. Its code goes back
    // through sqliteReason(), so both routes give the same sentence.
    for (const auto &k : known)
        if (lower.contains(QLatin1String(k.text)))
            return sqliteReason(k.code);
    return {};
}

} // namespace

QString reason(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return {};
    const QString code = error.nativeErrorCode();
    // A SQLSTATE has five characters; SQLite's codes, extended ones too, have at most four digits.
    QString r;
    bool isNumber = false;
    const int n = code.toInt(&isNumber);
    // The length is tested before the number because many SQLSTATEs are all digits: 42501 read as
    // a SQLite code has the low byte 5 and would be reported as a busy file instead of a missing
    // right.
    if (code.size() == 5)
        r = serverReason(code);
    else if (isNumber)
        r = sqliteReason(n);
    // The text is searched when the code is absent and also when it is present but has no sentence
    // of its own.
    return r.isEmpty() ? reasonByText(driverText(error)) : r;
}

QString describe(const QSqlError &error)
{
    const QString text = driverText(error);
    const QString r = reason(error);
    if (r.isEmpty())
        return text;
    // With no driver text the detail line is dropped, so its label never stands alone.
    return text.isEmpty() ? r : r + QStringLiteral("\nТекст ошибки: ") + text;
}

} // namespace StorageError
