#include "LockPage.h"

#include "PageControls.h"

#include "dataset/Table.h"
#include "dbwidgets/DBMemo.h"
#include "dbwidgets/DbGrid.h"

#include <QListWidget>

namespace {
constexpr int kAttributeRowHeight = 16; // both attribute lists, so that their rows line up
}

LockPage::LockPage(QWidget *parent)
    : KWizardPage(parent)
{
    setObjectName(QStringLiteral("KWizardInteriorPage3"));
    setTitle(QStringLiteral("Запорный механизм и аксессуары"));
    setSubtitle(QStringLiteral("Выберете запорный механизи и аксессуары"));
}

void LockPage::buildContents()
{
    dbgLock = makeGrid(this,
                       QStringLiteral("dbgLock"),
                       kCatalogGridColor,
                       QStringLiteral("Запорные механизмы"));
    dbgLock->setSelectionVisibleWithoutFocus(true);
    dbgLock->setGeometry(16, 91, 297, 187);

    // Both memos write what is typed into the row at once, in the boxed look of the page.
    dbmLock = new DBMemo(this, DBMemo::Writing::AsTyped);
    dbmLock->setBoxedLook();
    dbmLock->setObjectName(QStringLiteral("dbmLock"));
    dbmLock->setReadOnly(true);
    dbmLock->setGeometry(16, 288, 297, 90);
    dbmLock->setAccessibleName(QStringLiteral("Описание запорного механизма"));

    dbmAtributs = new DBMemo(this, DBMemo::Writing::AsTyped);
    dbmAtributs->setBoxedLook();
    dbmAtributs->setObjectName(QStringLiteral("dbmAtributs"));
    dbmAtributs->setGeometry(328, 288, 289, 90);
    dbmAtributs->setAccessibleName(QStringLiteral("Описание аксессуара"));

    clbAtributs = makeFaceList(this,
                               QStringLiteral("clbAtributs"),
                               QRect(328, 96, 185, 185),
                               QStringLiteral("Аксессуары"));
    clbPrice = makeFaceList(this,
                            QStringLiteral("clbPrice"),
                            QRect(512, 96, 105, 185),
                            QStringLiteral("Цены аксессуаров"));

    // The lists show the attribute list as it is now, and follow it (a tick given in the list
    // of names goes into it first, before the page's own handling of the tick below).
    showModelColumn(clbAtributs,
                    &m_attributeList,
                    AttributeList::Name,
                    kAttributeRowHeight,
                    ListTicks::FromModel);
    showModelColumn(clbPrice,
                    &m_attributeList,
                    AttributeList::Price,
                    kAttributeRowHeight,
                    ListTicks::None);

    connect(clbAtributs, &QListWidget::itemSelectionChanged, this, &LockPage::namesClicked);
    connect(clbAtributs, &QListWidget::itemClicked, this, &LockPage::namesClicked);
    connect(clbPrice, &QListWidget::itemSelectionChanged, this, &LockPage::pricesClicked);
    connect(clbPrice, &QListWidget::itemClicked, this, &LockPage::pricesClicked);
    // A click on a tick box ticks without selecting; the row ticked becomes the current one,
    // so that the comment shown is the one of the attribute ticked.
    connect(clbAtributs, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (item && clbAtributs->currentItem() != item)
            clbAtributs->setCurrentItem(item);
    });

    const QList<QWidget *> order{dbgLock, dbmLock, dbmAtributs, clbAtributs, clbPrice};
    setTabChain(order);
    setFocusOrder(order);
}

void LockPage::bind(Dataset *locks, const QList<GridColumn> &columns, Table *attributes)
{
    // Kept at once, while the controls are bound only when they exist. A second bind() before then
    // replaces the first, as both use the same slot.
    m_attributes = attributes;
    whenBuilt(Binding, [this, locks, columns, attributes] {
        dbgLock->bind(locks, columns);
        dbmLock->bind(locks, QStringLiteral("LComent"));
        dbmAtributs->bind(attributes, QStringLiteral("AComent"));
    });
}

// A page not built yet had no comment typed into it.
bool LockPage::attributeCommentPending() const
{
    return isBuilt() && dbmAtributs->hasPendingEdit();
}

// Finds the selected row by walking the list and the table together: with row 2 selected, the
// table goes to its first record and then two further. The table must therefore hold its records
// in the order in which the list was filled.
void LockPage::mirrorAttributes(bool fromNames)
{
    // Nothing is selected in lists not built yet.
    if (!m_attributes || !isBuilt())
        return;
    QListWidget *clicked = fromNames ? clbAtributs : clbPrice;
    QListWidget *other = fromNames ? clbPrice : clbAtributs;
    const int count = clicked->count();
    if (count == 0)
        return;
    m_attributes->first();
    for (int i = 0; i < count; ++i) {
        if (clicked->item(i)->isSelected()) {
            // Only the selection changes; the other list's click is not raised.
            if (i < other->count()) {
                // Without the blocker, moving the other list would raise its own signal and start
                // the mirroring again from that side.
                const QSignalBlocker quiet(other);
                other->setCurrentRow(i);
            }
            return;
        }
        m_attributes->next();
    }
}
