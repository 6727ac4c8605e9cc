#pragma once

#include <QList>

#include <functional>

class QWidget;

// Half a second after the first paint of `window`, while the program waits for the user's
// first key: the steps run one per pass of the event loop (a key pressed meanwhile waits for
// one step at most), once in the program's run. Each makes ahead what the first entry of a page or a
// window would otherwise make while the user waits (pictures, fonts), nothing the user sees.
void prepareAfterFirstPaint(QWidget *window, QList<std::function<void()>> steps);
