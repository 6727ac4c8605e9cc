// Draws the fixed pictures of the order form and saves them as JPEG files:
//   make_report_assets <folder>
// QRImage1/QRImage4: perspective mounting views, QRImage5..7: box cross-sections,
// QRImage2/QRImage3: the signature line. Run once; the JPEG files are kept with the sources.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kInk(20, 20, 20);

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void circledMark(QPainter &p, const QString &mark)
{
    p.save();
    p.setPen(QPen(kInk, 2.2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 24), 17, 17);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(7, 7, 34, 34), Qt::AlignCenter, mark);
    p.restore();
}

void hatch(QPainter &p, const QRectF &r, double step, bool crossed)
{
    p.save();
    p.setClipRect(r);
    p.setPen(QPen(kInk, 1));
    for (double x = r.left() - r.height(); x < r.right(); x += step)
        p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
    if (crossed)
        for (double x = r.left(); x < r.right() + r.height(); x += step)
            p.drawLine(QPointF(x, r.bottom()), QPointF(x - r.height(), r.top()));
    p.restore();
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// Masonry: courses of bricks with staggered joints.
void masonry(QPainter &p, const QRectF &r)
{
    p.save();
    p.setClipRect(r);
    p.setPen(QPen(kInk, 1));
    const double course = 14, brick = 30;
    int n = 0;
    for (double y = r.top(); y < r.bottom(); y += course, ++n) {
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        for (double x = r.left() + (n % 2 ? brick / 2 : 0); x < r.right(); x += brick)
            p.drawLine(QPointF(x, y), QPointF(x, y + course));
    }
    p.restore();
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// A prism seen from the front-right and above: front face `f`, depth offset `d`.
void prism(QPainter &p, const QRectF &f, QPointF d)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::white);
    QPolygonF top{f.topLeft(), f.topRight(), f.topRight() + d, f.topLeft() + d};
    QPolygonF side{f.topRight(), f.topRight() + d, f.bottomRight() + d, f.bottomRight()};
    p.drawPolygon(top);
    p.drawPolygon(side);
    p.drawRect(f);
}

// Perspective view of a shutter. `builtIn`: the box sits inside the opening behind the
// facade; otherwise it is mounted on the wall above the opening.
QImage mountingView(const QString &mark, bool builtIn)
{
    QImage img = blank(343, 332);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF depth(26, -20);

    // The wall around the opening.
    const QRectF opening(80, 96, 190, 200);
    p.setPen(QPen(kInk, 1.2, Qt::DashLine));
    p.drawRect(QRectF(46, 52, 262, 270));
    p.setPen(QPen(kInk, 2));
    p.drawRect(opening);
    p.drawLine(opening.topLeft(), opening.topLeft() + depth);
    p.drawLine(opening.topRight(), opening.topRight() + depth);

    QRectF box, left, right;
    if (builtIn) {
        box = QRectF(opening.left(), opening.top(), opening.width(), 38);
        left = QRectF(opening.left(), box.bottom(), 12, opening.bottom() - box.bottom());
        right = QRectF(opening.right() - 12, box.bottom(), 12, opening.bottom() - box.bottom());
    } else {
        box = QRectF(opening.left() - 14, opening.top() - 42, opening.width() + 28, 42);
        left = QRectF(opening.left() - 14, box.bottom(), 14, opening.height());
        right = QRectF(opening.right(), box.bottom(), 14, opening.height());
    }
    // Curtain slats between the rails.
    p.setPen(QPen(kInk, 1));
    const double curtainBottom = left.top() + (left.height()) * 0.72;
    for (double y = box.bottom() + 7; y < curtainBottom; y += 7)
        p.drawLine(QPointF(left.right(), y), QPointF(right.left(), y));
    p.setPen(QPen(kInk, 2.4));
    p.drawLine(QPointF(left.right(), curtainBottom), QPointF(right.left(), curtainBottom));
    // Guide rails and box.
    prism(p, left, depth * 0.35);
    prism(p, right, depth * 0.35);
    prism(p, box, depth);
    // Roller axis shown dashed inside the box.
    p.setPen(QPen(kInk, 1, Qt::DashDotLine));
    p.drawLine(QPointF(box.left() + 6, box.center().y()),
               QPointF(box.right() - 6, box.center().y()));

    circledMark(p, mark);
    return img;
}

enum class BoxPosition { Facade, UnderLintel, InLintel };

