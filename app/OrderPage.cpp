/*
 * Shows the order's items in a grid over a strip with two buttons and the total, and passes what
 * the user does there on as signals. The page changes no order data itself: adding, deleting,
 * editing and the menu are left to whoever is connected. Its controls come from buildContents(),
 * so bind() and setTotalText() hand their work to whenBuilt(), while focusItems() has the page
 * built on the spot.
 */
#include "OrderPage.h"

#include "PageControls.h"

#include "dataset/Dataset.h"
#include "dbwidgets/DbGrid.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OrderPage::OrderPage(QWidget *parent)
    : KWizardPage(parent)
{
    setObjectName(QStringLiteral("KWizardInteriorPage5"));
    setTitle(QStringLiteral("Заказ № 1"));
    setSubtitle(QStringLiteral(
        "Список тамбен в заказе (Чтобы изменить цену щелкните два раза по нужной тамбене)"));
}

void OrderPage::buildContents()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    DBGrid1 = makeGrid(this,
                       QStringLiteral("DBGrid1"),
                       kOrderGridColor,
                       QStringLiteral("Тамбены в заказе"));
    DBGrid1->setSelectionVisibleWithoutFocus(false);
    // Without this policy Qt does not send customContextMenuRequested, which is connected below.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(DBGrid1, 1);

    Panel4 = makeStrip(this, QStringLiteral("Panel4"), 62);
    layout->addWidget(Panel4);
    // The strip has no layout, so the buttons stand where their rectangles put them. Panel4 is
    // read when the lambda is called and must exist by then. The first button ends at 16 + 105 =
    // 121, which leaves 15 pixels before the second at 136.
    auto makeButton = [this](const QString &name, const QString &text, const QRect &g) {
        auto *b = new QPushButton(text, Panel4);
        b->setObjectName(name);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setGeometry(g);
        return b;
    };
    SpeedButton2 = makeButton(QStringLiteral("SpeedButton2"),
                              QStringLiteral("Добавить тамбен"),
                              QRect(16, 16, 105, 33));
    SpeedButton3 = makeButton(QStringLiteral("SpeedButton3"),
                              QStringLiteral("Удалить тамбен"),
                              QRect(136, 16, 113, 33));
    Label4 = makeLabel(Panel4,
                       QStringLiteral("Label4"),
                       QStringLiteral("Общая стоимость:"),
                       313,
                       12,
                       19,
                       true);
    lbAllSum = makeValueLabel(Panel4,
                              QStringLiteral("lbAllSum"),
                              QStringLiteral("--"),
                              502,
                              12,
                              135,
                              19,
                              QStringLiteral("Общая стоимость"));

    connect(SpeedButton2, &QPushButton::clicked, this, &OrderPage::addClicked);
    connect(SpeedButton3, &QPushButton::clicked, this, &OrderPage::deleteClicked);
    // The index that doubleClicked carries is dropped here, so a receiver has to learn the item in
    // another way, such as from the dataset's current row.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &OrderPage::itemDoubleClicked);
    // The right mouse button and the context-menu key.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // For a scroll area the position comes in the viewport's coordinates, not the widget's.
        // Mapping it from the grid itself would shift the menu by the header and the frame.
        emit contextMenuRequested(DBGrid1->viewport()->mapToGlobal(pos));
    });

    const QList<QWidget *> order{DBGrid1, SpeedButton2, SpeedButton3};
    setTabChain(order);
    setFocusOrder(order);
}

void OrderPage::bind(Dataset *items, const QList<GridColumn> &columns)
{
    // The dataset is captured as a bare pointer and has to live until the grid is built and bound.
    whenBuilt(Binding, [this, items, columns] { DBGrid1->bind(items, columns); });
}

void OrderPage::setTotalText(const QString &text)
{
    whenBuilt(Total,
              [this, text] { setValueText(lbAllSum, QStringLiteral("Общая стоимость"), text); });
}

void OrderPage::focusItems()
{
    // DBGrid1 is null before the build, so this has to come first.
    ensureBuilt();
    DBGrid1->setFocus();
}
