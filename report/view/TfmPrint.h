#pragma once

#include "report/BandReport.h"
#include "report/PageSet.h"

#include <QObject>
#include <QPixmap>

#include <functional>
#include <memory>

class IRowSource;
class OrderSession;
class QPrinter;
class QWidget;
class TData;
class TfmIn;
struct CustomerInput;

// What the result page shows in the order form's header.
struct ResultPageHeader
{
    QPixmap logo;
    QString firmName, firmAdress, firmTelephone;
    double totalAmount = 0; // the goods total of the order being collected
};

// The holder of the order form QuickRep1 and of the printer settings. The form and its element
// texts live for the whole run; a text written into an element stays until something
// overwrites it.
class TfmPrint : public QObject
{
    Q_OBJECT
public:
    using ResultPageHeader = ::ResultPageHeader;

    explicit TfmPrint(TData *data, QObject *parent = nullptr);
    ~TfmPrint() override;

    BandReport QuickRep1;
    // The items' drawings, printed on the pages after the form (OrderDrawings).
    BandReport QuickRepDrawings;

    // Elements that the result page and the print command write.
    ReportElement *qlFirmName, *qlAdress, *qlTel, *qiLogo;
    ReportElement *qlNZakaz, *qlNZakazHead, *qlName, *qlAdresZak, *qlTelephon, *qlTime;
    ReportElement *qlResult, *qlDostavka, *qlItogo, *qlAvans, *qlOsatatok, *qlSumWords;

    // The result page was shown: header and goods line set afresh, the total (in figures and
    // in words) and the remainder worked out from the goods total and the delivery and advance
    // of the order's last print (0 before it; a stored print starts the next order with the
    // blank form's lines and 0), and a new page set generated: the one the result page's
    // preview shows (replacing the one shown before).
    PageSetPtr resultPages(const ResultPageHeader &h);
    // Its first half: the header and the money lines written, no pages generated.
    void writeResultHeader(const ResultPageHeader &h);
    // Printer setup: printer, copies, orientation, page range; kept for the rest of the run.
    // Printing to a file is chosen there without a file name: each print asks for it.
    void setUpPrinter(QWidget *parent);
    // The print command once the customer's details are confirmed: printing to a file asks
    // for the file first (a cancel changes nothing), then the form's texts and the report
    // title. With a database the order is stored with its items, which leave the order being
    // collected, before the sheet is printed from them (OrderSession::storeAndPrint): the sheet
    // shows the number stored (the next free one when another seat took the typed one
    // meanwhile). A print that fails takes the store back, the items return to the current
    // order; after a print orderStored is signalled and the form shows the next order: the
    // blank form's lines. An order with no items is neither stored nor printed (throws
    // emptyOrderText()).
    void printOrder(const CustomerInput &in, OrderSession &order, QWidget *parent);
    // Whether the order is known to hold no items (its items are stored with a database;
    // without one the rows come from elsewhere and nothing is known).
    bool holdsNoItems(const OrderSession &order) const;
    static QString emptyOrderText();
    // The order the last print of this run stored (0: none).
    qint64 lastStoredNumber() const { return m_lastStored; }

    // Lays out the form from the elements' current texts and the item rows.
    PageSetPtr generate();
    // Generates the form once more and prints it with the kept printer settings.
    void print(QWidget *parent);

    // The printer with the settings kept for the run (made on first use).
    QPrinter &printer();
    // Where the detail rows come from; null (the default): the item query QDavirid.
    void setRowSource(IRowSource *rows) { m_rows = rows; }
    // Printing to a file asks for the file's name each time. The chooser gets the suggested
    // full name and returns the chosen one (empty: cancelled); by default a save dialog that
    // asks before it replaces an existing file. The notifier tells where the file went; by
    // default a message box. Tests put their own in.
    using FileChooser = std::function<QString(const QString &suggested, QWidget *parent)>;
    using Notifier = std::function<void(const QString &text, QWidget *parent)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void setNotifier(Notifier notifier) { m_notify = std::move(notifier); }
    // "Заказ-<order number>.pdf" in the user's documents folder; characters that a file name
    // cannot hold become "_".
    static QString suggestedPdfFile(const QString &orderNumber);
    // Whether printing goes to a file rather than to a print queue.
    bool printsToFile() const;
    // Printing to a file: asks for the file's name (false: cancelled, nothing to print); to a
    // queue: nothing to ask. After a print, tells `first` (if any) and, to a file, where it went.
    bool chooseOutputFile(const QString &orderNumber, QWidget *parent);
    void tellWhereSaved(QWidget *parent, const QString &first = {});
    // Tells `text` through the notifier (by default a message box).
    void notify(const QString &text, QWidget *parent);

    // Page count of the page set generated last (0 before the first).
    int lastPageCount() const { return m_lastPageCount; }

signals:
    // The print command stored the order it printed; its items left the current order, which
    // is listed and totalled again.
    void orderStored(qint64 number);

private:
    TData *m_data;
    std::unique_ptr<QPrinter> m_printer;
    IRowSource *m_rows = nullptr;
    int m_lastPageCount = 0;
    FileChooser m_chooseFile;
    Notifier m_notify;
    double m_delivery = 0; // as confirmed at the last print
    double m_advance = 0;
    qint64 m_lastStored = 0;
};

// The print command of the result page: the customer dialog opened for the order being
// collected (not for an order with no items: throws emptyOrderText()); once confirmed, its goods
// price becomes the order's total and the order is printed.
void runPrintCommand(TfmIn &customer, TfmPrint &print, OrderSession &order, QWidget *parent);
