#include "StoredOrder.h"

#include "TfmPrint.h"

#include "data/TData.h"
#include "dataset/Query.h"
#include "report/BandReport.h"
#include "report/RowSource.h"
#include "store/Database.h"
#include "store/StoredNames.h"
#include "text/NumText.h"

void printStoredItems(TfmPrint &print, Database &db, qint64 number, QWidget *parent)
{
    Query items(&db,
                QStringLiteral("QKDavirid"),
                SqlDialect::Statement::OrderItems,
                itemQueryFields());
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

void reprintStoredOrder(TfmPrint &print, Database &db, qint64 number, QWidget *parent)
{
    const OrderSummary order = OrderRegister(db).order(number);
    // Printing to a file asks for the name first, as the first print did; a cancel prints nothing.
    if (!print.chooseOutputFile(QString::number(number), parent))
        return;
    BandReport &form = print.QuickRep1;
    const KeptOrderTexts kept(form);
    // Lines the stored order leaves empty print as the blank form has them.
    blankOrderTexts(form);
    writeCustomerDetails(form, storedOrderInput(order), storedOrderTotal(order), CurrencyString());
    printStoredItems(print, db, number, parent);
    print.tellWhereSaved(parent);
}
