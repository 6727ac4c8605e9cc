// The order form's band engine: the layout of bands over pages, PDF pages, page sets as
// snapshots, the clipped logo.
#include "ReportTests.h"

#include "report/PageSet.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Millimetres of the A4 form: 10 mm margins, footer 21.2 at the bottom.
constexpr double kTop = 10.0;
// 297 - 10 - 21.2 = 265.8 mm, the lower limit for items and summary on a page.
constexpr double kFooterTop = 297.0 - 10.0 - 21.2;
// Band heights that decide how much fits. Page 1 leaves 265.8 - 10 - 104.5 = 151.3 mm below the
// title, room for 7 items of 21.2; a later page leaves 265.8 - 10 - 15.6 = 240.2 mm, room for 11.
constexpr double kTitle = 104.5, kHeader = 15.6, kDetail = 21.2, kSummary = 30.5;
} // namespace

// Checks the report at three depths: band positions in the generated page set, the text and word
// boxes of a written PDF, and painted pixels. The tests build their own BandReport objects, so no
// form state passes from one to the next; the locale, currency and error sink set in
// initTestCase() stay in force for the whole run.
class TestBandReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layout_data();
    void layout();
    void pdfPages_data();
    void pdfPages();
    void longestTextsReachThePaper_data();
    void longestTextsReachThePaper();
    void pageSetIsASnapshot();
    void wrapFollowsFontAndWidth_data();
    void wrapFollowsFontAndWidth();
    void logoIsClippedNotScaled();

private:
    // Filled by the error sink; as a member it lives through the whole test run, which the sink's
    // stored pointer requires.
    QStringList m_errors;
};

void TestBandReport::initTestCase()
{
    setUpReportTest(&m_errors);
}

// `itemPages` has one entry per expected page, with 0 for a page that carries no items, so its
// size is also the expected page count. Pages count from 0 in `summaryPage`.
void TestBandReport::layout_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<int>>("itemPages"); // items on each page
    QTest::addColumn<int>("summaryPage");

    QTest::newRow("no items: one page") << 0 << QList<int>{0} << 0;
    // Items end at 114.5 + 5 * 21.2 = 220.5 mm; with the summary's 30.5 that makes 251, still
    // above the footer at 265.8.
    QTest::newRow("five items fit with the summary") << 5 << QList<int>{5} << 0;
    // Items end at 241.7 mm and the summary would reach 272.2, past the footer, so it moves to a
    // page without items.
    QTest::newRow("six items: summary moves on") << 6 << QList<int>{6, 0} << 1;
    QTest::newRow("seven items: all on page 1") << 7 << QList<int>{7, 0} << 1;
    QTest::newRow("eighth item continues on page 2") << 8 << QList<int>{7, 1} << 1;
    // 7 + 11 items fill both pages: page 2 ends at 25.6 + 11 * 21.2 = 258.8 mm, which leaves no
    // room for the summary.
    QTest::newRow("page 2 full, summary on page 3") << 18 << QList<int>{7, 11, 0} << 2;
}

