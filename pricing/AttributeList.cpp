/*
 * Keeps one row per attribute with its name, price and tick, and reports changes to attached views
 * through the model signals. Names and prices arrive in separate calls, each kind with its own
 * counter, and both go through give(), which fills an existing row or appends one. A tick made in
 * a view enters by setData() and ends in setTicked(), the path a direct call takes too. Neither
 * counter may exceed the number of rows, so clearAttributeLists() resets both along with the
 * entries.
 */
#include "AttributeList.h"

AttributeList::AttributeList(QObject *parent)
    : QAbstractTableModel(parent)
{}

QList<CalcValues::Attribute> AttributeList::attributes() const
{
    QList<CalcValues::Attribute> list;
    list.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        list.append({e.name, e.ticked});
    return list;
}

void AttributeList::setTicked(int row, bool ticked)
{
    // An unchanged tick stops here, so views get no signal for it.
    if (row < 0 || row >= m_entries.size() || m_entries[row].ticked == ticked)
        return;
    m_entries[row].ticked = ticked;
    const QModelIndex i = index(row, Name);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

int AttributeList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int AttributeList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AttributeList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &e = m_entries.at(index.row());
    if (index.column() == Price)
        return role == Qt::DisplayRole ? QVariant(e.price) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return e.name;
    case Qt::CheckStateRole:
        return e.ticked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool AttributeList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Name
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // A partially checked value counts as unticked.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags AttributeList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == Name ? flags | Qt::ItemIsUserCheckable : flags;
}

void AttributeList::clearAttributeLists()
{
    beginResetModel();
    m_entries.clear();
    m_named = 0;
    m_priced = 0;
    endResetModel();
}

void AttributeList::appendAttributeName(const QString &name)
{
    give(m_named, &Entry::name, Name, name);
}

void AttributeList::appendAttributePrice(const QString &priceText)
{
    give(m_priced, &Entry::price, Price, priceText);
}

void AttributeList::give(qsizetype &given, QString Entry::*text, int column, const QString &value)
{
    // After two names and no price, the first price finds m_priced at 0 and fills row 0; a third
    // name finds m_named at 2, equal to the size, and inserts row 2.
    const int row = int(given++);
    if (row == m_entries.size()) {
        beginInsertRows({}, row, row);
        Entry e;
        e.*text = value;
        m_entries.append(std::move(e));
        endInsertRows();
        return;
    }
    m_entries[row].*text = value;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}
