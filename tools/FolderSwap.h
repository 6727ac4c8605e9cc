#pragma once

#include <QString>

// Puts the finished folder `built` at `target` in one step: exchanged with an existing target
// (the old folder, now under `built`'s name, is removed after), or renamed to a missing one, so
// that a process killed at any moment leaves the old folder or the new one in place. Where the
// file system cannot exchange folders, the old one is moved aside first. Throws AppError when
// nothing could be put in place; the target is then as it was.
void putFolderInPlace(const QString &built, const QString &target);
