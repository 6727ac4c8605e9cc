// The print command: printer setup, page ranges and copies, the item rows printed, printing
// to a PDF file (its name asked, a cancel, the suggested name), the form agreeing with the
// preview after a print, no printer, an order with no items.
#include "NoView.h"
#include "ReportTests.h"

#include "report/view/QRPreview.h"
#include "report/view/ReportPrinter.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include "base/AppError.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "pricing/Calculator.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The print path is tested at three levels: printPageSet writing a page set to a PDF printer,
// TfmPrint laying out form and drawings, and runPrintCommand joining the TfmIn dialog, the form
// and the printer. Modal dialogs block their caller, so a test queues a zero-delay timer first,
// and its callback fills in fields and presses buttons from within the dialog's event loop.
// Results are read from PDF files, form labels or a caught AppError. initTestCase has to run
// before the rest, since it redirects the documents folder and removes the print system.
class TestPrintCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void printerSetup_data();
    void printerSetup();
    void printRangeAndCopies_data();
    void printRangeAndCopies();
    void drawingsFollowTheForm();
    void itemQueryRows();
    void printCommandToPdfFile();
    void printToFileCancelled();
    void pdfFileDialog();
    void suggestedPdfFile_data();
    void suggestedPdfFile();
    void previewAgreesAfterPrint();
    void noPrinterIsReported();
    void emptyOrderIsNeitherStoredNorPrinted();

private:
    QStringList m_errors;
    // Holds the redirected configuration and documents folders. As a member it outlasts every test
    // and is deleted with the test object.
    QTemporaryDir m_home;
};

void TestPrintCommand::initTestCase()
{
    // A documents folder of the test's own (the user's folders file lives in the
    // configuration folder).
    QVERIFY(m_home.isValid());
    // QStandardPaths looks for user-dirs.dirs under this variable, so it is set before the first
    // query for the documents folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("config"))));
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Документы"))));
    QFile dirs(m_home.filePath(QStringLiteral("config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // The file takes one NAME="path" line with an absolute path. encodeName turns the Cyrillic
    // folder name into the bytes the file system uses.
    dirs.write("XDG_DOCUMENTS_DIR=\""
               + QFile::encodeName(m_home.filePath(QStringLiteral("Документы"))) + "\"\n");
    // Closing flushes the buffered line to disk. The query right below reads the file and would
    // otherwise find it empty.
    dirs.close();
    // Later tests compare suggested paths with this folder, so the redirection is proved here
    // first. A failure in initTestCase makes Qt Test skip the other tests.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
             m_home.filePath(QStringLiteral("Документы")));

    setUpReportTest(&m_errors);
    // No print system for this test: a scheduler started by another test must not be used.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    // noPrinterIsReported depends on this list being empty.
    QVERIFY(QPrinterInfo::availablePrinters().isEmpty());
}

void TestPrintCommand::printerSetup_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("switchPrinter"); // the dialog writes into the printer while open
    // The copy count expected afterwards. The callback enters 3 in every row, so the rows that
    // cancel must come back to 1.
    QTest::addColumn<int>("copies");
    QTest::newRow("OK keeps the choice") << true << false << 3;
    QTest::newRow("Cancel changes nothing") << false << false << 1;
    QTest::newRow("Cancel after switching the printer changes nothing") << false << true << 1;
}

void TestPrintCommand::printerSetup()
{
    QFETCH(bool, confirm);
    QFETCH(bool, switchPrinter);
    QFETCH(int, copies);

    QTemporaryDir dir;
    TData data;
    TfmPrint print(&data);
    ListRowSource rows = items(8);
    print.setRowSource(&rows);
    // Lays out the pages before setup, so that there is a last page set to limit the range offered
    // in the dialog.
    print.generate();
    const QString file = dir.filePath(QStringLiteral("setup.pdf"));
    // A name ending in .pdf also switches QPrinter to PDF output, which is the format the cancel
    // rows expect to find again.
    print.printer().setOutputFileName(file);
    QCOMPARE(print.printer().copyCount(), 1);
    QCOMPARE(print.printer().printRange(), QPrinter::AllPages);

    // Starts at a value no page count can have, so a callback that never got to the dialog fails
    // the comparison below.
    int maxPage = -1;
    QString okText;
    // Runs once setUpPrinter has opened the dialog and its event loop is turning. By then the
    // print dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        maxPage = dlg->maxPage();
        auto *box = dlg->findChild<QDialogButtonBox *>();
        QVERIFY(box && box->button(QDialogButtonBox::Ok));
        okText = box->button(QDialogButtonBox::Ok)->text();
        auto *spin = dlg->findChild<QSpinBox *>(QStringLiteral("copies"));
        QVERIFY(spin);
        spin->setValue(3);
        if (switchPrinter) {
            // What Qt's dialog does at once when another entry of its printer list is picked.
            QPrinter *p = dlg->printer();
            // Each value differs from the one set before, so a setting that survives the cancel is
            // caught by one of the comparisons at the end.
            p->setOutputFileName(dir.filePath(QStringLiteral("other.pdf")));
            p->setCopyCount(5);
            p->setPageOrientation(QPageLayout::Landscape);
            p->setPrintRange(QPrinter::PageRange);
            p->setFromTo(2, 2);
        }
        confirm ? dlg->accept() : dlg->reject();
    });
    // Blocks until the callback has closed the dialog, so the values captured by reference are
    // filled in once it returns.
    print.setUpPrinter(nullptr);
    QCOMPARE(maxPage,
             3); // the range offered ends at the last page set's page count (the form's two, the drawings' one)
    QCOMPARE(okText, QStringLiteral("OK")); // setup confirms, it does not print
    QCOMPARE(print.printer().copyCount(), copies);
    if (!confirm) {
        QCOMPARE(print.printer().outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(print.printer().outputFileName(), file);
        QCOMPARE(print.printer().pageLayout().orientation(), QPageLayout::Portrait);
        QCOMPARE(print.printer().printRange(), QPrinter::AllPages);
        // The form has an orientation of its own besides the printer's page layout, and the
        // landscape choice must not have reached it either.
        QCOMPARE(print.QuickRep1.orientation, QPageLayout::Portrait);
    }
}

