/*
 * Shows the finished pages in a preview over a strip with two print buttons and the preview's own
 * bar. Printing is not done here: the buttons only send printClicked and workshopSheetClicked.
 * buildContents() makes the preview first, because the bar is constructed on it and the focus
 * order starts with it. showPages() is how content arrives, and it builds the page if that has not
 * happened yet.
 */
#include "ResultPage.h"

#include "PageControls.h"
#include "PrinterIcon.h"

#include "report/view/QRPreview.h"
#include "report/view/QRPreviewBar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ResultPage::ResultPage(QWidget *parent)
    : KWizardPage(parent)
{
    setObjectName(QStringLiteral("KWizardInteriorPage4"));
    setTitle(QStringLiteral("Результат"));
    setSubtitle(QStringLiteral("цена и распечатка"));
}

void ResultPage::buildContents()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QRPreview1 = new QRPreview(this);
    QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
    QRPreview1->setAccessibleName(QStringLiteral("Бланк заказа"));
    layout->addWidget(QRPreview1, 1);

    Panel1 = makeStrip(this, QStringLiteral("Panel1"), 41);
    layout->addWidget(Panel1);
    SpeedButton1 = new QPushButton(printerIcon(), QStringLiteral("Распечатать"), Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setIconSize(QSize(16, 16));
    QFont f = SpeedButton1->font();
    f.setBold(true);
    SpeedButton1->setFont(f);
    SpeedButton1->setFixedSize(137, 30);
    // A flat button draws no frame, so it shows the keyboard focus with one of its own.
    SpeedButton1->setStyleSheet(
        QStringLiteral("QPushButton:focus { border: 1px dotted palette(highlight); }"));
    connect(SpeedButton1, &QPushButton::clicked, this, &ResultPage::printClicked);
    btnWorkshopSheet = new QPushButton(QStringLiteral("Заявка в цех"), Panel1);
    btnWorkshopSheet->setObjectName(QStringLiteral("btnWorkshopSheet"));
    btnWorkshopSheet->setAccessibleName(QStringLiteral("Напечатать заявку в цех"));
    btnWorkshopSheet->setToolTip(QStringLiteral("Заявка в цех: раскрой и чертёж каждого изделия"));
    btnWorkshopSheet->setFlat(true);
    btnWorkshopSheet->setFixedHeight(30);
    // This button is flat too, so it takes over the same focus border; set the first button's
    // style sheet before this line.
    btnWorkshopSheet->setStyleSheet(SpeedButton1->styleSheet());
    connect(btnWorkshopSheet, &QPushButton::clicked, this, &ResultPage::workshopSheetClicked);
    // The print button where it always was; the preview's zoom and pages on the right.
    auto *strip = new QHBoxLayout(Panel1);
    // The margins fill the strip's height exactly: 3 above, 30 for the buttons and 8 below make
    // 41. A change to one of these needs the others adjusted.
    strip->setContentsMargins(16, 3, 8, 8);
    strip->addWidget(SpeedButton1);
    strip->addWidget(btnWorkshopSheet);
    // Takes the spare width, which keeps the buttons left and the bar right as the window grows.
    strip->addStretch(1);
    auto *previewBar = new QRPreviewBar(QRPreview1, Panel1);
    strip->addWidget(previewBar);

    QList<QWidget *> order{QRPreview1, SpeedButton1, btnWorkshopSheet};
    // The bar supplies its own controls in their order, so Tab goes from the preview through the
    // two buttons into the bar.
    order += previewBar->focusChain();
    setTabChain(order);
    setFocusOrder(order);
}

void ResultPage::showPages(PageSetPtr pages)
{
    // Creates QRPreview1, which is null until then. The pages go straight into the preview and are
    // not held back for a later build.
    ensureBuilt();
    QRPreview1->setPageSet(std::move(pages));
}
