#pragma once

#include <QStringList>

// The database tool's server commands. A connection string is any argument with a "=" in it
// ("service=shutters", "host=srv dbname=shutters user=anna"); anything else is a BD folder.
//
//   dbtool create --server <connection> [--demo] [--force]
//     creates the six tables (and what several seats need) on the server, in one transaction;
//     a server that already holds them is refused unless --force, which replaces them.
//   dbtool copy [--force] <BD folder> <connection>
//     copies every row of the folder's tables to the server in one transaction (creating the
//     tables when the server has none); a server whose tables hold rows is refused unless
//     --force, which replaces them.
//   dbtool copy [--force] <connection> <new BD folder>
//     copies the server's tables, as one consistent reading, into a new BD folder that appears
//     whole or not at all; an existing folder is refused unless --force.
// Each returns the process exit code: 0 done, 1 failure, 2 wrong arguments.
int runServerCreate(const QStringList &args);
int runCopy(const QStringList &args);
