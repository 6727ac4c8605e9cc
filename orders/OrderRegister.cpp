#include "OrderRegister.h"

#include "OrderProgress.h"
#include "RegisterSql.h"

#include "base/AppError.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/OrderSearchIndex.h"
#include "store/Schema.h"
#include "store/SqlDialect.h"
#include "store/StorageError.h"
#include "store/StoredNames.h"
#include "text/Currency.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>
#include <limits>
#include <optional>

namespace {

using namespace RegisterSql;

QString numberText(qint64 n)
{
    return QString::number(n);
}

// The letters a search takes for one another: those with the same simple case folding (so
// «ǅ», «ǆ» and «Ǆ» are one letter, as are «Σ», «σ» and «ς»), and «е» with «ё». Each cased
// letter maps to all the letters of its group; a letter without others is not in the map.
const QHash<char32_t, QString> &spellingGroups()
{
    static const QHash<char32_t, QString> groups = [] {
        const auto key = [](char32_t c) {
            const char32_t folded = QChar::toCaseFolded(c);
            return folded == U'ё' ? U'е' : folded;
        };
        QHash<char32_t, QList<char32_t>> members;
        for (char32_t c = 0; c <= 0x1FFFF; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const char32_t k = key(c);
            if (k != c || members.contains(k))
                members[k].append(c);
        }
        QHash<char32_t, QString> out;
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            QList<char32_t> group = it.value();
            if (!group.contains(it.key()))
                group.prepend(it.key());
            const QString letters = QString::fromUcs4(group.constData(), group.size());
            for (char32_t c : group)
                out.insert(c, letters);
        }
        return out;
    }();
    return groups;
}

// What was typed as a pattern that finds it in any spelling of its letters: for SQLite's GLOB
// (anywhere, or at the start), or for the server's regular expressions. Every character other
// than a letter with other spellings is taken literally. Passed as a bound value.
QString spellingPattern(const QString &text, bool anywhere, bool regex)
{
    const QHash<char32_t, QString> &groups = spellingGroups();
    QString p = regex ? (anywhere ? QString() : QStringLiteral("^"))
                      : (anywhere ? QStringLiteral("*") : QString());
    for (char32_t c : text.toUcs4()) {
        const QString s = QString::fromUcs4(&c, 1);
        const auto group = groups.constFind(c);
        if (group != groups.cend())
            p += QLatin1Char('[') + group.value() + QLatin1Char(']');
        else if (regex && !QChar::isLetterOrNumber(c))
            p += QLatin1Char('\\') + s;
        else if (!regex && (c == U'*' || c == U'?' || c == U'['))
            p += QLatin1Char('[') + s + QLatin1Char(']');
        else
            p += s;
    }
    return regex ? p : p + QLatin1Char('*');
}

// Whether `db` is on the server (the folder's tables have no text search of their own).
bool onServer(const Database &db)
{
    return !db.dialect().textSearchSql(QString(), true).isEmpty();
}

// A telephone number as its digits alone, in the store's dialect: the spaces, dashes,
// brackets, dots and plus signs people write between them taken out.
QString telephoneDigitsSql(bool server)
{
    if (server)
        return QStringLiteral("translate(\"ZTelephone\", ' -()+.' || chr(160), '')");
    QString sql = QStringLiteral("\"ZTelephone\"");
    for (const char *separator : {"' '", "'-'", "'('", "')'", "'+'", "'.'", "char(160)"})
        sql = QStringLiteral("REPLACE(%1, %2, '')").arg(sql, QLatin1String(separator));
    return sql;
}

// The digits of a search for a telephone number, or nothing when what was typed is not one
// (anything but digits and the separators people write between them).
QString typedTelephoneDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (!QStringView(u" -()+.\u00a0").contains(c))
            return QString();
    }
    return digits;
}

// What a search looks for in the BD folder's search index (OrderSearchIndex): a substring of
// an entry that every order the search finds holds, as a GLOB pattern; empty where the index
// cannot answer (fewer than three characters, or characters the index's GLOB does not serve),
// and the orders are looked at one by one instead. For a telephone number, the digits it ends
// in that a stored one holds in any writing (those after a leading 7 or 8 too); else the text
// as folded.
QString indexPattern(const QString &needle, const QString &digits)
{
    bool isNumber = false;
    const qint64 n = needle.toLongLong(&isNumber);
    if (isNumber && needle != QString::number(n))
        return QString(); // a number written otherwise: the entry holds it as digits alone
    QString part = OrderSearchIndex::searchFold(needle);
    if (!digits.isEmpty())
        part = digits.size() > 1
                       && (digits.startsWith(QLatin1Char('7'))
                           || digits.startsWith(QLatin1Char('8')))
                   ? digits.mid(1)
                   : digits;
    if (part.toUcs4().size() < 3)
        return QString();
    for (const QChar c : part)
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')
            || c.category() == QChar::Other_Control)
            return QString();
    return QLatin1Char('*') + part + QLatin1Char('*');
}

