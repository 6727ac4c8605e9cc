// The price of one shutter on plain values: area, retail or wholesale, mechanism and lock,
// the attribute rules and the attribute text. No database, no window.

#include "common/ErrorOf.h"
#include "pricing/PriceRules.h"

#include <QLocale>
#include <QTest>

using PriceRules::ItemQuote;
using PriceRules::ItemValues;
using PriceRules::PricedAttribute;
using Ticked = QList<PricedAttribute>;

// A test column travels in a QVariant, so the list type has to be known to the meta-type system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Ticked)

namespace {

// The two names with a rule of their own: the trim is charged per metre of width, the guide per
// square metre. The rows below show that the match is exact, so a changed letter, case or space
// here would turn the charge into a plain added amount.
const QString kCornerTrim = QStringLiteral("Уголок декоративный");
const QString kCornerGuide = QStringLiteral("Угловый панправляющие");

// The worked example: 1500 x 1200 mm, retail 40 and wholesale 35 per sq.m, mechanism 30,
// lock 8, threshold 2.5 sq.m.
ItemValues example()
{
    // The area is 1.8, below the threshold of 2.5, so the retail price applies until a row changes
    // the threshold. No attribute is ticked, which leaves 1.8 x 40 + 30 + 8 = 110.
    ItemValues v;
    v.widthText = QStringLiteral("1500");
    v.heightText = QStringLiteral("1200");
    v.thresholdText = QStringLiteral("2,5");
    v.retailPrice = 40.0;
    v.wholesalePrice = 35.0;
    v.mechanismPrice = 30.0;
    v.lockPrice = 8.0;
    return v;
}

} // namespace

class TestPriceRules : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row, so a locale set by one threshold row does not reach the next, and the
    // expected area texts can rely on the decimal comma.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void area_data();
    void area();
    void price_data();
    void price();
    void thresholdEitherSeparator_data();
    void thresholdEitherSeparator();
    void thresholdNotANumber_data();
    void thresholdNotANumber();
    void attributeText_data();
    void attributeText();
};

void TestPriceRules::area_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    // Checked apart from the area because the width can be kept while the area is 0, as in the row
    // with an empty height.
    QTest::addColumn<int>("storedWidth");
    QTest::addColumn<double>("area");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");

    QTest::newRow("1500 x 1200") << "1500"
                                 << "1200" << 1500 << 1.8 << true << "1,80 кв.м.";
    QTest::newRow("1000 x 1000") << "1000"
                                 << "1000" << 1000 << 1.0 << true << "1,00 кв.м.";
    QTest::newRow("zero width") << "0"
                                << "1200" << 0 << 0.0 << true << "0,00 кв.м.";
    // Sizes are whole millimetres: "1500,5" is not cut to 1500 but reads as 0, and so does the
    // next row's number, which is above 2147483647.
    QTest::newRow("decimal separator reads 0") << "1500,5"
                                               << "1200" << 0 << 0.0 << true << "0,00 кв.м.";
    QTest::newRow("beyond 32 bits reads 0") << "3000000000"
                                            << "1200" << 0 << 0.0 << true << "0,00 кв.м.";
    // 100000 x 100000 is 1e10 square millimetres, more than a 32-bit int holds, so the expected
    // 10000 sq.m needs the product taken in a wider type.
    QTest::newRow("product beyond 32 bits")
        << "100000"
        << "100000" << 100000 << 10000.0 << true << "10000,00 кв.м.";
    QTest::newRow("largest fields") << "100000000"
                                    << "100000000" << 100000000 << 1e10 << true << "1E10 кв.м.";
    // An empty field differs from a typed 0: both give area 0, but here the area is marked as not
    // shown and its text is empty.
    QTest::newRow("empty width: 0, not shown") << ""
                                               << "1200" << 0 << 0.0 << false << "";
    QTest::newRow("empty height: 0, not shown") << "1500"
                                                << "" << 1500 << 0.0 << false << "";
}

