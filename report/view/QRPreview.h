#pragma once

#include "report/PageSet.h"

#include <QScrollArea>

class QRPreviewPage;

// The embedded preview of a generated report: shows page 1 at 100 % (the screen's resolution
// gives the scale) with scroll bars that scroll while dragged; the page itself can be dragged
// with the mouse. No page navigation, no zoom.
class QRPreview : public QScrollArea
{
    Q_OBJECT
public:
    explicit QRPreview(QWidget *parent = nullptr);

    // Shows page 1 of `pages`; the page set shown before is released.
    void setPageSet(PageSetPtr pages);
    PageSetPtr pageSet() const { return m_pages; }
    // The size of the shown page in pixels (empty when nothing is shown).
    QSize pageSizePixels() const;

private:
    PageSetPtr m_pages;
    QRPreviewPage *m_page;
};
