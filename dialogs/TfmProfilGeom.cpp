/*
 * Describes three catalog windows as layout data and hands each, with its data source, to
 * CatalogEditor. The geometry and box editors consist of a constructor alone and do not open their
 * tables: whoever shows them has to do that first, as TfmProfil does. The colour editor keeps the
 * data module and opens its own table in edit().
 */
#include "TfmProfilGeom.h"

#include "base/ErrorGuard.h"
#include "data/TData.h"
#include "store/StoredNames.h"

namespace {

using K = PanelControlDef;
namespace F = StoredNames::Fields;

// Three columns of short edits share the rows at 40 and 64 under one wide profile edit. That edit
// and the last column both end at x 505 (152 + 353 and 456 + 49), so widths and positions have to
// change together.
CatalogEditorLayout geometryLayout()
{
    CatalogEditorLayout l;
    l.objectName = QStringLiteral("fmProfilGeom");
    l.caption = QStringLiteral("Размеры профиля для цеха, мм");
    l.clientSize = QSize(546, 378);
    l.gridHeight = 305;
    l.panelSize = QSize(530, 101);
    l.okPos = QPoint(184, 40);
    l.cancelPos = QPoint(264, 40);
    l.navigatorHints = CatalogEditor::russianNavigatorHints();
    l.controls = {
        {F::geometryProfile, QStringLiteral("Профиль:"), {72, 24}, {152, 16, 353, 21}, K::Edit},
        {F::geometrySlatHeight, QStringLiteral("Шаг ламели:"), {8, 48}, {120, 40, 49, 21}, K::Edit},
        {F::geometryEndSlatHeight,
         QStringLiteral("Концевая ламель:"),
         {8, 72},
         {120, 64, 49, 21},
         K::Edit},
        {F::geometryWidthDeduction,
         QStringLiteral("Ламель короче на:"),
         {184, 48},
         {296, 40, 49, 21},
         K::Edit},
        {F::geometryGuideWidth,
         QStringLiteral("Ширина шины:"),
         {184, 72},
         {296, 64, 49, 21},
         K::Edit},
        {F::geometryShaftDeduction,
         QStringLiteral("Вал короче на:"),
         {360, 48},
         {456, 40, 49, 21},
         K::Edit},
        {F::geometryRollIn, QStringLiteral("Запас в короб:"), {360, 72}, {456, 64, 49, 21}, K::Edit},
    };
    return l;
}

// Two rows of controls instead of three, hence the lower panel: 75 against 101 in geometryLayout.
// Window and grid keep the same heights.
CatalogEditorLayout boxLayout()
{
    CatalogEditorLayout l;
    l.objectName = QStringLiteral("fmProfilBox");
    l.caption = QStringLiteral("Короба по высоте ставни, мм");
    l.clientSize = QSize(546, 378);
    l.gridHeight = 305;
    l.panelSize = QSize(530, 75);
    l.okPos = QPoint(184, 40);
    l.cancelPos = QPoint(264, 40);
    l.navigatorHints = CatalogEditor::russianNavigatorHints();
    l.controls = {
        {F::boxProfile, QStringLiteral("Профиль:"), {72, 24}, {152, 16, 353, 21}, K::Edit},
        {F::boxUpToHeight, QStringLiteral("Высота до:"), {56, 48}, {152, 40, 73, 21}, K::Edit},
        {F::boxBox, QStringLiteral("Короб:"), {304, 48}, {424, 40, 81, 21}, K::Edit},
    };
    return l;
}

// A smaller window, but with the same 73 below the grid (298 less 225) as the other two layouts
// (378 less 305).
CatalogEditorLayout colorLayout()
{
    CatalogEditorLayout l;
    l.objectName = QStringLiteral("fmColor");
    l.caption = QStringLiteral("Цвета профиля");
    l.clientSize = QSize(470, 298);
    l.gridHeight = 225;
    l.panelSize = QSize(454, 75);
    l.okPos = QPoint(160, 40);
    l.cancelPos = QPoint(240, 40);
    l.navigatorHints = CatalogEditor::russianNavigatorHints();
    l.controls = {
        {F::colorName, QStringLiteral("Наименование:"), {56, 24}, {144, 16, 201, 21}, K::Edit},
        {F::colorSurcharge, QStringLiteral("Надбавка (%):"), {56, 48}, {144, 40, 57, 21}, K::Edit},
    };
    return l;
}

} // namespace

// The base is built before m_data is set, so the data source has to come from the parameter.
TfmColor::TfmColor(TData *data, QWidget *parent)
    : CatalogEditor(&data->DataSource16, colorLayout(), parent)
    , m_data(data)
{}

void TfmColor::edit()
{
    // If opening fails, exec() is not reached; a table already open is used as it stands.
    if (!guarded([this] {
            if (!m_data->Color.isActive())
                m_data->Color.open();
        }))
        return;
    exec();
}

TfmProfilGeom::TfmProfilGeom(TData *data, QWidget *parent)
    : CatalogEditor(&data->DataSource14, geometryLayout(), parent)
{}

// The table to open before showing this editor is ProfilBox, as TfmProfil::editBoxSizes does.
TfmProfilBox::TfmProfilBox(TData *data, QWidget *parent)
    : CatalogEditor(&data->DataSource15, boxLayout(), parent)
{}