void TestPrintCommand::printRangeAndCopies_data()
{
    // A `from` of 0 stands for no range at all: the printer then stays at all pages.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    // Pages in the file are pages in range times copies. From 3 to 9 of a three-page set leaves
    // page 3 alone, so 1; page 1 with two copies gives 2.
    QTest::addColumn<int>("pages");
    QTest::newRow("all pages") << 0 << 0 << 1 << 3;
    QTest::newRow("pages 2 to 3") << 2 << 3 << 1 << 2;
    QTest::newRow("range past the end is cut") << 3 << 9 << 1 << 1;
    QTest::newRow("two copies of page 1") << 1 << 1 << 2 << 2;
}

void TestPrintCommand::printRangeAndCopies()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(int, pages);

    BandReport form;
    buildOrderForm(form);
    // The report title travels through the page set into the PDF's document title, which is read
    // back at the end.
    form.title = QStringLiteral("42");
    // The form is laid out without the drawings here, so it takes 18 items to reach three pages.
    ListRowSource rows = items(18);
    const auto set = form.generate(&rows);
    QCOMPARE(set->pageCount(), 3);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("range.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    printer.setCopyCount(copies);
    printPageSet(*set, printer, nullptr);
    QCOMPARE(pdfPageCount(file), pages);
    QCOMPARE(pdfTitle(file), QStringLiteral("42"));
}

