// The texts the print command writes into the order form, and what a failure leaves written.
#include "ReportTests.h"

#include "base/AppError.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Fills the order form with writeCustomerDetails from CustomerInput rows and checks what was
// written: the texts of its elements, the set of elements changed when an amount can't be read,
// and, for the discount, the printed PDF and the places in the summary band. Each row builds a new
// form with buildOrderForm, so no text carries over between rows; texts() and changed() take and
// compare snapshots. The metatype declaration lets QTest carry a CustomerInput through addColumn
// and QFETCH.
Q_DECLARE_METATYPE(CustomerInput)

class TestOrderForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void customerTexts_data();
    void customerTexts();
    void failurePaths_data();
    void failurePaths();
    void discountLine_data();
    void discountLine();

private:
    QStringList m_errors;
};

void TestOrderForm::initTestCase()
{
    setUpReportTest(&m_errors);
}

void TestOrderForm::customerTexts_data()
{
    QTest::addColumn<CustomerInput>("in");
    QTest::addColumn<double>("orderTotal");
    QTest::addColumn<QStringList>("expected"); // element=text, checked in the form afterwards

    const QString s = CurrencyString();
    // The amounts typed are copied with the currency appended, while the totals are worked out and
    // formatted with two decimals and no-break spaces: 1500 + 100 = 1600 for qlItogo, less 500 =
    // 1100 for qlOsatatok.
    QTest::newRow("1500 / 100 / 500")
        << input(QStringLiteral("17"),
                 QStringLiteral("1500"),
                 QStringLiteral("100"),
                 QStringLiteral("500"))
        << 1500.0
        << QStringList{QStringLiteral("qlNZakaz=17"),
                       QStringLiteral("qlNZakazHead=17"),
                       QStringLiteral("qlName=Иванов И. И."),
                       QStringLiteral("qlTime=14.03.2026"),
                       QStringLiteral("qlResult=1500у.е."),
                       QStringLiteral("qlDostavka=100у.е."),
                       QStringLiteral("qlAvans=500у.е."),
                       QStringLiteral("qlItogo=1\u00A0600,00\u00A0у.е."),
                       QStringLiteral("qlOsatatok=1\u00A0100,00\u00A0у.е."),
                       QStringLiteral("title=17")};
    // An advance above the total isn't refused: 100 + 0 - 500.5 = -400.5 is written with its minus
    // sign.
    QTest::newRow("negative remainder")
        << input(QStringLiteral("18"),
                 QStringLiteral("100"),
                 QStringLiteral("0"),
                 QStringLiteral("500,5"))
        << 100.0
        << QStringList{QStringLiteral("qlItogo=100,00\u00A0у.е."),
                       QStringLiteral("qlOsatatok=-400,50\u00A0у.е."),
                       QStringLiteral("qlAvans=500,5у.е.")};
    // An order number of 0 and an empty name give lines of underscores, 24 and 58 long, while the
    // title still gets the plain 0.
    QTest::newRow("order number 0 keeps both lines, empty name kept")
        << input(QStringLiteral("0"),
                 QStringLiteral("10"),
                 QStringLiteral("0"),
                 QStringLiteral("0"),
                 QString())
        << 10.0
        << QStringList{QStringLiteral("qlNZakaz=") + underscores(24),
                       QStringLiteral("qlNZakazHead=") + underscores(24),
                       QStringLiteral("qlName=") + underscores(58),
                       QStringLiteral("title=0")};
    // The blank line depends on the text being exactly 0, so 00 is written as it stands although
    // its value is zero too.
    QTest::newRow("two zeros count as a number")
        << input(QStringLiteral("00"),
                 QStringLiteral("10"),
                 QStringLiteral("0"),
                 QStringLiteral("0"))
        << 10.0 << QStringList{QStringLiteral("qlNZakaz=00"), QStringLiteral("qlNZakazHead=00")};
}

