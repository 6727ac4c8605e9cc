// The order form: band layout, texts written by the print command, pictures, the preview,
// the customer dialog and printing to a PDF file.
#include "NoView.h"
#include "report/BandReport.h"
#include "report/OrderForm.h"
#include "report/view/QRPreview.h"
#include "report/view/QRPreviewBar.h"
#include "report/view/ReportPrinter.h"
#include "report/RowSource.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include "common/BdFixture.h"
#include "data/AppError.h"
#include "data/ErrorGuard.h"
#include "data/NumText.h"
#include "data/TData.h"
#include "pricing/Calculator.h"
#include "pricing/ICalcView.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QSpinBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

// Checks the order form from its bands to the finished PDF: rows go through buildOrderForm and
// generate into a page set, which the tests measure, paint or show in the preview. PDF files are
// read back with the external programs pdfinfo and pdftotext. Modal dialogs are driven by zero
// timers queued before the call that opens them, so that they fire inside the dialog's own event
// loop. initTestCase must come first: it sets the documents folder, locale, currency text, error
// sink and printer environment the tests share. CustomerInput is a metatype because it travels as
// a data column.
Q_DECLARE_METATYPE(CustomerInput)

namespace {

// Millimetres of the A4 form: 10 mm margins, footer 21.2 at the bottom.
constexpr double kTop = 10.0;
// Measured from the top edge of the sheet: 297 - 10 - 21.2 = 265.8. Rows have to end above this
// line, and a summary of 30.5 that sits on it starts at 235.3.
constexpr double kFooterTop = 297.0 - 10.0 - 21.2;
// With these heights page 1 holds seven rows: 10 + 104.5 + 7 * 21.2 = 262.9 stays above 265.8,
// while an eighth would end at 284.1. A later page has the lower header instead of the title and
// holds eleven: 10 + 15.6 + 11 * 21.2 = 258.8.
constexpr double kTitle = 104.5, kHeader = 15.6, kDetail = 21.2, kSummary = 30.5;

// Builds rows whose values tell their position, so a test can see from a printed text which row it
// came from: row 0 has width 1000, height 1200 and price 100,00; row 2 has 1002, 1202 and 300,00.
// A count of 0 gives an empty source.
ListRowSource items(int count)
{
    ListRowSource rows;
    for (int i = 0; i < count; ++i) {
        rows.append({{QStringLiteral("RWidth"), QString::number(1000 + i)},
                     {QStringLiteral("RHeigth"), QString::number(1200 + i)},
                     {QStringLiteral("RProfil"), QStringLiteral("Профиль %1").arg(i + 1)},
                     {QStringLiteral("RMexanizm"), QStringLiteral("Привод %1").arg(i + 1)},
                     {QStringLiteral("RLock"), QStringLiteral("Замок %1").arg(i + 1)},
                     {QStringLiteral("RAtributs"), QStringLiteral("Уголок декоративный, ")},
                     {QStringLiteral("RPrice"), QStringLiteral("%1,00 у.е.").arg(100 * (i + 1))}});
    }
    return rows;
}

// Asks pdfinfo and reads the number after "Pages:". Returns -1 when the program cannot be started,
// takes longer than ten seconds or prints no such line, so a missing tool shows up as a failed
// comparison and not as an empty document.
int pdfPageCount(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(10000))
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Text of one page, counted from 1, or of the whole document when page is 0. Non-breaking spaces
// become ordinary ones, so a caller looks for "1 600,00 у.е." with plain spaces although the form
// writes the amount with U+00A0.
QString pdfText(const QString &file, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // A dash in place of the output file makes pdftotext write to standard output, where the
    // process object can collect it.
    args << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x00A0), QLatin1Char(' '));
}

// The document title stored in the PDF, trimmed. Without a title line the match fails and
// captured(1) gives an empty string, so a missing title and an unreadable file look the same to
// the caller.
QString pdfTitle(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(10000);
    static const QRegularExpression re(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).trimmed();
}

// The elements whose texts are compared before and after a write. A change to an element that is
// not listed here goes unnoticed by failurePaths and printToFileCancelled.
const QStringList kWritable = {
    QStringLiteral("qlNZakaz"),   QStringLiteral("qlNZakazHead"), QStringLiteral("qlName"),
    QStringLiteral("qlAdresZak"), QStringLiteral("qlTelephon"),   QStringLiteral("qlTime"),
    QStringLiteral("qlResult"),   QStringLiteral("qlDostavka"),   QStringLiteral("qlItogo"),
    QStringLiteral("qlAvans"),    QStringLiteral("qlOsatatok")};

// Copies the current texts of the watched elements, plus the report title under the key "title".
// These are copies, so a map taken before a write still holds the old texts afterwards and can be
// handed to changed().
QMap<QString, QString> texts(const BandReport &r)
{
    QMap<QString, QString> m;
    for (const QString &n : kWritable)
        m[n] = r.element(n).text;
    m[QStringLiteral("title")] = r.title;
    return m;
}

// Names of the entries whose text differs, sorted so that they can be compared with a sorted list.
// Both maps are expected to come from texts() and so have the same keys. Writing a text equal to
// the old one does not count as a change.
QStringList changed(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList out;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            out << it.key();
    out.sort();
    return out;
}

// Fills in what a user would type into the dialog. The amounts stay strings because the conversion
// to numbers is part of what is tested; address, telephone and deadline are fixed, which is why
// the expected qlTime is 14.03.2026.
CustomerInput input(const QString &order, const QString &goods, const QString &delivery,
                    const QString &advance, const QString &name = QStringLiteral("Иванов И. И."))
{
    CustomerInput in;
    in.orderNumber = order;
    in.name = name;
    in.address = QStringLiteral("ул. Ленина, 5");
    in.telephone = QStringLiteral("22-33-44");
    in.deadline = QDate(2026, 3, 14);
    in.goodsPrice = goods;
    in.delivery = delivery;
    in.advance = advance;
    return in;
}

} // namespace

// QtTest runs the private slots in the order of their declaration, with initTestCase before the
// others. A slot that has a partner ending in _data runs once for each row the partner adds, and
// QFETCH picks up the values by column name.
class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layout_data();
    void layout();
    void pdfPages_data();
    void pdfPages();
    void pageSetIsASnapshot();
    void logoIsClippedNotScaled();

    void customerTexts_data();
    void customerTexts();
    void failurePaths_data();
    void failurePaths();

    void dialogLayout();
    void dialogFormShow();
    void dialogTabLeavesDate_data();
    void dialogTabLeavesDate();
    void dialogOk_data();
    void dialogOk();

    void printerSetup_data();
    void printerSetup();
    void printRangeAndCopies_data();
    void printRangeAndCopies();
    void previewReplacesPageSet();
    void previewDragScrolls();
    void previewNewPageSetStartsAtTop();
    void previewZoom_data();
    void previewZoom();
    void previewPages_data();
    void previewPages();
    void itemQueryRows();
    void printCommandToPdfFile();
    void printToFileCancelled();
    void pdfFileDialog();
    void suggestedPdfFile_data();
    void suggestedPdfFile();
    void previewAgreesAfterPrint();
    void noPrinterIsReported();

private:
    // Filled by the error sink for as long as this object lives and shared by the tests, so a test
    // that compares it has to clear it first.
    QStringList m_errors;
    // A member and not a local, because the environment set in initTestCase points into this
    // folder; it is removed together with the test object.
    QTemporaryDir m_home;
};

// Prepares the process-wide state before any test runs. The folders file has to be written and the
// environment set before the first question about the documents folder or the printers, otherwise
// the answers would come from the user's own setup.
void TestReport::initTestCase()
{
    // A documents folder of the test's own (the user's folders file lives in the
    // configuration folder).
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("config"))));
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Документы"))));
    QFile dirs(m_home.filePath(QStringLiteral("config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(m_home.filePath(QStringLiteral("Документы"))) + "\"\n");
    dirs.close();
    // Proves that Qt took the redirected folder. If it did not, the tests of the suggested PDF
    // name would compare against the wrong place.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
             m_home.filePath(QStringLiteral("Документы")));

    // Amounts are expected with a decimal comma and a non-breaking space between thousands, so the
    // result must not depend on the language of the machine.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CurrencyString() = QStringLiteral("у.е.");
    // The sink collects the messages as text, which lets dialogOk compare exactly what the user
    // would be told.
    setErrorSink([this](const QString &text) { m_errors << text; });
    // No print system for this test: a scheduler started by another test must not be used.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    // noPrinterIsReported depends on this: with a printer present its print command would have
    // something to print to.
    QVERIFY(QPrinterInfo::availablePrinters().isEmpty());
}

