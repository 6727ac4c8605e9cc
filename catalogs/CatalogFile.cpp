/*
 * Carries a catalog between its database table and a sheet. Export and import both start from
 * columns(), whose order also fixes the order of field definitions, selected values and bound
 * parameters, so one index means one column throughout. On import, plan() parses the bytes, reads
 * the stored rows and compares the two; its Plan holds row ids and typed values, which apply()
 * writes without looking at the file again. The table may change between the two calls, so apply()
 * checks that each update still hits a row. Faults in the file are collected in Plan::errors,
 * while database failures are thrown as AppError.
 */
#include "CatalogFile.h"

#include "CatalogPrices.h"

#include "base/AppError.h"
#include "dataset/FieldValue.h"
#include "pricing/PriceRules.h"
#include "sheet/Csv.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/SqlDialect.h"
#include "store/StorageError.h"
#include "store/StoredNames.h"
#include "text/Currency.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace CatalogFile {

namespace {

namespace F = StoredNames::Fields;
namespace T = StoredNames::Tables;

// Runs one statement with its values bound to the "?" marks in list order. A failure to prepare or
// to execute becomes an AppError that opens with the caller's words in `what`, so callers need no
// checks of their own.
void run(const Database &db,
         QSqlQuery &q,
         const QString &sql,
         const QVariantList &values,
         const QString &what)
{
    if (!q.prepare(db.dialect().namesSql(sql)))
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
}

// One catalog row as read; values follow the order of columns(), without the ID.
struct Stored
{
    qint64 id = 0;
    QVariantList values;
};

// Field definitions for the file's columns. The callers index this list and columns() with the
// same number, so both must keep one order; a column added to columns() reaches the SELECT, INSERT
// and UPDATE through here.
FieldDefs defsOf(const QString &table)
{
    QStringList names;
    for (const Column &c : columns(table))
        names.append(c.field);
    return Schema::fields(table, names);
}

// Every row of the catalog: its key and its values (typed as the fields are).
QList<Stored> storedRows(Database &db, const QString &table, const QString &what)
{
    db.open();
    const FieldDefs defs = defsOf(table);
    QStringList names;
    for (const FieldDef &d : defs)
        names.append(d.name);
    QSqlQuery q(db.sql());
    // The rows are walked once with next(), so the driver need not keep earlier ones for going
    // back.
    q.setForwardOnly(true);
    run(db,
        q,
        QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID")
            .arg(names.join(QStringLiteral(", ")), table),
        {},
        what);
    QList<Stored> out;
    while (q.next()) {
        Stored s{q.value(0).toLongLong(), {}};
        // ID is selected first, so field i of defs sits at position i + 1 of the result.
        for (int i = 0; i < defs.size(); ++i)
            s.values.append(fieldValueFromSql(defs.at(i), q.value(i + 1)));
        out.append(s);
    }
    // next() returns false both at the end and on an error. Without this check a broken read would
    // pass for a short catalog, and plan() would offer the unread rows as new ones.
    if (q.lastError().isValid())
        throw AppError(QStringLiteral("%1: %2").arg(what, StorageError::describe(q.lastError())));
    return out;
}

// Decides whether a file value would alter the stored one, comparing by field type because the two
// variants may hold different C++ types. A missing value equals only another missing value, never
// 0 or false.
bool sameValue(const QVariant &a, const QVariant &b, FieldType type)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn;
    switch (type) {
    case FieldType::Money:
        // Compared as Currency, so two doubles that come to the same stored amount do not show up
        // as a change.
        return Currency::fromDouble(a.toDouble()) == Currency::fromDouble(b.toDouble());
    case FieldType::Float:
        return a.toDouble() == b.toDouble();
    case FieldType::Boolean:
        return a.toBool() == b.toBool();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return a.toLongLong() == b.toLongLong();
    default:
        // Text is compared exactly, so a name that differs only in letter case is a change even
        // though plan() matched the row by that name.
        return a.toString() == b.toString();
    }
}

