/*
 * Feeds a table view with the orders a search finds, one window of up to kWindow rows at a time.
 * search() reads the first window and keeps the register and the search terms; the view then calls
 * canFetchMore() and fetchMore(), which repeat the same search from m_next downwards and append
 * what they get. m_next ties them together: above zero there is more to read, zero ends the
 * reading until the next search(). data() also marks orders that lost their row or their items.
 */
#include "OrderListModel.h"

#include "base/ErrorGuard.h"
#include "orders/OrderProgress.h"
#include "text/NumText.h"

#include <QFont>
#include <QLocale>

OrderListModel::OrderListModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void OrderListModel::search(OrderRegister *reg,
                            const QString &text,
                            const QDate &from,
                            const QDate &to)
{
    OrderRegister::Window w;
    if (reg)
        w = reg->searchWindow(text, from, to, kWindow, 0); // may throw: the list stays as it was
    // The terms change together with the rows, because fetchMore() must go on with the very search
    // that produced them. The register is not owned and has to outlive its use here, until another
    // search() replaces it.
    beginResetModel();
    m_reg = reg;
    m_text = text;
    m_from = from;
    m_to = to;
    m_rows = std::move(w.orders);
    m_next = w.continueBelow;
    endResetModel();
}

void OrderListModel::updateOrder(int row, const OrderSummary &order)
{
    // The row must exist, as nothing checks it here. The search is not run again, so the order
    // keeps its place even if it no longer matches the terms.
    m_rows[row] = order;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int OrderListModel::rowOf(qint64 number) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).header.number == number)
            return i;
    return -1;
}

int OrderListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so any valid parent gets zero; otherwise views would take the
    // cells for branches.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OrderListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const OrderSummary &o = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return index.column() == Customer || index.column() == Telephone || index.column() == Status
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // An order left half-done reads in italics, says so where the customer is named, and
    // tells what to do with it.
    if (role == Qt::FontRole && o.incomplete()) {
        QFont f;
        f.setItalic(true);
        return f;
    }
    if (role == Qt::ToolTipRole && o.incomplete())
        return incompleteText(o);
    // Complete orders asked for a font or tooltip also end here, and the empty value lets the view
    // use its defaults.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // With the order's own row gone, advance, remainder and status are left blank instead of
    // showing values nobody stored. The total is still shown.
    const bool rowless = o.missing == OrderSummary::Missing::Row;
    switch (index.column()) {
    case Number:
        return QString::number(o.header.number);
    case Date:
        return QLocale().toString(o.header.taken, QLocale::ShortFormat);
    case Customer:
        if (rowless)
            return QStringLiteral("Неполный заказ: только изделия");
        // Trimming matters when the name is empty: the text would otherwise start with the space
        // before the dash.
        if (o.incomplete())
            return QStringLiteral("%1 — неполный заказ: без изделий").arg(o.header.name).trimmed();
        return o.header.name;
    case Telephone:
        return o.header.telephone;
    case Total:
        return moneyText2(o.total());
    case Advance:
        return rowless ? QString() : moneyText2(o.header.advance);
    case Remainder:
        return rowless ? QString() : moneyText2(o.header.remainder);
    case Status:
        return rowless ? QString() : OrderProgress::statusText(o.status);
    default:
        return {};
    }
}

QString OrderListModel::incompleteText(const OrderSummary &o)
{
    switch (o.missing) {
    case OrderSummary::Missing::Row:
        return QStringLiteral("Неполный заказ: сохранение или удаление заказа № %1 было прервано, "
                              "и от него остались "
                              "только изделия, без данных заказчика. Его можно напечатать, "
                              "скопировать в текущий "
                              "заказ или удалить")
            .arg(o.header.number);
    case OrderSummary::Missing::Items:
        return QStringLiteral("Неполный заказ: сохранение или удаление заказа № %1 было прервано, "
                              "и у него нет изделий. "
                              "Его можно напечатать или удалить")
            .arg(o.header.number);
    case OrderSummary::Missing::Nothing:
        break;
    }
    return QString();
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Same order as the Column enum. A new column needs its caption here too, since the check
    // below compares with ColumnCount and not with the length of this array.
    static const char *const names[]
        = {"Номер", "Дата", "Заказчик", "Телефон", "Сумма", "Аванс", "Остаток", "Статус"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(names[section]) : QVariant();
}

bool OrderListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_next > 0 && m_reg;
}

void OrderListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Kept aside because m_next is cleared before the read. If the read throws, m_next stays 0 and
    // canFetchMore() refuses until a new search().
    const qint64 below = m_next;
    m_next = 0; // a failed read is not tried again on every paint
    // Called by the view while it lays out: an error is shown, never thrown through Qt.
    guarded([&] {
        OrderRegister::Window w = m_reg->searchWindow(m_text, m_from, m_to, kWindow, below);
        m_next = w.continueBelow;
        // The position above is taken even from an empty window, so the search can go on past it,
        // but an empty range must not be announced as inserted. With 100 rows held and 30 read,
        // the new rows are 100 to 129.
        if (!w.orders.isEmpty()) {
            beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + w.orders.size() - 1));
            m_rows.append(w.orders);
            endInsertRows();
        }
    });
    // Sent after an empty or failed read as well, so a listener can look at searching() again.
    emit windowRead();
}
