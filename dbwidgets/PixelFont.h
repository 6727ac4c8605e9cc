#pragma once

#include <QFont>

// A copy of a font at a size in pixels (the window designs give type sizes in pixels).
inline QFont pixelFont(
    const QFont &base, int pixels, bool bold, bool italic = false, bool underline = false)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}