// A number as typed in a spreadsheet: a decimal comma or point, spaces between the digits.
bool number(const QString &text, double *out)
{
    QString t = text;
    // Plain, no-break (U+00A0) and narrow no-break (U+202F) spaces all serve as group separators.
    // "1 234,50" becomes "1234.50" and gives 1234.5.
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t.replace(QChar(0x2212), QLatin1Char('-'));
    static const QRegularExpression shape(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!shape.match(t).hasMatch())
        return false;
    bool ok = false;
    *out = t.toDouble(&ok);
    return ok;
}

} // namespace

// The name must stay first: plan() takes the first value of a row as the key for matching. The
// headings are what an imported file must carry, so changing one makes files exported earlier fail
// with an unknown column.
QList<Column> columns(const QString &table)
{
    const QString name = QStringLiteral("Наименование");
    if (table == T::profile)
        return {{F::profileName, name},
                {F::profileRetailPrice, QStringLiteral("Цена розн.")},
                {F::profileWholesalePrice, QStringLiteral("Цена опт.")},
                {F::profileMaxWidth, QStringLiteral("Макс. ширина")},
                {F::profileMaxArea, QStringLiteral("Макс. площадь")},
                {F::profileMassPerSquareMetre, QStringLiteral("Масса")}};
    if (table == T::mechanism)
        return {{F::mechanismName, name},
                {F::mechanismPrice, QStringLiteral("Цена")},
                {F::mechanismLoad, QStringLiteral("Грузоподъёмность")}};
    if (table == T::lock)
        return {{F::lockName, name},
                {F::lockPrice, QStringLiteral("Цена")},
                {F::lockComment, QStringLiteral("Примечание")}};
    if (table == T::attribute)
        return {{F::attributeName, name},
                {F::attributePrice, QStringLiteral("Цена")},
                {F::attributeComment, QStringLiteral("Примечание")},
                {F::attributeIsPercent, QStringLiteral("В процентах")}};
    throw AppError(QStringLiteral("Таблица «%1» — не каталог").arg(table));
}

