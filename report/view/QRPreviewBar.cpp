/*
 * Builds a row of buttons and labels that steers a QRPreview and shows its state. Clicks go
 * straight to the preview's slots, and the bar changes its labels and buttons when the preview
 * answers with pageChanged or zoomChanged, so zooming by keys or wheel updates it as well. The
 * preview is used through a plain pointer and has to outlive any call to showZoom(). The arrow
 * icons are shared by all bars through a static cache, which prepareIcons() can fill before a bar
 * is made.
 */
#include "QRPreviewBar.h"

#include "QRPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

namespace {

QPushButton *makeButton(QWidget *parent,
                        const QString &name,
                        const QString &text,
                        const QString &accessible,
                        const QString &tip)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::StrongFocus);
    // In a dialog, an auto-default button would be pressed by Enter while it has the focus.
    b->setAutoDefault(false);
    return b;
}

QLabel *makeValueLabel(QWidget *parent, const QString &name, const QString &widest)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    // Room for the widest expected text plus 8 pixels, so the buttons beside the label do not
    // shift as its value changes.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(widest) + 8);
    return l;
}

// The page arrows of a style. A style's standard icon is looked up in the icon theme and its
// pictures read each time it is asked for, which cost the result page's first entry more
// than a third of its time: the two are made once per style and kept.
QIcon pageArrow(QStyle *style, QStyle::StandardPixmap which)
{
    // A QPointer turns null when its style is destroyed, so a new style at the same address is not
    // taken for the old one.
    static QPointer<QStyle> madeBy;
    static QIcon left, right;
    // Both icons are replaced together, so the pair comes from one style. If either is null, both
    // are asked for again at the next call.
    if (madeBy != style || left.isNull() || right.isNull()) {
        madeBy = style;
        left = style->standardIcon(QStyle::SP_ArrowLeft);
        right = style->standardIcon(QStyle::SP_ArrowRight);
    }
    return which == QStyle::SP_ArrowLeft ? left : right;
}

} // namespace

// Calling this ahead of the constructor moves the cost of loading the arrows out of the bar's
// creation. It needs the same style as the bar will have; another one would make pageArrow() load
// the icons again.
void QRPreviewBar::prepareIcons(QStyle *style)
{
    const int side = style->pixelMetric(QStyle::PM_ButtonIconSize);
    for (QStyle::StandardPixmap which : {QStyle::SP_ArrowLeft, QStyle::SP_ArrowRight}) {
        const QIcon icon = pageArrow(style, which);
        // The pixmaps are discarded; the calls are made to have the pictures rendered ahead of
        // time. Both modes are needed, because showPage() disables an arrow at the first or last
        // page.
        icon.pixmap(side, QIcon::Normal);
        icon.pixmap(side, QIcon::Disabled);
    }
}

