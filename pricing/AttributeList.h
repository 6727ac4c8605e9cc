#pragma once

#include "ICalcView.h"

#include "data/TData.h"

#include <QAbstractTableModel>

// The attribute check list of the calculator: each attribute of the catalog with its name, its
// price as listed ("5 руб.", "10 %") and whether it is ticked for the shutter being priced.
// The data module fills it when its attribute query opens (IAttributeLists: every entry
// unticked); the lock page's two lists show it (names with their ticks in column Name, prices
// in column Price) once the page is built, and a tick given there comes back here; the
// calculator reads the ticks from it (attributes()). It holds no widgets and exists from
// start-up, so that what is given and ticked does not wait for the lists.
class AttributeList : public QAbstractTableModel, public IAttributeLists
{
public:
    enum Column { Name, Price, ColumnCount };

    explicit AttributeList(QObject *parent = nullptr);

    // What the calculator reads: each entry in order with its name and tick.
    QList<CalcValues::Attribute> attributes() const;
    // Ticks or unticks an entry (a row out of range: nothing happens).
    void setTicked(int row, bool ticked);

    // QAbstractItemModel. The name is ticked through Qt::CheckStateRole; it also serves as its
    // tool tip, since a long name is cut short in the list.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // IAttributeLists. The names and the prices pair up in the order given: a name goes to the
    // first entry without one, a price to the first entry without a price (an entry is added
    // when there is none).
    void clearAttributeLists() override;
    void appendAttributeName(const QString &name) override;
    void appendAttributePrice(const QString &priceText) override;

private:
    struct Entry
    {
        QString name;
        QString price;
        bool ticked = false;
    };
    // Gives the next entry of `given` (entries named, or priced, so far) its text.
    void give(qsizetype &given, QString Entry::*text, int column, const QString &value);

    QList<Entry> m_entries;
    qsizetype m_named = 0;
    qsizetype m_priced = 0;
};
