#include "StoredOrder.h"

#include "base/AppError.h"
#include "text/NumText.h"

OrderHeader printedOrderHeader(const CustomerInput &in, double orderTotal, const QDate &taken)
{
    OrderHeader h;
    bool ok = false;
    h.number = in.orderNumber.trimmed().toLongLong(&ok);
    if (!ok || h.number < 1)
        throw AppError(QStringLiteral("Номер заказа должен быть целым числом больше нуля"));
    h.name = in.name;
    h.address = in.address;
    h.telephone = in.telephone;
    h.taken = taken;
    h.due = in.deadline;
    h.price = decimalInput(in.goodsPrice);
    h.delivery = decimalInput(in.delivery);
    h.advance = decimalInput(in.advance);
    h.remainder = h.delivery + orderTotal - h.advance;
    return h;
}

CustomerInput storedOrderInput(const OrderSummary &order)
{
    const OrderHeader &h = order.header;
    CustomerInput in;
    in.orderNumber = QString::number(h.number);
    in.name = h.name;
    in.address = h.address;
    in.telephone = h.telephone;
    in.deadline = h.due;
    in.goodsPrice = generalText(h.price, 10);
    in.advance = generalText(h.advance, 10);
    in.delivery = generalText(h.delivery, 10);
    return in;
}

double storedOrderTotal(const OrderSummary &order)
{
    return order.header.remainder - order.header.delivery + order.header.advance;
}
