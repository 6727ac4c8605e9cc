#pragma once

#include "orders/OrderRegister.h"

#include <QAbstractTableModel>
#include <QDate>

// The register's order list: the orders a search finds, newest first, read one window at a
// time as the view scrolls (fetchMore), never the whole history at once.
class OrderListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Number,
        Date,
        Customer,
        Telephone,
        Total,
        Advance,
        Remainder,
        Status,
        ColumnCount
    };
    static constexpr int kWindow = 100;

    explicit OrderListModel(QObject *parent = nullptr);

    // Runs a search afresh; null register: an empty list.
    void search(OrderRegister *reg, const QString &text, const QDate &from, const QDate &to);
    // The order of a row (valid rows only).
    const OrderSummary &order(int row) const { return m_rows.at(row); }
    // Whether older orders are still to be looked at.
    bool searching() const { return m_next > 0; }
    // Replaces the stored values of one row (after a payment).
    void updateOrder(int row, const OrderSummary &order);
    // The row of an order number, -1 when it is not read.
    int rowOf(qint64 number) const;
    // For an order left half-done, what is missing and what can be done with it (else empty).
    static QString incompleteText(const OrderSummary &order);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section,
                        Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A further window was read (the list may have grown).
    void windowRead();

private:
    OrderRegister *m_reg = nullptr;
    QString m_text;
    QDate m_from, m_to;
    QList<OrderSummary> m_rows;
    qint64 m_next = 0; // where the next window starts; 0: the history is read to its end
};
