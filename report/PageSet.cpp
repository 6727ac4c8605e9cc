/*
 * Draws laid-out report pages on a paint device and joins page sets. All placed bands lie in one
 * list, page after page, and bandsOnPage() cuts a page's run out of it by the page starts.
 * paintPage() goes through that run, fetches each band's snapshot by index and paints its elements
 * by kind. Positions stay in millimetres until DeviceScale turns them into device units. append()
 * has to shift the band, page and start indices together, or those links would point at the wrong
 * entries.
 */
#include "PageSet.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

namespace {
constexpr double kMmPerInch = 25.4;
constexpr double kScreenDpi = 96.0; // pixel size of unscaled pictures

// The two axes have their own factor because a device may have a different resolution across and
// down. At 96 dpi the factor is 96 / 25.4, about 3.78 units per mm.
struct DeviceScale
{
    double x, y; // device units per mm
    QRectF map(const QRectF &mm) const
    {
        return {mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y};
    }
    QPointF map(const QPointF &mm) const { return {mm.x() * x, mm.y() * y}; }
    // Line thickness uses the vertical factor for all edges: 1 point at 96 dpi becomes 96 / 72,
    // about 1.33 units.
    double pt(double points) const { return points / 72.0 * kMmPerInch * y; }
};

void paintText(
    QPainter &p, const DeviceScale &s, const QRectF &boxMm, const QFont &font, const QString &text)
{
    if (text.isEmpty())
        return;
    // Binds the font to the device's resolution, so that its point size and the metrics below are
    // in the same units as the mapped box.
    QFont f(font, p.device());
    p.setFont(f);
    const QFontMetricsF fm(f, p.device());
    const QRectF box = s.map(boxMm);
    // The width follows the text; the design height is kept. A wrapped text's lines follow
    // one another at the font's line spacing.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const double step = fm.lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double top = box.top() + double(i) * step;
        // The last line's background fills at least the design box, or the font's height where
        // that is larger; earlier lines fill just one step, up to the next line.
        const double height = i + 1 < lines.size() ? step : std::max(box.height(), fm.height());
        p.fillRect(QRectF(box.left(), top, fm.horizontalAdvance(lines.at(i)), height), Qt::white);
    }
    // The texts come in a second pass, after all white backgrounds, so that no line's background
    // can cover the letters of the line above. drawText() takes the baseline, hence the added
    // ascent.
    p.setPen(Qt::black);
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QPointF(box.left(), box.top() + double(i) * step + fm.ascent()), lines.at(i));
}

void paintImage(QPainter &p, const DeviceScale &s, const ReportElement &e, const QPointF &originMm)
{
    if (e.image.isNull())
        return;
    const QRectF boxMm = e.geometry.translated(originMm);
    if (e.imageMode == ReportElement::ImageMode::Stretch) {
        p.drawImage(s.map(boxMm), e.image);
        return;
    }
    QRectF source, target;
    PageSet::clippedImageRects(e, &source, &target);
    // Nothing of the picture fits a box without area, so there is nothing to draw.
    if (source.isEmpty())
        return;
    p.drawImage(s.map(target.translated(boxMm.topLeft())), e.image, source);
}

// Edge thicknesses are in points. Each line's centre is moved inward by half its thickness, so a
// 3-point top line is centred 1.5 points below the band's top.
void paintFrame(QPainter &p, const DeviceScale &s, const BandFrame &f, const QRectF &bandMm)
{
    const QRectF r = s.map(bandMm);
    auto line = [&](double points, QPointF a, QPointF b) {
        // Qt draws a pen of width 0 as a one-pixel line, so an edge without thickness must be left
        // out here.
        if (points <= 0)
            return;
        QPen pen(Qt::black, s.pt(points));
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        p.drawLine(a, b);
    };
    // Lines run inside the band, along its edges.
    line(f.top, {r.left(), r.top() + s.pt(f.top) / 2}, {r.right(), r.top() + s.pt(f.top) / 2});
    line(f.bottom,
         {r.left(), r.bottom() - s.pt(f.bottom) / 2},
         {r.right(), r.bottom() - s.pt(f.bottom) / 2});
    line(f.left, {r.left() + s.pt(f.left) / 2, r.top()}, {r.left() + s.pt(f.left) / 2, r.bottom()});
    line(f.right,
         {r.right() - s.pt(f.right) / 2, r.top()},
         {r.right() - s.pt(f.right) / 2, r.bottom()});
}
} // namespace

