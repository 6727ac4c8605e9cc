/*
 * Turns a computed sales report into a list of plain tables, each with a title, typed columns and
 * rows of raw values, and words the months, the unnamed parts and the file names. Dates, counts
 * and sums stay unformatted here; whoever shows a cell formats it by its column's kind. The list
 * is indexed by the Table enumerators, and a row's values have to follow the order of its columns,
 * since nothing else ties them together.
 */
#include "ReportSheets.h"

#include <QLocale>

namespace ReportSheets {

using K = SheetColumn::Kind;

// The name comes from a fixed Russian locale, whatever locale the program runs in, and in the
// standalone form: «март», not «марта».
QString monthText(const QDate &first)
{
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    return ru.standaloneMonthName(first.month(), QLocale::LongFormat).toLower() + QLatin1Char(' ')
           + QString::number(first.year());
}

// A name of blanks alone counts as none; any other is returned as it is, outer blanks included.
QString partName(const QString &name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("(не указан)") : name;
}

QString fileBase(const SalesReport &report, const QString &title)
{
    const QString f = QStringLiteral("dd.MM.yyyy");
    QString period = report.period.from.toString(f);
    // A period of one day gives its date once: «Отчёт 01.03.2026 Итоги».
    if (report.period.to != report.period.from)
        period += QLatin1Char('-') + report.period.to.toString(f);
    return QStringLiteral("Отчёт %1 %2").arg(period, title);
}

namespace {

SheetTable parts(const QString &title, const QString &what, const QList<SalesLine> &lines)
{
    SheetTable t{title,
                 {{what, K::Text},
                  {QStringLiteral("Изделий"), K::Integer},
                  {QStringLiteral("Сумма"), K::Money}},
                 {}};
    for (const SalesLine &l : lines)
        t.rows.append({partName(l.name), l.count, l.sum});
    return t;
}

} // namespace

QList<SheetTable> tables(const SalesReport &r)
{
    // Every place exists from the start, so each table is assigned by its enumerator, whatever the
    // order of the blocks below.
    QList<SheetTable> out(Count);
    const SalesTotals &s = r.totals;
    out[Totals]
        = SheetTable{QStringLiteral("Итоги"),
                     {{QStringLiteral("Заказов"), K::Integer},
                      {QStringLiteral("Товары"), K::Money},
                      {QStringLiteral("Доставка"), K::Money},
                      {QStringLiteral("Скидки"), K::Money},
                      {QStringLiteral("Всего"), K::Money},
                      {QStringLiteral("Получено"), K::Money},
                      {QStringLiteral("Остаток долга"), K::Money}},
                     {{s.orders, s.goods, s.delivery, s.discounts, s.total(), s.received, s.owed}}};

    // Title, heading and kind of the first column change together. A month goes in as text,
    // because a date column would show its first day: 01.03.2026 instead of «март 2026».
    const bool byDay = r.step == SalesReport::Step::Day;
    SheetTable steps{byDay ? QStringLiteral("По дням") : QStringLiteral("По месяцам"),
                     {{byDay ? QStringLiteral("День") : QStringLiteral("Месяц"),
                       byDay ? K::Date : K::Text},
                      {QStringLiteral("Заказов"), K::Integer},
                      {QStringLiteral("Товары"), K::Money},
                      {QStringLiteral("Доставка"), K::Money},
                      {QStringLiteral("Сумма"), K::Money},
                      {QStringLiteral("Получено"), K::Money}},
                     {}};
    for (const SalesStep &st : r.steps)
        steps.rows.append({byDay ? QVariant(st.first) : QVariant(monthText(st.first)),
                           st.orders,
                           st.goods,
                           st.delivery,
                           st.total(),
                           st.received});
    out[Steps] = steps;

    out[Profiles] = parts(QStringLiteral("Профили"), QStringLiteral("Профиль"), r.profiles);
    out[Mechanisms] = parts(QStringLiteral("Механизмы"), QStringLiteral("Механизм"), r.mechanisms);
    out[Accessories] = parts(QStringLiteral("Аксессуары"),
                             QStringLiteral("Аксессуар"),
                             r.accessories);

    // More than six columns that begin with an integer and a text are what salesReportPages looks
    // for to print these two as one. Reordering them changes the printed sheet.
    SheetTable debtors{QStringLiteral("Должники"),
                       {{QStringLiteral("№ заказа"), K::Integer},
                        {QStringLiteral("Клиент"), K::Text},
                        {QStringLiteral("Телефон"), K::Text},
                        {QStringLiteral("Принят"), K::Date},
                        {QStringLiteral("Сумма заказа"), K::Money},
                        {QStringLiteral("Оплачено"), K::Money},
                        {QStringLiteral("Остаток"), K::Money}},
                       {}};
    for (const Debtor &d : r.debtors)
        debtors.rows.append({d.number, d.name, d.telephone, d.taken, d.total, d.paid, d.owed});
    out[Debtors] = debtors;

    SheetTable payments{QStringLiteral("Оплаты"),
                        {{QStringLiteral("Как оплачено"), K::Text},
                         {QStringLiteral("Оплат"), K::Integer},
                         {QStringLiteral("Сумма"), K::Money}},
                        {}};
    // Unlike in parts(), the name goes in unchanged, even when it is empty.
    for (const SalesLine &l : r.payments)
        payments.rows.append({l.name, l.count, l.sum});
    out[Payments] = payments;
    return out;
}

} // namespace ReportSheets