void TestPrintCommand::itemQueryRows()
{
    BdFixture fx;
    // The first argument is the order number. Two items go to order 0, and the one put into order
    // 5 must not turn up among the printed rows.
    fx.addItem(0,
               1500,
               1200,
               2500.5,
               QStringLiteral("Профиль А"),
               QStringLiteral("Привод"),
               QStringLiteral("Замок"),
               QStringLiteral("Уголок декоративный, "));
    fx.addItem(0, 900, 800, 100, QStringLiteral("Профиль Б"));
    fx.addItem(5, 1, 1, 1, QStringLiteral("другой заказ"));
    TData data;
    data.setExecutableFile(fx.exeFile());
    // Set before OpenData, so the query picks up order 0 when it opens.
    data.QDavirid.paramByName(QStringLiteral("ZID")).setAsInteger(0);
    data.OpenData();

    TfmPrint print(&data);
    // No row source is set in this test, so the rows have to come from the QDavirid query of data
    // itself.
    const PageSetPtr pages = print.generate();
    QStringList widths, prices, profiles;
    for (const PlacedBand &b : pages->placedBands()) {
        if (pages->snapshotOf(b).name
            != QLatin1String("DetailBand1")) // the form's items, not their drawings
            continue;
        // Texts are taken by the element's position in the band. Putting an element in front of
        // these in DetailBand1 shifts the indexes 1, 5 and 15.
        widths << b.texts.at(1);   // QRDBText1
        profiles << b.texts.at(5); // QRDBText3
        prices << b.texts.at(15);  // QRDBText7
    }
    QCOMPARE(widths, (QStringList{QStringLiteral("1500"), QStringLiteral("900")}));
    QCOMPARE(profiles, (QStringList{QStringLiteral("Профиль А"), QStringLiteral("Профиль Б")}));
    QCOMPARE(prices, (QStringList{moneyDisplayText(2500.5), moneyDisplayText(100)}));
    QVERIFY(data.QDavirid.eof()); // walked to the end, nothing restored
}

void TestPrintCommand::printCommandToPdfFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("order.pdf"));
    TData data;
    NoView view;
    Calculator calc(data, view);
    calc.order().setGoodsTotal(1500);
    TfmPrint print(&data);
    ListRowSource rows = items(3);
    print.setRowSource(&rows);
    // Printing to a file was chosen in printer setup (with some other name).
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    // This name must give way to the one chosen at print time, so the file must not exist
    // afterwards.
    print.printer().setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    QString suggested, told;
    // Stands in for the save dialog: it records the suggested path and returns the target, so no
    // second modal window has to be handled.
    print.setFileChooser([&](const QString &s, QWidget *) {
        suggested = s;
        return file;
    });
    print.setNotifier([&](const QString &text, QWidget *) { told = text; });
    TfmIn dlg;
    // The dialog is the timer's context object, so the callback cannot run after the dialog is
    // gone. The click on BitBtn1 confirms it and lets runPrintCommand go on.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.findChild<QLineEdit *>("Edit4")->setText(QStringLiteral("17"));
        dlg.findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("Смирнова Анна"));
        // From the goods total of 1500, the 100 here is added and the 500 in Edit6 taken off: the
        // total is 1600 and the remainder 1100, as looked for in the PDF text.
        dlg.findChild<QLineEdit *>("Edit7")->setText(QStringLiteral("100"));
        dlg.findChild<QLineEdit *>("Edit6")->setText(QStringLiteral("500"));
        QTest::mouseClick(dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    runPrintCommand(dlg, print, calc.order(), nullptr);

    // The 17 typed into Edit4 is used twice, in the suggested file name and as the title of the
    // document.
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("Заказ-17.pdf"));
    QCOMPARE(QFileInfo(suggested).absolutePath(), m_home.filePath(QStringLiteral("Документы")));
    QCOMPARE(told,
             QStringLiteral("Бланк заказа сохранён в файл %1").arg(QDir::toNativeSeparators(file)));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("setup.pdf"))));
    QCOMPARE(pdfPageCount(file), 2); // the form, and the page of the items' drawings
    QCOMPARE(pdfTitle(file), QStringLiteral("17"));
    const QString text = pdfText(file);
    for (const QString &want :
         {QStringLiteral("Смирнова Анна"),
          QStringLiteral("1 600,00 у.е."),
          QStringLiteral("1 100,00 у.е."),
          QStringLiteral("Профиль 3"),
          QStringLiteral("300,00 у.е."),
          QStringLiteral("Сумма прописью: Одна тысяча шестьсот рублей 00 копеек")})
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" in:\n") + text));
    // The words stand on their own line under the money lines, which keep their order.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Gives the index of the first line containing the text, or -1 when there is none.
    const auto lineOf = [&](const QString &part) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(part))
                return i;
        return -1;
    };
    // Checked first because a missing line gives -1, which would count as coming before the others
    // in the comparisons that follow.
    QVERIFY(lineOf(QStringLiteral("ИТОГО")) >= 0);
    QVERIFY(lineOf(QStringLiteral("ИТОГО")) < lineOf(QStringLiteral("Остаток")));
    QVERIFY(lineOf(QStringLiteral("Остаток")) < lineOf(QStringLiteral("Сумма прописью")));
}

