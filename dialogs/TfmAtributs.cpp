/*
 * Describes the attribute editor's window as data, sizes, button places and one entry per edited
 * field, and hands it with DataSource4 to CatalogEditor, to which the class adds nothing of its
 * own.
 */
#include "TfmAtributs.h"

#include "data/TData.h"
#include "store/StoredNames.h"

namespace {

CatalogEditorLayout atributsLayout()
{
    using K = PanelControlDef;
    namespace F = StoredNames::Fields;
    CatalogEditorLayout l;
    l.objectName = QStringLiteral("fmAtributs");
    l.caption = QStringLiteral("Атрибуты");
    l.clientSize = QSize(513, 361);
    l.gridHeight = 288;
    // The memo ends at 328 + 161 = 489 across and 8 + 81 = 89 down, so it fits.
    l.panelSize = QSize(497, 96);
    l.okPos = QPoint(184, 40);
    l.cancelPos = QPoint(264, 40);
    // No hints of its own: the navigator's default ones.
    l.controls = {
        {F::attributeName, QStringLiteral("Наименование:"), {32, 28}, {120, 24, 121, 21}, K::Edit},
        {F::attributePrice, QStringLiteral("Цена:"), {80, 56}, {120, 48, 121, 21}, K::Edit},
        {F::attributeComment, QStringLiteral("Кментарий:"), {264, 12}, {328, 8, 161, 81}, K::Memo},
        {F::attributeIsPercent, QStringLiteral("в процентах"), {}, {120, 72, 97, 17}, K::CheckBox},
    };
    return l;
}

} // namespace

TfmAtributs::TfmAtributs(TData *data, QWidget *parent)
    : CatalogEditor(&data->DataSource4, atributsLayout(), parent)
{}
