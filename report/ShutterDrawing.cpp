/*
 * Turns a shutter's sizes into a dimensioned front view and paints it. shutterDrawingLayout() does
 * the geometry in page millimetres without a painter; paintShutterDrawing() calls it and draws the
 * result, first the shapes under a millimetre scale, then the texts in device units. Both work
 * from the same font, because the measured texts decide how much room the shutter gets. rowText()
 * and fromRowText() carry a drawing through a report row as plain text, and addShutterDrawing()
 * puts one into a band.
 */
#include "ShutterDrawing.h"

#include "ReportBand.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace {
constexpr double kMmPerInch = 25.4;
constexpr double kGap = 1.0;       // mm between a text and what it belongs to
constexpr double kDimOffset = 2.5; // mm from the outline to its dimension line
constexpr double kOverrun = 0.8;   // mm an extension line passes its dimension line
constexpr double kArrow = 1.2;     // mm, an arrowhead's length
constexpr double kSlatStep = 1.8;  // mm on paper between the curtain's lines (a sketch of slats)
constexpr double kOutlinePen = 0.3, kThinPen = 0.15, kSlatPen = 0.1; // mm

// Texts measured on a screen's resolution and a printer's finer one; the wider measure counts,
// so a text fits its box on every device the page is drawn on.
QSizeF textSizeMm(const QString &text, const QFont &font)
{
    // Two one-pixel images stand in for the devices and are made once. The font is bound to each
    // in turn, and dividing by that device's pixels per millimetre makes the two measures
    // comparable.
    static const std::array<QImage, 2> devices = [] {
        auto make = [](double dpi) {
            QImage image(1, 1, QImage::Format_Mono);
            const int dotsPerMetre = qRound(dpi / kMmPerInch * 1000);
            image.setDotsPerMeterX(dotsPerMetre);
            image.setDotsPerMeterY(dotsPerMetre);
            return image;
        };
        return std::array<QImage, 2>{make(96), make(1200)};
    }();
    QSizeF size;
    for (const QImage &d : devices) {
        const QFontMetricsF fm(QFont(font, &d), &d);
        const double pxPerMm = d.logicalDpiX() / kMmPerInch;
        // Width and height grow separately, so the result may take its width from one device and
        // its height from the other.
        size = size.expandedTo(QSizeF(fm.horizontalAdvance(text) / pxPerMm, fm.height() / pxPerMm));
    }
    return size;
}

// Moves `r` inside `bounds` where it fits, along each axis.
QRectF keptInside(QRectF r, const QRectF &bounds)
{
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires. A rectangle wider than the bounds therefore starts at their left edge and overruns
    // the right; the same holds for top and bottom below.
    r.moveLeft(
        std::clamp(r.left(), bounds.left(), std::max(bounds.left(), bounds.right() - r.width())));
    r.moveTop(
        std::clamp(r.top(), bounds.top(), std::max(bounds.top(), bounds.bottom() - r.height())));
    return r;
}

// Fills a triangle with its point at `tip`; `towards` gives the direction alone. The two edges lie
// 15 degrees either side of the axis, so the head opens by 30 degrees. With both points equal
// there is no direction and nothing is drawn.
void arrowHead(QPainter &p, const QPointF &tip, const QPointF &towards, double length)
{
    const QLineF axis(tip, towards);
    if (axis.length() <= 0)
        return;
    QLineF side = axis;
    side.setLength(length);
    QLineF a = side, b = side;
    a.setAngle(side.angle() + 15);
    b.setAngle(side.angle() - 15);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(a.p2());
    head.lineTo(b.p2());
    head.closeSubpath();
    p.fillPath(head, Qt::black);
}

void dimensionLine(QPainter &p, const QLineF &line, double arrow)
{
    p.drawLine(line);
    // Limits the heads on a short line so that they cannot meet: on a 2.4 mm line each is 0.8 mm
    // instead of 1.2.
    const double length = std::min(arrow, line.length() / 3);
    arrowHead(p, line.p1(), line.p2(), length);
    arrowHead(p, line.p2(), line.p1(), length);
}
} // namespace

