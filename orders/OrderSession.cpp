#include "OrderSession.h"

#include "StoredOrder.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "store/Connection.h"
#include "store/StoredNames.h"
#include "text/Currency.h"

namespace F = StoredNames::Fields;
namespace P = StoredNames::Params;

OrderSession::OrderSession(TData &data)
    : m_data(data)
{}

void OrderSession::takeMark()
{
    if (m_data.Db.isConnected())
        m_mark = m_data.Db.connection().sessionOrderMark();
}

void OrderSession::ensureOpen()
{
    if (m_data.Db.isConnected() && m_data.Davirid.isActive())
        return;
    // Taken also when opening fails after connecting (tables that cannot be written).
    struct TakeMark
    {
        OrderSession &s;
        ~TakeMark() { s.takeMark(); }
    } take{*this};
    m_data.OpenData();
}

void OrderSession::addItem(const NewItem &item)
{
    ensureOpen();
    Table &items = m_data.Davirid;
    items.insert();
    try {
        items.fieldByName(F::itemOrderId).setAsInteger(m_mark);
        items.fieldByName(F::itemWidth).setAsInteger(item.width);
        items.fieldByName(F::itemHeight).setAsInteger(item.height);
        items.fieldByName(F::itemProfile).setAsString(item.profile);
        items.fieldByName(F::itemMechanism).setAsString(item.mechanism);
        items.fieldByName(F::itemLock).setAsString(item.lock);
        if (!item.attributes.isEmpty())
            items.fieldByName(F::itemAttributes).setAsString(item.attributes);
        items.fieldByName(F::itemPrice).setAsCurrency(Currency::fromDouble(item.price));
        if (!item.color.isEmpty())
            items.fieldByName(F::itemColor).setAsString(item.color);
        items.post();
    } catch (...) {
        // Drop the begun row: left in place it would be posted, and refused, by the next insert.
        try {
            items.cancel();
        } catch (...) {
        }
        throw;
    }
}

void OrderSession::reloadItems()
{
    ensureOpen();
    Query &list = m_data.QDavirid;
    // The order grid shows the list once: re-run, walked for the total.
    const DatasetControlsPause pause(list);
    list.close();
    list.paramByName(P::orderId).setAsInteger(m_mark);
    list.open();
    recountTotal();
}

double OrderSession::recountTotal()
{
    Query &list = m_data.QDavirid;
    // The order grid follows the cursor once, to the row the walk ends on.
    const DatasetControlsPause pause(list);
    list.first();
    const Field price = list.fieldByName(F::itemPrice);
    double sum = 0.0;
    while (!list.eof()) {
        sum += price.asCurrency().toDouble();
        list.next();
    }
    m_goodsTotal = sum;
    m_itemsTotal = sum;
    if (m_showTotal)
        m_showTotal(sum);
    return sum;
}

void OrderSession::relist()
{
    Query &list = m_data.QDavirid;
    const DatasetControlsPause pause(list);
    list.close();
    list.open();
}

void OrderSession::setCurrentItemPrice(double price)
{
    ensureOpen();
    Query &change = m_data.QChenge;
    change.paramByName(P::price).setAsCurrency(Currency::fromDouble(price));
    change.paramByName(P::id).setAsInteger(variantToInteger(m_data.QDavirid.fieldValue(F::id)));
    change.execSQL();
    const DatasetControlsPause pause(m_data.QDavirid);
    relist();
    recountTotal();
}

void OrderSession::deleteCurrentItem()
{
    ensureOpen();
    Query &list = m_data.QDavirid;
    const qint32 id = list.fieldByName(F::id).asInteger();
    m_data.QDelRol.paramByName(P::id).setAsInteger(id);
    m_data.QDelRol.execSQL();
    const DatasetControlsPause pause(list);
    relist();
    recountTotal();
}

bool OrderSession::holdsNoItems() const
{
    if (!m_data.Db.isConnected())
        return false;
    return OrderRegister(m_data.Db).items(m_mark).isEmpty();
}

void OrderSession::discard()
{
    // Data that was never opened (its folder is another program's, say) holds no item of
    // this program: nothing is deleted, nor opened to be deleted.
    if (!m_data.Db.isConnected())
        return;
    m_data.QDelZak.paramByName(P::orderId).setAsInteger(m_mark);
    try {
        m_data.QDelZak.execSQL();
    } catch (const AppError &) {
        // Tables that cannot be written cannot lose anything either: the items stay stored as
        // they were, and the data closes. Any other failure keeps them, and the data, open.
        if (m_data.Db.writeProblem().isEmpty())
            throw;
    }
    m_data.CloseData();
}

QString OrderSession::emptyOrderText()
{
    return QStringLiteral("В заказе нет изделий: пустой заказ не сохраняется и не печатается");
}

OrderSession::StoredNumber OrderSession::storeAndPrint(const CustomerInput &customer,
                                                       const Printer &print)
{
    if (holdsNoItems())
        throw AppError(emptyOrderText());
    Database &db = m_data.Db;
    OrderRegister reg(db);
    const OrderHeader header = printedOrderHeader(customer, m_goodsTotal, QDate::currentDate());
    StoredNumber stored;
    stored.asked = header.number;
    // The number the customer dialog proposed may have gone to another seat since; one the
    // salesperson typed (and may have told the customer) is never changed.
    stored.number = reg.storeOrder(header,
                                   m_mark,
                                   customer.numberProposed ? OrderRegister::TakenNumber::TakeNext
                                                           : OrderRegister::TakenNumber::Refuse);
    try {
        print(stored);
    } catch (const AppError &e) {
        // Not printed: the order is taken back and its items are the order being collected again.
        try {
            reg.withdrawOrder(stored.number, m_mark);
        } catch (const AppError &undo) {
            relist();
            throw AppError(QStringLiteral("%1. %2. Напечатайте его из журнала заказов")
                               .arg(e.text(), undo.text()));
        }
        relist();
        throw;
    }
    reloadItems();
    return stored;
}
