// The cut list of one shutter from its sizes and its profile's geometry: worked examples, the
// lines a missing or nonsensical value leaves empty, and how the lines print.

#include "production/CutList.h"

#include <QLocale>
#include <QTest>

#include <limits>

using Production::BoxSize;
using Production::CutItem;
using Production::CutList;
using Production::ProfileGeometry;
using Mass = std::optional<double>;

// Both types are columns of lines_data(), and QFETCH can take them out of a QVariant only when
// they are registered as meta-types.
Q_DECLARE_METATYPE(ProfileGeometry)
Q_DECLARE_METATYPE(Mass)

namespace {

// Pitch 39, end slat 42, slats 40 shorter than the opening, guides 53 wide, shaft 10 shorter,
// 250 rolled in; box 165 up to 1700, 180 up to 2100, 205 up to 3000.
ProfileGeometry geometry()
{
    ProfileGeometry g;
    g.slatHeight = 39;
    g.endSlatHeight = 42;
    g.widthDeduction = 40;
    g.guideWidth = 53;
    g.shaftDeduction = 10;
    g.rollInAllowance = 250;
    // Each pair is the greatest opening height the row serves and the box size it gives; a height
    // of exactly 1700 still takes 165.
    g.boxSizes = {{1700, 165}, {2100, 180}, {3000, 205}};
    return g;
}

// Starts from the full geometry and lets the caller alter it, so that a row states just what makes
// it differ from the worked example.
template<typename Change>
ProfileGeometry geometry(Change change)
{
    ProfileGeometry g = geometry();
    change(g);
    return g;
}

QString line(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

// The lines in order: box, guide length, guide width, curtain height, slats, slat length, end
// slat length, shaft length, mass (to hundredths of a kilogram); "-" where there is none.
QString lines(const CutList &c)
{
    // The order of this list is the order of the numbers in each expected string. A new line of
    // the cut list belongs here and in every expected text together.
    const QStringList all{line(c.box),
                          line(c.guideLength),
                          line(c.guideWidth),
                          line(c.curtainHeight),
                          line(c.slatCount),
                          line(c.slatLength),
                          line(c.endSlatLength),
                          line(c.shaftLength),
                          c.mass ? QString::number(*c.mass, 'f', 2) : QStringLiteral("-")};
    return all.join(QLatin1Char(' '));
}

} // namespace

class TestCutList : public QObject
{
    Q_OBJECT

private slots:
    // Matters to printed(), whose mass has a decimal comma; lines() formats with QString::number,
    // which ignores the default locale.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void lines_data();
    void lines();
    void printed_data();
    void printed();
};

void TestCutList::lines_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<ProfileGeometry>("geometry");
    QTest::addColumn<Mass>("pmas");
    QTest::addColumn<QString>("expected");

