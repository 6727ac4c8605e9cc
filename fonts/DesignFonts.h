#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The designs name "MS Sans Serif" (the windows) and "Arial" (the order form). Both are drawn
// in Liberation Sans: metric-compatible, with Cyrillic, on every platform. Left to the system,
// "MS Sans Serif" falls back to a wider face. Calling this again changes nothing.
inline void ensureDesignFonts()
{
    const QString liberation = QStringLiteral("Liberation Sans");
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("MS Sans Serif")}) {
        if (!QFont::substitutes(family).contains(liberation))
            QFont::insertSubstitution(family, liberation);
    }
}

// The dialogs' font: MS Sans Serif at 11 pixels, asked for by the face that draws it. A font
// asked for by a name the system lacks makes every new size or weight of it look through the
// system's fonts for fallbacks before its substitute is taken.
inline QFont dialogFont()
{
    ensureDesignFonts();
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    return f;
}
