/*
 * Lays out a banded report: bands are set up by kind, and generate() turns them and a row source
 * into a PageSet of placed bands. It first copies the bands into snapshots, then walks the rows
 * from top to bottom, opening a page whenever the next band would run into the footer. Placements
 * refer to snapshots by index and carry their own row texts, so bands must be complete before
 * generate() is called. Lengths are in millimetres.
 */
#include "BandReport.h"

#include "RowSource.h"

#include <QFont>

namespace {
constexpr double kFitTolerance = 1e-6; // mm; band heights are given to a tenth of a millimetre

// The kind's value is the index into both m_bands and the five-entry snapIndex of generate(), so a
// new kind needs both to grow.
int slot(BandKind kind)
{
    return int(kind);
}

BandSnapshot snapshot(const ReportBand &band)
{
    BandSnapshot s;
    s.name = band.name();
    s.kind = band.kind();
    s.height = band.height();
    s.frame = band.frame();
    s.elements.reserve(size_t(band.elementCount()));
    for (int i = 0; i < band.elementCount(); ++i) {
        s.elements.push_back(band.element(i));
        ReportElement &e = s.elements.back();
        // An element without an image of its own gets what picture() returns now, which fixes the
        // picture at the time of generate().
        if (e.kind == ReportElement::Kind::Image && e.image.isNull())
            e.image = e.picture();
    }
    return s;
}
} // namespace

void ensureReportFonts()
{
    const QString liberation = QStringLiteral("Liberation Sans");
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("MS Sans Serif")}) {
        // Qt keeps substitutions for the whole application and every BandReport constructor comes
        // through here; the check stops the list from growing each time.
        if (!QFont::substitutes(family).contains(liberation))
            QFont::insertSubstitution(family, liberation);
    }
}

BandReport::BandReport()
{
    ensureReportFonts();
}

ReportBand *BandReport::setBand(BandKind kind, const QString &name, double heightMm, BandFrame frame)
{
    // A second call for the same kind destroys the earlier band, and pointers to it or its
    // elements become invalid.
    m_bands[slot(kind)] = std::make_unique<ReportBand>(name, kind, heightMm, frame);
    return m_bands[slot(kind)].get();
}

ReportBand *BandReport::band(BandKind kind) const
{
    return m_bands[slot(kind)].get();
}

ReportElement *BandReport::findElement(const QString &name) const
{
    for (const auto &b : m_bands) {
        if (!b)
            continue;
        if (ReportElement *e = b->findElement(name))
            return e;
    }
    return nullptr;
}

ReportElement &BandReport::element(const QString &name) const
{
    ReportElement *e = findElement(name);
    // The name must exist; for one that may be absent use findElement(), which returns null.
    Q_ASSERT_X(e, "BandReport::element", qPrintable(name));
    return *e;
}

QSizeF BandReport::paperSize() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

double BandReport::bandWidth() const
{
    // A 210 mm wide sheet with side margins of 10 mm leaves 190 mm.
    return paperSize().width() - margins.left() - margins.right();
}

std::shared_ptr<PageSet> BandReport::generate(IRowSource *rows, const QDate &date) const
{
    auto ps = std::make_shared<PageSet>();
    ps->title = title;
    ps->date = date;
    ps->paperSize = paperSize();
    ps->margins = margins;
    ps->orientation = orientation;

    // Maps a band kind to its snapshot's position; -1 marks a kind that is not set, which place()
    // must not be given.
    int snapIndex[5];
    for (int k = 0; k < 5; ++k) {
        snapIndex[k] = -1;
        if (m_bands[k]) {
            snapIndex[k] = int(ps->m_snapshots.size());
            ps->m_snapshots.push_back(snapshot(*m_bands[k]));
        }
    }
    const ReportBand *header = band(BandKind::PageHeader);
    const ReportBand *titleBand = band(BandKind::Title);
    const ReportBand *detail = band(BandKind::Detail);
    const ReportBand *summary = band(BandKind::Summary);
    const ReportBand *footer = band(BandKind::PageFooter);

    const double pageTop = margins.top();
    // The lower limit for all body bands: a 297 mm sheet with a 10 mm bottom margin and an 8 mm
    // footer gives 279.
    const double footerTop = ps->paperSize.height() - margins.bottom() - (footer ? footer->height() : 0);

    int page = 0;
    double y = pageTop;
    bool pageHasBody = false; // a band other than the page header is on the current page

    auto place = [&](BandKind kind, double top, int row = -1, QStringList texts = {}) {
        PlacedBand p;
        p.band = snapIndex[slot(kind)];
        p.page = page;
        p.top = top;
        p.row = row;
        p.texts = std::move(texts);
        ps->m_placed.push_back(std::move(p));
    };
    auto closePage = [&] {
        if (footer)
            place(BandKind::PageFooter, footerTop);
    };
    auto newPage = [&] {
        // The footer goes in before the page number advances, so it lands on the page being left.
        // The page start is recorded before the header is placed, so that the header counts as the
        // new page's first band.
        closePage();
        ++page;
        ps->m_pageStart.push_back(ps->m_placed.size());
        y = pageTop;
        pageHasBody = false;
        if (header) {
            place(BandKind::PageHeader, y);
            y += header->height();
        }
    };
    // A band that does not fit starts a new page, unless the page holds nothing yet (a band
    // taller than the page is then placed anyway rather than looping).
    auto makeRoom = [&](double height) {
        if (y + height > footerTop + kFitTolerance && pageHasBody)
            newPage();
    };

    // The first page starts at placement 0 and gets no page header, since only newPage() places
    // one.
    ps->m_pageStart.push_back(0);
    if (titleBand) {
        place(BandKind::Title, y);
        y += titleBand->height();
        pageHasBody = true;
    }

    if (detail && rows) {
        const int n = detail->elementCount();
        int row = 0;
        for (rows->first(); !rows->eof(); rows->next(), ++row) {
            QStringList texts;
            texts.reserve(n);
            for (int i = 0; i < n; ++i) {
                const ReportElement &e = detail->element(i);
                // One text per element, empty for other kinds, keeps the list index equal to the
                // element index. The texts are read now because the source moves on to the next
                // row.
                texts.append(e.kind == ReportElement::Kind::DataText ? rows->displayText(e.field)
                                                                     : QString());
            }
            makeRoom(detail->height());
            place(BandKind::Detail, y, row, std::move(texts));
            y += detail->height();
            pageHasBody = true;
        }
    }

    if (summary) {
        makeRoom(summary->height());
        // The summary sits directly above the footer: with footerTop 279 and a height of 30 it
        // goes to 249 even if the rows end at 120. y wins only when the summary is too tall for
        // the space left.
        const double top = std::max(y, footerTop - summary->height());
        place(BandKind::Summary, top);
    }
    // newPage() closes only the pages before it, so the last one gets its footer here, even in a
    // report without rows.
    closePage();
    ps->m_pageCount = page + 1;
    return ps;
}
