#include "BandReport.h"

#include "RowSource.h"

#include "fonts/DesignFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
constexpr double kFitTolerance = 1e-6; // mm; band heights are given to a tenth of a millimetre
constexpr double kMmPerInch = 25.4;
constexpr double kScreenDpi = 96;
constexpr double kLayoutDpi = 1200;
// Elements whose tops differ by less than this stand on one line of the band.
constexpr double kSameLine = 1.0; // mm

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
        if (e.kind == ReportElement::Kind::Image && e.image.isNull())
            e.image = e.picture();
    }
    return s;
}

// Texts are measured on a screen's resolution and on one finer than any printer's, and the
// wider measure counts: where a line breaks does not depend on the device the page is drawn
// on, and a line fits its width in the preview as on paper.
struct Measure
{
    QImage device;
    double pxPerMm;
};

const std::array<Measure, 2> &measures()
{
    static const std::array<Measure, 2> all = [] {
        auto make = [](double dpi) {
            QImage image(1, 1, QImage::Format_Mono);
            const int dotsPerMetre = qRound(dpi / kMmPerInch * 1000);
            image.setDotsPerMeterX(dotsPerMetre);
            image.setDotsPerMeterY(dotsPerMetre);
            return Measure{image, image.logicalDpiX() / kMmPerInch};
        };
        return std::array<Measure, 2>{make(kScreenDpi), make(kLayoutDpi)};
    }();
    return all;
}

double widthMm(const QString &text, const QFont &font)
{
    double width = 0;
    for (const Measure &m : measures())
        width = std::max(width,
                         QFontMetricsF(QFont(font, &m.device), &m.device).horizontalAdvance(text)
                             / m.pxPerMm);
    return width;
}

double lineStepMm(const QFont &font)
{
    double step = 0;
    for (const Measure &m : measures())
        step = std::max(step,
                        QFontMetricsF(QFont(font, &m.device), &m.device).lineSpacing() / m.pxPerMm);
    return step;
}

