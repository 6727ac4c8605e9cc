/*
 * Supplies the field list, captions and geometry that turn the shared CatalogEditor into the lock
 * editor; the constructor adds only the data source, and the editing behaviour is the base
 * class's.
 */
#include "TfmLock.h"

#include "data/TData.h"
#include "store/StoredNames.h"

namespace {

CatalogEditorLayout lockLayout()
{
    using K = PanelControlDef;
    namespace F = StoredNames::Fields;
    CatalogEditorLayout l;
    l.objectName = QStringLiteral("fmLock");
    l.caption = QStringLiteral("Запорные механизмы");
    l.clientSize = QSize(512, 360);
    l.gridHeight = 287;
    l.panelSize = QSize(496, 95);
    l.okPos = QPoint(176, 40);
    l.cancelPos = QPoint(264, 40);
    l.navigatorHints = CatalogEditor::russianNavigatorHints();
    // Each entry ties a stored field to its caption and input. The memo starts at x 320 and is 169
    // wide, so it ends at 489, within the panel's width of 496.
    l.controls = {
        {F::lockName, QStringLiteral("Наименование:"), {32, 28}, {120, 24, 121, 21}, K::Edit},
        {F::lockPrice, QStringLiteral("Цена:"), {80, 48}, {120, 48, 121, 21}, K::Edit},
        {F::lockComment, QStringLiteral("Кментарий"), {256, 12}, {320, 8, 169, 81}, K::Memo},
    };
    return l;
}

} // namespace

// The data pointer is dereferenced before the base is constructed, so it must not be null.
TfmLock::TfmLock(TData *data, QWidget *parent)
    : CatalogEditor(&data->DataSource3, lockLayout(), parent)
{}
