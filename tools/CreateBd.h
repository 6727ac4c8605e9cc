#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

// Rows of one table of the demo catalog: column names and rows of bound values.
struct DemoTable
{
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};
QList<DemoTable> demoCatalog();

// Fills the six empty table files of `folder` with the demo catalog: profiles, lifting
// mechanisms, locks and attributes. Throws AppError naming the file on failure.
void fillDemoCatalog(const QString &folder);

// The database tool's "create" command; `args` are the words after "create":
//   [--demo] [--force] [--if-missing] <folder>
// (the tool's `create --server` is ServerCopy.h's runServerCreate instead)
// Returns the process exit code: 0 done (or, with --if-missing, the folder already there),
// 1 failure (e.g. the folder exists and --force is not given), 2 wrong arguments.
int runCreate(const QStringList &args);