const QString kColumns = QStringLiteral(
    "\"ZNumber\", \"ZName\", \"ZAdres\", \"ZTelephone\", \"ZDateIn\", \"ZDateOut\", \"ZPrice\", "
    "\"ZDostavka\", \"ZAvans\", \"ZOstatok\", \"ZSelfPrice\"");

OrderSummary readSummary(const Q &q)
{
    OrderSummary s;
    OrderHeader &h = s.header;
    h.number = qint64(q.value(0).toDouble());
    h.name = q.value(1).toString();
    h.address = q.value(2).toString();
    h.telephone = q.value(3).toString();
    h.taken = QDate::fromString(q.value(4).toString(), Qt::ISODate);
    h.due = QDate::fromString(q.value(5).toString(), Qt::ISODate);
    h.price = q.value(6).toDouble();
    h.delivery = q.value(7).toDouble();
    h.advance = q.value(8).toDouble();
    h.remainder = q.value(9).toDouble();
    s.costPrice = q.value(10).toDouble();
    if (!q.value(11).toBool())
        s.missing = OrderSummary::Missing::Items;
    if (!q.value(12).isNull())
        s.status = OrderStatus(q.value(12).toInt());
    s.statusChange = q.value(13).toLongLong();
    return s;
}

// After kColumns: whether the order's items are there, through the item index.
const QString kHasItems = QStringLiteral(
    ", CASE WHEN EXISTS (SELECT 1 FROM \"Davirid\" WHERE \"Davirid\".\"ZID\" = CAST(\"ZNumber\" AS "
    "INTEGER)) THEN 1 ELSE 0 END");

// Items under number `number` (count, sum of prices) that have no order row: what is read of an
// order whose store or delete was cut off between the two tables.
OrderSummary rowlessOrder(qint64 number, double price)
{
    OrderSummary s;
    s.header.number = number;
    s.header.price = price;
    s.missing = OrderSummary::Missing::Row;
    return s;
}

} // namespace

OrderRegister::OrderRegister(Database &db)
    : m_db(db)
{}

QString OrderRegister::summarySelect() const
{
    // The status now: the order's latest history row, through the index on (HZakaz, ID).
    const QString latest = QStringLiteral(
        "(SELECT %2 FROM \"ZakazHistory\" WHERE \"HZakaz\" = CAST(\"ZNumber\" AS INTEGER) "
        "AND \"HKind\" = 0 ORDER BY \"ZakazHistory\".\"ID\" DESC LIMIT 1)");
    const QString status = OrderProgress::kept(m_db)
                               ? QStringLiteral(", ") + latest.arg(QStringLiteral("\"HStatus\""))
                                     + QStringLiteral(", ")
                                     + latest.arg(QStringLiteral("\"ZakazHistory\".\"ID\""))
                               : QStringLiteral(", NULL, NULL");
    return QStringLiteral("SELECT ") + kColumns + kHasItems + status;
}

qint64 OrderRegister::currentOrder() const
{
    return m_db.connection().sessionOrderMark();
}

bool OrderRegister::isStoredNumber(qint64 number)
{
    return number >= 1;
}

QString OrderRegister::textMatch(const QString &column, bool) const
{
    return column
           + (onServer(m_db) ? QStringLiteral(" ~ CAST(? AS text)") : QStringLiteral(" GLOB ?"));
}

QVariant OrderRegister::textPattern(const QString &text, bool anywhere) const
{
    return spellingPattern(text, anywhere, onServer(m_db));
}

QVariant OrderRegister::itemMark(qint64 number)
{
    return qint32(number); // ZID is a whole number in every store
}

QSqlDatabase OrderRegister::live() const
{
    // A connection the server ended (a restart, an administrator) is opened again first, as for
    // the tables, and a server that cannot be reached says so by name.
    m_db.open();
    return m_db.sql();
}

qint64 OrderRegister::nextFreeNumber() const
{
    live();
    return firstFree();
}

qint64 OrderRegister::firstFree() const
{
    // Both maxima come from an index (ZakazNumber, _tamzid). Items numbered without an order
    // row are left by a store that was cut off between the two files: their number stays used.
    Q q(m_db.sql());
    run(m_db,
        q,
        QStringLiteral("SELECT (SELECT MAX(\"ZNumber\") FROM \"Zakaz\"), (SELECT MAX(\"ZID\") FROM "
                       "\"Davirid\")"),
        {},
        QStringLiteral("Не удалось прочитать номера заказов"));
    const qint64 highest = q.next() ? qMax(qint64(q.value(0).toDouble()), q.value(1).toLongLong())
                                    : 0;
    return highest < 1 ? 1 : highest + 1;
}

bool OrderRegister::contains(qint64 number) const
{
    live();
    return holds(number);
}

bool OrderRegister::holds(qint64 number) const
{
    Q q(m_db.sql());
    run(m_db,
        q,
        QStringLiteral("SELECT 1 FROM \"Zakaz\" WHERE \"ZNumber\" = ? LIMIT 1"),
        {double(number)},
        QStringLiteral("Не удалось прочитать заказ"));
    return q.next();
}