void TestOrderForm::customerTexts()
{
    QFETCH(CustomerInput, in);
    QFETCH(double, orderTotal);
    QFETCH(QStringList, expected);

    BandReport form;
    buildOrderForm(form);
    writeCustomerDetails(form, in, orderTotal, CurrencyString());
    const auto now = texts(form);
    for (const QString &e : expected) {
        const QString key = e.section(QLatin1Char('='), 0, 0);
        // The pair is split at the first equals sign and the rest is kept whole, so title=17 gives
        // title and 17. A name missing from the form yields an empty text and fails the
        // comparison, as no expected text is empty.
        QCOMPARE(now.value(key), e.section(QLatin1Char('='), 1));
    }
}

void TestOrderForm::failurePaths_data()
{
    QTest::addColumn<CustomerInput>("in");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("written");

    // What is written before any amount is converted. The names are in sorted order because
    // failurePaths compares the lists, order included, with what changed() returns.
    const QStringList upToStep5 = {QStringLiteral("qlAdresZak"),
                                   QStringLiteral("qlDostavka"),
                                   QStringLiteral("qlNZakaz"),
                                   QStringLiteral("qlNZakazHead"),
                                   QStringLiteral("qlName"),
                                   QStringLiteral("qlResult"),
                                   QStringLiteral("qlTelephon"),
                                   QStringLiteral("qlTime")};
    // The total needs goods and delivery as numbers; the advance text is copied as well before the
    // advance itself is converted. The appended names break the sorting, hence sort().
    QStringList upToStep7 = upToStep5
                            + QStringList{QStringLiteral("qlAvans"), QStringLiteral("qlItogo")};
    upToStep7.sort();
    QStringList all = upToStep7
                      + QStringList{QStringLiteral("qlOsatatok"), QStringLiteral("title")};
    all.sort();

    QTest::newRow("goods not a number")
        << input(QStringLiteral("17"),
                 QStringLiteral("abc"),
                 QStringLiteral("100"),
                 QStringLiteral("0"))
        << QStringLiteral("'abc' is not a valid floating point value") << upToStep5;
    QTest::newRow("empty goods") << input(QStringLiteral("17"),
                                          QString(),
                                          QStringLiteral("100"),
                                          QStringLiteral("0"))
                                 << QStringLiteral("'' is not a valid floating point value")
                                 << upToStep5;
    // The same eight elements as for a wrong goods price: nothing more is written between
    // converting the goods price and converting the delivery.
    QTest::newRow("delivery not a number")
        << input(QStringLiteral("17"),
                 QStringLiteral("1500"),
                 QStringLiteral("1.5.0"),
                 QStringLiteral("0"))
        << QStringLiteral("'1.5.0' is not a valid floating point value") << upToStep5;
    QTest::newRow("advance not a number")
        << input(QStringLiteral("17"),
                 QStringLiteral("1500"),
                 QStringLiteral("100"),
                 QStringLiteral("много"))
        << QStringLiteral("'много' is not a valid floating point value") << upToStep7;
    QTest::newRow("all numbers") << input(QStringLiteral("17"),
                                          QStringLiteral("1500"),
                                          QStringLiteral("100"),
                                          QStringLiteral("0"))
                                 << QString() << all;
}

void TestOrderForm::failurePaths()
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
    // Elements written before the failure keep their new texts; nothing is rolled back.
    QCOMPARE(changed(before, texts(form)), written);
}

namespace {
// The form printed into a PDF file, its text read back in drawing order on one line.
QString printedText(const BandReport &form, const QString &file)
{
    ListRowSource rows = items(2);
    const auto set = form.generate(&rows, QDate(2026, 1, 2));
    {
        // Both objects live in this block so that the painter ends and the writer finishes the
        // file before pdfText reads it. Size, margins and resolution are set before painting
        // starts, so the first page has them.
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter p(&writer);
        for (int i = 0; i < set->pageCount(); ++i) {
            // A QPdfWriter begins with its first page open; calling newPage for i = 0 would put a
            // blank page in front.
            if (i > 0)
                writer.newPage();
            set->paintPage(p, i);
        }
    }
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return pdfText(file, 0, true).replace(space, QStringLiteral(" "));
}

QMap<QString, QRectF> summaryPlaces(const BandReport &form)
{
    QMap<QString, QRectF> places;
    const ReportBand *b = form.band(BandKind::Summary);
    for (int i = 0; i < b->elementCount(); ++i)
        places[b->element(i).name] = b->element(i).geometry;
    // The height goes in as a rectangle under a key of its own, so one comparison of two maps
    // covers the band's height along with its elements.
    places[QStringLiteral("band height")] = QRectF(0, 0, 0, b->height());
    return places;
}
} // namespace

