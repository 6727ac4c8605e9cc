#pragma once

#include <QString>

// Backups of a BD folder, table file by table file.

// Copies every table file of `bdFolder` into <destination>/BD-YYYY-MM-DD-HHMMSS (-2, -3 … for
// a second backup within the same second), each as it was at one moment, read a few pages at a
// time with a read transaction for each step: safe while the calculator runs and writes (its
// writes wait for one step at most). The dated folder is built under a hidden name of its own,
// locked while it is built, checked, and renamed when complete; nothing is left behind on
// failure, and what a backup killed outright left is removed by the next one. The folder and
// its files get the modes of the user's umask. Returns the folder made.
QString backupTables(const QString &bdFolder, const QString &destination);

// Puts a backup in place of `bdFolder`: checks every table file of the backup, copies it beside
// the BD folder, checks the copy again, then exchanges the two folders in one rename. Refused
// while a program has the BD folder open (its lock), which no program can take meanwhile. The
// folder that was in place is kept as <bdFolder>.before-restore-YYYY-MM-DD-HHMMSS, whose path
// is returned (empty when there was none). Nothing is changed when a check fails.
QString restoreTables(const QString &backup, const QString &bdFolder);

// Checks the table files of `folder` as the program opens them: every table file there, a
// regular file, SQLite's integrity check, its table, its columns and the indexes the program
// opens it by. Throws AppError naming the first file that fails.
void checkTableFolder(const QString &folder);
