/*
 * Collects the opening's width and height, the profile and the colour, and shows the area it is
 * given. The controls are made in the constructor, so the other methods use them directly, with no
 * wait for a build. The page does no calculation: it reports changes by signals, hands the sizes
 * out as text and takes the area back through setAreaText(). The combo box and m_colors are kept
 * row for row alike, so an index in one is an index in the other.
 */
#include "ProfilePage.h"

#include "PageControls.h"
#include "SpinField.h"

#include "dataset/Dataset.h"
#include "dbwidgets/DbGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

ProfilePage::ProfilePage(QWidget *parent)
    : KWizardPage(parent)
{
    setObjectName(QStringLiteral("KWizardInteriorPage1"));
    setTitle(QStringLiteral("Профиль "));
    setSubtitle(QStringLiteral("Введите размеры и выберете профиль"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    dbgProfil
        = makeGrid(this, QStringLiteral("dbgProfil"), kCatalogGridColor, QStringLiteral("Профили"));
    dbgProfil->setSelectionVisibleWithoutFocus(true);
    layout->addWidget(dbgProfil, 1);

    Panel3 = makeStrip(this, QStringLiteral("Panel3"), 70);
    layout->addWidget(Panel3);
    Label1 = makeLabel(Panel3, QStringLiteral("Label1"), QStringLiteral("Ширина (мм)"), 40, 12);
    seWidth = makeDimensionField(Panel3,
                                 QStringLiteral("seWidth"),
                                 112,
                                 8,
                                 QStringLiteral("Ширина (мм)"));
    Label1->setBuddy(seWidth);
    Label2 = makeLabel(Panel3, QStringLiteral("Label2"), QStringLiteral("Высота (мм)"), 40, 44);
    seHeight = makeDimensionField(Panel3,
                                  QStringLiteral("seHeight"),
                                  112,
                                  40,
                                  QStringLiteral("Высота (мм)"));
    Label2->setBuddy(seHeight);
    Label5
        = makeLabel(Panel3, QStringLiteral("Label5"), QStringLiteral("Площадь"), 264, 26, 16, true);
    // Made before cbAll, which has to lie above it. It ends at 350 + 96 = 446, just short of the
    // box's text at 448, so a longer area grows underneath that.
    lbSqr = makeValueLabel(Panel3,
                           QStringLiteral("lbSqr"),
                           QStringLiteral("---"),
                           350,
                           26,
                           96,
                           16,
                           QStringLiteral("Площадь"));
    cbAll = makeLeftTextCheckBox(Panel3,
                                 QStringLiteral("cbAll"),
                                 QStringLiteral("Показать все виды профиля"),
                                 448,
                                 29,
                                 169);

    lbColor = makeLabel(Panel3, QStringLiteral("lbColor"), QStringLiteral("Цвет"), 264, 48);
    cbColor = new QComboBox(Panel3);
    cbColor->setObjectName(QStringLiteral("cbColor"));
    cbColor->setAccessibleName(QStringLiteral("Цвет"));
    cbColor->setGeometry(300, 44, 146, 22);
    lbColor->setBuddy(cbColor);
    // Needs cbColor to exist. At this point m_colors holds its initial default choice, so the box
    // has an entry before a catalog is given.
    setColors(m_colors);

    // Connected after the fields have their starting values, so setting those up is not reported
    // as a change by the user.
    connect(seWidth, &SpinField::changed, this, &ProfilePage::dimensionChanged);
    connect(seHeight, &SpinField::changed, this, &ProfilePage::dimensionChanged);
    connect(cbAll, &QCheckBox::clicked, this, &ProfilePage::showAllClicked);

    const QList<QWidget *> order{dbgProfil, seWidth, seHeight, cbColor, cbAll};
    setTabChain(order);
    setFocusOrder(order);
}

void ProfilePage::bind(Dataset *profiles, const QList<GridColumn> &columns)
{
    dbgProfil->bind(profiles, columns);
}

QString ProfilePage::widthText() const
{
    return seWidth->text();
}
QString ProfilePage::heightText() const
{
    return seHeight->text();
}
bool ProfilePage::showAll() const
{
    return cbAll->isChecked();
}
void ProfilePage::setAreaText(const QString &text)
{
    setValueText(lbSqr, QStringLiteral("Площадь"), text);
}

void ProfilePage::setColors(const QList<ColorCatalog::Choice> &colors)
{
    // Must be read before m_colors is replaced, as the index belongs to the old list. The name is
    // taken from there and not from the box, whose text may include a surcharge.
    const QString chosen = cbColor->currentIndex() >= 0
                               ? m_colors.value(cbColor->currentIndex()).name
                               : QString();
    // An empty catalog is replaced by the default choice, so there is something to select.
    m_colors = colors.isEmpty() ? QList<ColorCatalog::Choice>{ColorCatalog::defaultChoice()}
                                : colors;
    cbColor->clear();
    // Row 0 is the fallback when the old colour is gone. If B was chosen from A, B and the new
    // list is C, A, B, the match moves the choice from row 1 to row 2. Where a name occurs twice,
    // the last one wins.
    int keep = 0;
    for (int i = 0; i < m_colors.size(); ++i) {
        const ColorCatalog::Choice &c = m_colors.at(i);
        // A surcharge of 12.5 reads "(+12,5 %)" after the name under a Russian locale, and a
        // colour without one shows its name alone. Both texts go into a single arg() call, so a
        // percent sign followed by a digit in a name is not taken for a place marker.
        cbColor->addItem(
            c.surcharge == 0.0
                ? c.name
                : QStringLiteral("%1 (+%2 %)").arg(c.name, QLocale().toString(c.surcharge)));
        if (c.name == chosen)
            keep = i;
    }
    cbColor->setCurrentIndex(keep);
}

ColorCatalog::Choice ProfilePage::color() const
{
    // An index of -1 becomes 0, and value() falls back to the default choice if the list has no
    // such row.
    return m_colors.value(std::max(0, cbColor->currentIndex()), ColorCatalog::defaultChoice());
}
