#pragma once

#include <QString>

// Where an installed program (`cmake --install`: <prefix>/bin/<program>) keeps the BD folder it
// brings: <prefix>/share/shutter-calc/BD.
QString installedDbFolder(const QString &executableFile);

// The BD folder the program works on: "BD" beside the executable when there is one; otherwise
// `userCopy` (a folder the user can write), copied there once from the installed BD folder
// when it does not exist yet, private to the user (0700, its files 0600). With neither, the folder beside the executable, so that the
// connection names the folder it misses. Throws AppError when the copy cannot be made; then
// no part of it is left in `userCopy`.
QString dbFolderInUse(const QString &executableFile, const QString &userCopy);

// The user's copy of an installed program's BD folder: "BD" in the application's data folder
// (~/.local/share/<application name>/BD on Linux).
QString userDbFolder();
