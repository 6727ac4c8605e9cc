#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Bringing a folder of tables in the older Paradox format over into a new BD folder of ours.

struct ParadoxImportOptions
{
    QString source; // folder holding "Profil.DB", "Mexanixm.db", ... (read only, never written)
    QString destination; // the new BD folder; must not exist unless `force`
    bool force = false;  // replace an existing destination, but only once the import succeeded
    int codePage = 0;    // 0: each table's own code page from its header
    int stallMs = 30000; // a table's reader that sends nothing for this long is stopped
    std::function<void(const QString &)> notice = {}; // remarks on how the folder was put in place
};

struct ParadoxTableResult
{
    QString table;             // SQL table name ("Profil", ...)
    QString sourceFile;        // path of the Paradox file read
    int read = 0;              // records read from it
    int stored = 0;            // rows stored in the new table file (counted back from it)
    int codePage = 0;          // code page its texts were decoded from
    QStringList ignoredFields; // fields of the source that our table does not have
};

// Imports all six tables. The destination is built in a temporary sibling folder (".BD.import-*",
// locked while the import runs) and swapped into place in one step only when every table is
// stored; on any failure nothing is left behind and AppError is thrown with a text naming the
// file and the table. Working folders that an earlier, killed import left behind are removed
// first. Each table is read in a child process (see ParadoxImport.cpp). `progress` is called
// after each table.
QList<ParadoxTableResult> importParadoxFolder(
    const ParadoxImportOptions &options,
    const std::function<void(const ParadoxTableResult &)> &progress = {});

// The database tool's "import" command; `args` are the words after "import". Prints one line per
// table ("Profil: read 12 rows, stored 12 rows") and returns the process exit code: 0 done,
// 1 failed, 2 wrong arguments, 128 + the signal's number when ended by Ctrl-C or SIGTERM (the
// destination then is as it was and no working folder is left).
int runParadoxImport(const QStringList &args);
