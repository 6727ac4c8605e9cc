#pragma once

#include "report/PageSet.h"

#include <QScrollArea>

class QRPreviewPage;

// The embedded preview of a generated report: every page, stacked top to bottom on a dark
// background, scrolled through continuously. The zoom fits the page width (the opening mode),
// fits the whole page (down to 10 % in a small window), or is a fixed factor from 25 % to 400 % (100 %: the screen's resolution
// gives the scale). The current page is the one in the middle of the view, or the one last
// moved to. The pages can be dragged with the mouse; the scroll bars scroll while dragged.
// Keys: PgUp/PgDn the previous/next page, Ctrl+Home/Ctrl+End the first/last page, Ctrl++ and
// Ctrl+− (or Ctrl+wheel) zoom in and out; arrows scroll.
class QRPreview : public QScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { FitWidth, WholePage, Fixed };
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 4.0;

    explicit QRPreview(QWidget *parent = nullptr);

    // Shows `pages` from the top of page 1 with the zoom mode kept; the page set shown before
    // is released.
    void setPageSet(PageSetPtr pages);
    PageSetPtr pageSet() const { return m_pages; }
    int pageCount() const;
    // 0-based; 0 when nothing is shown.
    int currentPage() const { return m_current; }
    // The size of one page in pixels at the zoom in force (empty when nothing is shown).
    QSize pageSizePixels() const;
    // The scale against 100 %.
    double zoomFactor() const { return m_zoom; }
    ZoomMode zoomMode() const { return m_mode; }

    void setZoomFactor(double factor); // a fixed zoom, kept within 25 %–400 %
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitWholePage();
    void goToPage(int page); // 0-based, kept within the pages
    void nextPage() { goToPage(m_current + 1); }
    void previousPage() { goToPage(m_current - 1); }

    // Where page `page` (0-based) lies in the scrolled contents, in pixels.
    QRect pageRect(int page) const;

signals:
    void pageChanged(int page, int count);
    void zoomChanged(double factor, QRPreview::ZoomMode mode);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class QRPreviewPage;
    // Pixels per millimetre at the zoom in force.
    double pixelsPerMmX() const;
    double pixelsPerMmY() const;
    // Lays the pages out at `zoom`, keeping the point of the contents under `anchor` (viewport
    // coordinates) where it is.
    void applyZoom(double zoom, ZoomMode mode, QPoint anchor);
    // The zoom a fitting mode gives at the viewport's size.
    double fittingZoom(ZoomMode mode) const;
    void updateCurrentFromScroll();
    void setCurrent(int page);

    PageSetPtr m_pages;
    QRPreviewPage *m_page;
    double m_zoom = 1.0;
    ZoomMode m_mode = ZoomMode::FitWidth;
    int m_current = 0;
    bool m_scrollingToPage = false;
};