    // Worked through for 1500 x 1200: guides 1200 - 165 = 1035, curtain 1035 + 250 = 1285, slats
    // and end slat 1500 - 40 = 1460, shaft 1500 - 10 = 1490. The mass is taken from the opening:
    // 1.5 x 1.2 x 14 = 25.20.
    const ProfileGeometry g = geometry();
    const Mass pmas = 14.0;
    // (1200-165+250-42)/39 = 31.9: 32 slats.
    QTest::newRow("1500 x 1200, slats rounded up")
        << 1500 << 1200 << g << pmas << "165 1035 53 1285 32 1460 1460 1490 25.20";
    QTest::newRow("height at a box row's limit takes that row")
        << 1000 << 1700 << g << pmas << "165 1535 53 1785 45 960 960 990 23.80";
    QTest::newRow("one millimetre above takes the next row")
        << 1000 << 1701 << g << pmas << "180 1521 53 1771 45 960 960 990 23.81";
    // (2000-180+250-42)/39 = 52 exactly: no slat added.
    QTest::newRow("whole number of slats")
        << 1200 << 2000 << g << pmas << "180 1820 53 2070 52 1160 1160 1190 33.60";
    QTest::newRow("highest row of the table")
        << 2400 << 3000 << g << pmas << "205 2795 53 3045 77 2360 2360 2390 100.80";
    // The row chosen is the lowest one that reaches the height, not the first that does: taking
    // the first here would give a box of 205.
    QTest::newRow("box table in any order") << 1500 << 1200 << geometry([](ProfileGeometry &x) {
        x.boxSizes = {{3000, 205}, {1700, 165}, {2100, 180}};
    }) << pmas << "165 1035 53 1285 32 1460 1460 1490 25.20";
    QTest::newRow("curtain no taller than its end slat")
        << 1500 << 200 << geometry([](ProfileGeometry &x) {
               x.rollInAllowance = 0;
               x.endSlatHeight = 35;
           })
        << pmas << "165 35 53 35 0 1460 1460 1490 4.20";
    // The end slat exceeds the curtain by 115, so a plain division gives about -2.9; the count has
    // to stop at 0 and not turn negative.
    QTest::newRow("curtain shorter than its end slat by more than a slat")
        << 1500 << 200 << geometry([](ProfileGeometry &x) {
               x.rollInAllowance = 0;
               x.endSlatHeight = 150;
           })
        << pmas << "165 35 53 35 0 1460 1460 1490 4.20";
    QTest::newRow("deductions of nothing") << 1500 << 1200 << geometry([](ProfileGeometry &x) {
        x.widthDeduction = 0;
        x.shaftDeduction = 0;
    }) << pmas << "165 1035 53 1285 32 1500 1500 1500 25.20";
    // The guides, 2147483647 - 165, still fit an int. Adding 250 goes past its limit, so the
    // curtain height and the slat count stay empty instead of wrapping to a negative number.
    QTest::newRow("curtain longer than an int holds")
        << 1500 << std::numeric_limits<int>::max() << geometry([](ProfileGeometry &x) {
               x.boxSizes = {{std::numeric_limits<int>::max(), 165}};
           })
        << pmas << "165 2147483482 53 - - 1460 1460 1490 45097156.59";