void TestReport::layout_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<int>>("itemPages"); // items on each page
    QTest::addColumn<int>("summaryPage");

    QTest::newRow("no items: one page") << 0 << QList<int>{0} << 0;
    // Five rows end at 114.5 + 5 * 21.2 = 220.5, above the summary's start at 235.3.
    QTest::newRow("five items fit with the summary") << 5 << QList<int>{5} << 0;
    // Six rows end at 241.7. They still fit on the page themselves, but they reach into the
    // summary's place, so page 2 carries the summary and no rows.
    QTest::newRow("six items: summary moves on") << 6 << QList<int>{6, 0} << 1;
    QTest::newRow("seven items: all on page 1") << 7 << QList<int>{7, 0} << 1;
    QTest::newRow("eighth item continues on page 2") << 8 << QList<int>{7, 1} << 1;
    // 7 + 11 = 18 rows fill both pages. The rows on page 2 end at 258.8, too low for the summary,
    // which therefore gets a third page of its own.
    QTest::newRow("page 2 full, summary on page 3") << 18 << QList<int>{7, 11, 0} << 2;
}

// Rebuilds the expected position of each band by adding up heights and compares it with the placed
// one. y runs down the page, while row runs on across pages, which shows that no row is lost or
// repeated at a page break.
void TestReport::layout()
{
    QFETCH(int, items);
    QFETCH(QList<int>, itemPages);
    QFETCH(int, summaryPage);

    BandReport form;
    buildOrderForm(form);
    // The two colons are needed: QFETCH has declared a local int named items that hides the
    // function.
    ListRowSource rows = ::items(items);
    const auto pages = form.generate(&rows, QDate(2026, 1, 2));
    QCOMPARE(pages->pageCount(), itemPages.size());

    int row = 0;
    for (int page = 0; page < pages->pageCount(); ++page) {
        QStringList names;
        // Each page starts again at the upper margin. Doubles are compared by QCOMPARE with a
        // small relative tolerance, so the rounding that builds up in y does no harm.
        double y = kTop;
        int details = 0;
        for (const PlacedBand *b : pages->bandsOnPage(page)) {
            const BandSnapshot &s = pages->snapshotOf(*b);
            names << s.name;
            QCOMPARE(b->page, page);
            switch (s.kind) {
            case BandKind::PageHeader:
            case BandKind::Title:
                QCOMPARE(b->top, y);
                y += s.kind == BandKind::Title ? kTitle : kHeader;
                break;
            case BandKind::Detail:
                QCOMPARE(b->top, y);
                QCOMPARE(b->row, row);
                QCOMPARE(b->texts.value(1), QString::number(1000 + row)); // QRDBText1: RWidth
                y += kDetail;
                ++row;
                ++details;
                break;
            case BandKind::Summary:
                QCOMPARE(page, summaryPage);
                QCOMPARE(b->top, kFooterTop - kSummary); // ends directly above the footer
                // The summary is tied to the footer and not to the last row, so there may be a gap
                // above it, but it must not cover a row.
                QVERIFY(b->top >= y);
                break;
            case BandKind::PageFooter:
                QCOMPARE(b->top, kFooterTop);
                break;
            }
        }
        QCOMPARE(details, itemPages.at(page));
        QStringList expected;
        // The first page opens with the title band in place of the page header; later pages open
        // with the page header.
        expected << (page == 0 ? QStringLiteral("QRBand1") : QStringLiteral("PageHeaderBand1"));
        expected << QList<QString>(details, QStringLiteral("DetailBand1"));
        if (page == summaryPage)
            expected << QStringLiteral("SummaryBand1");
        expected << QStringLiteral("PageFooterBand1");
        // Comparing the whole list checks the order from top to bottom and also catches a band of
        // a kind the switch does not handle.
        QCOMPARE(names, expected);
    }
    QCOMPARE(row, items);
}

// The same page limits as in layout(), this time counted in a written file: one page, two pages
// with and without a row on the second, and three pages.
void TestReport::pdfPages_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("pages");
    QTest::newRow("0 items") << 0 << 1;
    QTest::newRow("6 items") << 6 << 2;
    QTest::newRow("8 items") << 8 << 2;
    QTest::newRow("18 items") << 18 << 3;
}

// Paints a page set into a PDF and reads it back, so paintPage is tested together with the texts
// that end up on each page. The order number in qlNZakazHead serves as a marker for the page
// header.
void TestReport::pdfPages()
{
    QFETCH(int, items);
    QFETCH(int, pages);

    BandReport form;
    buildOrderForm(form);
    form.element(QStringLiteral("qlNZakazHead")).text = QStringLiteral("4711");
    ListRowSource rows = ::items(items);
    const auto set = form.generate(&rows);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("form.pdf"));
    {
        // Writer and painter live in a block of their own. The painter is declared last and
        // destroyed first, which ends the document, and the file is complete before pdfinfo opens
        // it.
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The form brings its own 10 mm margins; margins of the writer would be added to them and
        // shift the bands.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter p(&writer);
        for (int i = 0; i < set->pageCount(); ++i) {
            // The writer starts with a page already open, so calling newPage before the first one
            // would leave an empty sheet in front.
            if (i > 0)
                writer.newPage();
            set->paintPage(p, i);
        }
    }
    QCOMPARE(pdfPageCount(file), pages);

    // Page 1 has the title block and no page header; page 2 starts with the page header.
    const QString first = pdfText(file, 1);
    QVERIFY2(first.contains(QStringLiteral("Торговый дом Мервита")), qPrintable(first));
    QVERIFY(!first.contains(QStringLiteral("Страница")));
    // The number was written into the page header's element alone, so finding it here would mean
    // that the header was printed on page 1 too.
    QVERIFY(!first.contains(QStringLiteral("4711")));
    if (pages > 1) {
        const QString second = pdfText(file, 2);
        QVERIFY2(second.contains(QStringLiteral("Страница")), qPrintable(second));
        QVERIFY(second.contains(QStringLiteral("4711")));
        QVERIFY(!second.contains(QStringLiteral("Мервита")));
    }
    // The summary is on the last page.
    QVERIFY(pdfText(file, pages).contains(QStringLiteral("Остаток:")));
}

// A page set must keep the texts it was generated with. The preview goes on showing it while the
// print command writes new texts into the same form, so a page set that looked into the form would
// change under the viewer.
void TestReport::pageSetIsASnapshot()
{
    BandReport form;
    buildOrderForm(form);
    ReportElement &name = form.element(QStringLiteral("qlName"));
    name.text = QStringLiteral("Петров");
    // Without a row source the form still gives a page with its title band, which is enough here.
    const auto pages = form.generate(nullptr);
    // name is a reference into the form, so this changes the live element after the page set was
    // made.
    name.text = QStringLiteral("Сидоров");

    const PlacedBand *title = pages->bandsOnPage(0).front();
    const BandSnapshot &s = pages->snapshotOf(*title);
    QCOMPARE(s.name, QStringLiteral("QRBand1"));
    auto it = std::find_if(s.elements.begin(), s.elements.end(),
                           [](const ReportElement &e) { return e.name == QLatin1String("qlName"); });
    QVERIFY(it != s.elements.end());
    QCOMPARE(it->text, QStringLiteral("Петров"));
}

