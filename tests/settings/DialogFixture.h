#pragma once

// The settings tests that show the dialog or load pictures: solid test pictures and the
// dialog's parts by object name.

#include "SettingsFixture.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

inline QImage solidImage(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

inline bool allWhite(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// A part of a window by its object name (the test stops when there is none).
template<typename T>
T *partOf(const QWidget &window, const char *name)
{
    T *part = window.findChild<T *>(QLatin1String(name));
    if (!part)
        qFatal("%s has no part named %s", qPrintable(window.objectName()), name);
    return part;
}
inline QLineEdit *editOf(const QWidget &window, const char *name)
{
    return partOf<QLineEdit>(window, name);
}
inline QPushButton *buttonOf(const QWidget &window, const char *name)
{
    return partOf<QPushButton>(window, name);
}
inline QLabel *labelOf(const QWidget &window, const char *name)
{
    return partOf<QLabel>(window, name);
}
