#pragma once

#include "orders/SalesFigures.h"
#include "sheet/SheetTable.h"

#include <QList>

// The tables of a sales report, as the window shows them and the CSV and XLSX files hold them:
// the totals, the sales by day (or month), by profile, by mechanism, by accessory, the debtors,
// the payments by how they were paid.
namespace ReportSheets {

enum Table { Totals, Steps, Profiles, Mechanisms, Accessories, Debtors, Payments, Count };

QList<SheetTable> tables(const SalesReport &report);
// A month as the tables and the chart name it: «март 2026».
QString monthText(const QDate &first);
// The name of a profile, mechanism or accessory, «(не указан)» for none.
QString partName(const QString &name);
// A file name for a table of the report: «Отчёт 01.03.2026-31.03.2026 Профили».
QString fileBase(const SalesReport &report, const QString &title);

} // namespace ReportSheets
