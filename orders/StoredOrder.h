#pragma once

#include "orders/CustomerInput.h"
#include "orders/OrderRegister.h"

// The order header as the order form prints it from the customer dialog's fields: the number,
// customer, deadline, goods price, delivery and advance as typed, the remainder as printed
// (delivery + orderTotal - advance), taken on `taken`. A number that is not a whole number
// above 0, or money that is not a number, fails with a Russian text.
OrderHeader printedOrderHeader(const CustomerInput &in, double orderTotal, const QDate &taken);

// The customer dialog's fields that print a stored order as it was stored, and the order
// total that gives back its stored remainder.
CustomerInput storedOrderInput(const OrderSummary &order);
double storedOrderTotal(const OrderSummary &order);