void TestBandReport::layout()
{
    QFETCH(int, items);
    QFETCH(QList<int>, itemPages);
    QFETCH(int, summaryPage);

    BandReport form;
    buildOrderForm(form);
    // The local `items` hides the function of the same name, hence the `::`.
    ListRowSource rows = ::items(items);
    const auto pages = form.generate(&rows, QDate(2026, 1, 2));
    // A failed QCOMPARE leaves the function, so itemPages.at(page) in the loop below cannot go out
    // of range.
    QCOMPARE(pages->pageCount(), itemPages.size());

    // Runs on across pages, while `y` and `details` start again on each one; this is how a row
    // skipped or repeated at a page break is caught.
    int row = 0;
    for (int page = 0; page < pages->pageCount(); ++page) {
        QStringList names;
        double y = kTop;
        int details = 0;
        for (const PlacedBand *b : pages->bandsOnPage(page)) {
            const BandSnapshot &s = pages->snapshotOf(*b);
            names << s.name;
            QCOMPARE(b->page, page);
            switch (s.kind) {
            case BandKind::PageHeader:
            case BandKind::Title:
                // `y` is where the previous band ended, so equality means there is neither a gap
                // nor an overlap; for the first band it is the top margin.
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
                // The summary hangs from the footer instead of following the last item: its top is
                // 265.8 - 30.5 = 235.3 mm however many items precede it. The next check makes sure
                // the last item does not reach into it.
                QCOMPARE(b->top, kFooterTop - kSummary); // ends directly above the footer
                QVERIFY(b->top >= y);
                break;
            case BandKind::PageFooter:
                QCOMPARE(b->top, kFooterTop);
                break;
            }
        }
        QCOMPARE(details, itemPages.at(page));
        QStringList expected;
        // The title block takes the place of the page header on the first page. The comparison
        // below also fixes the order in which bandsOnPage() returns bands: header or title,
        // details, summary, footer.
        expected << (page == 0 ? QStringLiteral("QRBand1") : QStringLiteral("PageHeaderBand1"));
        expected << QList<QString>(details, QStringLiteral("DetailBand1"));
        if (page == summaryPage)
            expected << QStringLiteral("SummaryBand1");
        expected << QStringLiteral("PageFooterBand1");
        QCOMPARE(names, expected);
    }
    // Together with the row check in the loop this proves that the rows were placed once each and
    // in order.
    QCOMPARE(row, items);
}

void TestBandReport::pdfPages_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("pages");
    QTest::newRow("0 items") << 0 << 1;
    QTest::newRow("6 items") << 6 << 2;
    QTest::newRow("8 items") << 8 << 2;
    QTest::newRow("18 items") << 18 << 3;
}

void TestBandReport::pdfPages()
{
    QFETCH(int, items);
    QFETCH(int, pages);

    BandReport form;
    buildOrderForm(form);
    // A number that occurs in none of the generated rows, so finding it on page 2 but not on page
    // 1 shows where the page header was printed.
    form.element(QStringLiteral("qlNZakazHead")).text = QStringLiteral("4711");
    ListRowSource rows = ::items(items);
    const auto set = form.generate(&rows);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("form.pdf"));
    {
        // The painter is destroyed before the writer, and the file is complete only when the
        // writer has gone, so this block must close before the PDF is read back.
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The form's coordinates start at the paper's edge and already contain the 10 mm margins;
        // margins of the writer would shift them a second time.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter p(&writer);
        for (int i = 0; i < set->pageCount(); ++i) {
            // The writer starts with its first page open, so a new page is begun only between
            // pages; otherwise the file would start with a blank one.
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

namespace {
// A catalog name of `length` characters, in words as names are written.
QString catalogName(const QString &start, int length)
{
    // Adds words until the name is long enough, then cuts it, usually inside a word: "Профиль1"
    // with length 12 becomes "Профиль1 алю". If the cut falls just after a space, trimming leaves
    // the name one character shorter. The number in `start` keeps names apart, which the later
    // text search relies on.
    QString name = start;
    const QStringList words = {QStringLiteral("алюминиевый"),
                               QStringLiteral("усиленный"),
                               QStringLiteral("коричневый"),
                               QStringLiteral("с"),
                               QStringLiteral("пенозаполнением")};
    for (int i = 0; name.size() < length; ++i)
        name += QLatin1Char(' ') + words.at(i % words.size());
    return name.left(length).trimmed();
}

// The words of a PDF file as pdftotext places them: page, box (points) and text.
struct PdfWord
{
    int page;
    QRectF box;
    QString text;
};

// One expression matches both page and word tags, so the matches arrive in document order and a
// word belongs to the last page tag seen. The text keeps the markup's escapes; it serves only for
// the underscore test and for messages.
QList<PdfWord> pdfWords(const QString &file)
{
    const QString html = pdfWordBoxes(file);
    static const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    // The first page tag raises this to 0, so pages count from 0 here, unlike the page numbers
    // given to pdfText().
    int page = -1;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A page tag leaves the captures empty. Testing the coordinate as well keeps a word with
        // empty text from being counted as a page.
        if (m.captured(5).isEmpty() && m.captured(1).isEmpty()) {
            ++page;
            continue;
        }
        words.append({page,
                      QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                      m.captured(5)});
    }
    return words;
}

// Line breaks count as white space too, so a name that wrapped over two lines can again be found
// as one string with single spaces.
QString oneSpaced(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.replace(space, QStringLiteral(" "));
}
} // namespace

// Whatever the catalog holds, each item's texts reach the paper whole and inside the page:
// texts longer than their column wrap inside the item's box, which grows to hold them.
void TestBandReport::longestTextsReachThePaper_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("nameLength"); // profile, mechanism and lock names
    QTest::addColumn<QStringList>("attributes");

    QStringList fortyChars, fortyNine, usual;
    // With ", " after each one, six attributes of 40 characters take 6 * 42 = 252 characters, just
    // under the limit of 255.
    for (int i = 0; i < 6; ++i)
        fortyChars << catalogName(QStringLiteral("Атрибут%1").arg(i + 1), 40);
    // Five attributes of 49 characters take 5 * 51 = 255, exactly the limit.
    for (int i = 0; i < 5; ++i)
        fortyNine << catalogName(QStringLiteral("Атрибут%1").arg(i + 1), 49);
    usual << QStringLiteral("Уголок декоративный") << QStringLiteral("Москитная сетка")
          << QStringLiteral("Угловый панправляющие") << QStringLiteral("Ручка")
          << QStringLiteral("Замок с ключом") << QStringLiteral("Монтаж");
    // Names are at most 50 characters, an item's attribute text at most 255.
    QTest::newRow("six usual attributes") << 1 << 12 << usual;
    QTest::newRow("six attributes of 40 characters, longest names") << 1 << 50 << fortyChars;
    QTest::newRow("255 characters of attributes, longest names") << 1 << 50 << fortyNine;
    QTest::newRow("nine such items over two pages") << 9 << 50 << fortyChars;
}

