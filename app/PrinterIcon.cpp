/*
 * Draws a 16 x 16 printer with QPainter instead of loading an image, and makes an icon of it. The
 * icon holds the picture as its normal form and a paler grey copy, computed pixel by pixel, as its
 * disabled form.
 */
#include "PrinterIcon.h"

#include <QImage>
#include <QPainter>

QPixmap printerPixmap()
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before drawing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The sheet going in at the back.
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    // The one-pixel outline adds a column and a row: this covers x 4 to 11 and y 1 to 6.
    p.drawRect(4, 1, 7, 5);
    // The body.
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(1, 6, 13, 6);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(2, 7, 13, 7);
    // The lamp and the slot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 0));
    p.drawRect(11, 9, 2, 1);
    p.setPen(QColor(64, 64, 64));
    p.drawLine(3, 10, 9, 10);
    // The printed sheet coming out at the front.
    p.setBrush(Qt::white);
    p.drawRect(3, 12, 9, 3);
    p.setPen(QColor(0, 0, 128));
    p.drawLine(5, 13, 10, 13);
    p.end();
    return QPixmap::fromImage(img);
}

namespace {

QPixmap greyed(const QPixmap &pixmap)
{
    // Without premultiplied alpha the colour can change while alpha stays as it is.
    QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            // Black (0) becomes 128 and white (255) becomes 128 + 127 = 255, so the result stays
            // within a byte.
            const int g = 128 + qGray(c) / 2; // lighter grey
            line[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
    return QPixmap::fromImage(img);
}

} // namespace

QIcon printerIcon()
{
    const QPixmap normal = printerPixmap();
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(greyed(normal), QIcon::Disabled);
    return icon;
}
