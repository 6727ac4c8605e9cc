#pragma once

#include <QString>

// Backups of a BD folder, table file by table file.

// Copies every table file of `bdFolder` into <destination>/BD-YYYY-MM-DD-HHMMSS, each as it
// was at one moment, read a few pages at a time with a read transaction for each step: safe
// while the calculator runs and writes (its writes wait for one step at most). The dated folder is built under a hidden name, checked, and
// renamed when complete; nothing is left behind on failure. Returns the folder made.
QString backupTables(const QString &bdFolder, const QString &destination);

// Puts a backup in place of `bdFolder`: checks every table file of the backup, copies it beside
// the BD folder, checks the copy again, then exchanges the two folders in one rename. The
// folder that was in place is kept as <bdFolder>.before-restore-YYYY-MM-DD-HHMMSS, whose path
// is returned (empty when there was none). Nothing is changed when a check fails.
QString restoreTables(const QString &backup, const QString &bdFolder);

// Checks the table files of `folder`: every table file there, its table, its columns and
// SQLite's integrity check. Throws AppError naming the first file that fails.
void checkTableFolder(const QString &folder);
