#include "ColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {
// The rows measured: enough for any list that fits a screen; a longer list keeps the widths
// of its first rows.
constexpr int kRowsMeasured = 200;
} // namespace

ColumnFitter::ColumnFitter(QTableView *view, QList<FitColumn> columns)
    : QObject(view)
    , m_view(view)
    , m_columns(std::move(columns))
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this); // narrower when a scroll bar comes up
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting)
            m_sizedByUser = true;
    });
    watchModel();
    fit();
}

void ColumnFitter::watchModel()
{
    QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::schedule);
}

bool ColumnFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view || watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::Show:
            fit();
            break;
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            schedule();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// A list re-run or walked changes its rows and texts many times in one go: the columns are
// fitted once, when the program is idle again.
void ColumnFitter::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        fit();
    });
}

// The width the column's title and texts take, with the margins the header and the cells draw
// around them.
int ColumnFitter::textWidth(int column) const
{
    QAbstractItemModel *model = m_view->model();
    const FitColumn &c = m_columns.at(column);
    QHeaderView *header = m_view->horizontalHeader();
    const QFontMetrics cellFont(m_view->font());
    const int cellMargins
        = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1);
    int width = std::max(0, header->sectionSizeHint(column));
    if (!c.widest.isEmpty())
        width = std::max(width, cellFont.horizontalAdvance(c.widest) + cellMargins);
    const QString fontKey = m_view->font().key();
    if (fontKey != m_measuredFont
        || m_textWidths.size() > 4 * kRowsMeasured * std::max<qsizetype>(1, m_columns.size())) {
        m_textWidths.clear();
        m_measuredFont = fontKey;
    }
    const int rows = std::min(model->rowCount(), kRowsMeasured);
    for (int row = 0; row < rows; ++row) {
        const QString text = model->index(row, column).data().toString();
        auto it = m_textWidths.find(text);
        if (it == m_textWidths.end())
            it = m_textWidths.insert(text, cellFont.horizontalAdvance(text));
        width = std::max(width, *it + cellMargins);
    }
    return width;
}

void ColumnFitter::fit()
{
    QAbstractItemModel *model = m_view->model();
    if (m_fitting || m_sizedByUser || !model)
        return;
    m_fitting = true;
    const int n = std::min<int>(int(m_columns.size()), model->columnCount());
    QList<int> widths(n, 0), floors(n, 0);
    int amounts = 0, texts = 0, textFloors = 0;
    for (int i = 0; i < n; ++i) {
        const FitColumn &c = m_columns.at(i);
        if (m_view->isColumnHidden(i))
            continue;
        if (c.amount) {
            widths[i] = std::max(c.width, textWidth(i));
            amounts += widths[i];
            continue;
        }
        floors[i] = std::max(0, m_view->horizontalHeader()->sectionSizeHint(i)); // the title, whole
        widths[i] = std::max(c.width > 0 ? c.width : textWidth(i), floors[i]);
        texts += widths[i];
        textFloors += floors[i];
    }
    // The text columns share what the amounts leave of the grid's width, in proportion to their
    // widths: more when there is room to spare, less (down to their titles) when there is not.
    const int rest = m_view->viewport()->width() - amounts;
    if (texts > 0 && rest != texts && rest >= textFloors) {
        const bool grow = rest > texts;
        const int from = grow ? 0 : textFloors; // what stays fixed while the rest is shared
        const int pool = texts - from;
        int left = rest - from;
        int last = -1;
        for (int i = 0; i < n; ++i) {
            if (m_columns.at(i).amount || m_view->isColumnHidden(i))
                continue;
            const int base = grow ? widths[i] : widths[i] - floors[i];
            const int share = pool > 0 ? int(qint64(rest - from) * base / pool) : 0;
            widths[i] = (grow ? 0 : floors[i]) + share;
            left -= share;
            last = i;
        }
        if (last >= 0)
            widths[last] += left; // the rounding's remainder
    }
    for (int i = 0; i < n; ++i)
        if (!m_view->isColumnHidden(i) && m_view->columnWidth(i) != widths[i])
            m_view->setColumnWidth(i, widths[i]);
    m_fitting = false;
}
