#include "ProgramIcon.h"

#include "DeferredIcon.h"

#include <QImageReader>
#include <QPixmap>

namespace {

// One compiled-in PNG, read by the PNG reader built into Qt: with its format named and no
// detection from the content, no image plugin is loaded to read it.
QPixmap readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QIcon programIcon()
{
    // The sizes are read when a window first draws the icon, not when the windows take it.
    static const QIcon icon = deferredIcon([] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            i.addPixmap(readPng(QStringLiteral(":/app/shutter-calc-%1.png").arg(size)));
        return i;
    });
    return icon;
}
