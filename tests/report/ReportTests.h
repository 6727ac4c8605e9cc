/*
 * Gives tests item rows whose values follow from the row number, and a way to tell which of the
 * form's texts an operation changed. A test takes texts() before and after the operation and
 * passes both maps to changed(), which returns the differing names in sorted order.
 * setUpReportTest() changes process-wide state (default locale, currency, error sink), so it runs
 * before anything that depends on them.
 */
#pragma once

// What the order form's tests share: item rows, reading a PDF back, the form's writable texts,
// customer details, and the Russian locale the form is read in.

#include "report/BandReport.h"
#include "report/OrderForm.h"
#include "report/RowSource.h"

#include "common/PdfFile.h"

#include "base/ErrorGuard.h"
#include "text/NumText.h"

#include <QLocale>
#include <QMap>
#include <QStringList>

// Sizes count from 0 and the texts and prices from 1: row 2 has width 1002, height 1202, "Профиль
// 3" and "300,00 у.е.". A count of zero or less gives an empty source.
inline ListRowSource items(int count)
{
    ListRowSource rows;
    for (int i = 0; i < count; ++i) {
        rows.append({{QStringLiteral("RWidth"), QString::number(1000 + i)},
                     {QStringLiteral("RHeigth"), QString::number(1200 + i)},
                     {QStringLiteral("RProfil"), QStringLiteral("Профиль %1").arg(i + 1)},
                     {QStringLiteral("RMexanizm"), QStringLiteral("Привод %1").arg(i + 1)},
                     {QStringLiteral("RLock"), QStringLiteral("Замок %1").arg(i + 1)},
                     {QStringLiteral("RAtributs"), QStringLiteral("Уголок декоративный, ")},
                     {QStringLiteral("RPrice"), QStringLiteral("%1,00 у.е.").arg(100 * (i + 1))}});
    }
    return rows;
}

// Only the texts named here, plus the title, take part in a comparison; a change to another
// element goes unnoticed until its name is added.
inline const QStringList kWritable = {QStringLiteral("qlNZakaz"),
                                      QStringLiteral("qlNZakazHead"),
                                      QStringLiteral("qlName"),
                                      QStringLiteral("qlAdresZak"),
                                      QStringLiteral("qlTelephon"),
                                      QStringLiteral("qlTime"),
                                      QStringLiteral("qlResult"),
                                      QStringLiteral("qlDostavka"),
                                      QStringLiteral("qlItogo"),
                                      QStringLiteral("qlAvans"),
                                      QStringLiteral("qlOsatatok")};

inline QMap<QString, QString> texts(const BandReport &r)
{
    QMap<QString, QString> m;
    for (const QString &n : kWritable)
        m[n] = r.element(n).text;
    m[QStringLiteral("title")] = r.title;
    return m;
}

// Walks the keys of `after`, so a key found only in `before` is not reported, and a new key with
// an empty text counts as unchanged. Two maps from texts() have the same keys, so neither case
// arises there.
inline QStringList changed(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList out;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            out << it.key();
    out.sort();
    return out;
}

inline CustomerInput input(const QString &order,
                           const QString &goods,
                           const QString &delivery,
                           const QString &advance,
                           const QString &name = QStringLiteral("Иванов И. И."))
{
    CustomerInput in;
    in.orderNumber = order;
    in.name = name;
    in.address = QStringLiteral("ул. Ленина, 5");
    in.telephone = QStringLiteral("22-33-44");
    in.deadline = QDate(2026, 3, 14);
    in.goodsPrice = goods;
    in.delivery = delivery;
    in.advance = advance;
    return in;
}

// The locale and currency the form is read in; error messages are collected into `errors`.
inline void setUpReportTest(QStringList *errors)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CurrencyString() = QStringLiteral("у.е.");
    // The sink keeps the pointer, so the list has to live as long as errors can still be reported.
    setErrorSink([errors](const QString &text) { *errors << text; });
}