// Paints a logo larger than its box and samples pixels to tell clipping from scaling. The edge
// between red and green at column 200 lies just inside the box, which is 209 pixels wide.
void TestReport::logoIsClippedNotScaled()
{
    // 400 x 300 pixels: red up to column 200, green beyond; the box is 55.3 x 33.1 mm,
    // i.e. 209 x 125 pixels at 96 dpi.
    QImage logo(400, 300, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QPainter(&logo).fillRect(200, 0, 200, 300, Qt::green);

    BandReport form;
    buildOrderForm(form);
    form.element(QStringLiteral("qiLogo")).image = logo;
    form.element(QStringLiteral("qlFirmName")).text.clear();
    const auto pages = form.generate(nullptr);

    // 210 mm at 96 dpi are 793.7 pixels and 297 mm are 1122.5. 96 dpi are about 3780 dots per
    // metre, and without that setting the millimetres of the form would be painted at the
    // resolution of the screen.
    QImage page(794, 1123, QImage::Format_RGB32); // A4 at 96 dpi
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        pages->paintPage(p, 0);
    }
    const double px = 96 / 25.4;
    // The upper left corner of the logo on the page: the 10 mm margin plus the place of the box in
    // its band, which gives pixel 518 across and 54 down.
    const int left = qRound((10 + 127.0) * px), top = qRound((10 + 4.2) * px);
    // Cut to whole pixels, not rounded: 55.3 mm are 209.008 pixels and give 209, 33.1 mm are 125.1
    // and give 125.
    const int boxW = int(55.3 * px), boxH = int(33.1 * px);
    // Scaled to the width of the box, column 150 would show column 287 of the picture, which is
    // green. Red here means one picture pixel for one page pixel.
    QCOMPARE(QColor(page.pixel(left + 150, top + 60)), QColor(Qt::red));   // unscaled: still red
    QCOMPARE(QColor(page.pixel(left + 204, top + 60)), QColor(Qt::green)); // from column 200 on
    QCOMPARE(QColor(page.pixel(left + boxW + 4, top + 60)), QColor(Qt::white)); // cut at the right
    QCOMPARE(QColor(page.pixel(left + 150, top + boxH + 4)), QColor(Qt::white)); // and the bottom

    QRectF source, target;
    // The same rule asked of the helper directly: the part taken from the picture is as wide as
    // the box, and it is drawn from the box's upper left corner.
    PageSet::clippedImageRects(form.element(QStringLiteral("qiLogo")), &source, &target);
    QCOMPARE(qRound(source.width()), boxW);
    QCOMPARE(target.topLeft(), QPointF(0, 0));
}

