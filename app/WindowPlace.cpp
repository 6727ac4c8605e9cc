/*
 * Keeps a window's normal geometry and maximized flag in the settings store and brings them back
 * fitted to the current screens. Restoring gathers the screens' available areas and passes them
 * with the stored rectangle to a function that works on plain rectangles alone, then applies its
 * answer to the window.
 */
#include "WindowPlace.h"

#include "data/SettingsStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect placeOnScreens(const QRect &saved, const QList<QRect> &screens, const QSize &minimum)
{
    if (screens.isEmpty())
        return QRect(saved.topLeft(), saved.size().expandedTo(minimum));
    for (const QRect &s : screens)
        if (s.contains(saved) && saved.width() >= minimum.width()
            && saved.height() >= minimum.height())
            return saved;
    auto overlap = [&saved](const QRect &s) {
        const QRect common = s.intersected(saved);
        // Widened before multiplying, so a large area cannot overflow int.
        return common.isEmpty() ? 0LL : qint64(common.width()) * common.height();
    };
    // On equal overlap the earliest screen in the list wins.
    const QRect screen = *std::max_element(screens.begin(),
                                           screens.end(),
                                           [&](const QRect &a, const QRect &b) {
                                               return overlap(a) < overlap(b);
                                           });
    const QRect onto = overlap(screen) > 0 ? screen : screens.front();
    // The minimum is applied last and so wins: 1000 wide on an 800 screen with minimum 900 gives
    // 900.
    const QSize size = saved.size().boundedTo(onto.size()).expandedTo(minimum);
    // Inside the screen, its top left corner first where the window is larger.
    const int x = std::max(onto.left(),
                           std::min(saved.left(), onto.left() + onto.width() - size.width()));
    // A 700 high window saved at 500 on a 0 to 1080 screen moves up to 380.
    const int y = std::max(onto.top(),
                           std::min(saved.top(), onto.top() + onto.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

void restoreWindowPlace(QWidget *window, const SettingsStore &store)
{
    const std::optional<WindowPlacement> place = store.loadWindowPlacement();
    if (!place)
        return;
    // The primary goes first because placement falls back to the first entry.
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen *s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            screens << s->availableGeometry();
    window->setGeometry(placeOnScreens(place->geometry, screens, window->minimumSize()));
    // Set after the geometry, which stays the size to return to.
    if (place->maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void storeWindowPlace(const QWidget *window, SettingsStore &store)
{
    // Full screen is stored as maximized too.
    const bool maximized = window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const QRect normal = window->windowState() == Qt::WindowNoState ? window->geometry()
                                                                    : window->normalGeometry();
    store.saveWindowPlacement({normal.isEmpty() ? window->geometry() : normal, maximized});
}