void TestOrderForm::discountLine_data()
{
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>(
        "printed"); // the money lines as printed, in order; empty: no discount line

    // The goods price given is 9000 after the discount, so the goods line shows 9000 + 1000 =
    // 10000, and the total is 9000 + 100 = 9100.
    QTest::newRow("per cent") << 1000.0 << 10.0
                              << QStringLiteral(
                                     "Общая стоимость изделий 10000у.е. Скидка: 1000у.е. (10 %) "
                                     "Доставка: 100у.е. ИТОГО: 9 100,00 у.е.");
    // 9000 + 1500 = 10500 on the goods line. With a percentage of 0 the brackets are left out.
    QTest::newRow("amount") << 1500.0 << 0.0
                            << QStringLiteral("Общая стоимость изделий 10500у.е. Скидка: 1500у.е. "
                                              "Доставка: 100у.е. ИТОГО: 9 100,00 у.е.");
    QTest::newRow("none") << 0.0 << 0.0 << QString();
}

// With a discount the goods line shows the items' sum and «Скидка:» follows it, above the
// delivery; without one the form is the one designed. A print of another order afterwards
// (KeptOrderTexts, blankOrderTexts) puts the form's lines back where they were.
void TestOrderForm::discountLine()
{
    QFETCH(double, discount);
    QFETCH(double, percent);
    QFETCH(QString, printed);

    // Never written to, so it holds the places the other form must return to.
    BandReport designed;
    buildOrderForm(designed);
    BandReport form;
    buildOrderForm(form);
    CustomerInput in = input(QStringLiteral("17"),
                             QStringLiteral("9000"),
                             QStringLiteral("100"),
                             QStringLiteral("0"));
    in.discount = discount;
    in.discountPercent = percent;
    {
        // Must exist before the form is written, since it keeps what has to be put back; the end
        // of this block triggers that, and the checks after the block depend on it.
        const KeptOrderTexts kept(form);
        writeCustomerDetails(form, in, 9000.0, CurrencyString());
        QTemporaryDir dir;
        const QString text = printedText(form, dir.filePath(QStringLiteral("form.pdf")));
        if (printed.isEmpty()) {
            QVERIFY2(!text.contains(QStringLiteral("Скидка")), qPrintable(text));
            QVERIFY2(
                text.contains(QStringLiteral(
                    "Общая стоимость изделий 9000у.е. Доставка: 100у.е. ИТОГО: 9 100,00 у.е.")),
                qPrintable(text));
            QCOMPARE(summaryPlaces(form), summaryPlaces(designed));
        } else {
            QVERIFY2(text.contains(printed), qPrintable(text));
            QVERIFY(summaryPlaces(form) != summaryPlaces(designed));
        }
        QCOMPARE(form.element(QStringLiteral("qlOsatatok")).text,
                 QStringLiteral("9\u00A0100,00\u00A0у.е."));
    }
    QCOMPARE(summaryPlaces(form), summaryPlaces(designed));
    QCOMPARE(form.element(QStringLiteral("qlSkidka")).text, QString());
    // Written once more without a KeptOrderTexts, so that blankOrderTexts alone has to restore the
    // places.
    writeCustomerDetails(form, in, 9000.0, CurrencyString());
    blankOrderTexts(form);
    QCOMPARE(summaryPlaces(form), summaryPlaces(designed));
}

QTEST_MAIN(TestOrderForm)
#include "tst_orderform.moc"
