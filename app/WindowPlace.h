#pragma once

#include <QList>
#include <QRect>

class QWidget;
class SettingsStore;

// Where a window saved at `saved` opens on the screens' available areas `screens` (the first
// one the primary): where it was when it lies wholly on one screen; otherwise on the screen it
// overlaps most (the first when it overlaps none), moved inside it and shrunk to it where
// larger, but never below `minimum`.
QRect placeOnScreens(const QRect &saved, const QList<QRect> &screens, const QSize &minimum);

// Puts the window where the store says it was last closed, onto the screens there are now;
// nothing when nothing is stored.
void restoreWindowPlace(QWidget *window, const SettingsStore &store);
// Stores the window's normal geometry and whether it is maximized (throws AppError).
void storeWindowPlace(const QWidget *window, SettingsStore &store);