// Typed goods, delivery and advance appear as typed with the currency text directly behind them,
// while the total and the remainder are calculated and formatted with two decimals and
// non-breaking spaces.
void TestReport::customerTexts_data()
{
    QTest::addColumn<CustomerInput>("in");
    QTest::addColumn<double>("orderTotal");
    QTest::addColumn<QStringList>("expected"); // element=text, checked in the form afterwards

    const QString s = CurrencyString();
    // Total 1500 + 100 = 1600, remainder 1600 - 500 = 1100.
    QTest::newRow("1500 / 100 / 500")
        << input(QStringLiteral("17"), QStringLiteral("1500"), QStringLiteral("100"), QStringLiteral("500"))
        << 1500.0
        << QStringList{QStringLiteral("qlNZakaz=17"), QStringLiteral("qlNZakazHead=17"),
                       QStringLiteral("qlName=Иванов И. И."), QStringLiteral("qlTime=14.03.2026"),
                       QStringLiteral("qlResult=1500у.е."), QStringLiteral("qlDostavka=100у.е."),
                       QStringLiteral("qlAvans=500у.е."),
                       QStringLiteral("qlItogo=1\u00A0600,00\u00A0у.е."),
                       QStringLiteral("qlOsatatok=1\u00A0100,00\u00A0у.е."), QStringLiteral("title=17")};
    // An advance above the total is not refused: 100 + 0 - 500,5 gives -400,50. The row also shows
    // that a decimal comma is accepted in a typed amount.
    QTest::newRow("negative remainder")
        << input(QStringLiteral("18"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("500,5"))
        << 100.0
        << QStringList{QStringLiteral("qlItogo=100,00\u00A0у.е."), QStringLiteral("qlOsatatok=-400,50\u00A0у.е."),
                       QStringLiteral("qlAvans=500,5у.е.")};
    // Order number "0" leaves the blank lines for filling in by hand, 24 underscores in both
    // places, yet the title does take the "0". An empty name keeps its line of 58 underscores in
    // the same way.
    QTest::newRow("order number 0 keeps both lines, empty name kept")
        << input(QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"), QString())
        << 10.0
        << QStringList{QStringLiteral("qlNZakaz=") + underscores(24), QStringLiteral("qlNZakazHead=") + underscores(24),
                       QStringLiteral("qlName=") + underscores(58), QStringLiteral("title=0")};
    // "00" is printed as typed, so the blank line depends on the text being exactly "0" and not on
    // its value as a number.
    QTest::newRow("two zeros count as a number")
        << input(QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"))
        << 10.0 << QStringList{QStringLiteral("qlNZakaz=00"), QStringLiteral("qlNZakazHead=00")};
}

// Writes one input into a fresh form and looks up the listed elements. A row names just the
// elements it is about; others are not checked.
void TestReport::customerTexts()
{
    QFETCH(CustomerInput, in);
    QFETCH(double, orderTotal);
    QFETCH(QStringList, expected);

    BandReport form;
    buildOrderForm(form);
    writeCustomerDetails(form, in, orderTotal, CurrencyString());
    const auto now = texts(form);
    for (const QString &e : expected) {
        // Split at the first equals sign; the second call takes everything behind it, so a text
        // could itself contain one.
        const QString key = e.section(QLatin1Char('='), 0, 0);
        QCOMPARE(now.value(key), e.section(QLatin1Char('='), 1));
    }
}

// The print command writes step by step, and a bad number stops it halfway with the earlier texts
// left in the form. The rows pin down how far it gets for each wrong amount.
void TestReport::failurePaths_data()
{
    QTest::addColumn<CustomerInput>("in");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("written");

    // Written before any amount is converted, including the typed goods and delivery texts, so
    // even 'abc' reaches qlResult. The list is kept in code order, where a capital Z comes before
    // a small a; changed() returns the same order.
    const QStringList upToStep5 = {QStringLiteral("qlAdresZak"), QStringLiteral("qlDostavka"),
                                   QStringLiteral("qlNZakaz"),   QStringLiteral("qlNZakazHead"),
                                   QStringLiteral("qlName"),     QStringLiteral("qlResult"),
                                   QStringLiteral("qlTelephon"), QStringLiteral("qlTime")};
    // With goods and delivery converted, the total and the typed advance are written as well; a
    // wrong advance is found after that.
    QStringList upToStep7 = upToStep5 + QStringList{QStringLiteral("qlAvans"), QStringLiteral("qlItogo")};
    upToStep7.sort();
    // The remainder needs the advance as a number and the title comes last, so both change only
    // when all three amounts are numbers.
    QStringList all = upToStep7 + QStringList{QStringLiteral("qlOsatatok"), QStringLiteral("title")};
    all.sort();

    QTest::newRow("goods not a number")
        << input(QStringLiteral("17"), QStringLiteral("abc"), QStringLiteral("100"), QStringLiteral("0"))
        << QStringLiteral("'abc' is not a valid floating point value") << upToStep5;
    QTest::newRow("empty goods")
        << input(QStringLiteral("17"), QString(), QStringLiteral("100"), QStringLiteral("0"))
        << QStringLiteral("'' is not a valid floating point value") << upToStep5;
    QTest::newRow("delivery not a number")
        << input(QStringLiteral("17"), QStringLiteral("1500"), QStringLiteral("1.5.0"), QStringLiteral("0"))
        << QStringLiteral("'1.5.0' is not a valid floating point value") << upToStep5;
    QTest::newRow("advance not a number")
        << input(QStringLiteral("17"), QStringLiteral("1500"), QStringLiteral("100"), QStringLiteral("много"))
        << QStringLiteral("'много' is not a valid floating point value") << upToStep7;
    QTest::newRow("all numbers") << input(QStringLiteral("17"), QStringLiteral("1500"), QStringLiteral("100"),
                                          QStringLiteral("0"))
                                 << QString() << all;
}

// Runs writeCustomerDetails on a fresh form, keeps the text of an AppError if one is thrown and
// compares the form before and after. An empty error means that nothing may be thrown.
void TestReport::failurePaths()
{
    QFETCH(CustomerInput, in);
    QFETCH(QString, error);
    QFETCH(QStringList, written);

    BandReport form;
    buildOrderForm(form);
    const auto before = texts(form);
    QString raised;
    try {
        writeCustomerDetails(form, in, 1500.0, CurrencyString());
    } catch (const AppError &e) {
        raised = e.text();
    }
    QCOMPARE(raised, error);
    QCOMPARE(changed(before, texts(form)), written);
}

// Pins the dialog to exact pixels and to its tab order. The list of widgets serves both checks:
// its first eight entries are the input fields from top to bottom, followed by the two buttons.
void TestReport::dialogLayout()
{
    TfmIn dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Введите данные"));
    QCOMPARE(dlg.size(), QSize(444, 326));
    const QList<QWidget *> order = {dlg.Edit4, dlg.Edit1, dlg.Edit2, dlg.Edit3, dlg.DateTimePicker1,
                                    dlg.Edit5, dlg.Edit6, dlg.Edit7, dlg.BitBtn1, dlg.BitBtn2};
    const QList<int> tops = {16, 48, 80, 112, 144, 176, 208, 240};
    const QList<int> widths = {89, 289, 289, 121, 121, 121, 121, 121};
    for (int i = 0; i < tops.size(); ++i)
        QCOMPARE(order[i]->geometry(), QRect(144, tops[i], widths[i], 21));
    QCOMPARE(dlg.BitBtn1->geometry(), QRect(88, 288, 115, 25));
    QCOMPARE(dlg.BitBtn2->geometry(), QRect(224, 288, 105, 25));
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget *next = order[i]->nextInFocusChain();
        // The focus chain also holds widgets that are of no interest here, such as those that take
        // no focus, so they are passed over until a widget of the list turns up. The chain is a
        // ring that contains the listed widgets, so the search ends.
        while (next->focusPolicy() == Qt::NoFocus || !order.contains(next))
            next = next->nextInFocusChain();
        QCOMPARE(next->objectName(), order[i + 1]->objectName());
    }
    QVERIFY(dlg.BitBtn1->isDefault());
    QCOMPARE(dlg.Edit5->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(dlg.Edit6->text(), QStringLiteral("0"));
    QCOMPARE(dlg.Edit7->text(), QStringLiteral("0"));
}

// Checks the refill of the dialog twice: by calling FormShow directly and by really opening it.
// Order number, goods price and deadline are set anew, while the customer's name stays as typed.
void TestReport::dialogFormShow()
{
    TData data;
    NoView view;
    Calculator calc(data, view);
    calc.OrderTotal = 12345.5;
    TfmIn dlg;
    dlg.setOrderState(&calc);
    dlg.Edit4->setText(QStringLiteral("99"));
    dlg.Edit1->setText(QStringLiteral("Кто-то"));
    dlg.DateTimePicker1->setDate(QDate(2000, 1, 1));
    dlg.FormShow();
    QCOMPARE(dlg.Edit4->text(), QStringLiteral("0"));
    // The order total 12345.5 appears with a decimal comma and without a separator between
    // thousands, in a form that the user can edit.
    QCOMPARE(dlg.Edit5->text(), QStringLiteral("12345,5"));
    // The deadline offered is one week from today, whatever date stood there before.
    QCOMPARE(dlg.DateTimePicker1->date(), QDate::currentDate().addDays(7));
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("Кто-то"));

    // Every opening refills the three fields, whatever was typed the last time.
    for (int opening = 0; opening < 2; ++opening) {
        dlg.Edit4->setText(QStringLiteral("17"));
        dlg.Edit5->setText(QStringLiteral("1"));
        dlg.DateTimePicker1->setDate(QDate(2000, 1, 1));
        // A different total for each opening, 100.25 and then 101.25, shows that the price is read
        // again and not remembered from the first time.
        calc.OrderTotal = 100.25 + opening;
        QString zid, goods;
        QDate deadline;
        QWidget *focus = nullptr;
        // The values are picked up while the dialog is open, after its refill. exec() blocks until
        // the dialog closes, so the timer must be queued before it, and reject() is what lets the
        // test go on.
        QTimer::singleShot(0, &dlg, [&] {
            zid = dlg.Edit4->text();
            goods = dlg.Edit5->text();
            deadline = dlg.DateTimePicker1->date();
            focus = dlg.focusWidget();
            dlg.reject();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(zid, QStringLiteral("0"));
        QCOMPARE(goods, opening == 0 ? QStringLiteral("100,25") : QStringLiteral("101,25"));
        QCOMPARE(deadline, QDate::currentDate().addDays(7));
        QCOMPARE(focus, dlg.Edit4);
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("Кто-то"));
    }
}

void TestReport::dialogTabLeavesDate_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("to");
    QTest::newRow("Tab from the deadline") << "DateTimePicker1" << true << "Edit5";
    QTest::newRow("Shift+Tab from the deadline") << "DateTimePicker1" << false << "Edit3";
    QTest::newRow("Tab into the deadline") << "Edit3" << true << "DateTimePicker1";
    QTest::newRow("Shift+Tab into the deadline") << "Edit5" << false << "DateTimePicker1";
}

// A date field normally uses Tab to walk through day, month and year. Here one key press has to
// leave the field, as it does for the plain edits around it.
void TestReport::dialogTabLeavesDate()
{
    QFETCH(QString, from);
    QFETCH(bool, forward);
    QFETCH(QString, to);
    TfmIn dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *start = dlg.findChild<QWidget *>(from);
    QVERIFY(start);
    start->setFocus();
    // The cursor stands in a part of the date that has another part in the direction of the
    // move: the day going forward, the year going back.
    if (start == dlg.DateTimePicker1)
        dlg.DateTimePicker1->setCurrentSection(forward ? QDateTimeEdit::DaySection
                                                       : QDateTimeEdit::YearSection);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift held; sending Key_Tab with
    // Shift would not be the same event.
    if (forward)
        QTest::keyClick(start, Qt::Key_Tab);
    else
        QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(dlg.focusWidget());
    QCOMPARE(dlg.focusWidget()->objectName(), to);
}

// Goods, advance and delivery belong to Edit5, Edit6 and Edit7 in this order. Each bad row has one
// wrong amount, so the field named and the message can be told apart; an empty field has a wording
// of its own.
void TestReport::dialogOk_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("advance");
    QTest::addColumn<QString>("delivery");
    QTest::addColumn<QString>("wrongField"); // empty: every amount is a number
    QTest::addColumn<QString>("message");
    QTest::newRow("numbers") << "1500,25" << "0" << "100" << QString() << QString();
    // The typed text contains a letter that looks like a zero, a slip the eye does not catch,
    // which is why the message repeats the text.
    QTest::newRow("mistyped goods price")
        << "15о0" << "0" << "0" << "Edit5"
        << "В поле «Цена изделий» не число: «15о0». Введите сумму цифрами, например 1500 или 1500,50.";
    QTest::newRow("empty goods price")
        << "" << "0" << "0" << "Edit5"
        << "Поле «Цена изделий» не заполнено. Введите сумму цифрами, например 1500 или 1500,50.";
    QTest::newRow("mistyped advance")
        << "1500" << "5оо" << "0" << "Edit6"
        << "В поле «Аванс» не число: «5оо». Введите сумму цифрами, например 1500 или 1500,50.";
    QTest::newRow("mistyped delivery")
        << "1500" << "0" << "1OO" << "Edit7"
        << "В поле «Доставка» не число: «1OO». Введите сумму цифрами, например 1500 или 1500,50.";
}

// Presses OK in the open dialog. Good amounts close it and put the goods price into OrderTotal; a
// wrong one keeps it open, reports one message and leaves OrderTotal alone.
void TestReport::dialogOk()
{
    QFETCH(QString, goods);
    QFETCH(QString, advance);
    QFETCH(QString, delivery);
    QFETCH(QString, wrongField);
    QFETCH(QString, message);

    TData data;
    NoView view;
    Calculator calc(data, view);
    // A value that no row types, so an unwanted change of the total after a refused OK would show.
    calc.OrderTotal = 777.0;
    TfmIn dlg;
    dlg.setOrderState(&calc);
    m_errors.clear();
    bool openAfterOk = false;
    QString focused, selected;
    // The fields are filled after the dialog has opened. Set earlier, the goods price would be
    // overwritten by the refill from OrderTotal, and the wrong input would never reach the OK
    // button.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.Edit1->setText(QStringLiteral("Иванов"));
        dlg.Edit5->setText(goods);
        dlg.Edit6->setText(advance);
        dlg.Edit7->setText(delivery);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        // Read straight after the click, because the test itself closes the dialog a few lines
        // further down.
        openAfterOk = dlg.isVisible();
        if (QWidget *w = dlg.focusWidget())
            focused = w->objectName();
        if (auto *edit = qobject_cast<QLineEdit *>(dlg.focusWidget()))
            selected = edit->selectedText();
        // A refused OK leaves the dialog open; without this exec() would never return. After an
        // accepted OK the dialog is hidden already and its result must not be overwritten.
        if (dlg.isVisible())
            dlg.reject();
    });
    const int result = dlg.exec();
    if (wrongField.isEmpty()) {
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(calc.OrderTotal, 1500.25);
        QCOMPARE(m_errors, QStringList());
        return;
    }
    // The dialog stays open with the wrong field selected and says, once, what is wrong.
    QVERIFY(openAfterOk);
    QCOMPARE(focused, wrongField);
    // The whole text is selected, so the next key replaces it. For the empty field both sides are
    // empty.
    QCOMPARE(selected, dlg.findChild<QLineEdit *>(wrongField)->text());
    QCOMPARE(m_errors, QStringList{message});
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(calc.OrderTotal, 777.0);
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("Иванов")); // nothing typed is lost
}

