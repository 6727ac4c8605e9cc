#pragma once

#include <QString>

// Where the folder that stood at the target went when a finished folder was put in its place.
struct FolderSwapResult
{
    QString oldFolder; // the previous folder under its new name; empty when there was none
    bool inOneStep
        = true; // false: the file system cannot exchange folders, the old one was moved aside first
};

// Puts the finished folder `built` at `target`. An existing target is exchanged with it in one
// step (the old folder then bears `built`'s name); a missing one is created by a rename that
// never replaces a folder appearing meanwhile. A process killed at any moment leaves the old
// folder or the new one in place. Where the file system cannot exchange folders, the old one is
// first moved aside to a hidden sibling. The caller removes or keeps `result->oldFolder`.
// On failure returns false with the reason in `*why`; the target is then as it was.
bool swapFolderIn(const QString &built,
                  const QString &target,
                  FolderSwapResult *result,
                  QString *why);
