#pragma once

#include "orders/OrderRegister.h"
#include "report/OrderForm.h"

class BandReport;
class Database;
class QWidget;
class TfmPrint;

// The order header as the order form prints it from the customer dialog's fields: the number,
// customer, deadline, goods price, delivery and advance as typed, the remainder as printed
// (delivery + orderTotal - advance), taken on `taken`. A number that is not a whole number
// above 0, or money that is not a number, fails with a Russian text.
OrderHeader printedOrderHeader(const CustomerInput &in, double orderTotal, const QDate &taken);

// Stores the order just printed: its header and the items carrying `fromNumber` (the current
// order's mark, or the number of the stored order printed again). A new order whose proposed
// number another order took since the dialog proposed it is stored under the next free number;
// a typed number that another order holds is refused. Returns the number stored.
qint64 storePrintedOrder(Database &db, const CustomerInput &in, double orderTotal, qint64 fromNumber,
                         const QDate &taken = QDate::currentDate());

// Prints the form of `print` as its texts stand, with the items of the stored order `number`
// as its rows, through the kept printer settings.
void printStoredItems(TfmPrint &print, Database &db, qint64 number, QWidget *parent);

// The customer dialog's fields that print a stored order as it was stored, and the order
// total that gives back its stored remainder.
CustomerInput storedOrderInput(const OrderSummary &order);
double storedOrderTotal(const OrderSummary &order);

// Puts the form's order lines (number, customer, deadline, money) and its title back as the
// blank form has them: what the form shows for an order not printed yet.
void blankOrderTexts(BandReport &form);

// Prints a stored order again through the form of `print` with its kept printer settings:
// the order's own header texts and items. The form's customer lines are put back as they were
// afterwards, so that the order being collected prints as before.
void reprintStoredOrder(TfmPrint &print, Database &db, qint64 number, QWidget *parent);
