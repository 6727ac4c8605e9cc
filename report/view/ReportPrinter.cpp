/*
 * Prints a finished page set on a QPrinter, checking first that it has somewhere to go.
 * printPageSet first lets attachDefaultQueue replace an unnamed PDF output with a real queue, and
 * only then asks printerAvailable, so a queue added since setup is picked up. The caller's printer
 * is changed in place and keeps its queue, A4 size and zero margins afterwards.
 */
#include "ReportPrinter.h"

#include "base/AppError.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

bool printerAvailable(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return true;
    return !QPrinterInfo::availablePrinters().isEmpty();
}

QString noPrinterText()
{
    // Shown to the salesperson, so in the language of the interface.
    return QStringLiteral("Принтер не установлен. Бланк заказа можно напечатать в файл PDF: "
                          "выберите его в меню «Настройки» → «Настройка принтера»");
}

void attachDefaultQueue(QPrinter &printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return;
    QString name = QPrinterInfo::defaultPrinterName();
    // The system may have queues with none marked as default; the first one listed then serves.
    if (name.isEmpty()) {
        const QStringList names = QPrinterInfo::availablePrinterNames();
        if (!names.isEmpty())
            name = names.first();
    }
    if (!name.isEmpty())
        printer.setPrinterName(name);
}

void printPageSet(const PageSet &pages, QPrinter &printer, QWidget *parent)
{
    attachDefaultQueue(printer);
    if (!printerAvailable(printer))
        throw AppError(noPrinterText());

    int from = 1;
    int to = pages.pageCount();
    // Pages count from 1, and a last page of 0 means up to the end. With 3 pages, a range of 2 to
    // 9 prints 2 and 3, while 5 to 6 becomes 5 to 3 and is refused below.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(pages.pageCount(), printer.toPage() > 0 ? printer.toPage() : to);
    }
    if (from > to) {
        throw AppError(
            QStringLiteral("Выбранных страниц с %1 по %2 нет в бланке заказа: в нём страниц — %3")
                .arg(printer.fromPage())
                .arg(printer.toPage())
                .arg(pages.pageCount()));
    }

    // The page layout is set before the painter begins, as the first page opens with it.
    printer.setDocName(pages.title);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(pages.orientation);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Copies that the print system does not make are drawn here.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());

    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString target = printer.outputFormat() == QPrinter::PdfFormat
                                   ? printer.outputFileName()
                                   : printer.printerName();
        throw AppError(QStringLiteral("Не удалось начать печать на «%1»").arg(target));
    }

    // Pages 2 to 3 in two copies make 4 steps.
    const int total = (to - from + 1) * copies;
    QProgressDialog progress(QStringLiteral("Печать..."), QString(), 0, total, parent);
    progress.setWindowTitle(pages.title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(true);
    progress.setValue(0);

    int done = 0;
    for (int c = 0; c < copies; ++c) {
        for (int page = from; page <= to; ++page) {
            // begin() has already opened the first sheet; a new page here would leave it blank.
            if (done > 0)
                printer.newPage();
            pages.paintPage(painter, page - 1);
            progress.setValue(++done);
        }
    }
    painter.end();
}
