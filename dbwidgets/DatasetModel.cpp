#include "DatasetModel.h"

#include "base/ErrorGuard.h"
#include "dataset/Dataset.h"

DatasetModel::DatasetModel(Dataset *dataset, const QList<GridColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_ds(dataset)
    , m_columns(columns)
{
    for (const GridColumn &c : m_columns)
        m_fieldIndexes.append(dataset ? dataset->fieldIndex(c.field) : -1);
    if (dataset) {
        // rowsReset comes with every open and close too.
        connect(dataset, &Dataset::rowsReset, this, &DatasetModel::reload);
        connect(dataset, &Dataset::rowsFetched, this, &DatasetModel::syncRowCount);
        connect(dataset, &Dataset::currentChanged, this, &DatasetModel::onCurrentChanged);
        connect(dataset, &Dataset::fieldChanged, this, &DatasetModel::onFieldChanged);
    }
    reload();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_ds || index.row() >= m_rows || index.column() >= m_columns.size())
        return {};
    const int field = m_fieldIndexes[index.column()];
    if (field < 0)
        return {};
    if (role == Qt::DisplayRole) {
        // Painting must not open a message box: a value that cannot be read shows empty.
        try {
            return m_ds->displayTextAt(index.row(), field);
        } catch (...) {
            return QString();
        }
    }
    if (role == Qt::TextAlignmentRole) {
        switch (m_ds->fieldDefs().at(field).type) {
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Boolean:
        case FieldType::Date:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns[section].title;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The row indicator: a mark on the current row.
    if (role == Qt::DisplayRole && section >= 0 && section < m_rows)
        return section == m_current ? QStringLiteral("\u25B6") : QString();
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_ds && m_ds->isActive() && m_ds->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_ds)
        return;
    guarded([&] { m_ds->fetchMore(); });
    syncRowCount();
}

void DatasetModel::reload()
{
    // A screenful of rows is read at once, so that a short list is complete from the start.
    m_resetting = true;
    fetchFirstRows();
    m_resetting = false;
    beginResetModel();
    m_rows = (m_ds && m_ds->isActive()) ? m_ds->fetchedCount() : 0;
    m_current = (m_ds && m_ds->isActive()) ? m_ds->currentRow() : -1;
    endResetModel();
    emit currentRowChanged(m_current);
}

void DatasetModel::fetchFirstRows()
{
    if (m_ds && m_ds->isActive() && m_ds->canFetchMore() && m_ds->fetchedCount() < m_firstRows)
        guarded([&] { m_ds->fetchMore(m_firstRows - m_ds->fetchedCount()); });
}

void DatasetModel::setFirstRows(int rows)
{
    m_firstRows = qMax(1, rows);
    if (m_ds && m_ds->isActive() && m_ds->fetchedCount() < m_firstRows) {
        fetchFirstRows();
        syncRowCount();
    }
}

void DatasetModel::syncRowCount()
{
    if (m_resetting)
        return;
    const int known = (m_ds && m_ds->isActive()) ? m_ds->fetchedCount() : 0;
    if (known > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, known - 1);
        m_rows = known;
        endInsertRows();
    } else if (known < m_rows) {
        reload();
    }
}

void DatasetModel::onCurrentChanged(int row)
{
    syncRowCount();
    const int old = m_current;
    m_current = row;
    // The mark moves only when the row does: a header that did not change is not told so
    // (the view would measure its sections and lay its items out again).
    if (old != row && old >= 0 && old < m_rows)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < m_rows) {
        if (old != row)
            emit headerDataChanged(Qt::Vertical, row, row);
        // The current row's values may differ from the stored ones (pending edits).
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    emit currentRowChanged(row);
}

void DatasetModel::onFieldChanged(int)
{
    if (m_current >= 0 && m_current < m_rows && columnCount() > 0)
        emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
}
