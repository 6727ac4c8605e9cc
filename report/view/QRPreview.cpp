/*
 * Draws a page set as one tall column in a scroll area and keeps the zoom, the scroll position and
 * the current page in step. Positions are worked out in millimetres and turned into pixels by
 * pixelsPerMmX() and pixelsPerMmY(), which include the zoom. Zoom changes go through applyZoom(),
 * which resizes the contents, restores the anchor point and emits zoomChanged. Scrolling reports
 * back through scrollContentsBy(), which derives the current page unless m_scrollingToPage says
 * that the code itself is placing the view.
 */
#include "QRPreview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kMmPerInch = 25.4;
// The dark border around the pages and the gap between two pages, in millimetres of paper,
// so that the whole layout scales with the zoom.
constexpr double kGapMm = 4.0;
// The fixed zoom steps of zooming in and out.
// A fitting zoom may go below the smallest step, so that a small window still shows a whole page.
constexpr double kMinFittingZoom = 0.1;
// Must stay in ascending order: stepAbove() searches from the front and stepBelow() from the back,
// and each takes the first match.
constexpr std::array<double, 11>
    kZoomSteps{0.25, 0.33, 0.5, 0.67, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

double stepAbove(double zoom)
{
    const auto next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [zoom](double z) {
        // The 1 % margin skips a step that is practically the zoom in force: from 0.995 the limit
        // is 1.00495, so the next step is 1.25 and not 1.0.
        return z > zoom * 1.01;
    });
    return next == kZoomSteps.end() ? std::max(zoom, kZoomSteps.back()) : *next;
}

double stepBelow(double zoom)
{
    const auto prev = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(), [zoom](double z) {
        return z < zoom * 0.99;
    });
    // Below the smallest step the zoom is returned unchanged, so stepping down never enlarges
    // here: 0.2 gives 0.2.
    return prev == kZoomSteps.rend() ? std::min(zoom, kZoomSteps.front()) : *prev;
}

} // namespace

// The scrolled contents: every page on the dark background; the mouse drags them.
class QRPreviewPage : public QWidget
{
public:
    explicit QRPreviewPage(QRPreview *area)
        : QWidget(area)
        , m_area(area)
    {
        // Qt does not clear the background of an opaque widget, so paintEvent() has to fill the
        // whole exposed area before anything else, even with no pages.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), m_area->palette().color(QPalette::Dark));
        const PageSetPtr &pages = m_area->m_pages;
        if (!pages)
            return;
        for (int i = 0; i < pages->pageCount(); ++i) {
            const QRect r = m_area->pageRect(i);
            // The rectangle is widened by the 2 pixels of the shadow, or a repaint touching just
            // the shadow would leave it out.
            if (!r.adjusted(0, 0, 2, 2).intersects(event->rect()))
                continue;
            p.fillRect(r.translated(2, 2), m_area->palette().color(QPalette::Shadow));
            p.fillRect(r, Qt::white);
            p.save();
            // Set before the translation, while the painter still uses the widget's coordinates in
            // which r is given. It keeps a page's drawing off the border and the neighbouring
            // pages.
            p.setClipRect(r);
            p.translate(r.topLeft());
            // The painter is scaled by the zoom alone; the screen resolution that pageRect() also
            // counts in is not part of this scale.
            p.scale(m_area->m_zoom, m_area->m_zoom);
            pages->paintPage(p, i);
            p.restore();
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(e);
        // Global coordinates, because scrolling moves this widget under the mouse and would
        // distort positions measured within it.
        m_dragFrom = e->globalPosition().toPoint();
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_dragging)
            return QWidget::mouseMoveEvent(e);
        const QPoint now = e->globalPosition().toPoint();
        const QPoint delta = now - m_dragFrom;
        // Moved along even when a scroll bar is at its end, so dragging back takes effect at once.
        m_dragFrom = now;
        m_area->horizontalScrollBar()->setValue(m_area->horizontalScrollBar()->value() - delta.x());
        m_area->verticalScrollBar()->setValue(m_area->verticalScrollBar()->value() - delta.y());
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton) {
            m_dragging = false;
            setCursor(Qt::OpenHandCursor);
        }
        QWidget::mouseReleaseEvent(e);
    }

private:
    QRPreview *m_area;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

QRPreview::QRPreview(QWidget *parent)
    : QScrollArea(parent)
    , m_page(new QRPreviewPage(this))
{
    setObjectName(QStringLiteral("QRPreview1"));
    setAccessibleName(QStringLiteral("Бланк заказа"));
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The size of the contents is set by applyZoom(); a resizable widget would be stretched to the
    // viewport instead.
    setWidgetResizable(false);
    setWidget(m_page);
    setFocusPolicy(Qt::StrongFocus);
    // Scrolling follows the scroll bar's thumb while it is dragged.
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    m_page->resize(0, 0);
}

