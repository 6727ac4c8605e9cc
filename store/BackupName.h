#pragma once

#include <QDateTime>
#include <QString>

// The name of a dated backup of the BD folder: "BD-YYYY-MM-DD-HHMMSS" for the local time it was
// made, with "-N" after it for the N-th (2, 3 …) made within one second. backupTables() makes
// it, datedBackups() reads it back; the form is written here only.
namespace BackupName {

// "YYYY-MM-DD-HHMMSS"
QString stamp(const QDateTime &at);
// "BD-" and the stamp.
QString dated(const QDateTime &at);
// The N-th free name for `name`: itself for the first, then "name-2", "name-3" …
QString numbered(const QString &name, int n);
// Whether `name` is a dated backup's; if so its stamp and number (0 without "-N").
bool read(const QString &name, QString *stamp, int *number);

} // namespace BackupName
