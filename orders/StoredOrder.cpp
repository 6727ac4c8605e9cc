/*
 * Converts between the customer dialog's text fields and an order header, in both directions, and
 * proposes or checks order numbers through OrderRegister. storedOrderInput() and
 * storedOrderTotal() undo printedOrderHeader(), so the formula for the remainder must be changed
 * in both places together.
 */
#include "StoredOrder.h"

#include "base/AppError.h"
#include "store/Database.h"
#include "text/NumText.h"

OrderHeader printedOrderHeader(const CustomerInput &in, double orderTotal, const QDate &taken)
{
    OrderHeader h;
    // The number as the customer dialog checked it; read here only where nobody checked it.
    h.number = in.checkedNumber > 0 ? in.checkedNumber
                                    : OrderRegister::numberFromText(in.orderNumber);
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

qint64 proposedOrderNumber(Database &db)
{
    return OrderRegister(db).nextFreeNumber();
}

qint64 checkOrderNumber(Database &db, const QString &text, qint64 ownNumber, bool mayMove)
{
    const qint64 n = OrderRegister::numberFromText(text);
    // With mayMove the register is not asked, but the text must still parse as a number.
    if (!mayMove && OrderRegister(db).numberBelongsToOtherOrder(n, ownNumber))
        throw AppError(OrderRegister::takenNumberText(n));
    return n;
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
    // The remainder formula solved for the order total: delivery 300, total 5000 and advance 1000
    // leave 4300, and 4300 - 300 + 1000 gives 5000 again.
    return order.header.remainder - order.header.delivery + order.header.advance;
}
