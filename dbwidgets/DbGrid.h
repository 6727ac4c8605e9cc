#pragma once

#include "DatasetModel.h"

#include <QPointer>
#include <QTableView>

class ColumnFitter;

// A read-only data grid: whole-row selection that follows the dataset's current row and
// moves it when the user picks a row, the row indicator column, movable and resizable
// columns.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr int DefaultColumnWidth = 64;

    explicit DbGrid(QWidget *parent = nullptr);

    void bind(Dataset *dataset, const QList<GridColumn> &columns);

    // Field shown in the given visual column (empty when there is none).
    QString fieldAtPosition(int position) const;

    void setBackgroundColor(const QColor &color);
    // false: the selection shows only while the grid has the focus.
    void setSelectionVisibleWithoutFocus(bool on);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followDataset(int row);
    void updateSelectionColors();
    void updateFirstRows();
    DatasetModel *m_model = nullptr;
    QPointer<ColumnFitter> m_fitter;
    bool m_following = false;
    bool m_selectionWithoutFocus = true;
};