void TestPrintCommand::printToFileCancelled()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("setup.pdf"));
    TData data;
    NoView view;
    Calculator calc(data, view);
    TfmPrint print(&data);
    ListRowSource rows = items(1);
    print.setRowSource(&rows);
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(file);
    // The form's texts are recorded before the command. Comparing them afterwards shows whether
    // the name typed into the dialog has been written into the form.
    const auto before = texts(print.QuickRep1);
    bool told = false;
    // A chooser that returns an empty name stands for the user cancelling the save dialog.
    print.setFileChooser([](const QString &, QWidget *) { return QString(); });
    print.setNotifier([&](const QString &, QWidget *) { told = true; });
    TfmIn dlg;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("Орлов"));
        QTest::mouseClick(dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    runPrintCommand(dlg, print, calc.order(), nullptr);
    // No name, no print: nothing written into the form, no file, nothing told.
    QCOMPARE(changed(before, texts(print.QuickRep1)), QStringList());
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!told);
}

void TestPrintCommand::pdfFileDialog()
{
    // The real save dialog: the suggested name in the documents folder, and it asks before
    // it replaces a file.
    TData data;
    NoView view;
    Calculator calc(data, view);
    // No number is typed into the dialog in this test, so the 42 in the suggested file name has to
    // come from the order.
    calc.order().setMark(42);
    TfmPrint print(&data);
    ListRowSource rows = items(1);
    print.setRowSource(&rows);
    QTemporaryDir dir;
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    QString folder, name;
    // This flag and the mode below start as the opposite of what is expected, so the test fails if
    // the callback never sees a save dialog.
    bool confirms = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    TfmIn dlg;
    QTimer::singleShot(0, &dlg, [&] {
        // Queued before the click, so that it is already waiting when the save dialog starts its
        // own event loop and becomes the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!fd)
                return;
            folder = QFileInfo(fd->directory().absolutePath()).absoluteFilePath();
            // value(0) gives an empty string when nothing is selected, where at(0) would need an
            // entry.
            name = fd->selectedFiles().value(0);
            confirms = !fd->testOption(QFileDialog::DontConfirmOverwrite);
            mode = fd->acceptMode();
            // Rejecting closes the dialog like a cancel, so nothing is printed and setup.pdf must
            // not appear.
            fd->reject();
        });
        QTest::mouseClick(dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    runPrintCommand(dlg, print, calc.order(), nullptr);
    QCOMPARE(QFileInfo(name).fileName(), QStringLiteral("Заказ-42.pdf"));
    QCOMPARE(folder, m_home.filePath(QStringLiteral("Документы")));
    QVERIFY(confirms);
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("setup.pdf"))));
}

void TestPrintCommand::suggestedPdfFile_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("file");
    QTest::newRow("number") << "17"
                            << "Заказ-17.pdf";
    // Each slash turns into an underscore while the dots stay, so the whole text is one file name
    // and absolutePath is still the documents folder.
    QTest::newRow("slashes cannot reach another folder") << "../../etc/x"
                                                         << "Заказ-.._.._etc_x.pdf";
    // Two spaces give a single underscore: a blank order number is replaced as a whole, not
    // character by character.
    QTest::newRow("blank") << "  "
                           << "Заказ-_.pdf";
}

void TestPrintCommand::suggestedPdfFile()
{
    QFETCH(QString, order);
    QFETCH(QString, file);
    const QString got = TfmPrint::suggestedPdfFile(order);
    QCOMPARE(QFileInfo(got).fileName(), file);
    QCOMPARE(QFileInfo(got).absolutePath(), m_home.filePath(QStringLiteral("Документы")));
}

