#pragma once

#include "orders/SalesFigures.h"
#include "report/PageSet.h"
#include "sheet/SheetTable.h"

#include <QImage>
#include <QLocale>

// The printed sales report on the band engine, A4 portrait: on page 1 the heading, the firm,
// the period, the totals and the chart of sales; then every table of the report (ReportSheets)
// row by row, each under its title and headings; on every page its number. Money and numbers
// in the locale's format.
PageSetPtr salesReportPages(const SalesReport &report,
                            const QList<SheetTable> &tables,
                            const QImage &chart,
                            const QString &firmName,
                            const QLocale &locale = QLocale());

// A cell of a table as the window and the printed report show it: money in the locale's format
// with two decimals, whole numbers grouped, dates as dd.MM.yyyy.
QString cellText(const QVariant &value, SheetColumn::Kind kind, const QLocale &locale = QLocale());