QString ShutterDrawing::controlText() const
{
    switch (controlSide) {
    case Side::Left:
        return QStringLiteral("Управление слева");
    case Side::Right:
        return QStringLiteral("Управление справа");
    case Side::Unknown:
        break;
    }
    return QStringLiteral("Сторона не указана");
}

// Writes width, height, box, guide width and side, parted by semicolons. A missing optional leaves
// its place empty, so the count stays five: 1200 by 1500 with a 180 box, no guide width and left
// control gives "1200;1500;180;;L". fromRowText() depends on this order.
QString ShutterDrawing::rowText() const
{
    const auto part = [](const std::optional<int> &v) {
        return v ? QString::number(*v) : QString();
    };
    const QChar side = controlSide == Side::Left    ? QLatin1Char('L')
                       : controlSide == Side::Right ? QLatin1Char('R')
                                                    : QLatin1Char('?');
    return QStringLiteral("%1;%2;%3;%4;%5")
        .arg(width)
        .arg(height)
        .arg(part(box), part(guideWidth))
        .arg(side);
}

ShutterDrawing ShutterDrawing::fromRowText(const QString &text)
{
    ShutterDrawing d;
    const QStringList parts = text.split(QLatin1Char(';'));
    // The default drawing returned here has zero sizes, which the layout refuses, so a malformed
    // text draws nothing.
    if (parts.size() != 5)
        return d;
    const auto number = [](const QString &t) -> std::optional<int> {
        bool ok = false;
        const int v = t.toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    };
    // An unreadable size becomes 0 and suppresses the drawing, while an empty or unreadable box or
    // guide width just leaves that part out.
    d.width = number(parts.at(0)).value_or(0);
    d.height = number(parts.at(1)).value_or(0);
    d.box = number(parts.at(2));
    d.guideWidth = number(parts.at(3));
    d.controlSide = parts.at(4) == QLatin1String("L")   ? Side::Left
                    : parts.at(4) == QLatin1String("R") ? Side::Right
                                                        : Side::Unknown;
    return d;
}

