/*
 * Describes the mechanism editor as a layout of three single-line fields and hands it, with its
 * data source, to CatalogEditor, which does the rest.
 */
#include "TfmMex.h"

#include "data/TData.h"
#include "store/StoredNames.h"

namespace {

CatalogEditorLayout mexLayout()
{
    using K = PanelControlDef;
    namespace F = StoredNames::Fields;
    CatalogEditorLayout l;
    l.objectName = QStringLiteral("fmMex");
    l.caption = QStringLiteral("Механизм управления");
    l.clientSize = QSize(470, 298);
    l.gridHeight = 225;
    l.panelSize = QSize(454, 75);
    l.okPos = QPoint(160, 40);
    l.cancelPos = QPoint(240, 40);
    l.navigatorHints = CatalogEditor::russianNavigatorHints();
    // Widening an input must respect the panel's width of 454: the load field starts at x 384 and
    // is 57 wide, so it ends at 441, leaving 13 pixels.
    l.controls = {
        {F::mechanismName, QStringLiteral("Наименование:"), {56, 24}, {144, 16, 121, 21}, K::Edit},
        {F::mechanismPrice, QStringLiteral("Цена:"), {56, 48}, {144, 40, 57, 21}, K::Edit},
        {F::mechanismLoad, QStringLiteral("Грузоподемность:"), {280, 24}, {384, 16, 57, 21}, K::Edit},
    };
    return l;
}

} // namespace

// The layout is built anew for each editor, so no state is shared between instances; a null data
// pointer is not allowed here.
TfmMex::TfmMex(TData *data, QWidget *parent)
    : CatalogEditor(&data->DataSource2, mexLayout(), parent)
{}