void TestBandReport::longestTextsReachThePaper()
{
    QFETCH(int, items);
    QFETCH(int, nameLength);
    QFETCH(QStringList, attributes);

    ListRowSource rows;
    QStringList names;
    for (int i = 0; i < items; ++i) {
        const QString profile = catalogName(QStringLiteral("Профиль%1").arg(i + 1), nameLength);
        const QString mechanism = catalogName(QStringLiteral("Привод%1").arg(i + 1), nameLength);
        const QString lock = catalogName(QStringLiteral("Замок%1").arg(i + 1), nameLength);
        QString attributeText;
        for (const QString &a : attributes)
            attributeText += a + QStringLiteral(", ");
        // Guards the test data itself: a longer attribute list added above fails here and not
        // later as a layout error.
        QVERIFY(attributeText.size() <= 255);
        rows.append({{QStringLiteral("RWidth"), QStringLiteral("1500")},
                     {QStringLiteral("RHeigth"), QStringLiteral("1200")},
                     {QStringLiteral("RProfil"), profile},
                     {QStringLiteral("RMexanizm"), mechanism},
                     {QStringLiteral("RLock"), lock},
                     {QStringLiteral("RAtributs"), attributeText},
                     {QStringLiteral("RPrice"), QStringLiteral("23 015,00 у.е.")}});
        names << profile << mechanism << lock;
    }
    names << attributes;

    BandReport form;
    buildOrderForm(form);
    const auto set = form.generate(&rows);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("form.pdf"));
    {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter p(&writer);
        for (int i = 0; i < set->pageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            set->paintPage(p, i);
        }
    }
    // Names of all the items are looked up in this one string, so it has to cover the whole form
    // and not a single page.
    const QString text = oneSpaced(pdfText(file, 0, true));
    for (const QString &name : names)
        QVERIFY2(text.contains(name), qPrintable(name + QStringLiteral("\n") + text));
    // The rows share one price text, so its presence alone would prove little; the count shows a
    // price that was lost or printed twice.
    QCOMPARE(text.count(QStringLiteral("23 015,00 у.е.")), items);

    // No text covers another (the underscores of the customer block's captions are meant to
    // be covered by the values drawn over them).
    const QList<PdfWord> words = pdfWords(file);
    // Without this, a word list that came back empty would let the overlap check pass with nothing
    // compared.
    QVERIFY(words.size() > names.size());
    for (qsizetype a = 0; a < words.size(); ++a) {
        for (qsizetype b = a + 1; b < words.size(); ++b) {
            const PdfWord &u = words.at(a), &v = words.at(b);
            if (u.page != v.page || u.text.contains(QLatin1String("__"))
                || v.text.contains(QLatin1String("__")))
                continue;
            // Both boxes shrink by half a point on each side, so neighbours that overlap by up to
            // 1 point pass. Lines at 90 to 100.6 and 100 to 110 become 90.5 to 100.1 and 100.5 to
            // 109.5 and no longer meet.
            QVERIFY2(!u.box.adjusted(0.5, 0.5, -0.5, -0.5)
                          .intersects(v.box.adjusted(0.5, 0.5, -0.5, -0.5)),
                     qPrintable(QStringLiteral("«%1» and «%2» on page %3")
                                    .arg(u.text, v.text)
                                    .arg(u.page + 1)));
        }
    }

    // Nothing is drawn beyond the paper.
    for (int page = 0; page < set->pageCount(); ++page) {
        // A picture records drawing without cutting it at a page edge, so its bounding rectangle
        // reveals what an image or a PDF page would hide. The painter has to end before that
        // rectangle is read, hence the inner block.
        QPicture picture;
        {
            QPainter p(&picture);
            set->paintPage(p, page);
        }
        // The limits must be in the picture's own units: at 96 dpi a millimetre is 3.78 pixels and
        // the paper is about 794 x 1123.
        const double pxPerMm = picture.logicalDpiX() / 25.4;
        const QRectF paper(0, 0, 210 * pxPerMm, 297 * pxPerMm);
        const QRect drawn = picture.boundingRect();
        QVERIFY2(paper.contains(drawn),
                 qPrintable(
                     QStringLiteral("page %1: drawn %2,%3 to %4,%5 px on a page of %6 x %7 px")
                         .arg(page + 1)
                         .arg(drawn.left())
                         .arg(drawn.top())
                         .arg(drawn.right())
                         .arg(drawn.bottom())
                         .arg(paper.width())
                         .arg(paper.height())));
    }
}

