#include "QRPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

// The page widget inside the scroll area: paints page 1 and lets the mouse drag it.
class QRPreviewPage : public QWidget
{
public:
    explicit QRPreviewPage(QRPreview *area) : QWidget(area), m_area(area)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::OpenHandCursor);
    }

    void setPageSet(PageSetPtr pages)
    {
        m_pages = std::move(pages);
        QSize size(0, 0);
        if (m_pages && m_pages->pageCount() > 0) {
            size = QSize(qRound(m_pages->paperSize.width() / 25.4 * logicalDpiX()),
                         qRound(m_pages->paperSize.height() / 25.4 * logicalDpiY()));
        }
        resize(size);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), Qt::white);
        if (m_pages && m_pages->pageCount() > 0)
            m_pages->paintPage(p, 0);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(e);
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
    PageSetPtr m_pages;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

QRPreview::QRPreview(QWidget *parent) : QScrollArea(parent), m_page(new QRPreviewPage(this))
{
    setObjectName(QStringLiteral("QRPreview1"));
    setAccessibleName(QStringLiteral("Бланк заказа"));
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidgetResizable(false);
    setWidget(m_page);
    // Scrolling follows the scroll bar's thumb while it is dragged.
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    m_page->resize(0, 0);
}

void QRPreview::setPageSet(PageSetPtr pages)
{
    m_pages = std::move(pages);
    m_page->setPageSet(m_pages);
    // A new form is shown from its top left corner, where the firm's header is.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

QSize QRPreview::pageSizePixels() const
{
    return m_page->size();
}
