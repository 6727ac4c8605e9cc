// The Windows build reads no Paradox tables (the library that reads them is built for Linux
// only): the import is made once by the Linux database tool, and the BD folder it writes is
// copied to the Windows machine as it is.

#include "ParadoxImport.h"

#include "base/AppError.h"

#include <QTextStream>

namespace {

const QString kUnavailable = QStringLiteral(
    "Перенос таблиц Paradox в этой сборке для Windows недоступен. Выполните его на Linux: "
    "shutter-dbtool import <папка Paradox> <новая папка BD>, затем скопируйте новую папку BD "
    "на этот компьютер.");

} // namespace

QList<ParadoxTableResult> importParadoxFolder(
    const ParadoxImportOptions &, const std::function<void(const ParadoxTableResult &)> &)
{
    throw AppError(kUnavailable);
}

int runParadoxImport(const QStringList &)
{
    QTextStream err(stderr);
    err << "dbtool import: " << kUnavailable << "\n";
    return 1;
}