// Vertical section through the wall at the opening: lintel (hatched), masonry above and the
// sill below, the box with its roller, the curtain and its guide.
QImage crossSection(const QString &mark, BoxPosition pos)
{
    QImage img = blank(313, 425);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double wallL = 170, wallR = 270;
    const double lintelTop = 70, lintelBottom = 150;
    // Masonry above the lintel and below the opening.
    masonry(p, QRectF(wallL, 0, wallR - wallL, lintelTop));
    masonry(p, QRectF(wallL, 370, wallR - wallL, 55));

    QRectF box;
    switch (pos) {
    case BoxPosition::Facade:
        box = QRectF(wallL - 92, lintelTop + 10, 92, 92);
        hatch(p, QRectF(wallL, lintelTop, wallR - wallL, lintelBottom - lintelTop), 9, true);
        break;
    case BoxPosition::UnderLintel:
        box = QRectF(wallL, lintelBottom, 92, 92);
        hatch(p, QRectF(wallL, lintelTop, wallR - wallL, lintelBottom - lintelTop), 9, true);
        break;
    case BoxPosition::InLintel:
        // The lintel is set back; the box fills the recess flush with the facade.
        hatch(p,
              QRectF(wallL + 92, lintelTop, wallR - wallL - 92, lintelBottom - lintelTop),
              9,
              true);
        box = QRectF(wallL, lintelTop + 4, 92, lintelBottom - lintelTop + 8);
        break;
    }
    // Window frame inside the opening.
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    const double frameX = wallL + 60;
    p.drawRect(QRectF(frameX,
                      std::max(box.bottom(), lintelBottom) + 6,
                      22,
                      370 - std::max(box.bottom(), lintelBottom) - 6));

    // Box with roller and the rolled-up curtain.
    p.setPen(QPen(kInk, 2.4));
    p.setBrush(Qt::white);
    QPainterPath boxPath;
    boxPath.moveTo(box.bottomLeft());
    boxPath.lineTo(box.topLeft() + QPointF(0, 18));
    boxPath.lineTo(box.topLeft() + QPointF(18, 0));
    boxPath.lineTo(box.topRight());
    boxPath.lineTo(box.bottomRight());
    boxPath.closeSubpath();
    p.drawPath(boxPath);
    const QPointF axis = box.center() - QPointF(0, 4);
    p.setPen(QPen(kInk, 1.6));
    p.drawEllipse(axis, 30, 30);
    p.setPen(QPen(kInk, 1));
    p.drawEllipse(axis, 22, 22);
    p.drawEllipse(axis, 6, 6);

    // Guide and curtain down to the sill.
    const double guideX = box.left() + 14;
    p.setPen(QPen(kInk, 2));
    p.drawRect(QRectF(guideX - 7, box.bottom(), 14, 370 - box.bottom()));
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(axis.x() - 30, axis.y()), QPointF(guideX, box.bottom()));
    p.drawLine(QPointF(guideX, box.bottom()), QPointF(guideX, 362));
    for (double y = box.bottom() + 10; y < 362; y += 10)
        p.drawLine(QPointF(guideX - 3, y), QPointF(guideX + 3, y));

    // Ground line.
    p.setPen(QPen(kInk, 1.2, Qt::DashLine));
    p.drawLine(QPointF(0, 370), QPointF(313, 370));

    circledMark(p, mark);
    return img;
}

QImage signatureLine()
{
    QImage img = blank(233, 17);
    QPainter p(&img);
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(0, 14.5), QPointF(232, 14.5));
    return img;
}

bool save(const QImage &img, const QDir &dir, const char *name)
{
    return img.save(dir.filePath(QLatin1String(name) + QLatin1String(".jpg")), "JPG", 92);
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    bool ok = save(mountingView(QStringLiteral("1"), false), dir, "QRImage1")
              && save(mountingView(QStringLiteral("2"), true), dir, "QRImage4")
              && save(crossSection(QStringLiteral("A"), BoxPosition::Facade), dir, "QRImage5")
              && save(crossSection(QStringLiteral("B"), BoxPosition::UnderLintel), dir, "QRImage6")
              && save(crossSection(QStringLiteral("C"), BoxPosition::InLintel), dir, "QRImage7")
              && save(signatureLine(), dir, "QRImage2") && save(signatureLine(), dir, "QRImage3");
    return ok ? 0 : 1;
}
