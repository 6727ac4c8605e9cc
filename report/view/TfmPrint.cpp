#include "TfmPrint.h"

#include "ReportPrinter.h"
#include "StoredOrder.h"
#include "TfmIn.h"
#include "report/OrderDrawings.h"
#include "report/OrderForm.h"
#include "report/RowSource.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "orders/OrderSession.h"
#include "text/NumText.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>

TfmPrint::TfmPrint(TData *data, QObject *parent)
    : QObject(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("fmPrint"));
    buildOrderForm(QuickRep1);
    OrderDrawings::build(QuickRepDrawings);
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
    qlSumWords = el("qlSumWords");
}

QPrinter &TfmPrint::printer()
{
    // Made when first needed (printer setup, printing): finding the print system costs
    // start-up time. Only printer setup changes the form's orientation, so the printer starts
    // as it would have at start-up.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Start-up printer settings: the default printer, one copy, all pages, no duplex.
        m_printer->setCopyCount(1);
        m_printer->setPrintRange(QPrinter::AllPages);
        m_printer->setDuplex(QPrinter::DuplexNone);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setPageOrientation(QuickRep1.orientation);
    }
    return *m_printer;
}

TfmPrint::~TfmPrint() = default;

PageSetPtr TfmPrint::generate()
{
    // The form, then the items' drawings on the pages after it (on the form's paper).
    QuickRepDrawings.orientation = QuickRep1.orientation;
    QuickRepDrawings.element(QStringLiteral("qlDrawNumber")).text = qlNZakaz->text;
    QuickRepDrawings.title = QuickRep1.title;
    const auto both = [this](IRowSource *rows) {
        std::shared_ptr<PageSet> pages = QuickRep1.generate(rows);
        OrderDrawings::Rows drawn(*rows);
        drawn.first();
        if (!drawn.eof())
            pages->append(*QuickRepDrawings.generate(&drawn));
        return pages;
    };
    std::shared_ptr<PageSet> pages;
    if (m_rows) {
        pages = both(m_rows);
    } else {
        // The order grid follows the cursor once, to the row the walk ends on.
        const DatasetControlsPause pause(m_data->QDavirid);
        DatasetRowSource rows(m_data->QDavirid);
        pages = both(&rows);
    }
    m_lastPageCount = pages->pageCount();
    return pages;
}

PageSetPtr TfmPrint::resultPages(const ResultPageHeader &h)
{
    writeResultHeader(h);
    return generate();
}

void TfmPrint::writeResultHeader(const ResultPageHeader &h)
{
    qiLogo->image = h.logo.isNull() ? QImage() : h.logo.toImage();
    qlFirmName->text = h.firmName;
    qlAdress->text = h.firmAdress;
    qlTel->text = h.firmTelephone;
    qlResult->text = moneyText2(h.totalAmount);
    // Every line that follows from the goods total shows the same state as the goods line.
    const double total = h.totalAmount + m_delivery;
    qlItogo->text = moneyText(total, 2, 10, CurrencyString());
    qlSumWords->text = sumInWordsText(total);
    qlOsatatok->text = moneyText(total - m_advance, 2, 10, CurrencyString());
}

namespace {
// What printer setup can change. Qt's print dialog writes some of it into the printer before
// it is confirmed (picking another entry of its printer list switches the printer at once),
// so a cancelled setup puts it back.
struct PrinterSettings
{
    explicit PrinterSettings(const QPrinter &p)
        : format(p.outputFormat())
        , printerName(p.printerName())
        , fileName(p.outputFileName())
        , copies(p.copyCount())
        , collate(p.collateCopies())
        , range(p.printRange())
        , pageRanges(p.pageRanges())
        , layout(p.pageLayout())
        , duplex(p.duplex())
        , color(p.colorMode())
        , source(p.paperSource())
    {}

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

namespace {
// Printer setup. Printing to a file is chosen here, while the file's name is asked at each print
// (one file per order, named after its number): the output file line that Qt's dialog shows for
// its PDF entry is hidden, and disabled, so that the dialog neither asks nor checks a name there.
class SetupDialog : public QPrintDialog
{
public:
    SetupDialog(QPrinter *printer, QWidget *parent)
        : QPrintDialog(printer, parent)
    {
        if (auto *printers = findChild<QComboBox *>(QStringLiteral("printers")))
            connect(printers, &QComboBox::currentIndexChanged, this, &SetupDialog::hideFileName);
    }

