// Prints a filled order form through the program's own print command, for the end-to-end
// print test and for looking at the pages:
//   print_order [--items N] [--order TEXT] [--pdf FILE]
// The items are stored in a temporary BD folder and read back through the item query; the
// customer dialog is filled and confirmed as a user would. Without --pdf the form goes to
// the default printer. Exit code 0 when the print command ran to its end.
#include "NoView.h"
#include "report/view/QRPreview.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include "base/ErrorGuard.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "pricing/Calculator.h"
#include "pricing/ICalcView.h"
#include "text/NumText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>

namespace {
// Needs the QApplication to exist already, as pixmaps and fonts depend on it. The frame is inset
// by 4 pixels (4 + 172 + 4 = 180, 4 + 82 + 4 = 90), so its 3-pixel line is not cut at the edge.
QPixmap sampleLogo()
{
    QPixmap logo(180, 90);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setPen(QPen(Qt::black, 3));
    p.drawRoundedRect(QRectF(4, 4, 172, 82), 10, 10);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 4, 172, 82), Qt::AlignCenter, QStringLiteral("МЕРВИТА"));
    return logo;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addOption({QStringLiteral("items"),
                   QStringLiteral("Number of items."),
                   QStringLiteral("n"),
                   QStringLiteral("3")});
    cli.addOption({QStringLiteral("order"),
                   QStringLiteral("Order number typed."),
                   QStringLiteral("text"),
                   QStringLiteral("17")});
    cli.addOption(
        {QStringLiteral("pdf"), QStringLiteral("Print to this PDF file."), QStringLiteral("file")});
    cli.addOption({QStringLiteral("preview"),
                   QStringLiteral("Save a picture of the preview."),
                   QStringLiteral("png")});
    // An unknown option ends the program inside process(), with a message.
    cli.process(app);

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CurrencyString() = QStringLiteral("руб.");
    int failures = 0;
    // A reported error does not stop the run by itself; it is counted, and the count turns the
    // exit code to 1 at the end.
    setErrorSink([&failures](const QString &text) {
        ++failures;
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
    });

    // Declared before `data` and therefore destroyed after it, so the temporary folder outlasts
    // the object that reads from it.
    BdFixture fx;
    // Text that is not a number gives 0, and then no items are stored and the total stays 0.
    const int items = cli.value(QStringLiteral("items")).toInt();
    double total = 0;
    for (int i = 0; i < items; ++i) {
        // The default three items cost 1000, 1250.5 and 1501, which makes a total of 3751.5.
        const double price = 1000 + 250.5 * i;
        total += price;
        fx.addItem(0,
                   1200 + 10 * i,
                   1500 + 10 * i,
                   price,
                   QStringLiteral("Профиль ПР-%1").arg(37 + i),
                   QStringLiteral("Привод ЭМ-%1").arg(i + 1),
                   QStringLiteral("Замок ригельный"),
                   QStringLiteral("Уголок декоративный, Угловый панправляющие, "));
    }

    TData data;
    data.setExecutableFile(fx.exeFile());
    // Set before OpenData(), so the query opens with this value; it equals the first argument
    // given to addItem() above.
    data.QDavirid.paramByName(QStringLiteral("ZID")).setAsInteger(0);
    if (!guarded([&] { data.OpenData(); }))
        return 1;

    NoView view;
    Calculator calc(data, view);
    // The sum from the loop is handed over directly, without a calculation, and reaches the print
    // command through calc.order().
    calc.order().setGoodsTotal(total);
    TfmPrint print(&data);
    QRPreview preview;
    const ResultPageHeader header{sampleLogo(),
                                  QStringLiteral("Торговый дом Мервита"),
                                  QStringLiteral("г. Самара, ул. Заводская, д. 12"),
                                  QStringLiteral("тел. (846) 200-30-40"),
                                  total};
    if (!guarded([&] { preview.setPageSet(print.resultPages(header)); }))
        return 1;

    if (cli.isSet(QStringLiteral("preview"))) {
        preview.resize(700, 500);
        preview.show();
        // Lets the shown window finish its layout first: a scroll bar limits setValue() to its
        // current range, so without a range the 200 would be lost.
        QCoreApplication::processEvents();
        preview.verticalScrollBar()->setValue(200);
        preview.grab().save(cli.value(QStringLiteral("preview")));
    }

    if (cli.isSet(QStringLiteral("pdf"))) {
        print.printer().setOutputFormat(QPrinter::PdfFormat);
        print.printer().setOutputFileName(cli.value(QStringLiteral("pdf")));
        const QString file = cli.value(QStringLiteral("pdf"));
        // The chooser answers with the given file whatever it is asked, and the notifier writes to
        // standard output, so neither opens a window that waits for a user. The name is captured
        // by value and does not depend on this block's variable.
        print.setFileChooser([file](const QString &, QWidget *) { return file; });
        print.setNotifier(
            [](const QString &text, QWidget *) { std::printf("%s\n", qPrintable(text)); });
    }

    TfmIn fmIn;
    const QString order = cli.value(QStringLiteral("order"));
    // Queued before the dialog runs, because runPrintCommand() does not return until the dialog is
    // done. The zero timer fires once an event loop is running, fills the fields, which are found
    // by their object names, and clicks the button last, so that the confirmed dialog already
    // holds the texts.
    QTimer::singleShot(0, &fmIn, [&] {
        fmIn.findChild<QLineEdit *>("Edit4")->setText(order);
        fmIn.findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("Кузнецова Мария Петровна"));
        fmIn.findChild<QLineEdit *>("Edit2")->setText(QStringLiteral("ул. Садовая, д. 5, кв. 12"));
        fmIn.findChild<QLineEdit *>("Edit3")->setText(QStringLiteral("8-917-123-45-67"));
        fmIn.findChild<QLineEdit *>("Edit6")->setText(QStringLiteral("500"));
        fmIn.findChild<QLineEdit *>("Edit7")->setText(QStringLiteral("100"));
        fmIn.findChild<QPushButton *>("BitBtn1")->click();
    });
    const bool ok = guarded([&] { runPrintCommand(fmIn, print, calc.order(), nullptr); });
    std::printf("pages %d\n", print.lastPageCount());
    // Both conditions count: guarded() may succeed although an error was reported earlier, for
    // instance while the preview pages were built.
    return ok && failures == 0 ? 0 : 1;
}
