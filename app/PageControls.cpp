/*
 * Makes and sets up the widgets that the wizard pages share, and keeps lists and value labels up
 * to date afterwards. The make functions return a widget owned by its Qt parent, so callers keep
 * plain pointers and delete nothing. Strips and grids go into a page's layout, while labels,
 * fields and check boxes are placed by pixel coordinates. showModelColumn() is the one with
 * lasting effect: its connections carry model changes into the list and, if asked, ticks back into
 * the model.
 */
#include "PageControls.h"

#include "SpinField.h"

#include "dataset/Dataset.h"
#include "dbwidgets/DbGrid.h"
#include "dbwidgets/PixelFont.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

QLabel *makeLabel(
    QWidget *parent, const QString &name, const QString &text, int x, int y, int pixels, bool bold)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    // With `pixels` at 0 the label keeps its inherited font and `bold` has no effect.
    if (pixels > 0)
        l->setFont(pixelFont(l->font(), pixels, bold));
    l->move(x, y);
    // Comes after the text and the font, since both decide the size. Callers may read the label's
    // geometry as soon as it is returned.
    l->adjustSize();
    return l;
}

QLabel *makeValueLabel(QWidget *parent,
                       const QString &name,
                       const QString &text,
                       int x,
                       int y,
                       int width,
                       int pixels,
                       const QString &accessible)
{
    QLabel *l = makeLabel(parent, name, text, x, y, pixels, true);
    // The width makeLabel() took from the text is replaced by the caller's, and the height still
    // follows the font. The first text is often just dashes, far narrower than the values to come.
    l->resize(width, l->sizeHint().height());
    l->setAccessibleName(accessible);
    return l;
}

QWidget *makeStrip(QWidget *parent, const QString &name, int height)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    w->setFixedHeight(height);
    // The strip fills its own background (the window's colour, as the page under it shows):
    // a field or a label on it that changes repaints the strip alone, not the page and the
    // window behind it too.
    w->setAutoFillBackground(true);
    return w;
}

QCheckBox *makeLeftTextCheckBox(
    QWidget *parent, const QString &name, const QString &text, int x, int y, int width)
{
    auto *cb = new QCheckBox(text, parent);
    cb->setObjectName(name);
    // Right-to-left layout puts the box at the right edge, so x + width is where it ends: 400 +
    // 217 and 448 + 169 both give 617, and the box stands at the same place on both pages.
    cb->setLayoutDirection(Qt::RightToLeft);
    cb->setGeometry(x, y, width, 17);
    // Opaque and in front, so that a long value label to its left runs under it instead of
    // through its text.
    cb->setAutoFillBackground(true);
    // raise() lifts it over the siblings that exist now; one made later would lie above it. Make
    // the value label first.
    cb->raise();
    return cb;
}

SpinField *makeDimensionField(
    QWidget *parent, const QString &name, int x, int y, const QString &accessible)
{
    auto *se = new SpinField(parent);
    se->setObjectName(name);
    se->setRange(0, 100000000);
    se->setSingleStep(10);
    se->setValue(1000);
    se->setGeometry(x, y, 73, 22);
    se->setAccessibleName(accessible);
    return se;
}

DbGrid *makeGrid(QWidget *parent,
                 const QString &name,
                 const QColor &color,
                 const QString &accessible)
{
    auto *g = new DbGrid(parent);
    g->setObjectName(name);
    g->setBackgroundColor(color);
    g->setAccessibleName(accessible);
    return g;
}

QListWidget *makeFaceList(QWidget *parent,
                          const QString &name,
                          const QRect &geometry,
                          const QString &accessible)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setAccessibleName(accessible);
    // Long names end in an ellipsis instead of a scroll bar; the two lists keep equal rows.
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setTextElideMode(Qt::ElideRight);
    // The view measures one item and takes its size for the rest, so the rows must be given equal
    // heights, as showRow() does.
    l->setUniformItemSizes(true);
    QPalette p = l->palette();
    // Item views paint their background with Base. The button colour is copied at this moment and
    // does not follow a later change of the palette.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    l->setPalette(p);
    return l;
}