ShutterDrawingLayout shutterDrawingLayout(const ShutterDrawing &d,
                                          const QRectF &boxMm,
                                          const QFont &font)
{
    ShutterDrawingLayout l;
    if (d.width <= 0 || d.height <= 0)
        return l;
    const QSizeF widthText = textSizeMm(d.widthText(), font);
    const QSizeF heightText = textSizeMm(d.heightText(), font);
    const QSizeF controlText = textSizeMm(d.controlText(), font);
    // One height serves all three margins, the left one too, since the height's text is turned and
    // takes up its line height across the page.
    const double lineHeight = std::max(
        {widthText.height(), heightText.height(), controlText.height()});

    // Room for the control text above, the height's dimension to the left and the width's
    // below; the outline's pen stays clear of the right edge.
    const QRectF room = boxMm.adjusted(kDimOffset + kGap + lineHeight,
                                       lineHeight + kGap,
                                       -kOutlinePen,
                                       -(kDimOffset + kGap + lineHeight));
    if (room.width() <= 0 || room.height() <= 0)
        return l;
    // The smaller ratio lets both sizes fit with proportions kept. In a 60 by 80 box with 4 mm
    // text lines the room is 52.2 by 67.5; a 1200 by 1500 shutter gets min(0.0435, 0.045) = 0.0435
    // and an outline of 52.2 by 65.25.
    l.scale = std::min(room.width() / d.width, room.height() / d.height);
    const QSizeF size(d.width * l.scale, d.height * l.scale);
    l.outline = QRectF(QPointF(room.center().x() - size.width() / 2,
                               room.center().y() - size.height() / 2),
                       size);
    l.drawn = true;

    const QRectF &o = l.outline;
    double curtainTop = o.top();
    if (d.box && *d.box > 0) {
        // A box taller than the shutter is cut to the shutter's height, which leaves a curtain of
        // no height.
        l.box = QRectF(o.left(), o.top(), o.width(), std::min(*d.box, d.height) * l.scale);
        curtainTop = l.box.bottom();
    }
    double curtainLeft = o.left(), curtainRight = o.right();
    // Some curtain must remain between the guides: at width 100, guides of 49 are drawn and guides
    // of 50 are not. The doubling is done in 64 bits so that a huge value cannot overflow int.
    if (d.guideWidth && *d.guideWidth > 0 && 2 * qint64(*d.guideWidth) < d.width) {
        const double w = *d.guideWidth * l.scale;
        l.leftGuide = QRectF(o.left(), curtainTop, w, o.bottom() - curtainTop);
        l.rightGuide = QRectF(o.right() - w, curtainTop, w, o.bottom() - curtainTop);
        curtainLeft = l.leftGuide.right();
        curtainRight = l.rightGuide.left();
    }
    l.curtain = QRectF(QPointF(curtainLeft, curtainTop), QPointF(curtainRight, o.bottom()));

    const double widthY = o.bottom() + kDimOffset;
    l.widthLine = QLineF(o.left(), widthY, o.right(), widthY);
    l.widthText = keptInside(QRectF(o.center().x() - widthText.width() / 2,
                                    widthY + kGap / 2,
                                    widthText.width(),
                                    widthText.height()),
                             boxMm);
    const double heightX = o.left() - kDimOffset;
    l.heightLine = QLineF(heightX, o.bottom(), heightX, o.top());
    // Width and height are swapped because this is the space the text covers once turned; the
    // painter swaps them back.
    l.heightText = keptInside(QRectF(heightX - kGap / 2 - heightText.height(),
                                     o.center().y() - heightText.width() / 2,
                                     heightText.height(),
                                     heightText.width()),
                              boxMm);

    const bool left = d.controlSide == ShutterDrawing::Side::Left;
    const bool unknown = d.controlSide == ShutterDrawing::Side::Unknown;
    // The text lines up with the outline's edge on the control side, or is centred when the side
    // is unknown. On a narrow shutter it can reach past the element's box, so keptInside() then
    // slides it back.
    const double controlLeft = unknown ? o.center().x() - controlText.width() / 2
                               : left  ? o.left()
                                       : o.right() - controlText.width();
    const QRectF control(controlLeft,
                         o.top() - kGap - controlText.height(),
                         controlText.width(),
                         controlText.height());
    l.controlText = keptInside(control, boxMm);
    if (unknown)
        return l; // no cord: no side to hang it on
    // Narrow curtains get a smaller inset, a sixth of their width, so the cord stays within the
    // curtain.
    const double inset = std::min(2.0, l.curtain.width() / 6);
    const double cordX = left ? l.curtain.left() + inset : l.curtain.right() - inset;
    l.cord = QLineF(cordX, l.curtain.top(), cordX, l.curtain.top() + l.curtain.height() * 0.6);
    return l;
}