    void setVisible(bool visible) override
    {
        QPrintDialog::setVisible(visible);
        if (visible)
            hideFileName(); // the dialog shows its lines as it becomes visible
    }

private:
    void hideFileName()
    {
        for (const char *name : {"lOutput", "filename", "fileBrowser"}) {
            if (auto *w = findChild<QWidget *>(QLatin1String(name))) {
                w->setEnabled(false);
                w->hide();
            }
        }
    }
};
} // namespace

#ifdef Q_OS_WIN
namespace {
enum class PrintTarget { Printer, PdfFile, None };

// Windows's own print dialog knows its printers only (it cannot be opened for Qt's PDF writer):
// printing to a PDF file is chosen before it, in a question of the program's own.
PrintTarget askPrintTarget(QWidget *parent)
{
    const bool printers = !QPrinterInfo::availablePrinterNames().isEmpty();
    QMessageBox box(QMessageBox::Question,
                    QStringLiteral("Настройка принтера"),
                    QStringLiteral("Куда печатать бланки заказа?"),
                    QMessageBox::NoButton,
                    parent);
    box.setObjectName(QStringLiteral("printTargetBox"));
    box.setAccessibleName(QStringLiteral("Куда печатать бланки заказа"));
    if (!printers)
        box.setInformativeText(QStringLiteral("В Windows не установлен ни один принтер."));
    QPushButton *printer = box.addButton(QStringLiteral("На &принтер…"), QMessageBox::AcceptRole);
    printer->setObjectName(QStringLiteral("printToPrinter"));
    printer->setAccessibleName(QStringLiteral("На принтер"));
    printer->setEnabled(printers);
    QPushButton *pdf = box.addButton(QStringLiteral("В &файл PDF"), QMessageBox::AcceptRole);
    pdf->setObjectName(QStringLiteral("printToPdf"));
    pdf->setAccessibleName(QStringLiteral("В файл PDF"));
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("printTargetCancel"));
    cancel->setAccessibleName(QStringLiteral("Отмена"));
    box.setDefaultButton(printers ? printer : pdf);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == printer)
        return PrintTarget::Printer;
    return box.clickedButton() == pdf ? PrintTarget::PdfFile : PrintTarget::None;
}
} // namespace
#endif

void TfmPrint::setUpPrinter(QWidget *parent)
{
    QPrinter &p = printer();
    attachDefaultQueue(p);
    const PrinterSettings before(p);
#ifdef Q_OS_WIN
    switch (askPrintTarget(parent)) {
    case PrintTarget::None:
        return;
    case PrintTarget::PdfFile:
        // As the PDF entry of Qt's dialog elsewhere: the file is asked at each print.
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(suggestedPdfFile(QString()));
        return;
    case PrintTarget::Printer:
        if (p.outputFormat() == QPrinter::PdfFormat) {
            p.setOutputFileName(QString());
            p.setOutputFormat(QPrinter::NativeFormat); // the default printer
        }
        break;
    }
#endif
    SetupDialog dialog(&p, parent);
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
        before.restore(p);
        return;
    }
    // To a file: which file is asked when printing; the name kept only marks the choice.
    if (p.outputFormat() == QPrinter::PdfFormat)
        p.setOutputFileName(suggestedPdfFile(QString()));
    QuickRep1.orientation = p.pageLayout().orientation();
}

void TfmPrint::print(QWidget *parent)
{
    QPrinter &p = printer();
    attachDefaultQueue(p);
    if (!printerAvailable(p))
        throw AppError(noPrinterText());
    const PageSetPtr pages = generate();
    printPageSet(*pages, p, parent);
}