// The form has three pages. A start of 0 stands for printing without a range.
void TestReport::printRangeAndCopies_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("pages");
    QTest::newRow("all pages") << 0 << 0 << 1 << 3;
    QTest::newRow("pages 2 to 3") << 2 << 3 << 1 << 2;
    // Pages 3 to 9 of a form with three pages leave page 3 alone.
    QTest::newRow("range past the end is cut") << 3 << 9 << 1 << 1;
    // One page printed twice gives a file of two pages, so copies are repeated inside the PDF.
    QTest::newRow("two copies of page 1") << 1 << 1 << 2 << 2;
}

// Prints through printPageSet with the range and copy count set on the printer beforehand, then
// counts the pages in the file. 18 rows give the three pages that the data table relies on.
void TestReport::printRangeAndCopies()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(int, pages);

    BandReport form;
    buildOrderForm(form);
    form.title = QStringLiteral("42");
    ListRowSource rows = items(18);
    const auto set = form.generate(&rows);
    QCOMPARE(set->pageCount(), 3);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("range.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // Without a range the printer is left at its default, which prints everything.
    if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    printer.setCopyCount(copies);
    printPageSet(*set, printer, nullptr);
    QCOMPARE(pdfPageCount(file), pages);
    // The title set on the form before generate() arrives as the title of the PDF document.
    QCOMPARE(pdfTitle(file), QStringLiteral("42"));
}

void TestReport::printerSetup_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("switchPrinter"); // the dialog writes into the printer while open
    QTest::addColumn<int>("copies");
    QTest::newRow("OK keeps the choice") << true << false << 3;
    QTest::newRow("Cancel changes nothing") << false << false << 1;
    QTest::newRow("Cancel after switching the printer changes nothing") << false << true << 1;
}

// Opens printer setup through N7Click and answers it from a timer. OK must carry the choice over
// to the printer; Cancel must leave the printer as it was, even if the dialog has already written
// into its printer object.
void TestReport::printerSetup()
{
    QFETCH(bool, confirm);
    QFETCH(bool, switchPrinter);
    QFETCH(int, copies);

    QTemporaryDir dir;
    TData data;
    TfmPrint print(&data);
    ListRowSource rows = items(8);
    print.setRowSource(&rows);
    // Eight rows give two pages. The page set has to exist before setup opens, because the
    // dialog's page range ends at its page count.
    print.generate();
    const QString file = dir.filePath(QStringLiteral("setup.pdf"));
    // A name ending in .pdf also switches a QPrinter to PDF output, which the Cancel rows check
    // further down.
    print.printer().setOutputFileName(file);
    QCOMPARE(print.printer().copyCount(), 1);
    QCOMPARE(print.printer().printRange(), QPrinter::AllPages);

    int maxPage = -1;
    QString okText;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        maxPage = dlg->maxPage();
        auto *box = dlg->findChild<QDialogButtonBox *>();
        QVERIFY(box && box->button(QDialogButtonBox::Ok));
        okText = box->button(QDialogButtonBox::Ok)->text();
        auto *spin = dlg->findChild<QSpinBox *>(QStringLiteral("copies"));
        QVERIFY(spin);
        // Entered in the Cancel rows as well, so that there is a choice to throw away: the copy
        // count must still be 1 there and becomes 3 after OK.
        spin->setValue(3);
        if (switchPrinter) {
            // What Qt's dialog does at once when another entry of its printer list is picked.
            QPrinter *p = dlg->printer();
            p->setOutputFileName(dir.filePath(QStringLiteral("other.pdf")));
            p->setCopyCount(5);
            p->setPageOrientation(QPageLayout::Landscape);
            p->setPrintRange(QPrinter::PageRange);
            p->setFromTo(2, 2);
        }
        confirm ? dlg->accept() : dlg->reject();
    });
    print.N7Click(nullptr);
    QCOMPARE(maxPage, 2); // the range offered ends at the last page set's page count
    QCOMPARE(okText, QStringLiteral("OK")); // setup confirms, it does not print
    QCOMPARE(print.printer().copyCount(), copies);
    if (!confirm) {
        QCOMPARE(print.printer().outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(print.printer().outputFileName(), file);
        QCOMPARE(print.printer().pageLayout().orientation(), QPageLayout::Portrait);
        QCOMPARE(print.printer().printRange(), QPrinter::AllPages);
        // The report's own orientation has to stay in step with the printer's after a cancelled
        // change to landscape.
        QCOMPARE(print.QuickRep1.orientation, QPageLayout::Portrait);
    }
}

// Shows the result page twice in the same preview and checks that the second page set takes the
// place of the first, which must then be gone from memory.
void TestReport::previewReplacesPageSet()
{
    TData data;
    TfmPrint print(&data);
    ListRowSource rows = items(8);
    print.setRowSource(&rows);
    QRPreview preview;
    preview.setZoomFactor(1.0);
    ResultPageHeader h{QPixmap(), QStringLiteral("ООО Ставни"), QStringLiteral("пр. Мира, 1"),
                       QStringLiteral("555-12-12"), 2500};
    print.KWizardInteriorPage4Page(h, &preview);
    // A weak pointer watches the page set without keeping it alive. It expires once neither the
    // preview nor the print form holds on to it.
    std::weak_ptr<const PageSet> first = preview.pageSet();
    QVERIFY(!first.expired());
    QCOMPARE(preview.pageSet()->pageCount(), 2);
    QCOMPARE(print.lastPageCount(), 2);
    QCOMPARE(print.qlFirmName->text, h.firmName);
    QCOMPARE(print.qlResult->text, QStringLiteral("2\u00A0500,00\u00A0у.е."));
    QCOMPARE(print.qiLogo->image.isNull(), true);
    const double dpi = preview.logicalDpiX();
    // At zoom 1.0 the 210 mm of the sheet are converted with the screen's own resolution, so the
    // page appears in its real size.
    QCOMPARE(preview.pageSizePixels().width(), qRound(210 / 25.4 * dpi));

    h.firmName = QStringLiteral("ООО Ставни и Ворота");
    print.KWizardInteriorPage4Page(h, &preview);
    QVERIFY(first.expired()); // the previous page set is released
    // A placed band stores an index into the snapshots of its page set; the first element of the
    // title band's snapshot is the firm name.
    const auto &title = preview.pageSet()->bandSnapshots().at(size_t(preview.pageSet()->bandsOnPage(0).front()->band));
    QCOMPARE(title.elements.front().text, h.firmName);
}

// Drags the page with synthetic mouse events. The page at zoom 1.0 is larger than the 300 pixel
// view, otherwise there would be nothing to scroll.
void TestReport::previewDragScrolls()
{
    BandReport form;
    buildOrderForm(form);
    QRPreview preview;
    preview.resize(300, 300);
    preview.setZoomFactor(1.0); // wider than the view
    preview.setPageSet(form.generate(nullptr));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QWidget *page = preview.widget();
    // Sends the event straight to the page widget, in its own coordinates. The buttons argument is
    // the state after the event, hence none for the release.
    auto send = [page](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, page->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    };
    send(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton);
    send(QEvent::MouseMove, {150, 120}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {150, 120}, Qt::NoButton);
    // The mouse went from 200,200 to 150,120, that is 50 to the left and 80 up, so the scroll bars
    // advance by 50 and 80.
    QCOMPARE(preview.horizontalScrollBar()->value(), 50); // the page follows the mouse
    QCOMPARE(preview.verticalScrollBar()->value(), 80);
    QVERIFY(preview.verticalScrollBar()->hasTracking());
}