namespace {

// The item of `list` for the model's row, as the model has it now.
void showRow(QListWidget *list,
             QListWidgetItem *item,
             const QModelIndex &index,
             int rowHeight,
             ListTicks ticks)
{
    item->setText(index.data(Qt::DisplayRole).toString());
    if (const QVariant tip = index.data(Qt::ToolTipRole); tip.isValid())
        item->setToolTip(tip.toString());
    // Without ticks the item gets no check state, and the view draws no box for it.
    if (ticks == ListTicks::FromModel) {
        item->setFlags(index.flags());
        item->setCheckState(Qt::CheckState(index.data(Qt::CheckStateRole).toInt()));
    }
    // The row is as wide as the viewport is now, not as its text, so a long name is elided and
    // does not widen the list.
    item->setSizeHint(QSize(list->viewport()->width(), rowHeight));
}

} // namespace

void showModelColumn(
    QListWidget *list, QAbstractItemModel *model, int column, int rowHeight, ListTicks ticks)
{
    // The list's own signals stay quiet while it follows the model: only what is done in the
    // list itself is reported.
    const auto insert = [=](int first, int last) {
        const QSignalBlocker quiet(list);
        for (int row = first; row <= last; ++row) {
            auto *item = new QListWidgetItem;
            showRow(list, item, model->index(row, column), rowHeight, ticks);
            list->insertItem(row, item);
        }
    };
    const auto reset = [=] {
        {
            const QSignalBlocker quiet(list);
            list->clear();
        }
        // An empty model gives insert(0, -1), which adds nothing.
        insert(0, model->rowCount() - 1);
    };
    // Fills the list before following the model. Call this function once for a list: a second call
    // would add a second set of connections, and each new row would then appear twice.
    reset();
    QObject::connect(model, &QAbstractItemModel::modelReset, list, reset);
    // A sort can move any row and names no range, so the list is filled anew. This drops its
    // selection and current item.
    QObject::connect(model, &QAbstractItemModel::layoutChanged, list, reset);
    QObject::connect(model,
                     &QAbstractItemModel::rowsInserted,
                     list,
                     [=](const QModelIndex &parent, int first, int last) {
                         // A valid parent means rows of a child level, which the list does not
                         // show.
                         if (!parent.isValid())
                             insert(first, last);
                     });
    QObject::connect(model,
                     &QAbstractItemModel::rowsRemoved,
                     list,
                     [=](const QModelIndex &parent, int first, int last) {
                         if (parent.isValid())
                             return;
                         const QSignalBlocker quiet(list);
                         // Goes backwards so that the rows still to be removed keep their numbers:
                         // for 2 to 4 it takes 4, 3, 2. Going forwards, taking row 2 would move
                         // the old row 4 to 3, and the old row 3 would be missed. takeItem() gives
                         // up ownership, hence the delete.
                         for (int row = last; row >= first; --row)
                             delete list->takeItem(row);
                     });
    QObject::connect(model,
                     &QAbstractItemModel::dataChanged,
                     list,
                     [=](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                         // A change to columns 0 to 1 is passed over when the list shows column 2.
                         if (topLeft.parent().isValid() || column < topLeft.column()
                             || column > bottomRight.column())
                             return;
                         const QSignalBlocker quiet(list);
                         for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                             if (QListWidgetItem *item = list->item(row))
                                 showRow(list, item, model->index(row, column), rowHeight, ticks);
                         }
                     });
    if (ticks == ListTicks::FromModel) {
        QObject::connect(list, &QListWidget::itemChanged, model, [=](QListWidgetItem *item) {
            const QModelIndex index = model->index(list->row(item), column);
            // itemChanged also comes for changes other than ticks, so the model is written only
            // where the states differ. The dataChanged that follows updates the item with signals
            // blocked, which ends the round trip.
            if (index.isValid() && index.data(Qt::CheckStateRole).toInt() != item->checkState())
                model->setData(index, item->checkState(), Qt::CheckStateRole);
        });
    }
}

void setTabChain(const QList<QWidget *> &widgets)
{
    // Links neighbours in pairs, front to back: A, B, C gives A to B, then B to C. An empty list
    // or a single widget links nothing.
    for (int i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

void setValueText(QLabel *label, const QString &caption, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(caption + QStringLiteral(": ") + text);
    // Measured after the new text is set. The label grows but does not shrink: one 96 pixels wide
    // that needed 110 stays at 110 for shorter texts.
    if (label->sizeHint().width() > label->width())
        label->resize(label->sizeHint().width(), label->height());
}
