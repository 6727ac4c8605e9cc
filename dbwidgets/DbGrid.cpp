#include "DbGrid.h"

#include "data/Dataset.h"
#include "data/ErrorGuard.h"

#include <QApplication>
#include <QHeaderView>

namespace {

// The row indicator column. Its width is QHeaderView's own (the largest section over the
// first and the last 100 rows), but every row's text is the mark or nothing, so each
// distinct text is measured once instead of every row being measured again after each
// re-run of the list.
class RowIndicatorHeader : public QHeaderView
{
public:
    explicit RowIndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
    }

    QSize sizeHint() const override
    {
        QAbstractItemModel *m = model();
        const int n = count();
        if (!m || n == 0)
            return QHeaderView::sizeHint();
        QSize hint(0, 0);
        QList<QString> measured;
        auto take = [&](int row) {
            const QString text = m->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
            if (measured.contains(text))
                return;
            measured.append(text);
            hint = hint.expandedTo(sectionSizeFromContents(row));
        };
        int i = 0;
        for (int checked = 0; checked < 100 && i < n; ++i) {
            if (isSectionHidden(i))
                continue;
            ++checked;
            take(i);
        }
        const int from = qMax(i, n - 100);
        for (int j = n - 1, checked = 0; j >= from && checked < 100; --j) {
            if (isSectionHidden(j))
                continue;
            ++checked;
            take(j);
        }
        return hint;
    }
};

} // namespace

DbGrid::DbGrid(QWidget *parent) : QTableView(parent)
{
    setVerticalHeader(new RowIndicatorHeader(this));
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
