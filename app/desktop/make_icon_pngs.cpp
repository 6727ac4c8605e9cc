// Renders the program's SVG icon into the PNG sizes the windows use:
//   make_icon_pngs <icon.svg> <folder>
// Run once after the SVG changes; the PNG files are kept with the sources. Windows take their
// icon from these PNGs, which need no image or icon plugin at start-up (an SVG icon makes Qt
// load its SVG icon engine and every image plugin before the first window shows).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon_pngs <icon.svg> <folder>\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "make_icon_pngs: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, size, size));
        p.end();
        const QString file = out.filePath(QStringLiteral("shutter-calc-%1.png").arg(size));
        if (!img.save(file, "png")) {
            std::fprintf(stderr, "make_icon_pngs: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
