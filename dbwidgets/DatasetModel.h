#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class Dataset;

// One column of a data grid: the field shown, its title and its width in pixels (0: the
// grid's default column width).
struct GridColumn
{
    QString field;
    QString title;
    int width = 0;
};

// A read-only table model over a dataset: one row per known row of the dataset (more are
// fetched as the view scrolls), one column per grid column, the fields' display texts.
// The vertical header marks the dataset's current row.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    DatasetModel(Dataset *dataset, const QList<GridColumn> &columns, QObject *parent = nullptr);

    Dataset *dataset() const { return m_ds; }
    const QList<GridColumn> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section,
                        Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Resets the rows from the dataset (after it opened, closed or changed its row set).
    void reload();

    // How many rows are read at once when the rows are reset: what the view shows and a
    // margin. Raising it reads the rows still missing at once; more come as the view scrolls.
    void setFirstRows(int rows);
    int firstRows() const { return m_firstRows; }

signals:
    // The dataset's cursor moved (row -1: no current row).
    void currentRowChanged(int row);

private:
    void syncRowCount();
    void fetchFirstRows();
    void onCurrentChanged(int row);
    void onFieldChanged(int fieldIndex);

    QPointer<Dataset> m_ds;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndexes;
    int m_rows = 0;
    int m_current = -1;
    bool m_resetting = false;
    int m_firstRows = 64;
};