int QRPreview::pageCount() const
{
    return m_pages ? m_pages->pageCount() : 0;
}

// At 96 dpi and zoom 1.0 this is 96 / 25.4, about 3.78 pixels per millimetre.
double QRPreview::pixelsPerMmX() const
{
    return logicalDpiX() / kMmPerInch * m_zoom;
}

double QRPreview::pixelsPerMmY() const
{
    return logicalDpiY() / kMmPerInch * m_zoom;
}

QRect QRPreview::pageRect(int page) const
{
    if (!m_pages || page < 0 || page >= m_pages->pageCount())
        return QRect();
    const QSizeF paper = m_pages->paperSize;
    const double x = kGapMm * pixelsPerMmX();
    // Every page before this one takes its height and one gap. With paper 297 mm high, page 1
    // starts at 4 + 301 = 305 mm.
    const double y = (kGapMm + page * (paper.height() + kGapMm)) * pixelsPerMmY();
    return QRect(qRound(x),
                 qRound(y),
                 qRound(paper.width() * pixelsPerMmX()),
                 qRound(paper.height() * pixelsPerMmY()));
}

QSize QRPreview::pageSizePixels() const
{
    return pageRect(0).size();
}

// Tries the full width first and gives up the scroll bar's width only if the pages then turn out
// taller than the view. With no pages there is nothing to fit, and the zoom in force is returned.
double QRPreview::fittingZoom(ZoomMode mode) const
{
    if (!m_pages || m_pages->pageCount() == 0)
        return m_zoom;
    const double baseX = logicalDpiX() / kMmPerInch;
    const double baseY = logicalDpiY() / kMmPerInch;
    const QSizeF paper = m_pages->paperSize;
    const double widthMm = paper.width() + 2 * kGapMm;
    const double pageSlotMm = paper.height() + 2 * kGapMm;
    const double contentsMm = kGapMm + m_pages->pageCount() * (paper.height() + kGapMm);
    // The viewport's size as if no scroll bars were shown. Using the present size would let the
    // result depend on a bar which that same result makes appear or vanish.
    const QSize view = maximumViewportSize();
    // The vertical scroll bar takes its width from the view once the pages run below it.
    const int barWidth = style()->styleHint(QStyle::SH_ScrollBar_Transient,
                                            nullptr,
                                            verticalScrollBar())
                             ? 0
                             : verticalScrollBar()->sizeHint().width();
    auto fit = [&](int width) {
        // For paper 210 mm wide the width with both borders is 218 mm, about 824 pixels at 96 dpi,
        // so a view 824 pixels wide gives a zoom of about 1.0.
        double z = width / (widthMm * baseX);
        if (mode == ZoomMode::WholePage)
            z = std::min(z, view.height() / (pageSlotMm * baseY));
        return z;
    };
    double z = fit(view.width());
    if (contentsMm * baseY * z > view.height())
        z = fit(view.width() - barWidth);
    return std::clamp(z, kMinFittingZoom, kMaxZoom);
}

void QRPreview::applyZoom(double zoom, ZoomMode mode, QPoint anchor)
{
    // The point under the anchor, in millimetres of the contents.
    const QPointF at = m_page->mapFrom(viewport(), anchor);
    // Must be taken before m_zoom changes, as the pixels per millimetre depend on it.
    const QPointF atMm(at.x() / pixelsPerMmX(), at.y() / pixelsPerMmY());

    m_zoom = std::clamp(zoom, mode == ZoomMode::Fixed ? kMinZoom : kMinFittingZoom, kMaxZoom);
    m_mode = mode;
    QSize size(0, 0);
    if (m_pages && m_pages->pageCount() > 0) {
        const QSizeF paper = m_pages->paperSize;
        // Rounded down, so that at a fitting zoom the contents do not exceed the view by a pixel
        // and bring up a horizontal scroll bar.
        size = QSize(int(std::floor((paper.width() + 2 * kGapMm) * pixelsPerMmX())),
                     int(std::floor((kGapMm + m_pages->pageCount() * (paper.height() + kGapMm))
                                    * pixelsPerMmY())));
    }
    m_page->resize(size);
    m_page->update();
    // The bar's value is the contents' pixel at the viewport's edge. A point that now lies at
    // pixel 800 and belongs at anchor 300 needs the value 500. The resize comes first because the
    // bars' ranges depend on the contents' size.
    horizontalScrollBar()->setValue(qRound(atMm.x() * pixelsPerMmX()) - anchor.x());
    verticalScrollBar()->setValue(qRound(atMm.y() * pixelsPerMmY()) - anchor.y());
    // Emitted even when nothing changed; the preview bar relies on this to restore the checked
    // state of its buttons.
    emit zoomChanged(m_zoom, m_mode);
}

