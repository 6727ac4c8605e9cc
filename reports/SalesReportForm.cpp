/*
 * Builds the printed sales report as one band report. The heading, totals and chart form the title
 * band, while all the tables are flattened into a single list of rows that run through one detail
 * band. Since that band has a fixed set of columns, titles, headings and gaps between tables are
 * ordinary rows too, each a map from a column's field name to a text. The cells are turned into
 * text by cellText, so the column kinds chosen with the tables decide how they print.
 */
#include "SalesReportForm.h"

#include "report/BandReport.h"
#include "report/RowSource.h"
#include "text/NumText.h"

namespace {

QFont font(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The widths add up to the A4 page less its 10 mm margins: 55 + 6 × 22.5 = 190. A change to one of
// the three numbers has to keep that sum.
constexpr int kColumns = 7;
constexpr double kFirstWidth = 55.0, kColumnWidth = 22.5;

// The same name serves as the element's name, as its data field and as the key in the rows; they
// have to agree for a cell to be printed.
QString column(int i)
{
    return QStringLiteral("c%1").arg(i);
}

} // namespace

QString cellText(const QVariant &value, SheetColumn::Kind kind, const QLocale &locale)
{
    // A missing value gives an empty cell rather than 0 or an invalid date's text.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (kind) {
    case SheetColumn::Kind::Text:
        return value.toString();
    case SheetColumn::Kind::Integer:
        return locale.toString(value.toLongLong());
    case SheetColumn::Kind::Money: {
        const double v = value.toDouble();
        // A negative zero equals 0.0 and is replaced by the plain one, so that no minus sign can
        // come from it.
        return locale.toString(v == 0.0 ? 0.0 : v, 'f', 2);
    }
    case SheetColumn::Kind::Number:
        return locale.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case SheetColumn::Kind::Date:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    }
    return value.toString();
}

