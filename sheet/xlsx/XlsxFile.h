#pragma once

#include "sheet/SheetTable.h"

#include <QList>
#include <QString>

// XLSX files (Excel, LibreOffice) written through libxlsxwriter: one sheet per table, named by
// its title (characters a sheet name may not hold replaced, cut to 31 characters, a second
// of the same name numbered), the headings bold in the first row, money as numbers shown with
// two decimals, dates as dates, whole numbers and numbers as numbers.
namespace XlsxFile {

// Writes the file at `path` (replacing one that is there only once the new one is complete).
// Throws AppError with a Russian text naming the file when it cannot be written.
void write(const QString &path, const QList<SheetTable> &tables);

// The name a sheet for `title` gets, the names in `taken` being in use already.
QString sheetName(const QString &title, const QStringList &taken);

} // namespace XlsxFile
