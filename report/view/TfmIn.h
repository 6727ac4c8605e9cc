#pragma once

#include "report/OrderForm.h"

#include <QDialog>

#include <memory>

class Calculator;
class CustomerCompleter;
class Database;
class QDateEdit;
class QLineEdit;
class QPushButton;
namespace Ui { class TfmIn; }

// The customer-details dialog of the print command. Created once; name, address, telephone,
// advance and delivery keep what was typed between uses, while the order number, the deadline
// and the goods price are filled afresh every time the dialog opens.
class TfmIn : public QDialog
{
    Q_OBJECT
public:
    explicit TfmIn(QWidget *parent = nullptr);
    ~TfmIn() override;

    // The order state the dialog shows and changes: CurrentZID and OrderTotal of the
    // calculator. Without one the dialog offers order 0 and a goods price of 0.
    void setOrderState(Calculator *calc) { m_calc = calc; }
    // The order register's connection: the dialog then proposes the next free order number,
    // refuses a number of another order and offers earlier customers by name.
    void setDatabase(Database *db);

    // Fills the order number from CurrentZID, the deadline with today + 7 days and the goods
    // price from OrderTotal (general form, 10 significant digits). Runs on every opening.
    void FormShow();
    // OK: checks the goods price, advance and delivery; the first that is not a number is
    // selected, one message names its field and the dialog stays open. Otherwise stores the
    // goods price in OrderTotal and closes the dialog as confirmed.
    void BitBtn1Click();
    // What is wrong with an amount typed into the field captioned `caption` (empty: nothing).
    static QString amountProblem(const QString &caption, const QString &text);

    // The fields as the print command reads them.
    CustomerInput customerInput() const;

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    QDateEdit *DateTimePicker1;
    QPushButton *BitBtn1, *BitBtn2;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfmIn> m_ui;
    Calculator *m_calc = nullptr;
    Database *m_db = nullptr;
    CustomerCompleter *m_customers = nullptr;
};
