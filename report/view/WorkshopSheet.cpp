/*
 * Prints one order's sheet for the workshop: the order is read from the database, refused if it
 * has no items, and laid out on a band report built for this call alone. The printer belongs to
 * the TfmPrint passed in, so the choices made in its printer setup apply here too.
 */
#include "WorkshopSheet.h"

#include "ReportPrinter.h"
#include "TfmPrint.h"

#include "base/AppError.h"
#include "orders/WorkshopOrder.h"
#include "report/BandReport.h"
#include "report/ProductionSheet.h"

#include <QDir>
#include <QPrinter>

QString emptyWorkshopSheetText()
{
    return QStringLiteral("В заказе нет изделий: заявку в цех печатать не из чего");
}

void printWorkshopSheet(TfmPrint &print, Database &db, qint64 number, QWidget *parent)
{
    const Production::WorkshopOrder order = WorkshopOrders::workshopOrder(db, number);
    // Tested before the file question, so that nobody names a file for a sheet that will not be
    // printed.
    if (order.items.isEmpty())
        throw AppError(emptyWorkshopSheetText());
    // Printing to a file: the file's name first, so that a cancel leaves everything as it was.
    const QString name = (order.number > 0 ? QString::number(order.number) + QLatin1Char('-')
                                           : QString())
                         + QStringLiteral("цех");
    // Order 125 passes the name «125-цех»; without a positive number it is «цех» alone.
    if (!print.chooseOutputFile(name, parent))
        return;
    QPrinter &p = print.printer();
    if (!printerAvailable(p))
        throw AppError(noPrinterText());
    BandReport sheet;
    ProductionSheet::build(sheet);
    ProductionSheet::writeOrder(sheet, order);
    ListRowSource rows = ProductionSheet::rows(order);
    printPageSet(*sheet.generate(&rows), p, parent);
    if (print.printsToFile())
        print.notify(QStringLiteral("Заявка в цех сохранена в файл %1")
                         .arg(QDir::toNativeSeparators(p.outputFileName())),
                     parent);
}
