#pragma once

#include "orders/CustomerInput.h"
#include "orders/OrderRegister.h"

class Database;

// The order number the customer dialog proposes: the next free one of the register.
qint64 proposedOrderNumber(Database &db);
// Checks a typed order number (OrderRegister::numberFromText()): a whole number above 0 that no
// other order than `ownNumber` holds (unless `mayMove`: a proposed number, which gives way to the
// next free one when it is stored). Returns the number; throws the Russian text otherwise.
qint64 checkOrderNumber(Database &db, const QString &text, qint64 ownNumber, bool mayMove = false);

// The order header as the order form prints it from the customer dialog's fields: the number,
// customer, deadline, goods price, delivery and advance as typed (the number as the dialog
// checked it, else read from its text), the remainder as printed
// (delivery + orderTotal - advance), taken on `taken`. A number that is not a whole number
// above 0, or money that is not a number, fails with a Russian text.
OrderHeader printedOrderHeader(const CustomerInput &in, double orderTotal, const QDate &taken);

// The customer dialog's fields that print a stored order as it was stored, and the order
// total that gives back its stored remainder.
CustomerInput storedOrderInput(const OrderSummary &order);
double storedOrderTotal(const OrderSummary &order);
