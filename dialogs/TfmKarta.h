#pragma once

#include "base/FirstUse.h"
#include "orders/OrderRegister.h"

#include <QDialog>

#include <functional>
#include <memory>

class Database;
class OrderListModel;
class OrderProgress;
class QCheckBox;
class QComboBox;
class QMenu;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The order-register window: the stored orders, newest first, found by number, customer name
// or telephone and a date range; the items of the current order below; reprint, the production
// sheet, payment, copy into the order being collected, delete; each order's status (a filter,
// a column, changed by a button's menu or the list's context menu) and its history of statuses
// and payments beside its items, a payment cancelled; the debtors.
class TfmKarta : public QDialog
{
    Q_OBJECT
public:
    explicit TfmKarta(QWidget *parent = nullptr);
    ~TfmKarta() override;

    // The connection the register reads and writes; null: the window shows nothing.
    void setDatabase(Database *db);

    // Reads the list afresh for the search field and the date range.
    void refresh();
    // The number of the order selected (0: none).
    qint64 currentNumber() const;
    // Selects an order by its number when it is in the list.
    bool selectOrder(qint64 number);

    // Commands.
    void reprint();
    void printWorkshopSheet();
    void recordPayment();
    void cancelPayment(); // the payment current in the history, after asking
    void setOrderStatus(OrderStatus status);
    void showDebtors();
    void copyIntoCurrent();
    void deleteOrder();
    // Asks for a file and writes the whole register into it as CSV (exportCsv()).
    void askExportCsv();
    // Writes the whole register into `file` as CSV with a progress dialog that can stop it; a
    // stopped export leaves `file` as it was. False when stopped.
    bool exportCsv(const QString &file);

    // The window's controls are made before it is first shown.
    void setVisible(bool visible) override;

signals:
    // The main window prints the stored order again through its print path.
    void reprintRequested(qint64 number);
    // The main window prints the stored order's production sheet «Заявка в цех».
    void workshopSheetRequested(qint64 number);
    // Items were added to the order being collected.
    void copiedIntoCurrent(qint64 number, int itemCount);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Builds the window's controls and their models unless they are built (m_parts).
    void ensureBuilt();
    void buildContents();
    void showCurrentOrder();
    void showFound();
    void continueSearch();
    void setLabel(QLabel *label, const QString &text);
    void showSteps(qint64 number);
    // Changes the current order as `change` does, showing the order as stored afterwards; where
    // the change fails (another seat changed the order meanwhile), the order is read again.
    void changeOrder(const std::function<OrderSummary(const OrderSummary &)> &change);

    std::unique_ptr<OrderRegister> m_reg;
    std::unique_ptr<OrderProgress> m_progress;
    Database *m_db = nullptr;
    bool m_continuePending = false;
    int m_ordersShown = 0; // runs of showCurrentOrder(), so that a refresh shows the order once
    FirstUse m_parts;
    // Made by buildContents().
    OrderListModel *m_orders = nullptr;
    QStandardItemModel *m_items = nullptr;
    QStandardItemModel *m_steps = nullptr;
    QLineEdit *m_search = nullptr;
    QCheckBox *m_period = nullptr;
    QDateEdit *m_from = nullptr, *m_to = nullptr;
    QComboBox *m_status = nullptr;
    QTableView *m_orderView = nullptr, *m_itemView = nullptr, *m_stepView = nullptr;
    QMenu *m_statusMenu = nullptr;
    QLabel *m_found = nullptr, *m_details = nullptr;
    QPushButton *m_reprint = nullptr, *m_sheet = nullptr, *m_payment = nullptr, *m_copy = nullptr,
                *m_delete = nullptr, *m_close = nullptr, *m_cancelPayment = nullptr,
                *m_statusButton = nullptr, *m_debtors = nullptr, *m_exportCsv = nullptr;
};
