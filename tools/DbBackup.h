#pragma once

#include <QStringList>

// The database tool's "backup" command; `args` are the words after "backup": <destination>.
// Copies every table file of the BD folder beside the calculator (or of --from <folder>) into
// <destination>/BD-YYYY-MM-DD-HHMMSS, each as it was at one moment, read in short steps
// (backupTables()): safe while the calculator runs and writes. The dated folder is built
// under a hidden name and renamed when complete. Prints the folder made.
// Returns 0 done, 1 failure, 2 wrong arguments.
int runBackup(const QStringList &args);

// The database tool's "restore" command: <backup folder> <BD folder>. Checks every table file
// of the backup (SQLite's integrity check, the table and its columns), copies it beside the BD
// folder, checks the copy again, then exchanges the two folders in one rename; the folder that
// was in place is kept as <BD folder>.before-restore-YYYY-MM-DD-HHMMSS. Nothing is changed
// when a check fails. Returns 0 done, 1 failure, 2 wrong arguments.
int runRestore(const QStringList &args);