PageSetPtr salesReportPages(const SalesReport &report,
                            const QList<SheetTable> &tables,
                            const QImage &chart,
                            const QString &firmName,
                            const QLocale &locale)
{
    BandReport r;
    r.title = QStringLiteral("Отчёт о продажах за %1").arg(report.period.text());
    r.pageSize = QPageSize(QPageSize::A4);
    r.orientation = QPageLayout::Portrait;
    r.margins = QMarginsF(10, 10, 10, 10);
    const double width = r.bandWidth();

    // Without a chart the title band shrinks to 52. With one it is 132 high, and the chart takes
    // 50 to 130.
    const double chartHeight = chart.isNull() ? 0.0 : 80.0;
    ReportBand *title = r.setBand(BandKind::Title,
                                  QStringLiteral("bnTitle"),
                                  52 + chartHeight,
                                  BandFrame::bottomLine(1));
    title->addLabel(QStringLiteral("qlReportTitle"),
                    {0, 0, width, 9},
                    font(16, true),
                    QStringLiteral("Отчёт о продажах"));
    title->addLabel(QStringLiteral("qlFirm"), {0, 9, width, 6}, font(11), firmName);
    title->addLabel(QStringLiteral("qlPeriod"),
                    {0, 15, width, 6},
                    font(11, true),
                    QStringLiteral("Период: %1").arg(report.period.text()));
    const SalesTotals &s = report.totals;
    const QList<std::pair<QString, QString>>
        totals{{QStringLiteral("Заказов:"), locale.toString(s.orders)},
               {QStringLiteral("Товары:"), moneyText2(s.goods, locale)},
               {QStringLiteral("Доставка:"), moneyText2(s.delivery, locale)},
               {QStringLiteral("Скидки:"), moneyText2(s.discounts, locale)},
               {QStringLiteral("Всего:"), moneyText2(s.total(), locale)},
               {QStringLiteral("Получено:"), moneyText2(s.received, locale)},
               {QStringLiteral("Остаток долга:"), moneyText2(s.owed, locale)}};
    // Four totals go to the left half and the rest to the right. Number 5 (received) gets x = 95
    // and y = 23 + 1 × 6 = 29. The lowest line ends at 46, above the chart at 50.
    for (int i = 0; i < totals.size(); ++i) {
        const double x = i < 4 ? 0 : width / 2, y = 23 + (i % 4) * 6;
        title->addLabel(QStringLiteral("qlTotalCaption%1").arg(i),
                        {x, y, 32, 5},
                        font(10),
                        totals.at(i).first);
        title->addLabel(QStringLiteral("qlTotal%1").arg(i),
                        {x + 32, y, 50, 5},
                        font(10, true),
                        totals.at(i).second);
    }
    if (!chart.isNull())
        title->addImage(QStringLiteral("qiChart"),
                        {0, 50, width, chartHeight},
                        chart,
                        ReportElement::ImageMode::Stretch);

    ReportBand *detail = r.setBand(BandKind::Detail, QStringLiteral("bnRow"), 5.5);
    for (int i = 0; i < kColumns; ++i) {
        const double x = i == 0 ? 0 : kFirstWidth + (i - 1) * kColumnWidth;
        ReportElement *e
            = detail->addDataText(column(i),
                                  {x, 0.5, i == 0 ? kFirstWidth - 1 : kColumnWidth - 1, 4.5},
                                  font(8.5),
                                  column(i));
        if (i == 0)
            e->wrapWidth = kFirstWidth - 2;
    }

    ReportBand *footer
        = r.setBand(BandKind::PageFooter, QStringLiteral("bnFooter"), 8, BandFrame::topLine(0.5));
    footer->addLabel(QStringLiteral("qlPage"), {0, 2, 18, 5}, font(8), QStringLiteral("Страница"));
    footer->addSystemData(QStringLiteral("qsPage"),
                          {18, 2, 15, 5},
                          font(8),
                          ReportElement::Kind::SysPageNumber);
    footer->addLabel(QStringLiteral("qlMade"),
                     {width - 60, 2, 60, 5},
                     font(8),
                     QStringLiteral("Сформирован"));
    footer->addSystemData(QStringLiteral("qsDate"),
                          {width - 38, 2, 30, 5},
                          font(8),
                          ReportElement::Kind::SysDate);

    // Every table: a blank row, its title, its headings, its rows (the debtor's number and
    // name in one column, so that seven fit the page).
    ListRowSource rows;
    for (const SheetTable &t : tables) {
        rows.append({});
        rows.append({{column(0), t.title.toUpper()}});
        // Holds for the debtors: seven columns, an integer followed by a text. The totals also
        // have seven, but their second column is money, so they keep all of them.
        const bool join = t.columns.size() > kColumns - 1
                          && t.columns.value(1).kind == SheetColumn::Kind::Text
                          && t.columns.value(0).kind == SheetColumn::Kind::Integer;
        ListRowSource::Row heading;
        QList<int> from;
        // `from` records which table column each printed column takes. When joining, c skips the
        // second column while out moves by one, so seven columns give 0, 2, 3, 4, 5, 6. Columns
        // that find no place among the seven are left out.
        for (int c = 0, out = 0; c < t.columns.size() && out < kColumns; ++c, ++out) {
            if (join && c == 0) {
                heading.insert(column(0),
                               t.columns.at(0).heading + QStringLiteral(", ")
                                   + t.columns.at(1).heading);
                from.append(0);
                ++c;
                continue;
            }
            heading.insert(column(out), t.columns.at(c).heading);
            from.append(c);
        }
        rows.append(heading);
        if (t.rows.isEmpty())
            rows.append({{column(0), QStringLiteral("нет")}});
        for (const QVariantList &row : t.rows) {
            ListRowSource::Row line;
            // The rows follow the mapping made for the headings, so both stay aligned. A row
            // shorter than its table gives an invalid value there, which prints as an empty cell.
            for (int out = 0; out < from.size(); ++out) {
                const int c = from.at(out);
                QString text = cellText(row.value(c), t.columns.at(c).kind, locale);
                if (join && out == 0)
                    text += QStringLiteral(" — ") + row.value(1).toString();
                line.insert(column(out), text);
            }
            rows.append(line);
        }
    }
    return r.generate(&rows);
}