namespace {
QString askPdfFile(const QString &suggested, QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Сохранить бланк заказа"));
    dialog.setObjectName(QStringLiteral("pdfFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Файлы PDF (*.pdf)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    dialog.setDirectory(QFileInfo(suggested).absolutePath());
    dialog.selectFile(QFileInfo(suggested).fileName());
    // An existing file is replaced only after the dialog asked (Qt's default).
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

void tellSaved(const QString &text, QWidget *parent)
{
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}
} // namespace

QString TfmPrint::suggestedPdfFile(const QString &orderNumber)
{
    QString name = orderNumber.trimmed();
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("_");
    // The documents folder; the home folder where there is none (none is created).
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Заказ-%1.pdf").arg(name));
}

bool TfmPrint::printsToFile() const
{
    const QPrinter &p = const_cast<TfmPrint *>(this)->printer();
    return p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty();
}

bool TfmPrint::holdsNoItems(const OrderSession &order) const
{
    if (m_rows || !m_data)
        return false;
    return order.holdsNoItems();
}

QString TfmPrint::emptyOrderText()
{
    return OrderSession::emptyOrderText();
}

void runPrintCommand(TfmIn &customer, TfmPrint &print, OrderSession &order, QWidget *parent)
{
    if (print.holdsNoItems(order))
        throw AppError(TfmPrint::emptyOrderText());
    // The customer's details; anything but OK stops here.
    customer.setOrder(order.mark(), order.goodsTotal(), order.itemsTotal());
    if (customer.exec() != QDialog::Accepted)
        return;
    if (const std::optional<double> total = customer.confirmedGoodsTotal())
        order.setGoodsTotal(*total);
    print.printOrder(customer.customerInput(), order, parent);
}

bool TfmPrint::chooseOutputFile(const QString &orderNumber, QWidget *parent)
{
    attachDefaultQueue(printer());
    if (!printsToFile())
        return true;
    const QString suggested = suggestedPdfFile(orderNumber);
    const QString file = m_chooseFile ? m_chooseFile(suggested, parent)
                                      : askPdfFile(suggested, parent);
    if (file.isEmpty())
        return false;
    printer().setOutputFileName(file);
    return true;
}

void TfmPrint::tellWhereSaved(QWidget *parent, const QString &first)
{
    QStringList lines;
    if (!first.isEmpty())
        lines.append(first);
    if (printsToFile())
        lines.append(QStringLiteral("Бланк заказа сохранён в файл %1")
                         .arg(QDir::toNativeSeparators(printer().outputFileName())));
    if (lines.isEmpty())
        return;
    const QString text = lines.join(QLatin1Char('\n'));
    if (m_notify)
        m_notify(text, parent);
    else
        tellSaved(text, parent);
}

void TfmPrint::notify(const QString &text, QWidget *parent)
{
    if (m_notify)
        m_notify(text, parent);
    else
        tellSaved(text, parent);
}

void TfmPrint::printOrder(const CustomerInput &typed, OrderSession &order, QWidget *parent)
{
    if (holdsNoItems(order))
        throw AppError(emptyOrderText());
    // Printing to a file: the file's name first, so that a cancel leaves everything as it was.
    if (!chooseOutputFile(typed.orderNumber, parent))
        return;
    // The form's texts and the report title.
    CustomerInput in = typed;
    writeCustomerDetails(QuickRep1, in, order.goodsTotal(), CurrencyString());
    m_delivery = decimalInput(in.delivery);
    m_advance = decimalInput(in.advance);
    if (!m_data || !m_data->Db.isConnected()) {
        print(parent);
        tellWhereSaved(parent);
        return;
    }
    // A printed order is kept, under the number its sheet shows: the order is stored with its
    // items (which leave the order being collected) before the sheet is made, so that a number
    // another seat took since the dialog proposed it gives way to the next free one on the sheet
    // too. Nothing is stored while no printer can print.
    QPrinter &p = printer();
    attachDefaultQueue(p);
    if (!printerAvailable(p))
        throw AppError(noPrinterText());
    Database &db = m_data->Db;
    const OrderSession::StoredNumber stored
        = order.storeAndPrint(in, [&](const OrderSession::StoredNumber &s) {
              if (s.moved()) {
                  in.orderNumber = QString::number(s.number);
                  writeCustomerDetails(QuickRep1, in, order.goodsTotal(), CurrencyString());
              }
              // One generation for the printer, from the items as stored.
              printStoredItems(*this, db, s.number, parent);
          });
    // A number that moved is told: the salesperson may have said the typed one to the customer.
    const QString movedText = stored.moved()
                                  ? QStringLiteral(
                                        "Номер заказа %1 тем временем занял другой заказ: заказ "
                                        "сохранён и напечатан под номером %2.")
                                        .arg(stored.asked)
                                        .arg(stored.number)
                                  : QString();
    tellWhereSaved(parent, movedText);
    // The next order starts on a blank form.
    m_lastStored = stored.number;
    blankOrderTexts(QuickRep1);
    m_delivery = 0;
    m_advance = 0;
    emit orderStored(stored.number);
}
