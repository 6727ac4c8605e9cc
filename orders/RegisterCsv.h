#pragma once

#include <QLocale>
#include <QString>

#include <functional>

class Database;

// The whole order register as a CSV file of the program's dialect (sheet/Csv.h): one line per
// order, newest (highest number) first as the register lists them, with its number, date,
// customer, address, telephone, goods, delivery, total, advance, remainder and status. The
// orders are read a window at a time, never the whole register at once. The file is written
// beside the target first and takes its place only when every order is in it: a stopped or
// failed export leaves the target as it was (absent, or the earlier file).
namespace RegisterCsv {

// Called after each window: how far the export is, counted along the order numbers from the
// highest one (`whole`; 0 when the register is empty) down. Returns false to stop the export.
using Progress = std::function<bool(qint64 done, qint64 whole)>;

enum class Outcome { Written, Stopped };

// Throws AppError (in Russian) when the register cannot be read or the file written.
Outcome write(Database &db,
              const QString &file,
              const Progress &progress = {},
              const QLocale &locale = QLocale(),
              int window = 2000);

} // namespace RegisterCsv
