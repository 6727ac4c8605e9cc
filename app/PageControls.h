#pragma once

#include <QColor>
#include <QList>
#include <QString>

class DbGrid;
class QAbstractItemModel;
class QCheckBox;
class QLabel;
class QListWidget;
class QRect;
class QWidget;
class SpinField;

// The controls the calculator's wizard pages are built of, each made the same way on every page.

// Background of the catalog grids (profiles, mechanisms, locks) and of the order's item grid.
inline const QColor kCatalogGridColor{192, 220, 192};
inline const QColor kOrderGridColor{166, 202, 240};

// A caption at (x, y) sized to its text; `pixels` > 0 gives it a pixel font of that size.
QLabel *makeLabel(QWidget *parent,
                  const QString &name,
                  const QString &text,
                  int x,
                  int y,
                  int pixels = 0,
                  bool bold = false);
// A value label that other code writes into: wide enough for its longest text.
QLabel *makeValueLabel(QWidget *parent,
                       const QString &name,
                       const QString &text,
                       int x,
                       int y,
                       int width,
                       int pixels,
                       const QString &accessible);
// A strip of fixed height under a page's grid.
QWidget *makeStrip(QWidget *parent, const QString &name, int height);
// A check box whose text stands left of the box.
QCheckBox *makeLeftTextCheckBox(
    QWidget *parent, const QString &name, const QString &text, int x, int y, int width);
// A dimension field in millimetres: 0 to 100,000,000 in steps of 10, starting at 1000.
SpinField *makeDimensionField(
    QWidget *parent, const QString &name, int x, int y, const QString &accessible);
DbGrid *makeGrid(QWidget *parent,
                 const QString &name,
                 const QColor &color,
                 const QString &accessible);
// One of the two attribute lists (names, prices), drawn on the button face.
QListWidget *makeFaceList(QWidget *parent,
                          const QString &name,
                          const QRect &geometry,
                          const QString &accessible);
// Makes `list` show one column of `model`, an item `rowHeight` pixels high for each row, and
// keeps it so: rows added, removed or changed in the model are in the list at once. With
// `ticks`, the items carry the model's flags and check states, and a tick given in the list
// goes into the model.
enum class ListTicks { None, FromModel };
void showModelColumn(
    QListWidget *list, QAbstractItemModel *model, int column, int rowHeight, ListTicks ticks);
// Tab moves through the widgets in this order.
void setTabChain(const QList<QWidget *> &widgets);
// A value label grows with a text longer than its designed width, so that it is not clipped.
// Assistive technologies hear its caption and its value ("Площадь: 1,80 кв.м.").
void setValueText(QLabel *label, const QString &caption, const QString &text);