// A missing value gives an empty string, which plan() reads back as missing for fields that are
// not flags.
QString valueText(const QVariant &value, FieldType type)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (type) {
    case FieldType::Money:
    case FieldType::Float: {
        QLocale plain;
        // No group separators, and the shortest digits that still give back the same double:
        // 1234.5 is written with one decimal, not padded. The decimal mark is that of the default
        // locale; number() accepts a comma or a point.
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("да") : QStringLiteral("нет");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

// Builds the sheet in two passes, first the column kinds from the field types, then the rows.
// Numbers stay typed values, so the writer of the sheet can use the column's kind.
SheetTable table(Database &db, const QString &tableName)
{
    const CatalogDef &def = CatalogDef::of(tableName);
    const FieldDefs defs = defsOf(tableName);
    SheetTable t;
    t.title = def.title;
    for (int i = 0; i < defs.size(); ++i) {
        SheetColumn::Kind kind = SheetColumn::Kind::Text;
        switch (defs.at(i).type) {
        case FieldType::Money:
        case FieldType::Float:
            kind = SheetColumn::Kind::Number;
            break;
        case FieldType::SmallInt:
        case FieldType::Integer:
            kind = SheetColumn::Kind::Integer;
            break;
        default:
            break;
        }
        t.columns.append({columns(tableName).at(i).heading, kind});
    }
    for (const Stored &s :
         storedRows(db,
                    tableName,
                    QStringLiteral("Не удалось прочитать каталог «%1»").arg(def.title))) {
        QVariantList row;
        // Flags become «да» or «нет», words that plan() reads back; other values go in unchanged.
        for (int i = 0; i < defs.size(); ++i)
            row.append(defs.at(i).type == FieldType::Boolean && s.values.at(i).isValid()
                           ? QVariant(valueText(s.values.at(i), FieldType::Boolean))
                           : s.values.at(i));
        t.rows.append(row);
    }
    return t;
}

// Works in stages: parse, map headings to columns, read the catalog, then judge each line. A fault
// in the first two stages returns at once, since no cell could be assigned to a field; after that,
// faults are gathered line by line so that one run reports them together.
Plan plan(Database &db, const QString &tableName, const QByteArray &csv)
{
    const CatalogDef &def = CatalogDef::of(tableName);
    const QList<Column> cols = columns(tableName);
    const FieldDefs defs = defsOf(tableName);
    Plan p;
    const Csv::Records file = Csv::read(csv);
    if (!file.error.isEmpty()) {
        p.errors.append(file.error);
        return p;
    }
    if (file.records.isEmpty()) {
        p.errors.append(QStringLiteral("файл пуст: нет даже строки заголовков"));
        return p;
    }

    // The headings, in any order; each column once.
    QList<int> at(cols.size(), -1);
    // at[c] becomes the position in the file of catalog column c, or stays -1. If the name stands
    // second in the file, at[0] is 1.
    const QStringList headings = file.records.first();
    for (int h = 0; h < headings.size(); ++h) {
        const QString heading = headings.at(h).trimmed();
        // A blank heading is passed over here; cells beneath it are refused below unless they are
        // blank too.
        if (heading.isEmpty())
            continue;
        int found = -1;
        for (int c = 0; c < cols.size(); ++c)
            if (cols.at(c).heading.compare(heading, Qt::CaseInsensitive) == 0)
                found = c;
        if (found < 0)
            p.errors.append(QStringLiteral("строка %1: неизвестный столбец «%2»")
                                .arg(file.lines.first())
                                .arg(heading));
        else if (at[found] >= 0)
            p.errors.append(QStringLiteral("строка %1: столбец «%2» дважды")
                                .arg(file.lines.first())
                                .arg(heading));
        else
            at[found] = h;
    }
    for (int c = 0; c < cols.size(); ++c)
        if (at.at(c) < 0)
            p.errors.append(QStringLiteral("строка %1: нет столбца «%2»")
                                .arg(file.lines.first())
                                .arg(cols.at(c).heading));
    // Past this point each column has its place in the file, which the cell lookup below relies
    // on.
    if (!p.errors.isEmpty())
        return p;

    const QList<Stored> stored
        = storedRows(db,
                     tableName,
                     QStringLiteral("Не удалось прочитать каталог «%1»").arg(def.title));
    // Folded name to the indexes of the stored rows that bear it. A list, because the catalog may
    // hold the same name more than once, and such a name cannot tell which row is meant.
    QHash<QString, QList<int>> byName;
    for (int i = 0; i < stored.size(); ++i)
        byName[stored.at(i).values.first().toString().trimmed().toCaseFolded()].append(i);
    QHash<QString, int> seen; // folded name -> line
    QStringList ruleNames;
    for (const QString &n : PriceRules::ruleAttributeNames())
        ruleNames.append(n.toCaseFolded());

    for (int r = 1; r < file.records.size(); ++r) {
        const QStringList &rec = file.records.at(r);
        const int line = file.lines.at(r);
        const auto refuse = [&](const QString &why) {
            p.errors.append(QStringLiteral("строка %1: %2").arg(line).arg(why));
        };
        bool bad = false;
        // A filled cell that belongs to no mapped column is refused, as its text would otherwise
        // be lost unnoticed. Blank extra cells, such as those left by trailing separators, do no
        // harm.
        for (int f = 0; f < rec.size(); ++f)
            if (!at.contains(f) && !rec.at(f).trimmed().isEmpty()) {
                refuse(QStringLiteral("«%1» — лишнее поле, без столбца").arg(rec.at(f)));
                bad = true;
                break;
            }
        Change ch;
        ch.line = line;
        // Stops at the first bad cell, so a line yields one message from this loop.
        for (int c = 0; c < cols.size() && !bad; ++c) {
            const FieldDef &d = defs.at(c);
            const QString caption = cols.at(c).heading;
            // value() gives an empty string beyond the end, so a record shorter than the headings
            // reads as having blank cells there.
            const QString raw = rec.value(at.at(c));
            // Memo text keeps its outer spaces; for other types they are taken as typing noise.
            const QString text = d.type == FieldType::Memo ? raw : raw.trimmed();
            QVariant v;
            if (text.isEmpty()) {
                if (d.required) {
                    refuse(QStringLiteral("пусто в обязательном поле «%1»").arg(caption));
                    bad = true;
                }
                // A blank flag means «нет», not a missing value.
                if (d.type == FieldType::Boolean)
                    v = false;
            } else {
                switch (d.type) {
                case FieldType::String:
                    // A size of 0 sets no limit.
                    if (d.size > 0 && text.size() > d.size) {
                        refuse(QStringLiteral("«%1» — длиннее %2 знаков в поле «%3»")
                                   .arg(text)
                                   .arg(d.size)
                                   .arg(caption));
                        bad = true;
                    }
                    v = text;
                    break;
                case FieldType::Memo:
                    v = text;
                    break;
                case FieldType::Money:
                case FieldType::Float: {
                    double x = 0;
                    if (!number(text, &x)) {
                        refuse(QStringLiteral("«%1» — не число в поле «%2»").arg(text, caption));
                        bad = true;
                    } else if (d.type == FieldType::Money && !Currency::fits(x)) {
                        refuse(QStringLiteral("«%1» — вне пределов в поле «%2» (%3)")
                                   .arg(text, caption, Currency::rangeText()));
                        bad = true;
                    } else {
                        // Money passes through Currency, so the plan holds and shows the amount as
                        // it would be kept, not as it was typed.
                        v = d.type == FieldType::Money ? Currency::fromDouble(x).toDouble() : x;
                    }
                    break;
                }
                case FieldType::SmallInt:
                case FieldType::Integer: {
                    bool ok = false;
                    const qlonglong n = QString(text).remove(QLatin1Char(' ')).toLongLong(&ok);
                    // The lower bound is one further from zero than the upper: -limit - 1 gives
                    // -32768 for a SmallInt.
                    const qlonglong limit = d.type == FieldType::SmallInt ? 32767 : 2147483647;
                    if (!ok || n > limit || n < -limit - 1) {
                        refuse(
                            QStringLiteral("«%1» — не целое число в поле «%2»").arg(text, caption));
                        bad = true;
                    }
                    v = n;
                    break;
                }
                case FieldType::Boolean: {
                    const QString t = text.toCaseFolded();
                    if (QStringList{"да", "1", "true", "истина"}.contains(t))
                        v = true;
                    else if (QStringList{"нет", "0", "false", "ложь"}.contains(t))
                        v = false;
                    else {
                        refuse(QStringLiteral("«%1» — не «да» и не «нет» в поле «%2»")
                                   .arg(text, caption));
                        bad = true;
                    }
                    break;
                }
                default:
                    v = text;
                    break;
                }
            }
            ch.values.append(v);
        }
        // The line is dropped but the loop goes on, so later lines are checked too. An entry in
        // errors already bars the plan from apply().
        if (bad)
            continue;
        ch.name = ch.values.first().toString();
        const QString folded = ch.name.toCaseFolded();
        // Two lines for one name, «Ручка» and «РУЧКА» included, would have the second overwrite
        // the first or add a twin, so the later one is refused with the number of the earlier.
        if (seen.contains(folded)) {
            refuse(QStringLiteral("«%1» уже есть в строке %2").arg(ch.name).arg(seen.value(folded)));
            continue;
        }
        seen.insert(folded, line);
        const QList<int> matches = byName.value(folded);
        if (matches.size() > 1) {
            refuse(QStringLiteral("в каталоге %1 строки «%2»: исправьте их в редакторе")
                       .arg(matches.size())
                       .arg(ch.name));
            continue;
        }
        if (matches.isEmpty()) {
            p.add.append(ch);
            continue;
        }
        const Stored &s = stored.at(matches.first());
        ch.id = s.id;
        // A matched row is compared column by column, the name included; headings, old texts and
        // new texts grow together, so the same index in the three lists speaks of one column.
        for (int c = 0; c < cols.size(); ++c) {
            if (!sameValue(s.values.at(c), ch.values.at(c), defs.at(c).type)) {
                ch.changed.append(cols.at(c).heading);
                ch.before.append(valueText(s.values.at(c), defs.at(c).type));
                ch.after.append(valueText(ch.values.at(c), defs.at(c).type));
            }
        }
        if (ch.changed.isEmpty()) {
            p.same.append(ch);
            continue;
        }
        // The names matched after trimming and folding, so they can differ here only in letter
        // case or outer spaces.
        const QString storedName = s.values.first().toString();
        if (storedName != ch.name && ruleNames.contains(storedName.toCaseFolded()))
            p.warnings.append(
                QStringLiteral(
                    "строка %1: «%2» станет «%3»; по имени «%2» считается цена этого аксессуара, "
                    "после переименования его цена будет считаться как у обычного")
                    .arg(line)
                    .arg(storedName, ch.name));
        p.change.append(ch);
    }
    return p;
}

// Everything from the first INSERT to the COMMIT stands or falls together: any exception on the
// way leaves through the guard below, which rolls back.
int apply(Database &db, const QString &tableName, const Plan &plan)
{
    const QString what = QStringLiteral("Каталог не загружен");
    // Checked here as well, so that a plan with refused lines cannot be written in part even if
    // the caller did not ask canApply().
    if (!plan.errors.isEmpty())
        throw AppError(QStringLiteral("%1: в файле есть ошибки").arg(what));
    const FieldDefs defs = defsOf(tableName);
    QStringList names, marks, sets;
    for (const FieldDef &d : defs) {
        names.append(d.name);
        marks.append(QStringLiteral("?"));
        sets.append(d.name + QStringLiteral(" = ?"));
    }
    db.open();
    QSqlQuery q(db.sql());
    QSqlQuery begin(db.sql());
    if (!begin.exec(db.dialect().beginWriteSql()))
        throw AppError(
            QStringLiteral("%1: %2").arg(what, StorageError::describe(begin.lastError())));
    bool done = false;
    // Set up only once the transaction has begun. The guard is declared after q and is therefore
    // destroyed before it, so it can still finish the statement ahead of the ROLLBACK.
    const auto rollback = qScopeGuard([&] {
        if (!done) {
            q.finish();
            QSqlQuery(db.sql()).exec(QStringLiteral("ROLLBACK"));
        }
    });
    // Values in the order of names and sets, turned into their SQL form.
    const auto bound = [&](const Change &ch) {
        QVariantList v;
        for (int i = 0; i < defs.size(); ++i)
            v.append(fieldValueToSql(defs.at(i), ch.values.at(i)));
        return v;
    };
    // No ID is given, so the database must supply it for a new row.
    for (const Change &ch : plan.add)
        run(db,
            q,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(tableName, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            bound(ch),
            what);
    for (const Change &ch : plan.change) {
        // Writes all the columns, not just the changed ones. The id is appended last because its
        // "?" stands last, in the WHERE.
        run(db,
            q,
            QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?")
                .arg(tableName, sets.join(QStringLiteral(", "))),
            bound(ch) << ch.id,
            what);
        // The row was found by plan() but may have been deleted since. An UPDATE that hits nothing
        // is no SQL error, so it has to be caught here, and the rows already written are rolled
        // back.
        if (q.numRowsAffected() != 1)
            throw AppError(
                QStringLiteral("%1: строки «%2» больше нет в каталоге").arg(what, ch.name));
    }
    // Ends the last statement before the transaction is closed.
    q.finish();
    QSqlQuery commit(db.sql());
    if (!commit.exec(QStringLiteral("COMMIT")))
        throw AppError(
            QStringLiteral("%1: %2").arg(what, StorageError::describe(commit.lastError())));
    // Set after COMMIT has succeeded, so a failed one still ends in ROLLBACK.
    done = true;
    return int(plan.add.size() + plan.change.size());
}

} // namespace CatalogFile