QString chopSpaces(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// The lines of `text` in `font` at most `maxMm` wide: broken between words, inside a word
// only where one word alone is wider.
QStringList measureLines(const QString &text, const QFont &font, double maxMm)
{
    if (widthMm(text, font) <= maxMm)
        return {text};
    static const QRegularExpression wordWithSpaces(QStringLiteral("\\s*\\S+\\s*"));
    QStringList lines;
    QString line;
    for (auto it = wordWithSpaces.globalMatch(text); it.hasNext();) {
        QString word = it.next().captured();
        if (widthMm(chopSpaces(line + word), font) <= maxMm) {
            line += word;
            continue;
        }
        if (!line.isEmpty())
            lines.append(chopSpaces(line));
        // A word wider than a whole line is cut where it reaches the end of the line.
        while (word.size() > 1 && widthMm(chopSpaces(word), font) > maxMm) {
            qsizetype fit = 1;
            while (fit < word.size() && widthMm(word.left(fit + 1), font) <= maxMm)
                ++fit;
            lines.append(word.left(fit));
            word.remove(0, fit);
        }
        line = word;
    }
    if (!chopSpaces(line).isEmpty() || lines.isEmpty())
        lines.append(chopSpaces(line));
    return lines;
}

// measureLines(), kept for the texts met before: the items of an order mostly name the same
// profiles, mechanisms and locks, and measuring a text is most of laying out its row. The
// texts of many orders are kept; beyond that the kept ones are dropped and measured again.
QStringList breakLines(const QString &text, const QFont &font, double maxMm)
{
    constexpr qsizetype kKept = 4096;
    struct Kept
    {
        QFont font;
        double maxMm;
        QHash<QString, QStringList> lines;
    };
    thread_local std::vector<Kept> kept; // one entry for each font and width a band wraps in
    auto at = std::find_if(kept.begin(), kept.end(), [&](const Kept &k) {
        return k.maxMm == maxMm && k.font == font;
    });
    if (at == kept.end()) {
        if (kept.size() >= 64)
            kept.clear();
        kept.push_back(Kept{font, maxMm, {}});
        at = kept.end() - 1;
    }
    const auto it = at->lines.constFind(text);
    if (it != at->lines.constEnd())
        return *it;
    if (at->lines.size() >= kKept)
        at->lines.clear();
    const QStringList lines = measureLines(text, font, maxMm);
    at->lines.insert(text, lines);
    return lines;
}

// How one row of a band flows: its wrapping texts broken into lines, each element moved down
// by the lines added above it in its column, and the band's height with them.
//
// A wrapped text's column runs from its caption (the element just left of it on its line) to
// the end of its wrap width. An element lower in the band that reaches into that column moves
// down by the lines the text added (and by however far the text itself moved); elements beside
// the column stay where they are. The band grows by the largest such move.
struct Flow
{
    std::vector<double> shifts;
    double height = 0;
};

Flow flowRow(const ReportBand &band, QStringList &texts)
{
    const int n = band.elementCount();
    Flow flow;
    flow.height = band.height();
    std::vector<double> grow(size_t(n), 0.0);
    bool wrapped = false;
    for (int i = 0; i < n; ++i) {
        const ReportElement &e = band.element(i);
        if (e.kind != ReportElement::Kind::DataText || e.wrapWidth <= 0 || texts.value(i).isEmpty())
            continue;
        const QStringList lines = breakLines(texts.at(i), e.font, e.wrapWidth);
        if (lines.size() < 2)
            continue;
        texts[i] = lines.join(QLatin1Char('\n'));
        grow[size_t(i)] = lineStepMm(e.font) * double(lines.size() - 1);
        wrapped = true;
    }
    if (!wrapped)
        return flow;

    auto columnOf = [&band, n](int i) {
        const QRectF &g = band.element(i).geometry;
        double left = g.left(); // no caption: the text's own left edge
        double caption = -1;
        for (int k = 0; k < n; ++k) {
            const QRectF &o = band.element(k).geometry;
            if (k != i && std::abs(o.top() - g.top()) < kSameLine && o.left() < g.left())
                caption = std::max(caption, o.left());
        }
        if (caption >= 0)
            left = caption;
        return std::pair<double, double>(left, g.left() + band.element(i).wrapWidth);
    };

    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&band](int a, int b) {
        return band.element(a).geometry.top() < band.element(b).geometry.top();
    });
    flow.shifts.assign(size_t(n), 0.0);
    double extra = 0;
    for (size_t at = 0; at < order.size(); ++at) {
        const int i = order[at];
        const QRectF &g = band.element(i).geometry;
        double &shift = flow.shifts[size_t(i)];
        for (size_t before = 0; before < at; ++before) {
            const int j = order[before];
            if (grow[size_t(j)] <= 0 || band.element(j).geometry.top() + kSameLine > g.top())
                continue;
            const auto [left, right] = columnOf(j);
            if (g.left() < right && g.right() > left)
                shift = std::max(shift, flow.shifts[size_t(j)] + grow[size_t(j)]);
        }
        extra = std::max(extra, shift + grow[size_t(i)]);
    }
    flow.height += extra;
    return flow;
}
} // namespace

BandReport::BandReport()
{
    ensureDesignFonts();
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
    const double footerTop = ps->paperSize.height() - margins.bottom()
                             - (footer ? footer->height() : 0);

    int page = 0;
    double y = pageTop;
    bool pageHasBody = false; // a band other than the page header is on the current page

    auto place =
        [&](BandKind kind, double top, int row = -1, QStringList texts = {}, Flow flow = {}) {
            PlacedBand p;
            p.band = snapIndex[slot(kind)];
            p.page = page;
            p.top = top;
            p.row = row;
            p.texts = std::move(texts);
            p.height = flow.height > 0 ? flow.height : band(kind)->height();
            p.shifts = std::move(flow.shifts);
            ps->m_placed.push_back(std::move(p));
        };
    auto closePage = [&] {
        if (footer)
            place(BandKind::PageFooter, footerTop);
    };
    auto newPage = [&] {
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
                const bool rowDrawing = e.kind == ReportElement::Kind::ShutterDrawing
                                        && !e.field.isEmpty();
                texts.append(e.kind == ReportElement::Kind::DataText || rowDrawing
                                 ? rows->displayText(e.field)
                                 : QString());
            }
            Flow flow = flowRow(*detail, texts);
            const double height = flow.height;
            makeRoom(height);
            place(BandKind::Detail, y, row, std::move(texts), std::move(flow));
            y += height;
            pageHasBody = true;
        }
    }

    if (summary) {
        makeRoom(summary->height());
        const double top = std::max(y, footerTop - summary->height());
        place(BandKind::Summary, top);
    }
    closePage();
    ps->m_pageCount = page + 1;
    return ps;
}
