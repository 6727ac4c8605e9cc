#pragma once

#include <QIcon>

#include <functional>

// An icon whose pictures are made by `make` when it is first drawn, measured or asked for its
// sizes, not when it is created: a window can take it at start-up without reading a picture.
// Once made it is that icon in every respect; `make` gives an icon that is not null.
QIcon deferredIcon(std::function<QIcon()> make);