void TestPrintCommand::previewAgreesAfterPrint()
{
    // After a print the result page shows the current order: goods line, total, total in
    // words and remainder all follow from the same goods total.
    QTemporaryDir dir;
    TData data;
    NoView view;
    Calculator calc(data, view);
    calc.order().setGoodsTotal(1800);
    TfmPrint print(&data);
    ListRowSource rows = items(2);
    print.setRowSource(&rows);
    QRPreview preview;
    ResultPageHeader h{QPixmap(),
                       QStringLiteral("Ф"),
                       QStringLiteral("А"),
                       QStringLiteral("Т"),
                       1800};
    preview.setPageSet(print.resultPages(h));
    // No delivery or advance has been entered yet, so total and remainder both equal the goods
    // total of 1800.
    QCOMPARE(print.qlItogo->text, moneyText(1800, 2, 10, CurrencyString()));
    QCOMPARE(print.qlOsatatok->text, moneyText(1800, 2, 10, CurrencyString()));

    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(dir.filePath(QStringLiteral("a.pdf")));
    print.setFileChooser(
        [&](const QString &, QWidget *) { return dir.filePath(QStringLiteral("b.pdf")); });
    print.setNotifier([](const QString &, QWidget *) {});
    TfmIn dlg;
    QTimer::singleShot(0, &dlg, [&] {
        // The 1500 typed here takes the place of the order's 1800 for this print, so the total
        // becomes 1500 + 100 = 1600.
        dlg.findChild<QLineEdit *>("Edit5")->setText(QStringLiteral("1500"));
        dlg.findChild<QLineEdit *>("Edit7")->setText(QStringLiteral("100"));
        dlg.findChild<QLineEdit *>("Edit6")->setText(QStringLiteral("500"));
        QTest::mouseClick(dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    runPrintCommand(dlg, print, calc.order(), nullptr);
    QCOMPARE(print.qlItogo->text, moneyText(1600, 2, 10, CurrencyString()));

    // The order grows to 2000; the page is shown again.
    h.totalAmount = 2000;
    // The new goods total replaces the typed 1500, while the 100 and 500 from the dialog stay in
    // force: 2000 + 100 = 2100, and 2100 - 500 = 1600.
    preview.setPageSet(print.resultPages(h));
    QCOMPARE(print.qlResult->text, moneyText(2000, 2, 10, CurrencyString()));
    QCOMPARE(print.qlItogo->text, moneyText(2100, 2, 10, CurrencyString()));    // + delivery
    QCOMPARE(print.qlOsatatok->text, moneyText(1600, 2, 10, CurrencyString())); // - advance
    QCOMPARE(print.qlSumWords->text,
             QStringLiteral("Сумма прописью: Две тысячи сто рублей 00 копеек"));
    // And the page set shown carries the same texts.
    QStringList shown;
    // The labels checked above belong to the form, while the preview paints from snapshots. The
    // exact list also demands that each of the two labels is placed once, the total before the
    // remainder.
    for (const PlacedBand &b : preview.pageSet()->placedBands())
        for (const ReportElement &e : preview.pageSet()->snapshotOf(b).elements)
            if (e.name == QLatin1String("qlItogo") || e.name == QLatin1String("qlOsatatok"))
                shown << e.text;
    QCOMPARE(shown,
             (QStringList{moneyText(2100, 2, 10, CurrencyString()),
                          moneyText(1600, 2, 10, CurrencyString())}));
}

void TestPrintCommand::noPrinterIsReported()
{
    TData data;
    NoView view;
    Calculator calc(data, view);
    TfmPrint print(&data);
    ListRowSource rows = items(1);
    print.setRowSource(&rows);
    // The printer has not been set to PDF and no printer is installed, which is the state this
    // test needs.
    QVERIFY(!printerAvailable(print.printer()));
    TfmIn dlg;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("Орлов"));
        QTest::mouseClick(dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    // Stays empty if nothing is thrown, so a print that goes through without an error fails the
    // comparison with noPrinterText().
    QString raised;
    try {
        runPrintCommand(dlg, print, calc.order(), nullptr);
    } catch (const AppError &e) {
        raised = e.text();
    }
    QCOMPARE(raised, noPrinterText());
    QCOMPARE(print.qlName->text, QStringLiteral("Орлов")); // texts written before the print stay
    // No number was typed or set on the order, which leaves 0. Unlike a cancelled file name, a
    // missing printer is reported only after the form's texts and title are written.
    QCOMPARE(print.QuickRep1.title, QStringLiteral("0"));
}

void TestPrintCommand::emptyOrderIsNeitherStoredNorPrinted()
{
    // The current order holds no item (the only one belongs to a stored order).
    BdFixture fx;
    fx.addItem(5, 1000, 1000, 100);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    NoView view;
    Calculator calc(data, view);
    // Without a row source set, the rows come from the query of data, and that finds nothing for
    // the current order.
    TfmPrint print(&data);
    QTemporaryDir dir;
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    bool asked = false;
    print.setFileChooser([&](const QString &, QWidget *) {
        asked = true;
        return dir.filePath(QStringLiteral("empty.pdf"));
    });
    print.setNotifier([](const QString &, QWidget *) {});
    TfmIn dlg;
    // The dialog is given the database, so the check that Zakaz holds no rows covers what
    // confirming the dialog could store.
    dlg.setDatabase(&data.Db);
    bool opened = false;
    // Should the dialog open after all, the click closes it, and the test fails on `opened` where
    // it would otherwise wait for input.
    QTimer::singleShot(0, &dlg, [&] {
        opened = dlg.isVisible();
        if (opened)
            QTest::mouseClick(dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    });
    QString raised;
    try {
        runPrintCommand(dlg, print, calc.order(), nullptr);
    } catch (const AppError &e) {
        raised = e.text();
    }
    // The empty order has to be refused before the dialog and the file chooser, so neither flag
    // may be set.
    QCOMPARE(raised, TfmPrint::emptyOrderText());
    QVERIFY(!opened);
    QVERIFY(!asked);
    QCOMPARE(fx.count(QStringLiteral("Zakaz")), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("empty.pdf"))));
}

// The items' drawings come on a page after the form, two side by side with their numbers and
// sizes; the form's own pages are what the form alone lays out.
void TestPrintCommand::drawingsFollowTheForm()
{
    TData data;
    TfmPrint print(&data);
    ListRowSource rows = items(3);
    print.setRowSource(&rows);
    const PageSetPtr pages = print.generate();
    // Lays out the form a second time from the same rows, as the measure for which pages the
    // drawings add.
    const auto formAlone = print.QuickRep1.generate(&rows);
    QCOMPARE(pages->pageCount(), formAlone->pageCount() + 1);
    QCOMPARE(pages->bandsOnPage(0).size(), formAlone->bandsOnPage(0).size());
    QStringList titles;
    // Only the last page is searched, since the drawings follow the form. One band holds two
    // items, with their titles at positions 0 and 3.
    for (const PlacedBand *b : pages->bandsOnPage(pages->pageCount() - 1))
        if (pages->snapshotOf(*b).name == QLatin1String("DrawingsItems"))
            titles << b->texts.at(0) << b->texts.at(3); // qdDrawTitle1, qdDrawTitle2
    // Three items fill two bands. The right half of the second band has no item, so its title is
    // expected to be empty.
    QCOMPARE(titles,
             (QStringList{QStringLiteral("Изделие № 1: 1000 × 1200 мм"),
                          QStringLiteral("Изделие № 2: 1001 × 1201 мм"),
                          QStringLiteral("Изделие № 3: 1002 × 1202 мм"),
                          QString()}));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drawings.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printPageSet(*pages, printer, nullptr);
    const QString text = pdfText(file, pages->pageCount());
    for (const QString &want : {QStringLiteral("Чертежи изделий"),
                                QStringLiteral("Изделие № 3: 1002 × 1202 мм"),
                                QStringLiteral("Профиль 3"),
                                QStringLiteral("1002"),
                                QStringLiteral("1202"),
                                QStringLiteral("Сторона не указана")})
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" in:\n") + text));
}

QTEST_MAIN(TestPrintCommand)
#include "tst_printcommand.moc"
