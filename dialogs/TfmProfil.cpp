#include "TfmProfil.h"

#include "store/StoredNames.h"
#include "data/TData.h"

namespace {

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
        {F::profileWholesalePrice, QStringLiteral("Цена (опт):"), {72, 72}, {152, 64, 73, 21}, K::Edit},
        {F::profileMaxWidth, QStringLiteral("Макс. ширена (мм):"), {304, 24}, {424, 16, 81, 21}, K::Edit},
        {F::profileMaxArea, QStringLiteral("Макс. площадь (кв.м):"), {304, 48}, {424, 40, 81, 21}, K::Edit},
        {F::profileMassPerSquareMetre, QStringLiteral("Масса 1кв.м:"), {304, 72}, {424, 64, 81, 21}, K::Edit},
    };
    return l;
}

} // namespace

TfmProfil::TfmProfil(TData *data, QWidget *parent)
    : CatalogEditor(&data->DataSource1, profilLayout(), parent)
{
}