bool OrderRegister::numberBelongsToOtherOrder(qint64 number, qint64 ownNumber) const
{
    live();
    return number != ownNumber && holds(number);
}

qint64 OrderRegister::numberFromText(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    requireOrderNumber(ok ? n : 0);
    return n;
}

void OrderRegister::requireOrderNumber(qint64 number)
{
    if (number < 1)
        throw AppError(QStringLiteral("Номер заказа должен быть целым числом больше нуля"));
}

QString OrderRegister::takenNumberText(qint64 number)
{
    return QStringLiteral("Номер заказа %1 уже занят другим заказом. Введите другой номер")
        .arg(numberText(number));
}

qint64 OrderRegister::storeOrder(const OrderHeader &h, qint64 fromNumber, TakenNumber taken)
{
    if (fromNumber == kCurrentOrder)
        fromNumber = currentOrder();
    const QString what = QStringLiteral("Заказ не сохранён");
    requireOrderNumber(h.number);
    const bool mayMove = taken == TakenNumber::TakeNext && !isStoredNumber(fromNumber);
    live(); // not again inside the transaction: its statements stay on one session
    if (!mayMove && h.number != fromNumber && holds(h.number))
        throw AppError(takenNumberText(h.number));
    // Check the money before anything is written.
    const QVariant price = money(h.price), delivery = money(h.delivery), advance = money(h.advance),
                   remainder = money(h.remainder);

    // A number another writer stored first (seen before writing, or turned away by the
    // server's unique index) is given up for the next free one, when that is allowed.
    qint64 number = h.number;
    for (int attempt = 0; attempt < kStoreAttempts; ++attempt) {
        if (mayMove && holds(number))
            number = firstFree();
        // One transaction over both tables, which commits both or neither, a crash inside COMMIT
        // too (Connection::transactionsSpanTables()). Items that an earlier version's cut commit
        // left under a number without an order row keep the number used: nextFreeNumber() never
        // hands it out and the search shows them. The statement outlives the transaction: on a server a failed statement
        // aborts the transaction, and its prepared form can be freed only after the rollback.
        Q q(m_db.sql());
        Transaction t(m_db, what);
        if (fromNumber != number)
            run(m_db,
                q,
                QStringLiteral("UPDATE \"Davirid\" SET \"ZID\" = ? WHERE \"ZID\" = ?"),
                {itemMark(number), itemMark(fromNumber)},
                what);
        run(m_db,
            q,
            QStringLiteral(
                "SELECT COALESCE(SUM(\"PSelfPrice\"), 0) FROM \"Davirid\" WHERE \"ZID\" = ?"),
            {itemMark(number)},
            what);
        const double cost = q.next() ? q.value(0).toDouble() : 0.0;
        q.finish();
        // The row stored for this order: under its former number, else under the number itself.
        const qint64 stored = isStoredNumber(fromNumber) && holds(fromNumber) ? fromNumber
                              : holds(number)                                 ? number
                                                                              : 0;
        if (stored && stored == number && mayMove)
            continue; // taken meanwhile, before this transaction began: the next number
        double storedAdvance = 0.0;
        if (stored) {
            run(m_db,
                q,
                QStringLiteral(
                    "SELECT COALESCE(\"ZAvans\", 0) FROM \"Zakaz\" WHERE \"ZNumber\" = ?"),
                {double(stored)},
                what);
            storedAdvance = q.next() ? q.value(0).toDouble() : 0.0;
            q.finish();
        }
        QString sql;
        if (stored) {
            sql = QStringLiteral("UPDATE \"Zakaz\" SET \"ZNumber\" = ?, \"ZName\" = ?, \"ZAdres\" "
                                 "= ?, \"ZTelephone\" = ?, \"ZDateIn\" = ?, "
                                 "\"ZDateOut\" = ?, \"ZPrice\" = ?, \"ZDostavka\" = ?, \"ZAvans\" "
                                 "= ?, \"ZOstatok\" = ?, \"ZSelfPrice\" = ? "
                                 "WHERE \"ZNumber\" = ?");
        } else {
            sql = QStringLiteral("INSERT INTO \"Zakaz\" (\"ZNumber\", \"ZName\", \"ZAdres\", "
                                 "\"ZTelephone\", \"ZDateIn\", \"ZDateOut\", \"ZPrice\", "
                                 "\"ZDostavka\", \"ZAvans\", \"ZOstatok\", \"ZSelfPrice\") VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        }
        if (!q.prepare(sql))
            throw AppError(
                QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
        for (const QVariant &v : {QVariant(double(number)),
                                  QVariant(h.name),
                                  QVariant(h.address),
                                  QVariant(h.telephone),
                                  dateValue(h.taken),
                                  dateValue(h.due),
                                  price,
                                  delivery,
                                  advance,
                                  remainder,
                                  money(cost)})
            q.addBindValue(v);
        if (stored)
            q.addBindValue(double(stored));
        if (!q.exec()) {
            if (mayMove && m_db.dialect().isUniqueViolation(q.lastError()))
                continue; // rolled back; the next number
            throw AppError(
                QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
        }
        q.finish();
        // The order's steps in the same transaction: a new order is accepted, with its advance
        // as its first payment; one stored again keeps its payments, a changed advance among them.
        if (!stored) {
            OrderProgress::eraseSteps(m_db,
                                      number,
                                      what); // left by an order deleted by an earlier version
            OrderProgress::writeFirstSteps(m_db, number, h.taken, advance.toDouble(), what);
        } else {
            if (stored != number)
                OrderProgress::moveSteps(m_db, stored, number, what);
            OrderProgress::writeAdvanceChange(m_db, number, storedAdvance, advance.toDouble(), what);
        }
        t.commit();
        return number;
    }
    throw AppError(QStringLiteral("%1: другие рабочие места заняли %2 номеров подряд; повторите")
                       .arg(what)
                       .arg(kStoreAttempts));
}

QList<OrderSummary> OrderRegister::search(
    const QString &text, const QDate &from, const QDate &to, int limit, qint64 below) const
{
    QList<OrderSummary> out;
    qint64 next = below;
    do {
        const Window w = searchWindow(text, from, to, limit - int(out.size()), next);
        out.append(w.orders);
        next = w.continueBelow;
    } while (next > 0 && out.size() < limit);
    return out;
}

OrderRegister::Window OrderRegister::searchWindow(
    const QString &text, const QDate &from, const QDate &to, int limit, qint64 below, int scan) const
{
    const QString what = QStringLiteral("Не удалось найти заказы");
    Window w;
    if (limit <= 0 || scan <= 0)
        return w;
    live();
    const QString needle = text.trimmed();
    const QString typedDigits = needle.isEmpty() ? QString() : typedTelephoneDigits(needle);

    // A text the BD folder's search index answers: the orders that hold it are found there,
    // newest first, over the whole history at once.
    // On the server, its trigram indexes (pg_trgm) serve the statement itself.
    QString indexed;
    bool serverIndexed = false;
    if (!needle.isEmpty() && onServer(m_db)) {
        serverIndexed = !indexPattern(needle, typedDigits).isEmpty() && serverTrigramIndexes();
    } else if (!needle.isEmpty()) {
        indexed = indexPattern(needle, typedDigits);
        if (!indexed.isEmpty()
            && !OrderSearchIndex::ready(m_db.sql(),
                                        m_db.tableFilePath(QString(StoredNames::Tables::order))))
            indexed.clear();
    }

    // No index is named in the statements: a folder made before the register's indexes (and
    // one that cannot be written, where they cannot be added) is searched too, more slowly.
    // The lowest number of the `scan` newest orders below the bound, walked along the index.
    // A step through the search index, with the default window, looks over the whole history
    // at once: the index finds the matches without the orders being read.
    std::optional<double> low;
    if ((indexed.isEmpty() && !serverIndexed) || scan < kScanWindow) {
        Q q(m_db.sql());
        QVariantList binds;
        if (below > 0)
            binds << double(below);
        binds << scan - 1;
        run(m_db,
            q,
            QStringLiteral("SELECT \"ZNumber\" FROM \"Zakaz\" WHERE \"ZNumber\" IS NOT NULL%1 "
                           "ORDER BY \"ZNumber\" DESC LIMIT 1 OFFSET ?")
                .arg(below > 0 ? QStringLiteral(" AND \"ZNumber\" < ?") : QString()),
            binds,
            what);
        if (q.next())
            low = q.value(0).toDouble();
    }

    // The matches among them: the inner statement compares within the number index, which
    // holds every field compared, newest first, and stops at `limit`; the outer one reads the
    // rows found. The statement is one of a fixed set; what was typed is only ever bound.
    QString where = QStringLiteral(" WHERE \"ZNumber\" IS NOT NULL");
    QVariantList binds;
    if (below > 0) {
        where += QStringLiteral(" AND \"ZNumber\" < ?");
        binds << double(below);
    }
    if (low) {
        where += QStringLiteral(" AND \"ZNumber\" >= ?");
        binds << *low;
    }
    if (!needle.isEmpty()) {
        bool isNumber = false;
        const qint64 n = needle.toLongLong(&isNumber);
        const QVariant pattern = textPattern(needle, true);
        where += QStringLiteral(" AND (\"ZNumber\" = ? OR %1 OR %2")
                     .arg(textMatch(QStringLiteral("\"ZName\""), true),
                          textMatch(QStringLiteral("\"ZTelephone\""), true));
        binds << (isNumber ? QVariant(double(n)) : QVariant()) << pattern << pattern;
        // A telephone number matches on its digits, whatever is written between them; a
        // leading 7 or 8 (of +7 or 8) stands for the country, so what follows it is looked for
        // at the start of a stored number without its own 7 or 8.
        const QString &digits = typedDigits;
        if (!digits.isEmpty()) {
            const bool server = onServer(m_db);
            const QString stored = telephoneDigitsSql(server);
            const QString national
                = QStringLiteral("(CASE WHEN length(%1) = 11 AND substr(%1, 1, 1) IN ('7', '8') "
                                 "THEN substr(%1, 2) ELSE %1 END)")
                      .arg(stored);
            // (On the server as LIKE of the digits, which its trigram index serves.)
            where += server ? QStringLiteral(" OR %1 LIKE CAST(? AS text)").arg(stored)
                            : QStringLiteral(" OR instr(%1, ?) > 0").arg(stored);
            binds << (server ? QLatin1Char('%') + digits + QLatin1Char('%') : digits);
            if (digits.size() > 1
                && (digits.startsWith(QLatin1Char('7')) || digits.startsWith(QLatin1Char('8')))) {
                where += server ? QStringLiteral(" OR (%1 LIKE CAST(? AS text) AND starts_with(%2, "
                                                 "CAST(? AS text)))")
                                      .arg(stored, national)
                                : QStringLiteral(" OR substr(%1, 1, ?) = ?").arg(national);
                if (server)
                    binds << QLatin1Char('%') + digits.mid(1) + QLatin1Char('%');
                else
                    binds << int(digits.size() - 1);
                binds << digits.mid(1);
            }
        }
        where += QLatin1Char(')');
    }
    if (from.isValid()) {
        where += QStringLiteral(" AND \"ZDateIn\" >= ?");
        binds << dateValue(from);
    }
    if (to.isValid()) {
        where += QStringLiteral(" AND \"ZDateIn\" <= ?");
        binds << dateValue(to);
    }
    if (m_statusFilter) {
        // An order without a history counts as accepted.
        const bool kept = OrderProgress::kept(m_db);
        if (kept)
            where += QStringLiteral(" AND COALESCE((SELECT \"HStatus\" FROM \"ZakazHistory\" WHERE "
                                    "\"HZakaz\" = CAST(\"ZNumber\" AS "
                                    "INTEGER) AND \"HKind\" = 0 ORDER BY \"ZakazHistory\".\"ID\" "
                                    "DESC LIMIT 1), ?) = ?");
        else
            where += QStringLiteral(" AND ? = ?");
        binds << int(OrderStatus::Accepted) << int(*m_statusFilter);
    }
    QString sql;
    if (indexed.isEmpty()) {
        binds << limit;
        const QString key = m_db.dialect().rowKey(QStringLiteral("Zakaz"));
        // Over the whole history on the server, the matches are gathered through the trigram
        // indexes and then ranked (not found by walking the number index).
        sql = summarySelect()
              + QStringLiteral(" FROM \"Zakaz\" WHERE %1 IN (SELECT %1 FROM \"Zakaz\"").arg(key)
              + where
              + (serverIndexed && !low ? QStringLiteral(" ORDER BY \"ZNumber\" + 0 DESC")
                                       : QStringLiteral(" ORDER BY \"ZNumber\" DESC"))
              + QStringLiteral(" LIMIT ?) ORDER BY \"ZNumber\" DESC");
    } else {
        // The numbers whose entry holds the text, newest first, each kept only where one of
        // its orders matches as a search without the index would find it; then their rows.
        QVariantList all{indexed};
        QString inner = QStringLiteral(
            "SELECT rowid FROM ZakazSearch.ZakazSearch WHERE Words GLOB ?");
        if (below > 0) {
            inner += QStringLiteral(" AND rowid < ?");
            all << below;
        }
        if (low) {
            inner += QStringLiteral(" AND rowid >= ?");
            all << *low;
        }
        const QString conditions = where.mid(QStringLiteral(" WHERE ").size());
        inner += QStringLiteral(" AND EXISTS (SELECT 1 FROM \"Zakaz\" WHERE \"ZNumber\" = "
                                "ZakazSearch.rowid AND %1) "
                                "ORDER BY rowid DESC LIMIT ?")
                     .arg(conditions);
        all << binds << limit << binds;
        binds = all;
        sql = summarySelect() + QStringLiteral(" FROM \"Zakaz\" WHERE \"ZNumber\" IN (") + inner
              + QStringLiteral(") AND ") + conditions
              + QStringLiteral(" ORDER BY \"ZNumber\" DESC");
    }
    {
        Q q(m_db.sql());
        q.setForwardOnly(true);
        run(m_db, q, sql, binds, what);
        while (q.next())
            w.orders.append(readSummary(q));
        checkRead(q, what);
    }

    // Items under a number of the same range that no order row has: an order whose store or
    // delete was cut off between the two tables. They have no name, telephone or date: found
    // without a text or by their number, never within a period. Read along the item index, over
    // the numbers of this window only. (The order table has a ZID of its own: the item's is
    // named with its table, and quoted, as a name after a dot is spelt as written.)
    bool isNumber = false;
    const qint64 typedNumber = needle.toLongLong(&isNumber);
    if (!from.isValid() && !to.isValid() && !m_statusFilter && (needle.isEmpty() || isNumber)) {
        // Below the last order of a full list, the next window looks.
        const qint64 lowest = w.orders.size() >= limit ? w.orders.last().header.number
                              : low                    ? qint64(*low)
                                                       : 1;
        QString range = QStringLiteral("\"ZID\" >= ?");
        QVariantList rangeBinds{itemMark(qMax<qint64>(1, lowest))};
        if (below > 0) {
            range += QStringLiteral(" AND \"ZID\" < ?");
            rangeBinds << itemMark(below);
        }
        if (isNumber) {
            range += QStringLiteral(" AND \"ZID\" = ?");
            rangeBinds << itemMark(typedNumber);
        }
        Q q(m_db.sql());
        q.setForwardOnly(true);
        run(m_db,
            q,
            QStringLiteral(
                "SELECT \"ZID\", SUM(\"RPrice\") FROM \"Davirid\" WHERE %1 AND NOT EXISTS (SELECT "
                "1 FROM \"Zakaz\" WHERE "
                "\"ZNumber\" = \"Davirid\".\"ZID\") GROUP BY \"ZID\" ORDER BY \"ZID\" DESC LIMIT ?")
                .arg(range),
            rangeBinds << limit,
            what);
        QList<OrderSummary> merged;
        qsizetype at = 0;
        while (q.next()) {
            const OrderSummary rowless = rowlessOrder(q.value(0).toLongLong(),
                                                      q.value(1).toDouble());
            while (at < w.orders.size() && w.orders.at(at).header.number > rowless.header.number)
                merged.append(w.orders.at(at++));
            merged.append(rowless);
        }
        if (!merged.isEmpty()) {
            merged.append(w.orders.mid(at));
            w.orders = merged.mid(0, limit);
        }
    }

    if (w.orders.size() >= limit) {
        w.continueBelow = w.orders.last().header.number;
    } else if (low) {
        // Not enough found: the next step starts after the last order looked at, if any order
        // or numbered item is left below it.
        Q q(m_db.sql());
        run(m_db,
            q,
            QStringLiteral("SELECT 1 FROM \"Zakaz\" WHERE \"ZNumber\" < ? UNION ALL SELECT 1 FROM "
                           "\"Davirid\" WHERE \"ZID\" >= 1 AND "
                           "\"ZID\" < ? LIMIT 1"),
            {*low, itemMark(qint64(*low))},
            what);
        w.continueBelow = q.next() ? qint64(*low) : 0;
    }
    return w;
}

QList<OrderSummary> OrderRegister::withRemainder() const
{
    const QString what = QStringLiteral("Не удалось прочитать должников");
    Q q(live());
    q.setForwardOnly(true);
    // Half a hundredth and more: what the money texts show as left to pay.
    run(m_db,
        q,
        summarySelect()
            + QStringLiteral(" FROM \"Zakaz\" WHERE \"ZOstatok\" >= 0.005 ORDER BY \"ZNumber\""),
        {},
        what);
    QList<OrderSummary> out;
    while (q.next())
        out.append(readSummary(q));
    checkRead(q, what);
    return out;
}

bool OrderRegister::hasItems(qint64 number) const
{
    Q q(m_db.sql());
    run(m_db,
        q,
        QStringLiteral("SELECT 1 FROM \"Davirid\" WHERE \"ZID\" = ? LIMIT 1"),
        {itemMark(number)},
        QStringLiteral("Не удалось прочитать изделия заказа"));
    return q.next();
}

QList<OrderItem> OrderRegister::items(qint64 number) const
{
    Q q(live());
    q.setForwardOnly(true);
    // Through the item index _tamzid.
    run(m_db,
        q,
        QStringLiteral("SELECT \"ID\", \"RWidth\", \"RHeigth\", \"RProfil\", \"RMexanizm\", "
                       "\"RLock\", \"RAtributs\", \"RColor\", \"RPrice\" "
                       "FROM \"Davirid\" WHERE \"ZID\" = ? ORDER BY \"ID\""),
        {itemMark(number == kCurrentOrder ? currentOrder() : number)},
        QStringLiteral("Не удалось прочитать изделия заказа"));
    QList<OrderItem> out;
    while (q.next()) {
        OrderItem i;
        i.id = q.value(0).toLongLong();
        i.width = q.value(1).toInt();
        i.height = q.value(2).toInt();
        i.profile = q.value(3).toString();
        i.mechanism = q.value(4).toString();
        i.lock = q.value(5).toString();
        i.attributes = q.value(6).toString();
        i.color = q.value(7).toString();
        i.price = q.value(8).toDouble();
        out.append(i);
    }
    checkRead(q, QStringLiteral("Не удалось прочитать изделия заказа"));
    return out;
}

OrderSummary OrderRegister::order(qint64 number) const
{
    const QString what = QStringLiteral("Не удалось прочитать заказ");
    {
        Q q(live());
        run(m_db,
            q,
            summarySelect() + QStringLiteral(" FROM \"Zakaz\" WHERE \"ZNumber\" = ? LIMIT 1"),
            {double(number)},
            what);
        if (q.next())
            return readSummary(q);
    }
    if (isStoredNumber(number)) {
        Q q(m_db.sql());
        run(m_db,
            q,
            QStringLiteral("SELECT COUNT(*), SUM(\"RPrice\") FROM \"Davirid\" WHERE \"ZID\" = ?"),
            {itemMark(number)},
            what);
        if (q.next() && q.value(0).toLongLong() > 0)
            return rowlessOrder(number, q.value(1).toDouble());
    }
    throw AppError(QStringLiteral("Заказ № %1 не найден").arg(numberText(number)));
}

OrderSummary OrderRegister::recordPayment(qint64 number, double amount)
{
    OrderProgress::NewPayment p;
    p.date = QDate::currentDate();
    p.amount = amount;
    return OrderProgress(m_db).recordPayment(order(number), p);
}

int OrderRegister::copyIntoCurrent(qint64 number)
{
    if (!contains(number) && !(isStoredNumber(number) && hasItems(number)))
        throw AppError(QStringLiteral("Заказ № %1 не найден").arg(numberText(number)));
    Q q(live());
    // One statement on one file: every item or none.
    run(m_db,
        q,
        QStringLiteral(
            "INSERT INTO \"Davirid\" (\"ZID\", \"RWidth\", \"RHeigth\", \"RProfil\", "
            "\"RMexanizm\", \"RLock\", \"RAtributs\", \"RPrice\", "
            "\"RColor\", \"PSelfPrice\") SELECT ?, \"RWidth\", \"RHeigth\", \"RProfil\", "
            "\"RMexanizm\", \"RLock\", \"RAtributs\", \"RPrice\", "
            "\"RColor\", \"PSelfPrice\" FROM \"Davirid\" WHERE \"ZID\" = ? ORDER BY \"ID\""),
        {itemMark(currentOrder()), itemMark(number)},
        QStringLiteral("Заказ не скопирован"));
    return q.numRowsAffected();
}

void OrderRegister::deleteOrder(qint64 number)
{
    const QString what = QStringLiteral("Заказ не удалён");
    if (!isStoredNumber(number) || !(contains(number) || hasItems(number)))
        throw AppError(QStringLiteral("Заказ № %1 не найден").arg(numberText(number)));
    // The row and the items in one transaction, which commits both or neither (on a BD folder
    // too: Connection::transactionsSpanTables()).
    const QSqlDatabase db = m_db.sql();
    Q q(db); // freed after the rollback of a failed transaction
    Transaction t(m_db, what);
    run(m_db,
        q,
        QStringLiteral("DELETE FROM \"Zakaz\" WHERE \"ZNumber\" = ?"),
        {double(number)},
        what);
    run(m_db,
        q,
        QStringLiteral("DELETE FROM \"Davirid\" WHERE \"ZID\" = ?"),
        {itemMark(number)},
        what);
    q.finish();
    OrderProgress::eraseSteps(m_db, number, what);
    t.commit();
}

void OrderRegister::withdrawOrder(qint64 number, qint64 backTo)
{
    if (backTo == kCurrentOrder)
        backTo = currentOrder();
    const QString what
        = QStringLiteral("Заказ № %1 сохранён, но не напечатан").arg(numberText(number));
    if (!isStoredNumber(number) || isStoredNumber(backTo))
        throw AppError(QStringLiteral("Заказ № %1 не найден").arg(numberText(number)));
    // The items' move and the row's removal in one transaction, committed both or neither.
    Q q(live()); // freed after the rollback of a failed transaction
    Transaction t(m_db, what);
    run(m_db,
        q,
        QStringLiteral("UPDATE \"Davirid\" SET \"ZID\" = ? WHERE \"ZID\" = ?"),
        {itemMark(backTo), itemMark(number)},
        what);
    run(m_db,
        q,
        QStringLiteral("DELETE FROM \"Zakaz\" WHERE \"ZNumber\" = ?"),
        {double(number)},
        what);
    q.finish();
    OrderProgress::eraseSteps(m_db, number, what);
    t.commit();
}

QList<std::pair<qint32, int>> OrderRegister::otherMarks() const
{
    // Along the item index _tamzid: marks are below every order number.
    Q q(m_db.sql());
    q.setForwardOnly(true);
    run(m_db,
        q,
        QStringLiteral("SELECT \"ZID\", COUNT(*) FROM \"Davirid\" WHERE \"ZID\" < 0 AND \"ZID\" <> "
                       "? GROUP BY \"ZID\" ORDER BY \"ZID\""),
        {itemMark(currentOrder())},
        QStringLiteral("Не удалось прочитать несохранённые изделия"));
    QList<std::pair<qint32, int>> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toInt()});
    return out;
}

int OrderRegister::abandonedItemCount() const
{
    live();
    const Connection &c = m_db.connection();
    int count = 0;
    for (const auto &[mark, items] : otherMarks()) {
        if (!c.holdAbandonedMark(mark))
            continue; // a live seat's
        c.releaseMark(mark);
        count += items;
    }
    return count;
}

int OrderRegister::takeAbandonedItems()
{
    live();
    const Connection &c = m_db.connection();
    int taken = 0;
    for (const auto &[mark, items] : otherMarks()) {
        // Held while they move: a seat that starts meanwhile neither takes them too nor, where
        // its session came back, finds them half gone.
        if (!c.holdAbandonedMark(mark))
            continue;
        try {
            Q q(m_db.sql());
            run(m_db,
                q,
                QStringLiteral("UPDATE \"Davirid\" SET \"ZID\" = ? WHERE \"ZID\" = ?"),
                {itemMark(currentOrder()), itemMark(mark)},
                QStringLiteral("Изделия не добавлены в заказ"));
            taken += q.numRowsAffected();
        } catch (...) {
            c.releaseMark(mark);
            throw;
        }
        c.releaseMark(mark);
    }
    return taken;
}

QList<OrderHeader> OrderRegister::customers(const QString &prefix, int limit) const
{
    QList<OrderHeader> out;
    const QString p = prefix.trimmed();
    if (p.isEmpty() || limit <= 0)
        return out;
    // Newest orders first along the number index; a window a few times the list's size is
    // enough for repeat customers and never reads the whole history.
    Q q(live());
    q.setForwardOnly(true);
    run(m_db,
        q,
        QStringLiteral("SELECT \"ZName\", \"ZAdres\", \"ZTelephone\" FROM \"Zakaz\" WHERE %1 ORDER "
                       "BY \"ZNumber\" DESC LIMIT ?")
            .arg(textMatch(QStringLiteral("\"ZName\""), false)),
        {textPattern(p, false), limit * 10},
        QStringLiteral("Не удалось прочитать заказчиков"));
    QStringList seen;
    while (q.next() && out.size() < limit) {
        const QString name = q.value(0).toString();
        if (seen.contains(name))
            continue;
        seen.append(name);
        OrderHeader h;
        h.name = name;
        h.address = q.value(1).toString();
        h.telephone = q.value(2).toString();
        out.append(h);
    }
    checkRead(q, QStringLiteral("Не удалось прочитать заказчиков"));
    return out;
}

void OrderRegister::ensureIndexes()
{
    // The order table's indexes as the schema defines them, each added in the store's own
    // dialect where it is missing. Where they are there (a server's tables always have them)
    // nothing is written, so a connection that may not change the tables gets no error.
    live();
    const Connection &c = m_db.connection();
    const QString table = QString(StoredNames::Tables::order);
    const QString what = QStringLiteral("Не удалось создать индекс журнала заказов");
    // The folder's search index, made or brought in step now rather than at the first search.
    if (!onServer(m_db))
        OrderSearchIndex::ready(m_db.sql(), m_db.tableFilePath(table));
    else
        addServerTrigramIndexes();
    for (const IndexDef &ix : Schema::table(table).indexes) {
        try {
            c.indexColumns(table, ix.name);
            continue;
        } catch (const AppError &) {
        }
        const QString sql = m_db.dialect().addIndexSql(table, ix.name, ix.fields);
        if (sql.isEmpty())
            continue;
        Q q(m_db.sql());
        if (!q.exec(sql))
            throw AppError(
                QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
    }
}

namespace {
// The server's indexes for finding orders by part of the name or telephone (pg_trgm).
const char *const kTrigramIndexes[][2] = {
    {"zakazsearchname", "\"ZName\""},
    {"zakazsearchtelephone", "\"ZTelephone\""},
    {"zakazsearchdigits", nullptr}, // the telephone's digits
};
} // namespace

void OrderRegister::addServerTrigramIndexes()
{
    // The extension comes with the server's packages; where it is missing or the role may not
    // add it, the orders are searched without it, as before, and nothing is reported.
    if (serverTrigramIndexes())
        return;
    Q q(m_db.sql());
    if (!q.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")))
        return;
    for (const auto &[index, column] : kTrigramIndexes) {
        const QString expression = column ? QString::fromLatin1(column) : telephoneDigitsSql(true);
        if (!q.exec(QStringLiteral(
                        "CREATE INDEX IF NOT EXISTS %1 ON \"Zakaz\" USING gin (%2 gin_trgm_ops)")
                        .arg(QLatin1String(index), expression)))
            return;
    }
    m_serverTrigram.reset();
}

bool OrderRegister::serverTrigramIndexes() const
{
    if (!m_serverTrigram) {
        Q q(m_db.sql());
        QVariantList names;
        for (const auto &entry : kTrigramIndexes)
            names << QString::fromLatin1(entry[0]);
        m_serverTrigram = q.prepare(QStringLiteral(
                              "SELECT count(*) FROM pg_indexes WHERE indexname IN (?, ?, ?)"))
                          && [&] {
                                 for (const QVariant &n : names)
                                     q.addBindValue(n);
                                 return q.exec() && q.next() && q.value(0).toInt() == names.size();
                             }();
    }
    return *m_serverTrigram;
}