void TestBandReport::pageSetIsASnapshot()
{
    BandReport form;
    buildOrderForm(form);
    // A reference into the form, so the second assignment below really changes the form; the page
    // set generated in between must keep the earlier text.
    ReportElement &name = form.element(QStringLiteral("qlName"));
    name.text = QStringLiteral("Петров");
    const auto pages = form.generate(nullptr);
    name.text = QStringLiteral("Сидоров");

    // Even without a row source the form yields a page, and its first band is the title.
    const PlacedBand *title = pages->bandsOnPage(0).front();
    const BandSnapshot &s = pages->snapshotOf(*title);
    QCOMPARE(s.name, QStringLiteral("QRBand1"));
    auto it = std::find_if(s.elements.begin(), s.elements.end(), [](const ReportElement &e) {
        return e.name == QLatin1String("qlName");
    });
    QVERIFY(it != s.elements.end());
    QCOMPARE(it->text, QStringLiteral("Петров"));
}

// One text laid out in turn in a wrap width and font, in one that gives it more room, and in
// the first again breaks as each of them asks: fewer lines with more room, the first ones again.
void TestBandReport::wrapFollowsFontAndWidth_data()
{
    QTest::addColumn<double>("width"); // mm
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("roomierWidth");
    QTest::addColumn<double>("roomierPoints");
    QTest::newRow("wider") << 30.0 << 10.0 << 200.0 << 10.0;
    // The width stays the same and only the font changes, so a layout remembered by text and width
    // alone would fail here.
    QTest::newRow("smaller font") << 60.0 << 16.0 << 60.0 << 8.0;
}