void TestPriceRules::area()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, storedWidth);
    QFETCH(double, area);
    QFETCH(bool, shown);
    QFETCH(QString, text);

    ItemValues v = example();
    v.widthText = width;
    v.heightText = height;
    const ItemQuote q = PriceRules::quoteItem(v);
    QCOMPARE(q.width, storedWidth);
    // QCOMPARE allows doubles a tiny relative difference, so 1.8 need not match to the last bit;
    // an expected 0.0 must be met exactly.
    QCOMPARE(q.area, area);
    QCOMPARE(q.areaShown, shown);
    QCOMPARE(q.areaText, text);
}

void TestPriceRules::price_data()
{
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<double>("wholesale");
    QTest::addColumn<Ticked>("ticked");
    QTest::addColumn<double>("price");

    // Attributes apply in list order. Trim, percentage, plain: 110 + 5 x 1.5 = 117.5, plus 10 % =
    // 129.25, plus 3 = 132.25. With the percentage last it raises the 3 as well: 120.5 plus 10 % =
    // 132.55.
    const PricedAttribute trim{kCornerTrim, 5.0, false};
    const PricedAttribute pct{QStringLiteral("Доставка"), 10.0, true};
    const PricedAttribute plain{QStringLiteral("Ручка"), 3.0, false};

    // Area 1.8; retail 40 -> 72, + mechanism 30 + lock 8 = 110.
    QTest::newRow("worked example") << "1200"
                                    << "2,5" << 35.0 << Ticked{trim, pct, plain} << 132.25;
    QTest::newRow("percentage last") << "1200"
                                     << "2,5" << 35.0 << Ticked{trim, plain, pct} << 132.55;
    QTest::newRow("no attribute ticked") << "1200"
                                         << "2,5" << 35.0 << Ticked{} << 110.0;
    // The threshold itself belongs to wholesale: 1.8 x 35 + 38 = 101. One millimetre less height
    // gives 1.7985 sq.m and, two rows down, retail again: 71.94 + 38 = 109.94.
    QTest::newRow("area equals threshold: wholesale") << "1200"
                                                      << "1,8" << 35.0 << Ticked{} << 101.0;
    QTest::newRow("threshold just below area: wholesale") << "1200"
                                                          << "1,7999" << 35.0 << Ticked{} << 101.0;
    QTest::newRow("area just below threshold: retail") << "1199"
                                                       << "1,8" << 35.0 << Ticked{} << 109.94;
    // A wholesale price of 0 is used as it stands, with no return to retail: the area costs
    // nothing and the mechanism and lock remain.
    QTest::newRow("no wholesale price") << "1200"
                                        << "1,8" << 0.0 << Ticked{} << 38.0;
    QTest::newRow("empty height: area 0, mechanism and lock") << ""
                                                              << "2,5" << 35.0 << Ticked{} << 38.0;
    // For the two corner names the name decides before the percent flag does: 5 x 1.5 m = 7.5 is
    // added here, 4 x 1.8 sq.m = 7.2 in the next row.
    QTest::newRow("corner trim with the percent flag: per metre of width")
        << "1200"
        << "2,5" << 35.0 << Ticked{{kCornerTrim, 5.0, true}} << 117.5;
    QTest::newRow("corner guide with the percent flag: per sq.m")
        << "1200"
        << "2,5" << 35.0 << Ticked{{kCornerGuide, 4.0, true}} << 117.2;
    QTest::newRow("name differs by case: plain amount")
        << "1200"
        << "2,5" << 35.0 << Ticked{{QStringLiteral("уголок декоративный"), 5.0, false}} << 115.0;
    QTest::newRow("name differs by a space: plain amount")
        << "1200"
        << "2,5" << 35.0 << Ticked{{kCornerGuide + QStringLiteral(" "), 4.0, false}} << 114.0;
    // The second percentage works on the price the first one has raised: 110 x 1.1 = 121, x 1.1 =
    // 133.1, not 110 + 20 % = 132.
    QTest::newRow("percentages compound")
        << "1200"
        << "2,5" << 35.0 << Ticked{pct, {QStringLiteral("Монтаж"), 10.0, true}} << 133.1;
}

void TestPriceRules::price()
{
    QFETCH(QString, height);
    QFETCH(QString, threshold);
    QFETCH(double, wholesale);
    QFETCH(Ticked, ticked);
    QFETCH(double, price);

    ItemValues v = example();
    v.heightText = height;
    v.thresholdText = threshold;
    v.wholesalePrice = wholesale;
    v.ticked = ticked;
    QCOMPARE(PriceRules::quoteItem(v).price, price);
}