// A new page set has to put the view back to the upper left corner, even if it looks the same as
// the one before.
void TestReport::previewNewPageSetStartsAtTop()
{
    BandReport form;
    buildOrderForm(form);
    QRPreview preview;
    preview.resize(300, 300);
    preview.setZoomFactor(1.0); // wider than the view
    preview.setPageSet(form.generate(nullptr));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.horizontalScrollBar()->setValue(120);
    preview.verticalScrollBar()->setValue(400);
    // Confirms that the view really was scrolled; if the range were too short for 400, the zeros
    // below would prove less.
    QCOMPARE(preview.verticalScrollBar()->value(), 400);
    preview.setPageSet(form.generate(nullptr));
    QCOMPARE(preview.horizontalScrollBar()->value(), 0);
    QCOMPARE(preview.verticalScrollBar()->value(), 0);
}

// The preview with its controls, as the result page holds them; driven through object names.
struct PreviewWithBar
{
    // Has to stay the first member: preview and bar are created with it as their parent, and it
    // deletes them when it is destroyed.
    QWidget window;
    QRPreview *preview = new QRPreview(&window);
    QRPreviewBar *bar = new QRPreviewBar(preview, &window);

    PreviewWithBar()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(preview, 1);
        layout->addWidget(bar);
        window.resize(700, 500);
    }
    // Sets the pages before the window appears and gives the preview the focus, because the key
    // sequences in the tests are meant for it. Returns false if the window does not come up in
    // time.
    bool show(PageSetPtr pages)
    {
        preview->setPageSet(std::move(pages));
        window.show();
        window.activateWindow();
        preview->setFocus();
        return QTest::qWaitForWindowExposed(&window);
    }
    // Finds a control by its object name and type, and gives null if there is none.
    template<typename W>
    W *child(const char *name) const { return window.findChild<W *>(QLatin1String(name)); }
    void click(const char *name) const { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // The left edge of page 1 inside the preview's content, used as the width of the border around
    // a page.
    int gapPixels() const { return preview->pageRect(0).left(); }
};

// Gives a complete form with the wanted number of rows. It goes through the result page's own code
// and a temporary preview, since that is where the finished page set can be picked up.
PageSetPtr formOfItems(int count)
{
    // Created once on the first call and kept for later ones; the print form holds a pointer to
    // it.
    static TData data;
    TfmPrint print(&data);
    ListRowSource rows = items(count);
    print.setRowSource(&rows);
    QRPreview preview;
    print.KWizardInteriorPage4Page(ResultPageHeader{QPixmap(), QStringLiteral("Ф"), QStringLiteral("А"),
                                                    QStringLiteral("Т"), 1.0},
                                   &preview);
    // The shared pointer keeps the page set alive after the preview, the form and the rows of this
    // function are gone. That works because a page set carries its own copies of texts and layout.
    return preview.pageSet();
}

// Zoom steps from a start (a fixed factor, or 0 for the opening fit width); `expected` is the
// factor reached, or 0 where the page must fit the view's width (-1: the whole page).
void TestReport::previewZoom_data()
{
    // The steps run over fixed factors, not a constant ratio: 0.5 goes down to 0.33, 1 to 0.75 or
    // up to 1.25, and 1.5 up to 2. They end at 0.25 and 4, while a fitted zoom may lie anywhere
    // between or below.
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("zoomText");
    QTest::addColumn<int>("height"); // of the window
    QTest::newRow("opens at fit width") << 0.0 << QString() << 0.0 << QString() << 500;
    QTest::newRow("Ctrl+plus zooms in") << 1.0 << "Ctrl++" << 1.25 << "125 %" << 500;
    QTest::newRow("Ctrl+equals zooms in") << 1.0 << "Ctrl+=" << 1.25 << "125 %" << 500;
    QTest::newRow("Ctrl+minus zooms out") << 1.0 << "Ctrl+-" << 0.75 << "75 %" << 500;
    QTest::newRow("zoom in button") << 1.5 << "btnZoomIn" << 2.0 << "200 %" << 500;
    QTest::newRow("zoom out button") << 0.5 << "btnZoomOut" << 0.33 << "33 %" << 500;
    QTest::newRow("Ctrl+wheel up") << 1.0 << "wheel+" << 1.25 << "125 %" << 500;
    QTest::newRow("Ctrl+wheel down") << 1.0 << "wheel-" << 0.75 << "75 %" << 500;
    QTest::newRow("stops at 400 %") << 4.0 << "Ctrl++" << 4.0 << "400 %" << 500;
    QTest::newRow("stops at 25 %") << 0.25 << "Ctrl+-" << 0.25 << "25 %" << 500;
    QTest::newRow("fit width after 200 %") << 2.0 << "btnFitWidth" << 0.0 << QString() << 500;
    QTest::newRow("whole page") << 2.0 << "btnWholePage" << -1.0 << QString() << 500;
    // At 96 dpi an A4 page is 1123 pixels high and at 25 % still 281, more than a window of 260
    // can show, so fitting the whole page has to go below the lowest step.
    QTest::newRow("whole page in a low window, below 25 %") << 1.0 << "btnWholePage" << -1.0 << QString() << 260;
    // Zooming out from there must not jump up to 25 %: the page stays fitted, by button and by
    // key.
    QTest::newRow("no zooming out below a fitting zoom") << 1.0 << "btnWholePage,btnZoomOut,Ctrl+-" << -1.0 << QString() << 260;
}

