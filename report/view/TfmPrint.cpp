#include "TfmPrint.h"

#include "report/OrderForm.h"
#include "QRPreview.h"
#include "ReportPrinter.h"
#include "report/RowSource.h"
#include "StoredOrder.h"
#include "TfmIn.h"

#include "data/AppError.h"
#include "data/NumText.h"
#include "data/TData.h"
#include "pricing/Calculator.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>

TfmPrint::TfmPrint(TData *data, QWidget *parent)
    : QWidget(parent), m_data(data), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("fmPrint"));
    // A holder only: a window of its own that is never shown, not a child of its owner's face.
    setWindowFlag(Qt::Window);
    buildOrderForm(QuickRep1);
    auto el = [this](const char *name) { return &QuickRep1.element(QLatin1String(name)); };
    qlFirmName = el("qlFirmName");
    qlAdress = el("qlAdress");
    qlTel = el("qlTel");
    qiLogo = el("qiLogo");
    qlNZakaz = el("qlNZakaz");
    qlNZakazHead = el("qlNZakazHead");
    qlName = el("qlName");
    qlAdresZak = el("qlAdresZak");
    qlTelephon = el("qlTelephon");
    qlTime = el("qlTime");
    qlResult = el("qlResult");
    qlDostavka = el("qlDostavka");
    qlItogo = el("qlItogo");
    qlAvans = el("qlAvans");
    qlOsatatok = el("qlOsatatok");

    // Start-up printer settings: the default printer, one copy, all pages, no duplex.
    m_printer->setCopyCount(1);
    m_printer->setPrintRange(QPrinter::AllPages);
    m_printer->setDuplex(QPrinter::DuplexNone);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageOrientation(QuickRep1.orientation);
}

TfmPrint::~TfmPrint() = default;

PageSetPtr TfmPrint::generate()
{
    std::shared_ptr<PageSet> pages;
    if (m_rows) {
        pages = QuickRep1.generate(m_rows);
    } else {
        DatasetRowSource rows(m_data->QDavirid);
        pages = QuickRep1.generate(&rows);
    }
    m_lastPageCount = pages->pageCount();
    return pages;
}

void TfmPrint::KWizardInteriorPage4Page(const ResultPageHeader &h, QRPreview *QRPreview1)
{
    qiLogo->image = h.logo.isNull() ? QImage() : h.logo.toImage();
    qlFirmName->text = h.firmName;
    qlAdress->text = h.firmAdress;
    qlTel->text = h.firmTelephone;
    qlResult->text = h.total;
    QuickRep1Preview(generate(), QRPreview1);
}

void TfmPrint::QuickRep1Preview(PageSetPtr pages, QRPreview *QRPreview1)
{
    if (QRPreview1)
        QRPreview1->setPageSet(std::move(pages));
}

namespace {
// What printer setup can change. Qt's print dialog writes some of it into the printer before
// it is confirmed (picking another entry of its printer list switches the printer at once),
// so a cancelled setup puts it back.
struct PrinterSettings
{
    explicit PrinterSettings(const QPrinter &p)
        : format(p.outputFormat()), printerName(p.printerName()), fileName(p.outputFileName()),
          copies(p.copyCount()), collate(p.collateCopies()), range(p.printRange()),
          pageRanges(p.pageRanges()), layout(p.pageLayout()), duplex(p.duplex()),
          color(p.colorMode()), source(p.paperSource())
    {
    }

    void restore(QPrinter &p) const
    {
        const auto place = [&] {
            if (format == QPrinter::NativeFormat)
                p.setPrinterName(printerName);
            else
                p.setOutputFormat(QPrinter::PdfFormat);
        };
        place();
        if (p.outputFileName() != fileName) {
            p.setOutputFileName(fileName); // may switch the output format
            place();
        }
        p.setCopyCount(copies);
        p.setCollateCopies(collate);
        p.setPrintRange(range);
        p.setPageRanges(pageRanges);
        p.setPageLayout(layout);
        p.setDuplex(duplex);
        p.setColorMode(color);
        p.setPaperSource(source);
    }

    QPrinter::OutputFormat format;
    QString printerName, fileName;
    int copies;
    bool collate;
    QPrinter::PrintRange range;
    QPageRanges pageRanges;
    QPageLayout layout;
    QPrinter::DuplexMode duplex;
    QPrinter::ColorMode color;
    QPrinter::PaperSource source;
};
} // namespace

void TfmPrint::N7Click(QWidget *parent)
{
    attachDefaultQueue(*m_printer);
    const PrinterSettings before(*m_printer);
    QPrintDialog dialog(m_printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Настройка принтера"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintShowPageSize);
    if (m_lastPageCount > 0)
        dialog.setMinMax(1, m_lastPageCount);
    // Setup only stores the choice; its confirm button must not read as a print command.
    for (auto *box : dialog.findChildren<QDialogButtonBox *>()) {
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    }
    if (dialog.exec() != QDialog::Accepted) {
        before.restore(*m_printer);
        return;
    }
    QuickRep1.orientation = m_printer->pageLayout().orientation();
}

void TfmPrint::print(QWidget *parent)
{
    attachDefaultQueue(*m_printer);
    if (!printerAvailable(*m_printer))
        throw AppError(noPrinterText());
    const PageSetPtr pages = generate();
    printPageSet(*pages, *m_printer, parent);
}

void TfmPrint::SpeedButton1Click(TfmIn *fmIn, Calculator &calc, QWidget *parent)
{
    // 1. The customer's details; anything but OK stops here.
    fmIn->setOrderState(&calc);
    if (fmIn->exec() != QDialog::Accepted)
        return;
    // 2.-9. The form's texts and the report title.
    writeCustomerDetails(QuickRep1, fmIn->customerInput(), calc.OrderTotal, CurrencyString());
    // 10. One generation for the printer.
    print(parent);
    // Then a printed order is kept: stored with its items, which leave the order being collected.
    if (m_data && m_data->Db.isConnected()) {
        const qint64 number = storePrintedOrder(m_data->Db, fmIn->customerInput(), calc.OrderTotal, calc.CurrentZID);
        m_data->QDavirid.close();
        m_data->QDavirid.open();
        calc.CalcOrderTotal();
        emit orderStored(number);
    }
}