void PageSet::append(const PageSet &more)
{
    // Both offsets are taken before anything is inserted. With 3 snapshots, 5 placed bands and 2
    // pages here, the other set's band 0 on page 0 becomes band 3 on page 2, and its page start 0
    // becomes 5.
    const int bandOffset = int(m_snapshots.size());
    const size_t placedOffset = m_placed.size();
    m_snapshots.insert(m_snapshots.end(), more.m_snapshots.begin(), more.m_snapshots.end());
    for (PlacedBand p : more.m_placed) {
        p.band += bandOffset;
        p.page += m_pageCount;
        m_placed.push_back(std::move(p));
    }
    for (size_t start : more.m_pageStart)
        m_pageStart.push_back(start + placedOffset);
    // Raised last, because the loop above still needs the old count as the page offset.
    m_pageCount += more.m_pageCount;
}

// A page outside the range gives an empty list. The pointers lead into m_placed, so they hold only
// until that list changes, as in append().
std::vector<const PlacedBand *> PageSet::bandsOnPage(int page) const
{
    std::vector<const PlacedBand *> out;
    if (page < 0 || page >= m_pageCount)
        return out;
    const size_t from = m_pageStart[size_t(page)];
    // The last page has no following start, so its run ends with the list.
    const size_t to = size_t(page + 1) < m_pageStart.size() ? m_pageStart[size_t(page + 1)]
                                                            : m_placed.size();
    for (size_t i = from; i < to; ++i)
        out.push_back(&m_placed[i]);
    return out;
}

void PageSet::clippedImageRects(const ReportElement &e, QRectF *sourcePx, QRectF *targetMm)
{
    // An unscaled picture counts as 96 dpi. In a box 25.4 mm wide, a picture of 200 pixels shows
    // its left 96, while one of 50 is shown whole and covers about 13.2 mm.
    const double pxPerMm = kScreenDpi / kMmPerInch;
    const double w = std::min<double>(e.image.width(), e.geometry.width() * pxPerMm);
    const double h = std::min<double>(e.image.height(), e.geometry.height() * pxPerMm);
    *sourcePx = QRectF(0, 0, std::max(0.0, w), std::max(0.0, h));
    *targetMm = QRectF(0, 0, sourcePx->width() / pxPerMm, sourcePx->height() / pxPerMm);
}

void PageSet::paintPage(QPainter &painter, int page) const
{
    QPaintDevice *dev = painter.device();
    if (!dev)
        return;
    const DeviceScale s{dev->logicalDpiX() / kMmPerInch, dev->logicalDpiY() / kMmPerInch};
    const double bandWidth = paperSize.width() - margins.left() - margins.right();
    const QString dateText = QLocale().toString(date, QLocale::ShortFormat);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PlacedBand *placed : bandsOnPage(page)) {
        const BandSnapshot &band = snapshotOf(*placed);
        const QPointF origin(margins.left(), placed->top);
        for (size_t i = 0; i < band.elements.size(); ++i) {
            const ReportElement &e = band.elements[i];
            // Shifts may be missing or fewer than the elements; such elements stay at their design
            // position.
            const double shift = i < placed->shifts.size() ? placed->shifts[i] : 0.0;
            const QRectF box = e.geometry.translated(origin + QPointF(0, shift));
            switch (e.kind) {
            case ReportElement::Kind::Label:
                paintText(painter, s, box, e.font, e.text);
                break;
            case ReportElement::Kind::DataText:
                // value() gives an empty text for an index past the end, and paintText() then
                // draws nothing.
                paintText(painter, s, box, e.font, placed->texts.value(qsizetype(i)));
                break;
            case ReportElement::Kind::SysDate:
                paintText(painter, s, box, e.font, dateText);
                break;
            case ReportElement::Kind::SysPageNumber:
                paintText(painter, s, box, e.font, QString::number(page + 1));
                break;
            case ReportElement::Kind::Image:
                // paintImage() adds the element's geometry itself, so it gets the band's corner
                // plus the shift; passing the box's corner would count the position twice.
                paintImage(painter, s, e, origin + QPointF(0, shift));
                break;
            case ReportElement::Kind::ShutterDrawing:
                // An element bound to a field reads its drawing from the row's text; one without a
                // field shows the drawing stored in the element.
                paintShutterDrawing(painter,
                                    QSizeF(s.x, s.y),
                                    box,
                                    e.font,
                                    e.field.isEmpty() ? e.drawing
                                                      : ShutterDrawing::fromRowText(
                                                          placed->texts.value(qsizetype(i))));
                break;
            }
        }
        // The frame goes on top of the elements, whose white backgrounds could otherwise cover its
        // lines. A band placed without a height uses its snapshot's.
        paintFrame(painter,
                   s,
                   band.frame,
                   QRectF(origin,
                          QSizeF(bandWidth, placed->height > 0 ? placed->height : band.height)));
    }
    painter.restore();
}