QRPreviewBar::QRPreviewBar(QRPreview *preview, QWidget *parent)
    : QWidget(parent)
    , m_preview(preview)
{
    setObjectName(QStringLiteral("pnPreviewBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    btnFitWidth = makeButton(this,
                             QStringLiteral("btnFitWidth"),
                             QStringLiteral("По ширине"),
                             QStringLiteral("Масштаб по ширине страницы"),
                             QStringLiteral("Масштаб по ширине страницы"));
    btnWholePage = makeButton(this,
                              QStringLiteral("btnWholePage"),
                              QStringLiteral("Вся страница"),
                              QStringLiteral("Страница целиком"),
                              QStringLiteral("Страница целиком"));
    btnZoomOut = makeButton(this,
                            QStringLiteral("btnZoomOut"),
                            QStringLiteral("−"),
                            QStringLiteral("Уменьшить"),
                            QStringLiteral("Уменьшить (Ctrl+−, Ctrl+колесо мыши)"));
    lbZoom = makeValueLabel(this, QStringLiteral("lbZoom"), QStringLiteral("400 %"));
    btnZoomIn = makeButton(this,
                           QStringLiteral("btnZoomIn"),
                           QStringLiteral("+"),
                           QStringLiteral("Увеличить"),
                           QStringLiteral("Увеличить (Ctrl++, Ctrl+колесо мыши)"));
    btnPrevPage = makeButton(this,
                             QStringLiteral("btnPrevPage"),
                             QString(),
                             QStringLiteral("Предыдущая страница"),
                             QStringLiteral("Предыдущая страница (PgUp)"));
    btnPrevPage->setIcon(pageArrow(style(), QStyle::SP_ArrowLeft));
    lbPage = makeValueLabel(this, QStringLiteral("lbPage"), QStringLiteral("стр. 88 из 88"));
    btnNextPage = makeButton(this,
                             QStringLiteral("btnNextPage"),
                             QString(),
                             QStringLiteral("Следующая страница"),
                             QStringLiteral("Следующая страница (PgDn)"));
    btnNextPage->setIcon(pageArrow(style(), QStyle::SP_ArrowRight));
    // One height serves as the width of all four small buttons, so they match whether they carry a
    // sign or an icon.
    const int square = btnZoomIn->sizeHint().height();
    for (QPushButton *b : {btnZoomOut, btnZoomIn, btnPrevPage, btnNextPage})
        b->setFixedWidth(square);

    // The fitting modes show which one is in force.
    btnFitWidth->setCheckable(true);
    btnWholePage->setCheckable(true);

    layout->addWidget(btnFitWidth);
    layout->addWidget(btnWholePage);
    layout->addSpacing(6);
    layout->addWidget(btnZoomOut);
    layout->addWidget(lbZoom);
    layout->addWidget(btnZoomIn);
    layout->addSpacing(12);
    layout->addWidget(btnPrevPage);
    layout->addWidget(lbPage);
    layout->addWidget(btnNextPage);

    // A click toggles a checkable button by itself, even one whose mode is already in force. The
    // preview then emits zoomChanged in any case, and showZoom() sets the right check marks again.
    connect(btnFitWidth, &QPushButton::clicked, preview, &QRPreview::fitWidth);
    connect(btnWholePage, &QPushButton::clicked, preview, &QRPreview::fitWholePage);
    connect(btnZoomOut, &QPushButton::clicked, preview, &QRPreview::zoomOut);
    connect(btnZoomIn, &QPushButton::clicked, preview, &QRPreview::zoomIn);
    connect(btnPrevPage, &QPushButton::clicked, preview, &QRPreview::previousPage);
    connect(btnNextPage, &QPushButton::clicked, preview, &QRPreview::nextPage);
    connect(preview, &QRPreview::pageChanged, this, &QRPreviewBar::showPage);
    connect(preview, &QRPreview::zoomChanged, this, &QRPreviewBar::showZoom);
    // The signals report later changes only, so the state the preview already has is read once
    // here.
    showPage(preview->currentPage(), preview->pageCount());
    showZoom();
}

// The buttons in the order they are laid out, left to right; the two labels take no focus and are
// left out.
QList<QWidget *> QRPreviewBar::focusChain() const
{
    return {btnFitWidth, btnWholePage, btnZoomOut, btnZoomIn, btnPrevPage, btnNextPage};
}

// Takes a 0-based page and shows it counted from 1: page 0 of 3 reads "1 из 3", with the previous
// button off and the next one on. With a count of 0 the label is empty and both buttons are off.
void QRPreviewBar::showPage(int page, int count)
{
    const QString text = count > 0 ? QStringLiteral("стр. %1 из %2").arg(page + 1).arg(count)
                                   : QString();
    lbPage->setText(text);
    lbPage->setAccessibleName(count > 0
                                  ? QStringLiteral("Страница %1 из %2").arg(page + 1).arg(count)
                                  : QStringLiteral("Страница: нет страниц"));
    btnPrevPage->setEnabled(page > 0);
    btnNextPage->setEnabled(page + 1 < count);
}

// Reads the zoom and mode from the preview instead of taking the signal's arguments, which lets
// the constructor call it too.
void QRPreviewBar::showZoom()
{
    const int percent = qRound(m_preview->zoomFactor() * 100);
    lbZoom->setText(QStringLiteral("%1 %").arg(percent));
    lbZoom->setAccessibleName(QStringLiteral("Масштаб: %1 %").arg(percent));
    // The small tolerance keeps a rounding difference from leaving a button enabled at its limit.
    // A fitting zoom below the minimum, such as 0.2, also disables zooming out.
    btnZoomOut->setEnabled(m_preview->zoomFactor() > QRPreview::kMinZoom + 1e-6);
    btnZoomIn->setEnabled(m_preview->zoomFactor() < QRPreview::kMaxZoom - 1e-6);
    // setChecked() does not emit clicked, so this cannot start another zoom change. At a fixed
    // zoom both buttons end up unchecked.
    btnFitWidth->setChecked(m_preview->zoomMode() == QRPreview::ZoomMode::FitWidth);
    btnWholePage->setChecked(m_preview->zoomMode() == QRPreview::ZoomMode::WholePage);
}
