#pragma once

#include "KWizard.h"

#include "dbwidgets/DatasetModel.h"

class Dataset;
class DbGrid;
class QLabel;
class QPushButton;

// The wizard's order page: the order's items over a strip with the buttons that add and
// delete an item and the order's total. Its controls are built when the page is first needed;
// the binding and the total given before that are kept for them.
class OrderPage : public KWizardPage
{
    Q_OBJECT
public:
    explicit OrderPage(QWidget *parent = nullptr);

    void bind(Dataset *items, const QList<GridColumn> &columns);

    void setTotalText(const QString &text);
    // The focus goes back to the item list.
    void focusItems();

signals:
    void addClicked();
    void deleteClicked();
    // An item was double-clicked (or activated by its key).
    void itemDoubleClicked();
    // The item list's context menu was asked for at this screen position.
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void buildContents() override;

private:
    enum GivenBeforeBuilt { Binding, Total };
    DbGrid *DBGrid1 = nullptr;           // the order's items
    QWidget *Panel4 = nullptr;           // the strip under them
    QPushButton *SpeedButton2 = nullptr; // «Добавить тамбен»
    QPushButton *SpeedButton3 = nullptr; // «Удалить тамбен»
    QLabel *Label4 = nullptr; // «Общая стоимость:», the caption of lbAllSum
    QLabel *lbAllSum = nullptr;
};
