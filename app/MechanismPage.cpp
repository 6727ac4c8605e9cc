/*
 * Lays out the wizard page on which a mechanism is chosen: a grid that takes the spare height over
 * a strip 70 pixels high. The constructor sets only names and titles, and buildContents() makes
 * the controls, so their pointers are null until it has run. bind() and setMassText() therefore go
 * through whenBuilt(), and showAll() checks isBuilt() first. A click on the box leaves the page as
 * a signal, and the filtering itself is not done here.
 */
#include "MechanismPage.h"

#include "PageControls.h"

#include "dataset/Dataset.h"
#include "dbwidgets/DbGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

MechanismPage::MechanismPage(QWidget *parent)
    : KWizardPage(parent)
{
    setObjectName(QStringLiteral("KWizardInteriorPage2"));
    setTitle(QStringLiteral("Механизмы управления "));
    setSubtitle(QStringLiteral("Выберете механизм управления"));
}

void MechanismPage::buildContents()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    dbgMexanizm = makeGrid(this,
                           QStringLiteral("dbgMexanizm"),
                           kCatalogGridColor,
                           QStringLiteral("Механизмы управления"));
    dbgMexanizm->setSelectionVisibleWithoutFocus(true);
    layout->addWidget(dbgMexanizm, 1);

    Panel2 = makeStrip(this, QStringLiteral("Panel2"), 70);
    layout->addWidget(Panel2);
    // Made before lbMass, whose place is worked out from this label's right edge. A caption 120
    // pixels wide ends at 159, so the value stays at 168; one 140 wide ends at 179 and the value
    // starts at 187.
    Label7 = makeLabel(Panel2,
                       QStringLiteral("Label7"),
                       QStringLiteral("Масса тамбены:"),
                       40,
                       26,
                       16,
                       true);
    // The value keeps a gap after its caption where the caption's font runs wider.
    lbMass = makeValueLabel(Panel2,
                            QStringLiteral("lbMass"),
                            QStringLiteral("--"),
                            qMax(168, Label7->geometry().right() + 8),
                            26,
                            220,
                            16,
                            QStringLiteral("Масса тамбены"));
    cbAllMex = makeLeftTextCheckBox(Panel2,
                                    QStringLiteral("cbAllMex"),
                                    QStringLiteral("Показать все механизмы управления"),
                                    400,
                                    29,
                                    217);
    // clicked() reports the user's own click; a setChecked() from code would not send it.
    connect(cbAllMex, &QCheckBox::clicked, this, &MechanismPage::showAllClicked);

    const QList<QWidget *> order{cbAllMex, dbgMexanizm};
    setTabChain(order);
    setFocusOrder(
        {dbgMexanizm, cbAllMex}); // the list first, though the check box comes first on Tab
}

void MechanismPage::bind(Dataset *mechanisms, const QList<GridColumn> &columns)
{
    // The column list is copied into the lambda but the dataset is held by pointer, so it must
    // still exist when the controls are built.
    whenBuilt(Binding, [this, mechanisms, columns] { dbgMexanizm->bind(mechanisms, columns); });
}

// Unbuilt, the box is as it is built: unticked.
bool MechanismPage::showAll() const
{
    return isBuilt() && cbAllMex->isChecked();
}

void MechanismPage::setMassText(const QString &text)
{
    whenBuilt(Mass, [this, text] { setValueText(lbMass, QStringLiteral("Масса тамбены"), text); });
}
