#pragma once

#include "orders/StoredOrder.h" // proposedOrderNumber(), checkOrderNumber()

#include <QObject>

class Database;
class QAbstractItemView;
class QCompleter;
class QLineEdit;
class CustomerListModel;

// Offers the customers of earlier orders while a name is typed: each name once, shown with the
// address and telephone of its latest order; choosing one (Enter or a click) fills the name,
// address and telephone fields.
class CustomerCompleter : public QObject
{
    Q_OBJECT
public:
    CustomerCompleter(Database *db, QLineEdit *name, QLineEdit *address, QLineEdit *telephone,
                      QObject *parent = nullptr);
    ~CustomerCompleter() override;

    QCompleter *completer() const { return m_completer; }
    // The completer's list, named ("lstCustomers") when first asked for.
    QAbstractItemView *popup() const;

private:
    void offer(const QString &typed);
    Database *m_db;
    QLineEdit *m_name, *m_address, *m_telephone;
    CustomerListModel *m_model;
    QCompleter *m_completer;
};