void QRPreview::setPageSet(PageSetPtr pages)
{
    m_pages = std::move(pages);
    applyZoom(m_mode == ZoomMode::Fixed ? m_zoom : fittingZoom(m_mode), m_mode, QPoint(0, 0));
    // A new form is shown from its top left corner, where the firm's header is.
    m_scrollingToPage = true;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_scrollingToPage = false;
    m_current = 0;
    // Emitted directly, since setCurrent() stays silent when the page is the same, while the page
    // count may have changed.
    emit pageChanged(m_current, pageCount());
}

void QRPreview::setZoomFactor(double factor)
{
    applyZoom(factor, ZoomMode::Fixed, viewport()->rect().center());
}

void QRPreview::zoomIn()
{
    setZoomFactor(stepAbove(m_zoom));
}

void QRPreview::zoomOut()
{
    if (m_zoom <= kMinZoom) // a fitting zoom below the steps: nothing smaller to go to
        return;
    setZoomFactor(stepBelow(m_zoom));
}

void QRPreview::fitWidth()
{
    applyZoom(fittingZoom(ZoomMode::FitWidth), ZoomMode::FitWidth, QPoint(0, 0));
}

void QRPreview::fitWholePage()
{
    applyZoom(fittingZoom(ZoomMode::WholePage), ZoomMode::WholePage, QPoint(0, 0));
    goToPage(m_current);
}

void QRPreview::goToPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    // The page's top with the gap above it.
    m_scrollingToPage = true;
    verticalScrollBar()->setValue(pageRect(page).top() - qRound(kGapMm * pixelsPerMmY()));
    m_scrollingToPage = false;
    // Set explicitly, because the scroll bar may stop short of the page: when several pages fit in
    // the view, the middle can belong to another one.
    setCurrent(page);
}

void QRPreview::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit pageChanged(m_current, pageCount());
}

void QRPreview::updateCurrentFromScroll()
{
    if (pageCount() == 0)
        return;
    // The page in the middle of the view; a gap counts half to each page beside it.
    const double middle = m_page->mapFrom(viewport(), viewport()->rect().center()).y()
                          / pixelsPerMmY();
    const double slot = m_pages->paperSize.height() + kGapMm;
    // With paper 297 mm high a slot is 301 mm and the gap after page 0 runs from 301 to 305 mm. A
    // middle at 302 mm gives page 0 and one at 303 mm gives page 1. The clamp covers the border
    // above the first page and the space below the last.
    setCurrent(std::clamp(int(std::floor((middle - kGapMm / 2) / slot)), 0, pageCount() - 1));
}

void QRPreview::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (!m_scrollingToPage && dy != 0)
        updateCurrentFromScroll();
}

void QRPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (m_mode != ZoomMode::Fixed && pageCount() > 0) {
        // Remembered first, since the scrolling inside applyZoom() can change m_current.
        const int page = m_current;
        applyZoom(fittingZoom(m_mode), m_mode, QPoint(0, 0));
        if (m_mode == ZoomMode::WholePage)
            goToPage(page);
    }
}

void QRPreview::keyPressEvent(QKeyEvent *event)
{
    // Shift and the keypad flag are dropped so that Ctrl with "+" works where it needs Shift, and
    // on the keypad too. The test below looks at Shift again, which leaves Shift+PgUp and
    // Shift+PgDn to the base class.
    const auto mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::NoModifier && !(event->modifiers() & Qt::ShiftModifier)) {
        switch (event->key()) {
        case Qt::Key_PageDown:
            nextPage();
            event->accept();
            return;
        case Qt::Key_PageUp:
            previousPage();
            event->accept();
            return;
        default:
            break;
        }
    } else if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomIn();
            event->accept();
            return;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            zoomOut();
            event->accept();
            return;
        case Qt::Key_Home:
            goToPage(0);
            event->accept();
            return;
        case Qt::Key_End:
            // With no pages this passes -1, which goToPage() ignores.
            goToPage(pageCount() - 1);
            event->accept();
            return;
        default:
            break;
        }
    }
    QScrollArea::keyPressEvent(event);
}

void QRPreview::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return QScrollArea::wheelEvent(event);
    // One step per notch; the point under the mouse stays where it is.
    const int steps = event->angleDelta().y() / 120;
    const QPoint at = event->position().toPoint();
    for (int i = 0; i < std::abs(steps); ++i) {
        // A fitting zoom can be below kMinZoom. Applying it as a fixed zoom would clamp 0.2 up to
        // 0.25, so the wheel would enlarge while turned to zoom out.
        if (steps < 0 && m_zoom <= kMinZoom)
            break;
        applyZoom(steps > 0 ? stepAbove(m_zoom) : stepBelow(m_zoom), ZoomMode::Fixed, at);
    }
    event->accept();
}
