#pragma once

#include <QStringList>

#include <optional>

// The program's command line, read before the application object exists (so that `--help`
// needs no display). Returns the exit code when the program is to end at once: 0 after
// `--help` or `--version` (printed to standard output), 2 after an unknown option or argument
// (named on standard error). Qt's own options (`-platform`, `-style`, …) are let through.
std::optional<int> handleCommandLine(const QStringList &arguments);
