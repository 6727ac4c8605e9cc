/*
 * Streams the order register into a semicolon-separated file, one window of orders at a time. Each
 * pass of write() fetches a window through OrderRegister, has valuesOf() turn an order into a list
 * of values and addLine() turn that list into a quoted line, and puts the text into a QSaveFile
 * before the next window is read. The column table and the value lists are tied together by
 * position alone. commit() has to come last: leaving earlier, by a stop or an exception, drops
 * what was written so far.
 */
#include "RegisterCsv.h"

#include "OrderProgress.h"
#include "OrderRegister.h"
#include "base/AppError.h"
#include "sheet/Csv.h"

#include <QSaveFile>

namespace RegisterCsv {

namespace {

using Kind = SheetColumn::Kind;

// The order here is the order in both lists of valuesOf(): a column added, removed or moved must
// be changed in all three places, or values land under the wrong heading and are formatted by the
// wrong kind.
const SheetColumn kColumns[] = {
    {QStringLiteral("Номер"), Kind::Integer},
    {QStringLiteral("Дата"), Kind::Date},
    {QStringLiteral("Заказчик"), Kind::Text},
    {QStringLiteral("Адрес"), Kind::Text},
    {QStringLiteral("Телефон"), Kind::Text},
    {QStringLiteral("Изделия"), Kind::Money},
    {QStringLiteral("Доставка"), Kind::Money},
    {QStringLiteral("Сумма"), Kind::Money},
    {QStringLiteral("Аванс"), Kind::Money},
    {QStringLiteral("Остаток"), Kind::Money},
    {QStringLiteral("Статус"), Kind::Text},
};

// Needs a value for each entry of kColumns, since values are fetched by column index; an absent
// one is passed as a null QVariant, which keeps the later columns in place.
void addLine(QString &out, const QVariantList &values, const QLocale &locale)
{
    int i = 0;
    for (const SheetColumn &c : kColumns) {
        if (i > 0)
            out += QLatin1Char(';');
        out += Csv::quoted(Csv::valueText(values.at(i), c.kind, locale));
        ++i;
    }
    out += QStringLiteral("\r\n");
}

QVariantList valuesOf(const OrderSummary &o)
{
    const OrderHeader &h = o.header;
    // An order of which only the items are left has only its number and their price.
    if (o.missing == OrderSummary::Missing::Row)
        return {h.number,
                QVariant(),
                QVariant(),
                QVariant(),
                QVariant(),
                h.price,
                QVariant(),
                o.total(),
                QVariant(),
                QVariant(),
                QVariant()};
    // An invalid date is passed as a null value, like the other absent ones, not as a QDate that
    // holds no day.
    return {h.number,
            h.taken.isValid() ? QVariant(h.taken) : QVariant(),
            h.name,
            h.address,
            h.telephone,
            h.price,
            h.delivery,
            o.total(),
            h.advance,
            h.remainder,
            OrderProgress::statusText(o.status)};
}

void put(QSaveFile &out, const QString &text)
{
    // The count written is compared with the UTF-8 bytes, not with the characters: a Cyrillic
    // letter takes two bytes.
    const QByteArray bytes = text.toUtf8();
    if (out.write(bytes) != bytes.size())
        throw AppError(QStringLiteral("Не удалось записать файл «%1»: %2")
                           .arg(out.fileName(), out.errorString()));
}

} // namespace

Outcome write(
    Database &db, const QString &file, const Progress &progress, const QLocale &locale, int window)
{
    OrderRegister reg(db); // its own, without the status filter of a window
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw AppError(
            QStringLiteral("Не удалось создать файл «%1»: %2").arg(file, out.errorString()));
    // A byte order mark opens the file, by which spreadsheet programs recognise UTF-8. It and the
    // headings go out with the first window, so a register without orders still gives a file with
    // its heading line.
    QString text = QString(QChar(0xFEFF));
    {
        bool first = true;
        for (const SheetColumn &c : kColumns) {
            if (!first)
                text += QLatin1Char(';');
            text += Csv::quoted(c.heading);
            first = false;
        }
        text += QStringLiteral("\r\n");
    }
    qint64 whole = 0, below = 0;
    do {
        const OrderRegister::Window w = reg.searchWindow(QString(), {}, {}, window, below, window);
        // Set once, from the first order of the first window that has any; later windows hold
        // lower numbers and must not move the end of the scale.
        if (whole == 0 && !w.orders.isEmpty())
            whole = w.orders.constFirst().header.number;
        for (const OrderSummary &o : w.orders)
            addLine(text, valuesOf(o), locale);
        put(out, text);
        text.clear();
        below = w.continueBelow;
        // With whole = 5000 and below = 3001 the callback gets 2000 of 5000; after the last window
        // it gets 5000 of 5000. It is asked then too, and a false at that point still discards the
        // file.
        if (progress && !progress(below > 0 ? whole - below + 1 : whole, whole)) {
            out.cancelWriting();
            return Outcome::Stopped;
        }
    } while (below > 0);
    if (!out.commit())
        throw AppError(
            QStringLiteral("Не удалось записать файл «%1»: %2").arg(file, out.errorString()));
    return Outcome::Written;
}

} // namespace RegisterCsv
