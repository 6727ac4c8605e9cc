#include "StoredOrder.h"

#include "TfmPrint.h"

#include "base/AppError.h"
#include "store/Database.h"
#include "text/NumText.h"
#include "dataset/Query.h"
#include "data/TData.h"
#include "store/StoredNames.h"
#include "report/BandReport.h"
#include "report/RowSource.h"

namespace {

// The form's elements that a print command writes, kept and put back around a reprint.
const char *const kOrderElements[] = {"qlNZakaz", "qlNZakazHead", "qlName",     "qlAdresZak", "qlTelephon", "qlTime",
                                      "qlResult", "qlDostavka",   "qlItogo",    "qlSumWords", "qlAvans",    "qlOsatatok"};

class KeptTexts
{
public:
    explicit KeptTexts(BandReport &form) : m_form(form), m_title(form.title)
    {
        for (const char *name : kOrderElements)
            m_texts.append(form.element(QLatin1String(name)).text);
    }
    ~KeptTexts()
    {
        int i = 0;
        for (const char *name : kOrderElements)
            m_form.element(QLatin1String(name)).text = m_texts.at(i++);
        m_form.title = m_title;
    }
    KeptTexts(const KeptTexts &) = delete;
    KeptTexts &operator=(const KeptTexts &) = delete;

private:
    BandReport &m_form;
    QString m_title;
    QStringList m_texts;
};

} // namespace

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

qint64 storePrintedOrder(Database &db, const CustomerInput &in, double orderTotal, qint64 fromNumber,
                         const QDate &taken)
{
    OrderRegister reg(db);
    // The number the customer dialog proposed may have gone to another seat since; one the
    // salesperson typed (and may have told the customer) is never changed.
    return reg.storeOrder(printedOrderHeader(in, orderTotal, taken), fromNumber,
                          in.numberProposed ? OrderRegister::TakenNumber::TakeNext : OrderRegister::TakenNumber::Refuse);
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

void printStoredItems(TfmPrint &print, Database &db, qint64 number, QWidget *parent)
{
    Query items(&db, QStringLiteral("QKDavirid"), {QString(StoredNames::Sql::orderItems)}, itemQueryFields());
    items.paramByName(QString(StoredNames::Params::orderId)).setAsInteger(qint32(number));
    items.open();
    DatasetRowSource rows(items);
    struct RowsBack
    {
        TfmPrint &p;
        ~RowsBack() { p.setRowSource(nullptr); }
    } back{print};
    print.setRowSource(&rows);
    print.print(parent);
}

void blankOrderTexts(BandReport &form)
{
    BandReport blank;
    buildOrderForm(blank);
    for (const char *name : kOrderElements)
        form.element(QLatin1String(name)).text = blank.element(QLatin1String(name)).text;
    form.title = blank.title;
}

void reprintStoredOrder(TfmPrint &print, Database &db, qint64 number, QWidget *parent)
{
    const OrderSummary order = OrderRegister(db).order(number);
    // Printing to a file asks for the name first, as the first print did; a cancel prints nothing.
    if (!print.chooseOutputFile(QString::number(number), parent))
        return;
    BandReport &form = print.QuickRep1;
    const KeptTexts kept(form);
    // Lines the stored order leaves empty print as the blank form has them.
    blankOrderTexts(form);
    writeCustomerDetails(form, storedOrderInput(order), storedOrderTotal(order), CurrencyString());
    printStoredItems(print, db, number, parent);
    print.tellWhereSaved(parent);
}