void TestBandReport::wrapFollowsFontAndWidth()
{
    QFETCH(double, width);
    QFETCH(double, points);
    QFETCH(double, roomierWidth);
    QFETCH(double, roomierPoints);
    const QString text = QStringLiteral("Профиль алюминиевый AR/39 белый");
    // Lays the text out in a new report on each call and returns its lines. Whatever carries over
    // from one call to the next must therefore be kept outside the report, and the three calls
    // below are meant to expose that.
    const auto lines = [&](double mm, double pt) {
        BandReport report;
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(pt);
        ReportBand *detail = report.setBand(BandKind::Detail, QStringLiteral("detail"), 10);
        detail
            ->addDataText(QStringLiteral("name"),
                          QRectF(0, 0, mm, 5),
                          font,
                          QStringLiteral("RProfil"))
            ->wrapWidth
            = mm;
        ListRowSource rows({{{QStringLiteral("RProfil"), text}}});
        const auto pages = report.generate(&rows);
        // Row 0 picks the detail band of the single data row. Its placed text already contains the
        // line breaks, so splitting at them gives the lines.
        for (const PlacedBand &b : pages->placedBands())
            if (b.row == 0)
                return b.texts.value(0).split(QLatin1Char('\n'));
        // Reached when the row was not placed; the empty list then fails the first check below.
        return QStringList();
    };
    const QStringList first = lines(width, points);
    const QStringList roomier = lines(roomierWidth, roomierPoints);
    QVERIFY2(first.size() > roomier.size() && !roomier.isEmpty(),
             qPrintable(first.join('|') + " / " + roomier.join('|')));
    // Getting the text back with single spaces shows that lines break only at spaces and lose
    // nothing; a break inside "AR/39" would add a space and fail.
    QCOMPARE(roomier.join(QLatin1Char(' ')), text);
    // Repeats the first layout after the roomier one, so a stale result from the second call shows
    // up as too few lines.
    QCOMPARE(lines(width, points), first);
}

void TestBandReport::logoIsClippedNotScaled()
{
    // 400 x 300 pixels: red up to column 200, green beyond; the box is 55.3 x 33.1 mm,
    // i.e. 209 x 125 pixels at 96 dpi.
    QImage logo(400, 300, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The temporary painter ends with this statement, so the image is finished before it is used.
    QPainter(&logo).fillRect(200, 0, 200, 300, Qt::green);

    BandReport form;
    buildOrderForm(form);
    form.element(QStringLiteral("qiLogo")).image = logo;
    // With no firm name drawn, its letters cannot cover the pixels sampled below.
    form.element(QStringLiteral("qlFirmName")).text.clear();
    const auto pages = form.generate(nullptr);

    QImage page(794, 1123, QImage::Format_RGB32); // A4 at 96 dpi
    // 3780 dots per metre are 96 dpi. The painter converts millimetres with this value, so the
    // pixel positions computed below hold only if it is set before painting.
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        pages->paintPage(p, 0);
    }
    const double px = 96 / 25.4;
    // The box's corner on the page, with the 10 mm margins added: 137 mm is pixel 518 and 14.2 mm
    // is pixel 54.
    const int left = qRound((10 + 127.0) * px), top = qRound((10 + 4.2) * px);
    const int boxW = int(55.3 * px), boxH = int(33.1 * px);
    // Column 150 tells clipping from scaling: a logo shrunk to the box's 209 pixels would turn
    // green at about column 105, and one fitted to its height even earlier.
    QCOMPARE(QColor(page.pixel(left + 150, top + 60)), QColor(Qt::red));   // unscaled: still red
    QCOMPARE(QColor(page.pixel(left + 204, top + 60)), QColor(Qt::green)); // from column 200 on
    // Sampled 4 pixels outside the box, so that rounding at its edge does not matter.
    QCOMPARE(QColor(page.pixel(left + boxW + 4, top + 60)), QColor(Qt::white));  // cut at the right
    QCOMPARE(QColor(page.pixel(left + 150, top + boxH + 4)), QColor(Qt::white)); // and the bottom

    QRectF source, target;
    // Checks the same rule without painting: of the logo's 400 columns only the 209 that fit are
    // taken, starting at the box's corner.
    PageSet::clippedImageRects(form.element(QStringLiteral("qiLogo")), &source, &target);
    QCOMPARE(qRound(source.width()), boxW);
    QCOMPARE(target.topLeft(), QPointF(0, 0));
}

// Supplies main() and the application object that fonts and painting need. The include after it
// brings in the code moc generates for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestBandReport)
#include "tst_bandreport.moc"
