#pragma once

#include "orders/Discount.h"
#include "report/OrderForm.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class CustomerCompleter;
class Database;
namespace Ui {
class TfmIn;
}

// The customer-details dialog of the print command. Created once; name, address, telephone,
// advance and delivery keep what was typed while the same order is collected (a dialog
// cancelled opens again as it was left) and start empty for the next order, while the order
// number, the deadline and the goods price are filled afresh every time the dialog opens.
class TfmIn : public QDialog
{
    Q_OBJECT
public:
    explicit TfmIn(QWidget *parent = nullptr);
    ~TfmIn() override;

    // The order the dialog is opened for: its number (0: a new order), its goods price and the
    // sum of its items (none: the goods price), which the discount is taken off. Until set, the
    // dialog offers order 0 and a goods price of 0.
    void setOrder(qint32 orderId,
                  double goodsTotal,
                  std::optional<double> itemsTotal = std::nullopt);
    // The largest discount a salesperson may give, in per cent of the items' sum, asked on OK
    // (none, or no source: no limit).
    void setDiscountLimit(std::function<std::optional<double>()> limit)
    {
        m_discountLimit = std::move(limit);
    }
    // The order register's connection: the dialog then proposes the next free order number,
    // refuses a typed number of another order (the proposed one, left as it was, moves to the
    // next free number when stored) and offers earlier customers by name.
    void setDatabase(Database *db);

    // Fills the order number from the order's (a new order: the next free number of the
    // register, never the session's mark), the deadline with today + 7 days and the goods
    // price from the order's (general form, 10 significant digits). Runs on every opening.
    void FormShow();
    // The order was stored: the next one starts with no customer, advance or delivery (an
    // earlier customer is picked from the names offered while typing).
    void startNewOrder();
    // OK: checks the goods price, advance and delivery; the first that is not a number is
    // selected, one message names its field and the dialog stays open. So does a discount that
    // is not one, or that goes beyond the limit. Otherwise keeps the goods price as confirmed
    // and closes the dialog as confirmed.
    void BitBtn1Click(); // «OK»
    // The goods price confirmed with OK since the dialog opened last (empty: not confirmed).
    std::optional<double> confirmedGoodsTotal() const { return m_confirmedTotal; }
    // What is wrong with an amount typed into the field captioned `caption` (empty: nothing).
    static QString amountProblem(const QString &caption, const QString &text);

    // The fields as the print command reads them, with the order number as OK checked it.
    CustomerInput customerInput() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DiscountUnit discountUnit() const;
    void applyDiscount();       // the discount typed: the goods price follows
    void showPriceDifference(); // the goods price typed: the discount shows the difference
    std::unique_ptr<Ui::TfmIn> m_ui;
    double m_itemsTotal = 0;
    std::function<std::optional<double>()> m_discountLimit;
    qint32 m_orderId = 0;
    double m_goodsTotal = 0;
    qint64 m_proposed = 0; // the number proposed for a new order at this opening (0: none)
    bool numberIsProposed() const;
    std::optional<double> m_confirmedTotal;
    qint64 m_checkedNumber = 0; // the order number as OK checked it (0: not checked)
    Database *m_db = nullptr;
    CustomerCompleter *m_customers = nullptr;
};
