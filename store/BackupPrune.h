#pragma once

#include <QString>
#include <QStringList>

// The dated backups ("BD-YYYY-MM-DD-HHMMSS", with an optional "-N" when several were made in
// one second) that `destination` holds, oldest first; other folders and files are never listed.
QStringList datedBackups(const QString &destination);

// Removes the oldest dated backups of `destination` beyond the newest `keep` ones; returns the
// folders removed. Throws AppError naming a folder that cannot be removed.
QStringList pruneBackups(const QString &destination, int keep);