void paintShutterDrawing(QPainter &p,
                         const QSizeF &pxPerMm,
                         const QRectF &boxMm,
                         const QFont &font,
                         const ShutterDrawing &d)
{
    const ShutterDrawingLayout l = shutterDrawingLayout(d, boxMm, font);
    if (!l.drawn)
        return;
    p.save();
    // Drawn in millimetres; texts in a font made for the device, so they measure as they print.
    p.scale(pxPerMm.width(), pxPerMm.height());
    // Also clears the brush, so that rectangles drawn after it do not cover what is already
    // painted. Flat caps end lines exactly at their end points, and widths are in millimetres
    // because of the scale above.
    auto pen = [&p](double widthMm, const QColor &colour = Qt::black) {
        QPen pen(colour, widthMm);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };

    // The curtain: light, with a line at every slat of the sketch and the end slat heavier.
    p.fillRect(l.curtain, QColor(0xf2, 0xf2, 0xf2));
    pen(kSlatPen, QColor(0x80, 0x80, 0x80));
    // Stops half a step short of the bottom so no line crowds the edge: a 9 mm curtain gets lines
    // at 1.8, 3.6, 5.4 and 7.2 mm.
    for (double y = l.curtain.top() + kSlatStep; y < l.curtain.bottom() - kSlatStep / 2;
         y += kSlatStep)
        p.drawLine(QPointF(l.curtain.left(), y), QPointF(l.curtain.right(), y));
    pen(kThinPen);
    p.drawRect(l.curtain);
    if (l.curtain.height() > 2 * kSlatStep)
        p.drawLine(QPointF(l.curtain.left(), l.curtain.bottom() - kSlatStep),
                   QPointF(l.curtain.right(), l.curtain.bottom() - kSlatStep));
    // Painted after the curtain with the thin black pen still set; parts the layout left out are
    // empty and skipped.
    for (const QRectF &r : {l.box, l.leftGuide, l.rightGuide}) {
        if (r.isEmpty())
            continue;
        p.fillRect(r, r == l.box ? QColor(0xd0, 0xd0, 0xd0) : QColor(0xb0, 0xb0, 0xb0));
        p.drawRect(r);
    }
    // Drawn after the parts, so the heavier line covers their thin edges along the outline.
    pen(kOutlinePen);
    p.drawRect(l.outline);

    // The control: a cord with its handle on the control side.
    if (!l.cord.isNull()) {
        pen(kThinPen);
        p.drawLine(l.cord);
        // An eighth of the curtain's width is less than the cord's inset of a sixth, so the handle
        // does not reach the curtain's edge.
        const double handle = std::min(0.7, l.curtain.width() / 8);
        p.setBrush(Qt::black);
        p.drawEllipse(l.cord.p2(), handle, handle);
    }

    // Extension lines from the outline's edges past the dimension lines, then the lines.
    pen(kThinPen);
    const QRectF &o = l.outline;
    const double wy = l.widthLine.y1(), hx = l.heightLine.x1();
    for (double x : {o.left(), o.right()})
        p.drawLine(QPointF(x, o.bottom() + kThinPen), QPointF(x, wy + kOverrun));
    for (double y : {o.top(), o.bottom()})
        p.drawLine(QPointF(o.left() - kThinPen, y), QPointF(hx - kOverrun, y));
    dimensionLine(p, l.widthLine, kArrow);
    dimensionLine(p, l.heightLine, kArrow);

    // The texts, each centred in its box; the height's turned to read upwards.
    p.restore();
    p.save();
    // The font is already sized for the device, so the millimetre scale had to be undone first;
    // otherwise it would enlarge the text a second time.
    p.setFont(QFont(font, p.device()));
    p.setPen(Qt::black);
    auto device = [pxPerMm](const QRectF &mm) {
        return QRectF(mm.left() * pxPerMm.width(),
                      mm.top() * pxPerMm.height(),
                      mm.width() * pxPerMm.width(),
                      mm.height() * pxPerMm.height());
    };
    p.drawText(device(l.widthText), Qt::AlignCenter, d.widthText());
    p.drawText(device(l.controlText), Qt::AlignCenter, d.controlText());
    const QRectF h = device(l.heightText);
    p.translate(h.center());
    p.rotate(-90);
    // After the move and the quarter turn the origin is the box's centre and x runs up the page,
    // so the text's length is the box's height.
    p.drawText(QRectF(-h.height() / 2, -h.width() / 2, h.height(), h.width()),
               Qt::AlignCenter,
               d.heightText());
    p.restore();
}

// The band owns the element. Its `field` stays empty here; a caller wanting a drawing per row sets
// it through the returned pointer.
ReportElement *addShutterDrawing(ReportBand &band,
                                 const QString &name,
                                 const QRectF &mm,
                                 const QFont &font,
                                 const ShutterDrawing &d)
{
    ReportElement e;
    e.kind = ReportElement::Kind::ShutterDrawing;
    e.name = name;
    e.geometry = mm;
    e.font = font;
    e.drawing = d;
    return band.addElement(e);
}