    // Without a box the guide length, the curtain height and the slat count cannot be worked out,
    // as each builds on the one before. The lines that come from the width, and the mass, do not
    // need it.
    QTest::newRow("above the box table: no box nor what follows from it")
        << 1500 << 3001 << g << pmas << "- - 53 - - 1460 1460 1490 63.02";
    QTest::newRow("no geometry: only the mass")
        << 1500 << 1200 << ProfileGeometry() << pmas << "- - - - - - - - 25.20";
    QTest::newRow("no mass per square metre")
        << 1500 << 1200 << g << Mass() << "165 1035 53 1285 32 1460 1460 1490 -";
    QTest::newRow("negative mass per square metre")
        << 1500 << 1200 << g << Mass(-1.0) << "165 1035 53 1285 32 1460 1460 1490 -";
    // A mass of 0 is a value and prints as 0.00; the missing and the negative one in the rows
    // above give no line at all.
    QTest::newRow("mass per square metre of nothing")
        << 1500 << 1200 << g << Mass(0.0) << "165 1035 53 1285 32 1460 1460 1490 0.00";
    // The pitch is the divisor of the slat count, so 0 must be caught before dividing; the other
    // lines do not use it.
    QTest::newRow("zero pitch") << 1500 << 1200
                                << geometry([](ProfileGeometry &x) { x.slatHeight = 0; }) << pmas
                                << "165 1035 53 1285 - 1460 1460 1490 25.20";
    QTest::newRow("negative pitch")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) { x.slatHeight = -39; }) << pmas
        << "165 1035 53 1285 - 1460 1460 1490 25.20";
    QTest::newRow("no end slat height")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) { x.endSlatHeight.reset(); }) << pmas
        << "165 1035 53 1285 - 1460 1460 1490 25.20";
    QTest::newRow("end slat of no height")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) { x.endSlatHeight = 0; }) << pmas
        << "165 1035 53 1285 - 1460 1460 1490 25.20";
    // The allowance is part of the curtain height, and the slats are counted from that, so both
    // lines go. A missing end slat height, above, costs the slat count alone.
    QTest::newRow("no roll-in allowance")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) { x.rollInAllowance.reset(); }) << pmas
        << "165 1035 53 - - 1460 1460 1490 25.20";
    QTest::newRow("negative roll-in allowance")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) { x.rollInAllowance = -10; }) << pmas
        << "165 1035 53 - - 1460 1460 1490 25.20";
    // The shaft has a deduction of its own, so it keeps its length when the slats lose theirs.
    QTest::newRow("no width deduction")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) { x.widthDeduction.reset(); }) << pmas
        << "165 1035 53 1285 32 - - 1490 25.20";
    QTest::newRow("negative shaft deduction")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) { x.shaftDeduction = -5; }) << pmas
        << "165 1035 53 1285 32 1460 1460 - 25.20";
    QTest::newRow("zero guide width")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) { x.guideWidth = 0; }) << pmas
        << "165 1035 - 1285 32 1460 1460 1490 25.20";
    // One row that makes no sense discards the whole table, although the 1700 row would serve this
    // height; the row after this one shows the same for a height of 0.
    QTest::newRow("a box row of no box refuses the table")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) {
               x.boxSizes.append({4000, 0});
           })
        << pmas << "- - 53 - - 1460 1460 1490 25.20";
    QTest::newRow("a box row up to no height refuses the table")
        << 1500 << 1200 << geometry([](ProfileGeometry &x) {
               x.boxSizes.append({0, 300});
           })
        << pmas << "- - 53 - - 1460 1460 1490 25.20";
    // The table gives a box of 165, but 160 - 165 leaves nothing for the guides, so the lines
    // below the box stay empty while the box itself is kept.
    QTest::newRow("height not above the box")
        << 1500 << 160 << g << pmas << "165 - 53 - - 1460 1460 1490 3.36";
    // 40 - 40 = 0 is no slat length, yet the shaft still gets 40 - 10 = 30: each length is judged
    // by itself.
    QTest::newRow("width not above the deduction")
        << 40 << 1200 << g << pmas << "165 1035 53 1285 32 - - 30 0.67";
    QTest::newRow("zero width") << 0 << 1200 << g << pmas << "165 1035 53 1285 32 - - - -";
    QTest::newRow("zero height") << 1500 << 0 << g << pmas << "- - 53 - - 1460 1460 1490 -";
}

void TestCutList::lines()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(ProfileGeometry, geometry);
    QFETCH(Mass, pmas);
    QFETCH(QString, expected);

    CutItem item;
    item.width = width;
    item.height = height;
    item.geometry = geometry;
    item.massPerSquareMetre = pmas;
    // The leading :: picks the helper above; inside the class the plain name means this test
    // method.
    QCOMPARE(::lines(Production::cutList(item)), expected);
}

void TestCutList::printed_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("expected"); // guide length, slats, mass

    QTest::newRow("lines with values")
        << 1000 << 1700 << QStringList{"1535 мм", "45 шт.", "23,80 кг"};
    // A line without a value prints as words and not as 0; the mass, 1 x 3.001 x 14 = 42.014, is
    // still there.
    QTest::newRow("above the box table")
        << 1000 << 3001 << QStringList{"нет данных", "нет данных", "42,01 кг"};
}

void TestCutList::printed()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QStringList, expected);

    CutItem item;
    item.width = width;
    item.height = height;
    item.geometry = geometry();
    item.massPerSquareMetre = 14.0;
    const CutList c = Production::cutList(item);
    // The extra parentheses keep the commas inside the braces from being read by the QCOMPARE
    // macro as separators of its own arguments.
    QCOMPARE((QStringList{Production::lengthText(c.guideLength),
                          Production::countText(c.slatCount),
                          Production::massText(c.mass)}),
             expected);
}

QTEST_GUILESS_MAIN(TestCutList)
#include "tst_cutlist.moc"
