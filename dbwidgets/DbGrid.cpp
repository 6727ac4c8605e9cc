#include "DbGrid.h"

#include "ColumnFit.h"

#include "base/ErrorGuard.h"
#include "dataset/Dataset.h"
#include "text/NumText.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>

namespace {

// The row indicator column. Its width is QHeaderView's own (the largest section over the
// first and the last 100 rows), but every row's text is the mark or nothing, so each
// distinct text is measured once instead of every row being measured again after each
// re-run of the list.
// The mark (the model's "▶") is drawn as a filled triangle of the header's text colour, the
// size of the glyph: the window fonts have no such glyph, and measuring or drawing it as text
// made every grid's font look through the system's fonts for one that has it.
class RowIndicatorHeader : public QHeaderView
{
public:
    explicit RowIndicatorHeader(QWidget *parent)
        : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logicalIndex);
        const bool marked = isMarked(logicalIndex);
        opt.text.clear();
        QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
        if (marked)
            size.rwidth() += style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, this) + markSide()
                             + 2;
        return size;
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logicalIndex);
        opt.rect = rect;
        const bool marked = isMarked(logicalIndex);
        opt.text.clear();
        // The style leaves the painter clipped to nothing where it found no clip to restore.
        painter->save();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
        if (!marked)
            return;
        const qreal side = markSide();
        const QPointF topLeft(rect.x() + (rect.width() - side) / 2.0,
                              rect.y() + (rect.height() - side) / 2.0);
        const QPointF corners[3] = {topLeft,
                                    topLeft + QPointF(0, side),
                                    topLeft + QPointF(side, side / 2.0)};
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(opt.palette.brush(QPalette::ButtonText));
        painter->drawPolygon(corners, 3);
        painter->restore();
    }

private:
    bool isMarked(int logicalIndex) const
    {
        return model()
               && !model()
                       ->headerData(logicalIndex, Qt::Vertical, Qt::DisplayRole)
                       .toString()
                       .isEmpty();
    }

    // The glyph's ink in the window font, about two thirds of a line; as text it took a pixel
    // more on either side.
    int markSide() const { return qMax(5, qRound(fontMetrics().height() * 0.65)); }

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

DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent)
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
    delete m_fitter;
    m_model = new DatasetModel(dataset, columns, this);
    setModel(m_model);
    // Amounts (right-aligned by the model) take the width their largest value needs, at least
    // nine digits with the currency suffix for money; the text columns share the rest.
    QList<FitColumn> fit;
    for (int i = 0; i < columns.size(); ++i) {
        FitColumn c;
        c.width = columns[i].width > 0 ? columns[i].width : DefaultColumnWidth;
        setColumnWidth(i, c.width);
        const int field = dataset ? dataset->fieldIndex(columns[i].field) : -1;
        if (field >= 0) {
            const FieldType type = dataset->fieldDefs().at(field).type;
            c.amount = type != FieldType::String && type != FieldType::Memo
                       && type != FieldType::Boolean && type != FieldType::Date;
            if (type == FieldType::Money)
                c.widest = moneyDisplayText(-999999999.99);
        }
        fit.append(c);
    }
    m_fitter = new ColumnFitter(this, fit);
    connect(m_model, &DatasetModel::currentRowChanged, this, &DbGrid::followDataset);
    updateFirstRows();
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
        p.setColor(g,
                   QPalette::Highlight,
                   shown ? standard.color(QPalette::Active, QPalette::Highlight)
                         : p.color(g, QPalette::Base));
        p.setColor(g,
                   QPalette::HighlightedText,
                   shown ? standard.color(QPalette::Active, QPalette::HighlightedText)
                         : p.color(g, QPalette::Text));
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

void DbGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateFirstRows();
}

// The rows read when the list is re-run: as many as the viewport holds and a margin, so that
// the last row read lies below the visible ones (the view reads on when it comes into sight).
void DbGrid::updateFirstRows()
{
    if (!m_model)
        return;
    constexpr int kMarginRows = 8;
    const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
    const int height = qMax(viewport()->height(), this->height());
    m_model->setFirstRows((height + rowHeight - 1) / rowHeight + kMarginRows);
}

void DbGrid::followDataset(int row)
{
    if (!m_model || !selectionModel())
        return;
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const int column = currentIndex().isValid() ? currentIndex().column()
                                                    : horizontalHeader()->logicalIndex(0);
        const QModelIndex idx = m_model->index(row, column);
        selectionModel()->setCurrentIndex(idx,
                                          QItemSelectionModel::ClearAndSelect
                                              | QItemSelectionModel::Rows);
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