// Carries out the steps in order: names with "btn" are clicked, "wheel" turns the wheel with Ctrl
// held, and anything else is sent as a key. Afterwards it checks the factor, the fit to the width
// or the fit of the whole page.
void TestReport::previewZoom()
{
    QFETCH(double, start);
    QFETCH(QString, action);
    QFETCH(double, expected);
    QFETCH(QString, zoomText);
    QFETCH(int, height);
    PreviewWithBar w;
    w.window.resize(700, height);
    QVERIFY(w.show(formOfItems(8)));
    QRPreview *p = w.preview;
    if (start > 0)
        p->setZoomFactor(start);
    for (const QString &step : action.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (step.startsWith(QLatin1String("btn"))) {
            // A button may be disabled at its limit; it is then skipped, and the row expects the
            // zoom to stay where it was.
            if (w.child<QPushButton>(step.toLatin1().constData())->isEnabled())
                w.click(step.toLatin1().constData());
        } else if (step.startsWith(QLatin1String("wheel"))) {
            // The wheel event goes to the viewport, since that is where a scroll area receives it.
            // An angle of 120 is one notch.
            const QPoint at = p->viewport()->rect().center();
            QWheelEvent e(at, p->viewport()->mapToGlobal(at), QPoint(), QPoint(0, step.endsWith('+') ? 120 : -120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(p->viewport(), &e);
        } else {
            QTest::keySequence(p, QKeySequence(step));
        }
    }
    // Measured after the steps, because a scroll bar that comes or goes changes the width of the
    // viewport.
    const int viewWidth = p->viewport()->width();
    if (expected > 0) {
        QCOMPARE(p->zoomFactor(), expected);
        QCOMPARE(w.child<QLabel>("lbZoom")->text(), zoomText);
        // The page is measured as well as the factor, so a changed number without a resized page
        // would fail.
        QCOMPARE(p->pageSizePixels().width(), qRound(210 / 25.4 * p->logicalDpiX() * expected));
    } else if (expected == 0) {
        // The page and its border fill the width: no horizontal scrolling, nothing left over.
        QCOMPARE(p->zoomMode(), QRPreview::ZoomMode::FitWidth);
        QVERIFY(w.child<QPushButton>("btnFitWidth")->isChecked());
        QCOMPARE(p->horizontalScrollBar()->maximum(), 0);
        QVERIFY(p->pageSizePixels().width() + 2 * w.gapPixels() <= viewWidth);
        // Page and border may fall short of the width by two pixels at most, which leaves room for
        // rounding to whole pixels.
        QVERIFY(p->pageSizePixels().width() + 2 * w.gapPixels() >= viewWidth - 2);
        QVERIFY(p->verticalScrollBar()->maximum() > 0); // two pages run below the view
    } else {
        // The whole of page 1 in view, from its top to its bottom.
        QCOMPARE(p->zoomMode(), QRPreview::ZoomMode::WholePage);
        QCOMPARE(p->horizontalScrollBar()->maximum(), 0);
        // pageRect counts from the top of the content; taking off the scroll position gives the
        // place in the view.
        const QRect page = p->pageRect(0).translated(0, -p->verticalScrollBar()->value());
        QVERIFY(page.top() >= 0);
        QVERIFY(page.bottom() < p->viewport()->height());
        // The page must also use the height: apart from its two borders, no more than two pixels
        // may be left over.
        QVERIFY(page.height() >= p->viewport()->height() - 2 * w.gapPixels() - 2);
        if (height < 300)
            QVERIFY(p->zoomFactor() < QRPreview::kMinZoom);
    }
}

// Moves through a three-page form; `steps` are keys on the preview, buttons, or "scroll:N"
// (the scroll bar put on page N's top).
void TestReport::previewPages_data()
{
    // Page numbers count from 1, as in the label. The rows cover keys, buttons and the scroll bar,
    // and include one PgDown more than there are pages.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("label");
    QTest::newRow("opens on page 1") << QStringList() << 1 << "стр. 1 из 3";
    QTest::newRow("PgDn moves to page 2") << QStringList{"PgDown"} << 2 << "стр. 2 из 3";
    QTest::newRow("PgDn stops at the last page") << QStringList{"PgDown", "PgDown", "PgDown"} << 3 << "стр. 3 из 3";
    QTest::newRow("PgUp goes back") << QStringList{"PgDown", "PgDown", "PgUp"} << 2 << "стр. 2 из 3";
    QTest::newRow("Ctrl+End, Ctrl+Home") << QStringList{"Ctrl+End", "Ctrl+Home"} << 1 << "стр. 1 из 3";
    QTest::newRow("next page button") << QStringList{"btnNextPage", "btnNextPage"} << 3 << "стр. 3 из 3";
    QTest::newRow("previous page button") << QStringList{"Ctrl+End", "btnPrevPage"} << 2 << "стр. 2 из 3";
    QTest::newRow("scrolling follows the page") << QStringList{"scroll:3"} << 3 << "стр. 3 из 3";
    QTest::newRow("scrolling back") << QStringList{"Ctrl+End", "scroll:1"} << 1 << "стр. 1 из 3";
}

// Follows the current page through each way of moving and checks that label, accessible name and
// button states agree with it.
void TestReport::previewPages()
{
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    QFETCH(QString, label);
    PreviewWithBar w;
    // 24 rows spread as 7, 11 and 6. The last six end at 152.8 mm, so the summary fits below them
    // and there are exactly three pages.
    QVERIFY(w.show(formOfItems(24)));
    QRPreview *p = w.preview;
    QCOMPARE(p->pageCount(), 3);
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("btn")))
            w.click(step.toLatin1().constData());
        else if (step.startsWith(QLatin1String("scroll:")))
            p->verticalScrollBar()->setValue(p->pageRect(step.mid(7).toInt() - 1).top());
        else
            QTest::keySequence(p, QKeySequence(step));
    }
    // currentPage counts from 0 while the table counts from 1.
    QCOMPARE(p->currentPage() + 1, page);
    QCOMPARE(w.child<QLabel>("lbPage")->text(), label);
    QCOMPARE(w.child<QLabel>("lbPage")->accessibleName(), QStringLiteral("Страница %1 из 3").arg(page));
    // Going back is barred on the first page and going forward on the last.
    QCOMPARE(w.child<QPushButton>("btnPrevPage")->isEnabled(), page > 1);
    QCOMPARE(w.child<QPushButton>("btnNextPage")->isEnabled(), page < 3);
    // The page moved to is in view from its top (the last one as far as the scroll goes).
    const QRect shown = p->pageRect(page - 1).translated(0, -p->verticalScrollBar()->value());
    // After a key or button the page's top must lie in the upper half of the view. Rows that end
    // with a scroll step are left out because the test itself chose the position there.
    if (!steps.isEmpty() && !steps.last().startsWith(QLatin1String("scroll")))
        QVERIFY2(shown.top() >= 0 && shown.top() < p->viewport()->height() / 2, qPrintable(QString::number(shown.top())));
}

// Feeds the form from the database query in place of a prepared list. The fixture holds two rows
// for order 0 and one for order 5, and the third must not appear.
void TestReport::itemQueryRows()
{
    BdFixture fx;
    fx.addItem(0, 1500, 1200, 2500.5, QStringLiteral("Профиль А"), QStringLiteral("Привод"),
               QStringLiteral("Замок"), QStringLiteral("Уголок декоративный, "));
    fx.addItem(0, 900, 800, 100, QStringLiteral("Профиль Б"));
    fx.addItem(5, 1, 1, 1, QStringLiteral("другой заказ"));
    TData data;
    data.setExecutableFile(fx.exeFile());
    // The order number has to be set before OpenData, so that the query is opened for order 0.
    data.QDavirid.paramByName(QStringLiteral("ZID")).setAsInteger(0);
    data.OpenData();

    TfmPrint print(&data);
    // No row source was set, so generate() falls back to the query of the data object.
    const PageSetPtr pages = print.generate();
    QStringList widths, prices, profiles;
    for (const PlacedBand &b : pages->placedBands()) {
        if (pages->snapshotOf(b).kind != BandKind::Detail)
            continue;
        // The texts of a placed detail band are stored under the index of the element in its band,
        // so moving an element in the form shifts these numbers.
        widths << b.texts.at(1);   // QRDBText1
        profiles << b.texts.at(5); // QRDBText3
        prices << b.texts.at(15);  // QRDBText7
    }
    QCOMPARE(widths, (QStringList{QStringLiteral("1500"), QStringLiteral("900")}));
    QCOMPARE(profiles, (QStringList{QStringLiteral("Профиль А"), QStringLiteral("Профиль Б")}));
    QCOMPARE(prices, (QStringList{moneyDisplayText(2500.5), moneyDisplayText(100)}));
    QVERIFY(data.QDavirid.eof()); // walked to the end, nothing restored
}

// Follows the print command through its whole path: customer dialog, file name, print, message.
// The chooser and the notifier are replaced so that no further window opens, and what they were
// given is kept for checking.
void TestReport::printCommandToPdfFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("order.pdf"));
    TData data;
    NoView view;
    Calculator calc(data, view);
    calc.OrderTotal = 1500;
    TfmPrint print(&data);
    ListRowSource rows = items(3);
    print.setRowSource(&rows);
    // Printing to a file was chosen in printer setup (with some other name).
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    QString suggested, told;
    // Returns another name than the suggested one, to show that the file goes where the user said.
    print.setFileChooser([&](const QString &s, QWidget *) {
        suggested = s;
        return file;
    });
    print.setNotifier([&](const QString &text, QWidget *) { told = text; });
    TfmIn dlg;
    // The goods price is left alone, so the 1500 from OrderTotal counts: with delivery 100 the
    // total is 1600, and less the advance of 500 the remainder is 1100.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.Edit4->setText(QStringLiteral("17"));
        dlg.Edit1->setText(QStringLiteral("Смирнова Анна"));
        dlg.Edit7->setText(QStringLiteral("100"));
        dlg.Edit6->setText(QStringLiteral("500"));
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    print.SpeedButton1Click(&dlg, calc, nullptr);

    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("Заказ-17.pdf"));
    QCOMPARE(QFileInfo(suggested).absolutePath(), m_home.filePath(QStringLiteral("Документы")));
    QCOMPARE(told, QStringLiteral("Бланк заказа сохранён в файл %1").arg(QDir::toNativeSeparators(file)));
    // The name left over from printer setup is replaced by the chosen one, and no file may appear
    // under it.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("setup.pdf"))));
    QCOMPARE(pdfPageCount(file), 1);
    QCOMPARE(pdfTitle(file), QStringLiteral("17"));
    const QString text = pdfText(file);
    // Price 300,00 belongs to the third row, so the last row is shown to have been printed too.
    for (const QString &want : {QStringLiteral("Смирнова Анна"), QStringLiteral("1 600,00 у.е."),
                                QStringLiteral("1 100,00 у.е."), QStringLiteral("Профиль 3"),
                                QStringLiteral("300,00 у.е."),
                                QStringLiteral("Сумма прописью: Одна тысяча шестьсот рублей 00 копеек")})
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" in:\n") + text));
    // The words stand on their own line under the money lines, which keep their order.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Number of the first line that contains the text, or -1 if there is none.
    const auto lineOf = [&](const QString &part) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(part))
                return i;
        return -1;
    };
    // Needed before the comparisons: a missing line gives -1, which is smaller than any other
    // number and would let the next check pass.
    QVERIFY(lineOf(QStringLiteral("ИТОГО")) >= 0);
    QVERIFY(lineOf(QStringLiteral("ИТОГО")) < lineOf(QStringLiteral("Остаток")));
    QVERIFY(lineOf(QStringLiteral("Остаток")) < lineOf(QStringLiteral("Сумма прописью")));
}

