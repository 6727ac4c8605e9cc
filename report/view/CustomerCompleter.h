#pragma once

#include "base/FirstUse.h"
#include "orders/StoredOrder.h" // proposedOrderNumber(), checkOrderNumber()

#include <QObject>

class Database;
class QAbstractItemView;
class QCompleter;
class QLineEdit;
class CustomerListModel;

// Offers the customers of earlier orders while a name is typed: each name once, shown with the
// address and telephone of its latest order; choosing one (Enter or a click) fills the name,
// address and telephone fields. The completer and its list are made when a name is first
// typed (or when asked for), not with the customer dialog at start-up.
class CustomerCompleter : public QObject
{
    Q_OBJECT
public:
    CustomerCompleter(Database *db,
                      QLineEdit *name,
                      QLineEdit *address,
                      QLineEdit *telephone,
                      QObject *parent = nullptr);
    ~CustomerCompleter() override;

    // The completer ("cmpCustomers") and its list ("lstCustomers").
    QCompleter *completer();
    QAbstractItemView *popup();

private:
    void ensureBuilt();
    void buildContents();
    void offer(const QString &typed);
    Database *m_db;
    QLineEdit *m_name, *m_address, *m_telephone;
    FirstUse m_parts;
    // Made by buildContents().
    CustomerListModel *m_model = nullptr;
    QCompleter *m_completer = nullptr;
};
