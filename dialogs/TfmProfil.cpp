/*
 * Shows the profile catalog in a window built from layout data and adds two buttons leading to
 * further catalogs. CatalogEditor gets DataSource1 and the layout; the buttons are made at the
 * first show, and each click passes through openAndEdit, so the table is open before its editor
 * appears. The clicks read m_data, which therefore has to outlive this window.
 */
#include "TfmProfil.h"

#include "TfmProfilGeom.h"

#include "base/ErrorGuard.h"
#include "data/TData.h"
#include "store/StoredNames.h"

#include <QPushButton>

namespace {

// Rows of edits are 24 apart (tops 16, 40, 64). The widest edit on the left ends at x 297 (152 +
// 145), just short of the right-hand captions at 304.
CatalogEditorLayout profilLayout()
{
    using K = PanelControlDef;
    namespace F = StoredNames::Fields;
    CatalogEditorLayout l;
    l.objectName = QStringLiteral("fmProfil");
    l.caption = QStringLiteral("Профиль");
    l.clientSize = QSize(546, 378);
    l.gridHeight = 305;
    l.panelSize = QSize(530, 101);
    l.okPos = QPoint(184, 40);
    l.cancelPos = QPoint(264, 40);
    l.navigatorHints = CatalogEditor::russianNavigatorHints();
    l.controls = {
        {F::profileName, QStringLiteral("Наименование:"), {72, 24}, {152, 16, 145, 21}, K::Edit},
        {F::profileRetailPrice, QStringLiteral("Цена:"), {72, 48}, {152, 40, 73, 21}, K::Edit},
        {F::profileWholesalePrice,
         QStringLiteral("Цена (опт):"),
         {72, 72},
         {152, 64, 73, 21},
         K::Edit},
        {F::profileMaxWidth,
         QStringLiteral("Макс. ширена (мм):"),
         {304, 24},
         {424, 16, 81, 21},
         K::Edit},
        {F::profileMaxArea,
         QStringLiteral("Макс. площадь (кв.м):"),
         {304, 48},
         {424, 40, 81, 21},
         K::Edit},
        {F::profileMassPerSquareMetre,
         QStringLiteral("Масса 1кв.м:"),
         {304, 72},
         {424, 64, 81, 21},
         K::Edit},
    };
    return l;
}

// The height left below the grid: clientSize 378 less gridHeight 305, so it has to follow a change
// of either in profilLayout.
constexpr int kStripHeight = 73;

// Opens the dataset of `editor` where it is closed, then shows the editor modally.
void openAndEdit(Dataset &table, CatalogEditor &editor)
{
    // A failed open returns before exec(), so the editor never appears over a closed table. The
    // caller has to pass the dataset that the editor's own data source shows.
    if (!guarded([&] {
            if (!table.isActive())
                table.open();
        }))
        return;
    editor.exec();
}

} // namespace

TfmProfil::TfmProfil(TData *data, QWidget *parent)
    : CatalogEditor(&data->DataSource1, profilLayout(), parent)
    , m_data(data)
{}

void TfmProfil::setVisible(bool visible)
{
    CatalogEditor::setVisible(visible);
    // btnGeometry stands for both buttons here: once it is set, hiding and showing again adds no
    // second pair.
    if (!visible || btnGeometry)
        return;
    const int strip = height() - kStripHeight;
    btnGeometry = new QPushButton(QStringLiteral("Размеры…"), this);
    btnGeometry->setObjectName(QStringLiteral("btnGeometry"));
    btnGeometry->setAccessibleName(QStringLiteral("Размеры профиля для цеха"));
    btnGeometry->setToolTip(QStringLiteral("Размеры профиля для цеха: ламели, шины, вал"));
    btnGeometry->setGeometry(QRect(QPoint(352, strip + 40), QSize(87, 25)));
    // A child added to a window that is already visible stays hidden until it is shown itself.
    btnGeometry->show();
    connect(btnGeometry, &QPushButton::clicked, this, &TfmProfil::editGeometry);

    btnBoxSizes = new QPushButton(QStringLiteral("Короба…"), this);
    btnBoxSizes->setObjectName(QStringLiteral("btnBoxSizes"));
    btnBoxSizes->setAccessibleName(QStringLiteral("Короба по высоте ставни"));
    btnBoxSizes->setToolTip(QStringLiteral("Какой короб берёт ставня какой высоты"));
    btnBoxSizes->setGeometry(QRect(QPoint(447, strip + 40), QSize(87, 25)));
    btnBoxSizes->show();
    connect(btnBoxSizes, &QPushButton::clicked, this, &TfmProfil::editBoxSizes);
}

void TfmProfil::editGeometry()
{
    // Made at the first click and used again later; being a child of this window, it is deleted
    // with it.
    if (!m_geometry)
        m_geometry = new TfmProfilGeom(m_data, this);
    openAndEdit(m_data->ProfilGeom, *m_geometry);
}

void TfmProfil::editBoxSizes()
{
    if (!m_boxes)
        m_boxes = new TfmProfilBox(m_data, this);
    openAndEdit(m_data->ProfilBox, *m_boxes);
}
