#pragma once

#include "ReportElement.h"

#include <QDate>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

// A band as it was when the pages were laid out: its elements' texts and pictures are copies,
// so later changes to the report do not reach pages already generated.
struct BandSnapshot
{
    QString name;
    BandKind kind = BandKind::Detail;
    double height = 0;
    BandFrame frame;
    std::vector<ReportElement> elements;
};

// One band placed on a page. `top` is in millimetres from the paper's top edge.
struct PlacedBand
{
    int band = -1;              // index into PageSet::bandSnapshots()
    int page = 0;               // 0-based page index
    double top = 0;             // mm
    int row = -1;               // detail bands: the row number, from 0
    QStringList texts;          // detail bands: the data texts, one per element (empty for others);
                                // a wrapped text holds its lines separated by '\n'
    double height = 0;          // mm, as placed: a detail band grows with its wrapped texts
    std::vector<double> shifts; // mm, per element: how far it moved down (empty: none moved)
};

// The laid-out pages of a report: a display list that can be drawn onto any paint device.
class PageSet
{
public:
    QString title;
    QDate date;        // the date of generation, printed by date fields
    QSizeF paperSize;  // mm, as oriented
    QMarginsF margins; // mm
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    int pageCount() const { return m_pageCount; }
    const std::vector<BandSnapshot> &bandSnapshots() const { return m_snapshots; }
    const std::vector<PlacedBand> &placedBands() const { return m_placed; }
    const BandSnapshot &snapshotOf(const PlacedBand &p) const
    {
        return m_snapshots[size_t(p.band)];
    }
    // The placed bands of one page (0-based), top to bottom.
    std::vector<const PlacedBand *> bandsOnPage(int page) const;

    // The pages of `more` added after these, as they were laid out (on this set's paper).
    void append(const PageSet &more);

    // Draws a page (0-based). The painter's origin is the paper's top-left corner; the device's
    // resolution gives the scale, so a 96 dpi device shows the page at 100 %.
    void paintPage(QPainter &painter, int page) const;

    // Where an unscaled picture lands: the part of the picture (pixels) that fits the box and
    // the area it covers (mm, relative to the box's corner).
    static void clippedImageRects(const ReportElement &e, QRectF *sourcePx, QRectF *targetMm);

private:
    friend class BandReport;
    int m_pageCount = 0;
    std::vector<BandSnapshot> m_snapshots;
    std::vector<PlacedBand> m_placed;
    std::vector<size_t> m_pageStart; // index of each page's first placed band
};

using PageSetPtr = std::shared_ptr<const PageSet>;
