#include "DbGrid.h"

#include "data/Dataset.h"
#include "data/ErrorGuard.h"

#include <QApplication>
#include <QHeaderView>

DbGrid::DbGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(DefaultColumnWidth);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setVisible(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumWidth(12);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setHighlightSections(false);
}

void DbGrid::bind(Dataset *dataset, const QList<GridColumn> &columns)
{
    m_model = new DatasetModel(dataset, columns, this);
    setModel(m_model);
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].width > 0 ? columns[i].width : DefaultColumnWidth);
    connect(m_model, &DatasetModel::currentRowChanged, this, &DbGrid::followDataset);
    followDataset(dataset ? dataset->currentRow() : -1);
}

QString DbGrid::fieldAtPosition(int position) const
{
    if (!m_model)
        return {};
    const int logical = horizontalHeader()->logicalIndex(position);
    if (logical < 0 || logical >= m_model->columns().size())
        return {};
    return m_model->columns()[logical].field;
}

void DbGrid::setBackgroundColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void DbGrid::setSelectionVisibleWithoutFocus(bool on)
{
    m_selectionWithoutFocus = on;
    updateSelectionColors();
}

void DbGrid::updateSelectionColors()
{
    // The selection colours follow the grid's focus (not only the window's activation).
    QPalette p = palette();
    const QPalette standard = QApplication::palette(this);
    const bool shown = m_selectionWithoutFocus || hasFocus();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, shown ? standard.color(QPalette::Active, QPalette::Highlight) : p.color(g, QPalette::Base));
        p.setColor(g, QPalette::HighlightedText,
                   shown ? standard.color(QPalette::Active, QPalette::HighlightedText) : p.color(g, QPalette::Text));
    }
    setPalette(p);
}

void DbGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (!m_selectionWithoutFocus)
        updateSelectionColors();
}

void DbGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (!m_selectionWithoutFocus)
        updateSelectionColors();
}

void DbGrid::followDataset(int row)
{
    if (!m_model || !selectionModel())
        return;
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
        const QModelIndex idx = m_model->index(row, column);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        selectionModel()->clear();
    }
    m_following = false;
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !m_model || !current.isValid() || current.row() == previous.row())
        return;
    Dataset *ds = m_model->dataset();
    if (!ds || !ds->isActive() || ds->currentRow() == current.row())
        return;
    // The user picked another row: move the dataset's cursor there.
    if (!guarded([&] { ds->moveTo(current.row()); }))
        followDataset(ds->currentRow());
}