// The threshold is kept as typed: a comma or a point reads as the decimal separator on any
// system, so that a setting typed on one reads on another.
void TestPriceRules::thresholdEitherSeparator_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<double>("price");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // 1.8 m²: retail 40 per m² below the threshold, wholesale 35 from it on; mechanism and lock 38.
    QTest::newRow("comma in a point locale, above") << english << "2,5" << 110.0;
    // This row tells a decimal comma from a grouping one: "1,5" taken as 15 would put the area
    // below the threshold and give the retail price of 110.
    QTest::newRow("comma in a point locale, below") << english << "1,5" << 101.0;
    QTest::newRow("comma in the C locale") << QLocale::c() << "1,8" << 101.0;
    QTest::newRow("point in a comma locale, above") << russian << "2.5" << 110.0;
    QTest::newRow("point in a comma locale, below") << russian << "1.5" << 101.0;
    QTest::newRow("point in a comma locale, no leading digit") << russian << ".5" << 101.0;
    QTest::newRow("the locale's own separator") << russian << "1,9" << 110.0;
}

void TestPriceRules::thresholdEitherSeparator()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, threshold);
    QFETCH(double, price);

    // Replaces the locale that init() has just set; the next row's init() puts the Russian one
    // back.
    QLocale::setDefault(locale);
    ItemValues v = example();
    v.thresholdText = threshold;
    QCOMPARE(PriceRules::quoteItem(v).price, price);
}

void TestPriceRules::thresholdNotANumber_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("threshold");

    // With both separators, or one of them twice, the text has no single decimal reading, so it is
    // refused, not guessed at.
    QTest::newRow("comma and point") << QLocale(QLocale::English, QLocale::UnitedStates) << "1,2.5";
    QTest::newRow("two commas in a point locale")
        << QLocale(QLocale::English, QLocale::UnitedStates) << "2,5,0";
    QTest::newRow("two points in a comma locale")
        << QLocale(QLocale::Russian, QLocale::Russia) << "2.5.0";
    QTest::newRow("letters") << QLocale(QLocale::Russian, QLocale::Russia) << "много";
    // An empty threshold is an error too; it does not stand for 0, which would make each area
    // wholesale.
    QTest::newRow("empty") << QLocale(QLocale::Russian, QLocale::Russia) << "";
}

void TestPriceRules::thresholdNotANumber()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, threshold);

    QLocale::setDefault(locale);
    ItemValues v = example();
    v.thresholdText = threshold;
    // The message quotes the text exactly as typed, so any exchange of separators made while
    // reading the number must not show in it.
    QCOMPARE(errorOf([&] { PriceRules::quoteItem(v); }),
             QStringLiteral("'%1' is not a valid floating point value").arg(threshold));
}

void TestPriceRules::attributeText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");

    QTest::newRow("list order, each followed by the separator")
        << QStringList{"Ручка", "Замок"} << "Ручка, Замок, ";
    QTest::newRow("none ticked: empty") << QStringList{} << "";

    QStringList long50;
    // A different letter for each name makes the place of the cut visible: it falls inside the
    // fifth name, and the sixth is gone.
    for (char c : QByteArray("abcdef"))
        long50.append(QString(50, QLatin1Char(c)));
    // 6 x 52 = 312 characters, cut after 4 x 52 + 47.
    QTest::newRow("cut to 255 characters")
        << long50
        << QString(50, 'a') + ", " + QString(50, 'b') + ", " + QString(50, 'c') + ", "
               + QString(50, 'd') + ", " + QString(47, 'e');
}

void TestPriceRules::attributeText()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);

    ItemValues v = example();
    // The price and the flag are fillers; the text is built from the names alone.
    for (const QString &n : names)
        v.ticked.append({n, 1.0, false});
    const ItemQuote q = PriceRules::quoteItem(v);
    QCOMPARE(q.attributesText, text);
}

// Only plain values are tested, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestPriceRules)
#include "tst_pricerules.moc"