// Cancelling the file name cancels the print. The name is asked for before the texts are written,
// so unlike a print without a printer this leaves the form untouched.
void TestReport::printToFileCancelled()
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
    const auto before = texts(print.QuickRep1);
    bool told = false;
    // An empty name is how the chooser reports that the user cancelled.
    print.setFileChooser([](const QString &, QWidget *) { return QString(); });
    print.setNotifier([&](const QString &, QWidget *) { told = true; });
    TfmIn dlg;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.Edit1->setText(QStringLiteral("Орлов"));
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    print.SpeedButton1Click(&dlg, calc, nullptr);
    // No name, no print: nothing written into the form, no file, nothing told.
    QCOMPARE(changed(before, texts(print.QuickRep1)), QStringList());
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!told);
}

// Uses the real dialog, so no chooser is set here, and reads its state before rejecting it.
void TestReport::pdfFileDialog()
{
    // The real save dialog: the suggested name in the documents folder, and it asks before
    // it replaces a file.
    TData data;
    NoView view;
    Calculator calc(data, view);
    // The current order number is offered in the customer dialog and from there gets into the
    // suggested name, Заказ-42.pdf.
    calc.CurrentZID = 42;
    TfmPrint print(&data);
    ListRowSource rows = items(1);
    print.setRowSource(&rows);
    QTemporaryDir dir;
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    QString folder, name;
    bool confirms = false;
    // Starts with the opposite of the expected value, so the test fails if the inner timer never
    // finds the dialog.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    TfmIn dlg;
    QTimer::singleShot(0, &dlg, [&] {
        // Has to be queued before the click below: the click does not return until the file dialog
        // is closed, and this timer fires inside the file dialog's loop.
        QTimer::singleShot(0, [&] {
            auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!fd)
                return;
            folder = QFileInfo(fd->directory().absolutePath()).absoluteFilePath();
            name = fd->selectedFiles().value(0);
            confirms = !fd->testOption(QFileDialog::DontConfirmOverwrite);
            mode = fd->acceptMode();
            fd->reject();
        });
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    print.SpeedButton1Click(&dlg, calc, nullptr);
    QCOMPARE(QFileInfo(name).fileName(), QStringLiteral("Заказ-42.pdf"));
    QCOMPARE(folder, m_home.filePath(QStringLiteral("Документы")));
    QVERIFY(confirms);
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("setup.pdf"))));
}

// Each slash becomes an underscore, so "../../etc/x" turns into one file name and the dots lose
// their effect. The blank number of two spaces ends up as a single underscore.
void TestReport::suggestedPdfFile_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("file");
    QTest::newRow("number") << "17" << "Заказ-17.pdf";
    QTest::newRow("slashes cannot reach another folder") << "../../etc/x" << "Заказ-.._.._etc_x.pdf";
    QTest::newRow("blank") << "  " << "Заказ-_.pdf";
}

// Checks name and folder apart, because a harmful order number would show in the folder.
void TestReport::suggestedPdfFile()
{
    QFETCH(QString, order);
    QFETCH(QString, file);
    const QString got = TfmPrint::suggestedPdfFile(order);
    QCOMPARE(QFileInfo(got).fileName(), file);
    QCOMPARE(QFileInfo(got).absolutePath(), m_home.filePath(QStringLiteral("Документы")));
}

// Shows the result page, prints with other amounts and shows the page again. Delivery and advance
// are known only from the dialog, so the form has to keep them from the print for the second
// showing.
void TestReport::previewAgreesAfterPrint()
{
    // After a print the result page shows the current order: goods line, total, total in
    // words and remainder all follow from the same goods total.
    QTemporaryDir dir;
    TData data;
    NoView view;
    Calculator calc(data, view);
    calc.OrderTotal = 1800;
    TfmPrint print(&data);
    ListRowSource rows = items(2);
    print.setRowSource(&rows);
    QRPreview preview;
    ResultPageHeader h{QPixmap(), QStringLiteral("Ф"), QStringLiteral("А"), QStringLiteral("Т"),
                       1800};
    print.KWizardInteriorPage4Page(h, &preview);
    // Before any print there is no delivery and no advance, so total and remainder both equal the
    // goods total.
    QCOMPARE(print.qlItogo->text, moneyText(1800, 2, 10, CurrencyString()));
    QCOMPARE(print.qlOsatatok->text, moneyText(1800, 2, 10, CurrencyString()));

    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(dir.filePath(QStringLiteral("a.pdf")));
    print.setFileChooser([&](const QString &, QWidget *) { return dir.filePath(QStringLiteral("b.pdf")); });
    print.setNotifier([](const QString &, QWidget *) {});
    TfmIn dlg;
    // The goods price is lowered from 1800 to 1500 in the dialog; with delivery 100 the printed
    // total is 1600.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.Edit5->setText(QStringLiteral("1500"));
        dlg.Edit7->setText(QStringLiteral("100"));
        dlg.Edit6->setText(QStringLiteral("500"));
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    print.SpeedButton1Click(&dlg, calc, nullptr);
    QCOMPARE(print.qlItogo->text, moneyText(1600, 2, 10, CurrencyString()));

    // The order grows to 2000; the page is shown again.
    h.totalAmount = 2000;
    print.KWizardInteriorPage4Page(h, &preview);
    QCOMPARE(print.qlResult->text, moneyText(2000, 2, 10, CurrencyString()));
    QCOMPARE(print.qlItogo->text, moneyText(2100, 2, 10, CurrencyString()));   // + delivery
    QCOMPARE(print.qlOsatatok->text, moneyText(1600, 2, 10, CurrencyString())); // - advance
    QCOMPARE(print.qlSumWords->text, QStringLiteral("Сумма прописью: Две тысячи сто рублей 00 копеек"));
    // And the page set shown carries the same texts.
    QStringList shown;
    // Collected in the order of the bands and their elements. Exactly two texts are expected,
    // total before remainder, so a summary placed twice would fail here.
    for (const PlacedBand &b : preview.pageSet()->placedBands())
        for (const ReportElement &e : preview.pageSet()->snapshotOf(b).elements)
            if (e.name == QLatin1String("qlItogo") || e.name == QLatin1String("qlOsatatok"))
                shown << e.text;
    QCOMPARE(shown, (QStringList{moneyText(2100, 2, 10, CurrencyString()), moneyText(1600, 2, 10, CurrencyString())}));
}

// The printer keeps its normal output, not a file, and there is none to print to. The command must
// raise an AppError with the standard text for this case.
void TestReport::noPrinterIsReported()
{
    TData data;
    NoView view;
    Calculator calc(data, view);
    TfmPrint print(&data);
    ListRowSource rows = items(1);
    print.setRowSource(&rows);
    QVERIFY(!printerAvailable(print.printer()));
    TfmIn dlg;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.Edit1->setText(QStringLiteral("Орлов"));
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    QString raised;
    try {
        print.SpeedButton1Click(&dlg, calc, nullptr);
    } catch (const AppError &e) {
        raised = e.text();
    }
    QCOMPARE(raised, noPrinterText());
    QCOMPARE(print.qlName->text, QStringLiteral("Орлов")); // texts written before the print stay
    // The title is the last text to be written, so "0", the order number offered by the dialog,
    // shows that the writing was finished before the print failed.
    QCOMPARE(print.QuickRep1.title, QStringLiteral("0"));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
