#pragma once

#include <QString>

// The modes of the folders and files the programs make: one rule, the user's umask (what it
// leaves of 0777 for a folder, of 0666 for a file), as for any file the user makes. The one
// exception is the per-user copy of the installed BD folder, which stays the user's own.

// The process's umask, read without changing it.
unsigned currentUmask();
// Gives `folder` and the files directly in it the modes the umask gives. False when one
// cannot be set.
bool giveUmaskModes(const QString &folder);
// Makes `folder` and the files directly in it the owner's alone: 0700 and 0600 (on Windows,
// where the user's profile is the user's own, the files lose their read-only attribute).
bool makePrivate(const QString &folder);
