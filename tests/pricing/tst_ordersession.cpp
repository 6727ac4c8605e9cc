// The order session: the catalog filters, the item priced from the current rows and stored,
// the item list, its total and price changes, and closing; driven through a plain fake of the
// calculator window over a real BD folder in a temporary directory.

#include "FakeCalcView.h"
#include "base/AppError.h"
#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "common/OrdinaryUser.h"
#include "data/TData.h"
#include "pricing/Calculator.h"
#include "text/Currency.h"
#include "text/NumText.h"

#include <QLocale>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// The two names priced by size instead of by a plain amount or a percentage. They are matched
// exactly, so a change of case or an extra space makes an entry an ordinary one.
const QString kCornerTrim = QStringLiteral("Уголок декоративный");
const QString kCornerGuide = QStringLiteral("Угловый панправляющие");
// The Russian money texts use this space, not an ordinary one, between digit groups and before the
// currency suffix.
const QString kNbsp = QString(QChar(0x00A0));

// A calculator run with the test's own catalog helpers.
struct Session : CalcSession
{
    // The standard catalog of the worked example: one of each, retail 40, wholesale 35.
    void addCatalog(const QVariant &wholesale = 35.0)
    {
        // The two zeros are the width and area limits, and a zero width limit admits every size.
        // The last number is the mass, 14 kg per sq.m. The mechanism's 0 likewise means that it
        // carries any mass.
        fx.addProfil(QStringLiteral("Профиль"), 40.0, wholesale, 0.0, 0.0, 14.0);
        fx.addMex(QStringLiteral("Механизм"), 30.0, 0);
        fx.addLock(QStringLiteral("Замок"), 8.0);
    }
    // Walks the dataset to its end and leaves the cursor there, so a test that cares about the
    // current row must check it before calling this.
    QStringList names(Dataset &ds, const QString &field)
    {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out.append(ds.fieldByName(field).asString());
        return out;
    }
};

// The price is money, or a percentage when percent is set. The first three fields go into the BD
// folder, while ticked is applied to the view after opening, because loading adds names unticked.
struct Attr
{
    QString name;
    double price;
    bool percent;
    bool ticked;
};
using Attrs = QList<Attr>;

} // namespace

// These declarations must stand outside the unnamed namespace. They let addColumn and QFETCH carry
// the two types.
Q_DECLARE_METATYPE(Attrs)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestOrderSession : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row. Number parsing and money texts depend on the default
    // locale, and thresholdNotANumber changes it, so it has to be set again here.
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        CurrencyString() = QStringLiteral("р.");
    }

    void calcArea_data();
    void calcArea();
    void profileFilter_data();
    void profileFilter();
    void profileFilterFailure_data();
    void profileFilterFailure();
    void mechanismFilter_data();
    void mechanismFilter();
    void profileLimits_data();
    void profileLimits();
    void mechanismLimits_data();
    void mechanismLimits();
    void price_data();
    void price();
    void thresholdNotANumber_data();
    void thresholdNotANumber();
    void attributeText_data();
    void attributeText();
    void typedPrice_data();
    void typedPrice();
    void storedPrice_data();
    void storedPrice();
    void colorSurcharge_data();
    void colorSurcharge();
    void orderTotalText_data();
    void orderTotalText();
    void typedPriceBeyondStore_data();
    void typedPriceBeyondStore();
    void itemPriceBeyondStore_data();
    void itemPriceBeyondStore();
    void changePriceOnEmptyList_data();
    void changePriceOnEmptyList();
    void deleteTwiceRemovesLastTwo();
    void enteringOrderPageTwiceStoresOneItem();
    void failedItemIsStoredLater_data();
    void failedItemIsStoredLater();
    void closeWindow_data();
    void closeWindow();
};

void TestOrderSession::calcArea_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<double>("area");
    QTest::addColumn<QString>("label");

    QTest::newRow("1500 x 1200") << "1500"
                                 << "1200" << 1.8 << "1,80 кв.м.";
    QTest::newRow("1000 x 1000") << "1000"
                                 << "1000" << 1.0 << "1,00 кв.м.";
    QTest::newRow("zero width") << "0"
                                << "1200" << 0.0 << "0,00 кв.м.";
    QTest::newRow("decimal separator reads 0") << "1500,5"
                                               << "1200" << 0.0 << "0,00 кв.м.";
    QTest::newRow("beyond 32 bits reads 0") << "3000000000"
                                            << "1200" << 0.0 << "0,00 кв.м.";
    QTest::newRow("product beyond 32 bits") << "100000"
                                            << "100000" << 10000.0 << "10000,00 кв.м.";
    QTest::newRow("largest fields") << "100000000"
                                    << "100000000" << 1e10 << "1E10 кв.м.";
    QTest::newRow("empty width: 0, label kept") << ""
                                                << "1200" << 0.0 << "---";
    QTest::newRow("empty height: 0, label kept") << "1500"
                                                 << "" << 0.0 << "---";
}

void TestOrderSession::calcArea()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(double, area);
    QFETCH(QString, label);

    // The session is never opened: the area comes from the field texts alone and needs no tables.
    Session s;
    s.view.width = width;
    s.view.height = height;
    QCOMPARE(s.calc.CalcArea(s.view.values()), area);
    QCOMPARE(s.view.areaText, label);
}

void TestOrderSession::profileFilter_data()
{
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("limits admit 1500 mm, 1.8 sq.m")
        << "1200" << false << QStringList{"Без ограничений", "Широкий"};
    QTest::newRow("show all") << "1200" << true
                              << QStringList{"Без ограничений", "Малый", "Узкий", "Широкий"};
    QTest::newRow("empty height: area 0")
        << "" << false << QStringList{"Без ограничений", "Узкий", "Широкий"};
}

void TestOrderSession::profileFilter()
{
    QFETCH(QString, height);
    QFETCH(bool, all);
    QFETCH(QStringList, listed);

    Session s;
    s.fx.addProfil("Широкий", 10.0, 9.0, 2000.0, 2.0, 3.0);
    s.fx.addProfil("Узкий", 10.0, 9.0, 1900.0, 1.5, 3.0);
    s.fx.addProfil("Малый", 10.0, 9.0, 1200.0, 3.0, 3.0);
    s.fx.addProfil("Без ограничений", 10.0, 9.0, 0.0, 1.0, 3.0);
    s.open();
    s.view.allProfiles = all;
    s.view.height = height;
    s.calc.dimensionsChanged(s.view.values());

    QCOMPARE(s.data.QProfil.fieldByName("PName").asString(), listed.first()); // first row current
    QCOMPARE(s.names(s.data.QProfil, "PName"), listed);
}

void TestOrderSession::profileFilterFailure_data()
{
    QTest::addColumn<bool>("disconnect");
    QTest::addColumn<bool>("reported");

    QTest::newRow("failure swallowed, every profile listed") << false << false;
    QTest::newRow("fallback opening fails too: reported") << true << true;
}

void TestOrderSession::profileFilterFailure()
{
    QFETCH(bool, disconnect);
    QFETCH(bool, reported);

    Session s;
    s.fx.addProfil("Широкий", 10.0, 9.0, 2000.0, 2.0, 3.0);
    s.fx.addProfil("Малый", 10.0, 9.0, 1200.0, 3.0, 3.0);
    s.open();
    s.view.failAreaText = true;
    if (disconnect) { // the reconnect of the reopening finds no profile file
        s.data.CloseData();
        s.fx.removeTableFile("Profil");
    }

    const QString error = errorOf([&] { s.calc.filterProfiles(s.view.values()); });
    QCOMPARE(!error.isEmpty(), reported);
    if (!reported) {
        QCOMPARE(s.data.QProfil.param(0).value.toDouble(), 0.0);
        QCOMPARE(s.data.QProfil.param(1).value.toDouble(), 0.0);
        QCOMPARE(s.names(s.data.QProfil, "PName"), (QStringList{"Малый", "Широкий"}));
    }
}

void TestOrderSession::mechanismFilter_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("mass");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("mass 25.2 kg") << "1500" << false << "25,20 кг"
                                  << QStringList{"Любой", "Средний"};
    QTest::newRow("show all") << "1500" << true << "25,20 кг"
                              << QStringList{"Слабый", "Любой", "Средний"};
    QTest::newRow("no profile listed: mass 0")
        << "5000" << false << "0,00 кг" << QStringList{"Слабый", "Любой", "Средний"};
}

void TestOrderSession::mechanismFilter()
{
    QFETCH(QString, width);
    QFETCH(bool, all);
    QFETCH(QString, mass);
    QFETCH(QStringList, listed);

    Session s;
    s.fx.addProfil("Профиль", 10.0, 9.0, 3000.0, 5.0, 14.0);
    s.fx.addMex("Средний", 30.0, 26);
    s.fx.addMex("Слабый", 10.0, 25);
    s.fx.addMex("Любой", 20.0, 0);
    s.open();
    s.view.width = width;
    s.calc.dimensionsChanged(s.view.values());
    s.view.allMechanisms = all;
    s.calc.showMassAndMechanisms(s.view.values());

    QCOMPARE(s.view.massText, mass);
    QCOMPARE(s.data.QMexanizm.fieldByName("MName").asString(), listed.first());
    QCOMPARE(s.names(s.data.QMexanizm, "MName"), listed);
}

void TestOrderSession::profileLimits_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QStringList>("listed");

    // Limits: "ширина 1500" 1500 mm, "ширина 1499" 1499 mm, "площадь 1,8" 1.8 sq.m,
    // "площадь 1,799999" one square millimetre less; "ровно" 1500 mm and 1.8 sq.m.
    QTest::newRow("width at one limit, one mm past another")
        << "1500"
        << "1000" << QStringList{"площадь 1,799999", "площадь 1,8", "ровно", "ширина 1500"};
    QTest::newRow("area at one limit, one sq.mm past another")
        << "1000"
        << "1800" << QStringList{"площадь 1,8", "ровно", "ширина 1499", "ширина 1500"};
    QTest::newRow("width and area both at the limits")
        << "1500"
        << "1200" << QStringList{"площадь 1,8", "ровно", "ширина 1500"};
    QTest::newRow("width one mm past both")
        << "1501"
        << "1000" << QStringList{"площадь 1,799999", "площадь 1,8"};
}

void TestOrderSession::profileLimits()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QStringList, listed);

    Session s;
    s.fx.addProfil("ширина 1500", 10.0, 9.0, 1500.0, 9.0, 3.0);
    s.fx.addProfil("ширина 1499", 10.0, 9.0, 1499.0, 9.0, 3.0);
    s.fx.addProfil("площадь 1,8", 10.0, 9.0, 9000.0, 1.8, 3.0);
    s.fx.addProfil("площадь 1,799999", 10.0, 9.0, 9000.0, 1.799999, 3.0);
    s.fx.addProfil("ровно", 10.0, 9.0, 1500.0, 1.8, 3.0);
    s.open();
    s.view.width = width;
    s.view.height = height;
    s.calc.dimensionsChanged(s.view.values());

    QStringList names = s.names(s.data.QProfil, "PName");
    names.sort(); // the order of equal widths is not fixed
    QCOMPARE(names, listed);
}

void TestOrderSession::mechanismLimits_data()
{
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("mass");
    QTest::addColumn<QStringList>("listed");

    // Width 1000 and 10 kg per sq.m: the mass in kg is the height in cm.
    QTest::newRow("mass at one capacity, one kg past another")
        << "1800"
        << "18,00 кг" << QStringList{"любой", "держит 18"};
    QTest::newRow("mass at the lower capacity")
        << "1700"
        << "17,00 кг" << QStringList{"любой", "держит 17", "держит 18"};
    QTest::newRow("mass one kg past both") << "1900"
                                           << "19,00 кг" << QStringList{"любой"};
}

void TestOrderSession::mechanismLimits()
{
    QFETCH(QString, height);
    QFETCH(QString, mass);
    QFETCH(QStringList, listed);

    Session s;
    s.fx.addProfil("Профиль", 10.0, 9.0, 0.0, 0.0, 10.0);
    s.fx.addMex("держит 18", 30.0, 18);
    s.fx.addMex("держит 17", 20.0, 17);
    s.fx.addMex("любой", 10.0, 0);
    s.open();
    s.view.width = "1000";
    s.view.height = height;
    s.calc.dimensionsChanged(s.view.values());
    s.calc.showMassAndMechanisms(s.view.values());

    QCOMPARE(s.view.massText, mass);
    QCOMPARE(s.names(s.data.QMexanizm, "MName"), listed); // cheapest first
}

void TestOrderSession::price_data()
{
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QVariant>("wholesale");
    QTest::addColumn<Attrs>("attrs");
    QTest::addColumn<double>("price");

    const Attr trim{kCornerTrim, 5.0, false, true};
    const Attr pct{"Доставка", 10.0, true, true};
    const Attr plain{"Ручка", 3.0, false, true};
    const Attr idle{"Сетка", 100.0, false, false};

    // 1500 x 1200: area 1.8; retail 40 -> 72, + mechanism 30 + lock 8 = 110.
    QTest::newRow("worked example") << "1200"
                                    << "2,5" << QVariant(35.0) << Attrs{trim, pct, plain} << 132.25;
    QTest::newRow("percentage last")
        << "1200"
        << "2,5" << QVariant(35.0) << Attrs{trim, plain, pct} << 132.55;
    QTest::newRow("no attribute ticked") << "1200"
                                         << "2,5" << QVariant(35.0) << Attrs{idle} << 110.0;
    QTest::newRow("area equals threshold: wholesale")
        << "1200"
        << "1,8" << QVariant(35.0) << Attrs{} << 101.0;
    QTest::newRow("threshold just below area: wholesale")
        << "1200"
        << "1,7999" << QVariant(35.0) << Attrs{} << 101.0;
    QTest::newRow("area just below threshold: retail")
        << "1199"
        << "1,8" << QVariant(35.0) << Attrs{} << 1.7985 * 40.0 + 38.0;
    QTest::newRow("empty wholesale price") << "1200"
                                           << "1,8" << QVariant() << Attrs{} << 38.0;
    QTest::newRow("corner trim with APercent: per metre")
        << "1200"
        << "2,5" << QVariant(35.0) << Attrs{{kCornerTrim, 5.0, true, true}} << 117.5;
    QTest::newRow("corner guide with APercent: per sq.m")
        << "1200"
        << "2,5" << QVariant(35.0) << Attrs{{kCornerGuide, 4.0, true, true}} << 117.2;
    QTest::newRow("name differs by case: plain amount")
        << "1200"
        << "2,5" << QVariant(35.0) << Attrs{{"уголок декоративный", 5.0, false, true}} << 115.0;
    QTest::newRow("name differs by a space: plain amount")
        << "1200"
        << "2,5" << QVariant(35.0) << Attrs{{kCornerGuide + " ", 4.0, false, true}} << 114.0;
    QTest::newRow("percentages compound")
        << "1200"
        << "2,5" << QVariant(35.0) << Attrs{pct, {"Монтаж", 10.0, true, true}} << 133.1;
    QTest::newRow("unticked entries keep the pairing")
        << "1200"
        << "2,5" << QVariant(35.0) << Attrs{idle, idle, plain} << 113.0;
}

void TestOrderSession::price()
{
    QFETCH(QString, height);
    QFETCH(QString, threshold);
    QFETCH(QVariant, wholesale);
    QFETCH(Attrs, attrs);
    QFETCH(double, price);

    Session s;
    s.addCatalog(wholesale);
    for (const Attr &a : attrs)
        s.fx.addAttr(a.name, a.price, a.percent);
    s.open();
    for (int i = 0; i < attrs.size(); ++i)
        s.view.ticked[i] = attrs.at(i).ticked;
    s.view.height = height;
    s.view.threshold = threshold;

    QCOMPARE(s.calc.CalcPrice(s.view.values()), price);
    QCOMPARE(s.calc.itemPrice(), price);
}

void TestOrderSession::thresholdNotANumber_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("threshold");

    QTest::newRow("comma and point in a point locale")
        << QLocale(QLocale::English, QLocale::UnitedStates) << "2,5.0";
    QTest::newRow("two points in a comma locale")
        << QLocale(QLocale::Russian, QLocale::Russia) << "2.5.0";
    QTest::newRow("letters") << QLocale(QLocale::Russian, QLocale::Russia) << "много";
}

void TestOrderSession::thresholdNotANumber()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, threshold);

    QLocale::setDefault(locale);
    Session s;
    s.addCatalog();
    s.open();
    // A price worked out before, with a threshold that is a number.
    s.calc.CalcPrice(s.view.values());
    QVERIFY(s.calc.itemPrice() > 0.0);
    s.view.threshold = threshold;

    QCOMPARE(errorOf([&] { s.calc.CalcPrice(s.view.values()); }),
             QStringLiteral("'%1' is not a valid floating point value").arg(threshold));
    QCOMPARE(s.calc.itemPrice(), 0.0);
}

void TestOrderSession::attributeText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<QVariant>("stored");

    const QStringList three{"Ручка", "Сетка", "Замок"};
    QTest::newRow("list order, each followed by the separator")
        << three << QList<int>{2, 0} << QVariant("Ручка, Замок, ");
    QTest::newRow("none ticked: empty") << three << QList<int>{} << QVariant();

    QStringList long50;
    for (char c : QByteArray("abcdef"))
        long50.append(QString(50, QLatin1Char(c)));
    const QString joined = long50.join(", ") + ", "; // 312 characters
    QTest::newRow("cut to 255 characters")
        << long50 << QList<int>{0, 1, 2, 3, 4, 5} << QVariant(joined.left(255));
}

void TestOrderSession::attributeText()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, ticks);
    QFETCH(QVariant, stored);

    Session s;
    s.addCatalog();
    for (const QString &n : names)
        s.fx.addAttr(n, 1.0, false);
    s.open();
    for (int i : ticks)
        s.view.ticked[i] = true;
    s.calc.beginItem();
    s.calc.addPendingItem(s.view.values());

    const QList<QVariantList> rows = s.fx.rows("Davirid", {"RAtributs"});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().first(), stored);
}

void TestOrderSession::typedPrice_data()
{
    QTest::addColumn<std::optional<QString>>("reply");
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("totalText");

    // The other item of the order costs 99.
    QTest::newRow("Cancel stores the offered price")
        << std::optional<QString>() << 12.5 << 111.5 << "111,50" + kNbsp + "р.";
    QTest::newRow("tie rounds down to even")
        << std::optional<QString>("0,03125") << 0.0312 << 99.0312 << "99,03" + kNbsp + "р.";
    QTest::newRow("tie rounds up to even")
        << std::optional<QString>("0,09375") << 0.0938 << 99.0938 << "99,09" + kNbsp + "р.";
    QTest::newRow("six decimals") << std::optional<QString>("12,345678") << 12.3457 << 111.3457
                                  << "111,35" + kNbsp + "р.";
    QTest::newRow("five decimals, rounded up")
        << std::optional<QString>("0,00006") << 0.0001 << 99.0001 << "99,00" + kNbsp + "р.";
    QTest::newRow("negative, stored as typed")
        << std::optional<QString>("-7") << -7.0 << 92.0 << "92,00" + kNbsp + "р.";
}

void TestOrderSession::typedPrice()
{
    QFETCH(std::optional<QString>, reply);
    QFETCH(double, stored);
    QFETCH(double, total);
    QFETCH(QString, totalText);

    Session s;
    s.fx.addItem(0, 1000, 1000, 99.0);
    const qint64 id = s.fx.addItem(0, 1500, 1200, 12.5);
    s.open();
    s.calc.addPendingItem(s.view.values()); // the last item is current
    s.view.reply = reply;
    s.calc.ChangeItemPrice();

    QCOMPARE(s.view.caption, QStringLiteral("Изменение цены"));
    QCOMPARE(s.view.prompt, QStringLiteral("Введите цену"));
    QCOMPARE(s.view.offered, QStringLiteral("12,5"));
    QCOMPARE(s.fx.value("Davirid", id, "RPrice").toDouble(), stored);
    QCOMPARE(s.calc.order().goodsTotal(), total);
    QCOMPARE(s.view.totalText, totalText);
}

void TestOrderSession::storedPrice_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<double>("stored");

    // Retail 40 per sq.m, mechanism 30, lock 8.
    QTest::newRow("110.01196 stored as 110.012") << "1499"
                                                 << "1201" << 110.012; // 1.800299 sq.m
    QTest::newRow("109.07556 stored as 109.0756") << "1333"
                                                  << "1333" << 109.0756; // 1.776889 sq.m
    QTest::newRow("38.00004 stored as 38") << "1"
                                           << "1" << 38.0; // 0.000001 sq.m
}

void TestOrderSession::storedPrice()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(double, stored);

    Session s;
    s.addCatalog();
    s.open();
    s.view.width = width;
    s.view.height = height;
    s.view.allProfiles = true;
    s.calc.dimensionsChanged(s.view.values());
    s.calc.beginItem();
    s.calc.addPendingItem(s.view.values());

    const QList<QVariantList> rows = s.fx.rows("Davirid", {"RPrice"});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().first().toDouble(), stored);
    QCOMPARE(s.calc.order().goodsTotal(), stored);
}

void TestOrderSession::colorSurcharge_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<double>("surcharge"); // per cent
    QTest::addColumn<double>("price");     // as stored

    // Retail 40 per sq.m x 1.5 x 1.2 = 72, mechanism 30, lock 8: 110 as the rules give it.
    QTest::newRow("no colour") << QString() << 0.0 << 110.0;
    QTest::newRow("white, 0 %: the price as the rules give it") << "белый" << 0.0 << 110.0;
    QTest::newRow("10 % adds 10 %") << "под дерево" << 10.0 << 121.0;
    QTest::newRow("2.5 %") << "серый" << 2.5 << 112.75;
}

// The colour chosen with an item: its surcharge on the whole price, its name kept in RColor.
void TestOrderSession::colorSurcharge()
{
    QFETCH(QString, color);
    QFETCH(double, surcharge);
    QFETCH(double, price);

    Session s;
    s.addCatalog();
    s.open();
    s.view.width = QStringLiteral("1500");
    s.view.height = QStringLiteral("1200");
    s.view.allProfiles = true;
    CalcValues v = s.view.values();
    v.colorName = color;
    v.colorSurcharge = surcharge;
    s.calc.dimensionsChanged(v);
    QCOMPARE(s.calc.CalcPrice(v), price);
    s.calc.beginItem();
    s.calc.addPendingItem(v);
    const QList<QVariantList> rows = s.fx.rows("Davirid", {"RPrice", "RColor"});
    QCOMPARE(rows, QList<QVariantList>({{price, color.isEmpty() ? QVariant() : QVariant(color)}}));
}

void TestOrderSession::orderTotalText_data()
{
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<QString>("text");

    const QString g = kNbsp; // the group separator and the space before the suffix
    QTest::newRow("two decimals") << QList<double>{1234.5678, 0.0022}
                                  << "1" + g + "234,57" + g + "р.";
    QTest::newRow("nine digits before the separator: one decimal left")
        << QList<double>{123456789.126} << "123" + g + "456" + g + "789,10" + g + "р.";
    QTest::newRow("ten digits before the separator: none left")
        << QList<double>{1234567890.49} << "1" + g + "234" + g + "567" + g + "890,00" + g + "р.";
    QTest::newRow("rounding carries into an eleventh digit")
        << QList<double>{9999999999.7} << "10" + g + "000" + g + "000" + g + "000,00" + g + "р.";
}

void TestOrderSession::orderTotalText()
{
    QFETCH(QList<double>, prices);
    QFETCH(QString, text);

    Session s;
    double sum = 0.0;
    for (double p : prices) {
        s.fx.addItem(0, 1000, 1000, p);
        sum += p;
    }
    s.open();
    s.calc.addPendingItem(s.view.values());

    QCOMPARE(s.calc.order().goodsTotal(), sum);
    QCOMPARE(s.view.totalText, text);
}

void TestOrderSession::typedPriceBeyondStore_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error"); // empty: stored
    QTest::addColumn<double>("stored");
    const QString range = "от -922337203685477 до 922337203685477";
    QTest::newRow("1e300") << "1e300"
                           << "Цена «1e300» вне допустимых пределов. Введите цену " + range << 12.5;
    QTest::newRow("9.3e14") << "930000000000000"
                            << "Цена «930000000000000» вне допустимых пределов. Введите цену "
                                   + range
                            << 12.5;
    QTest::newRow("-9.3e14") << "-9,3e14"
                             << "Цена «-9,3e14» вне допустимых пределов. Введите цену " + range
                             << 12.5;
    QTest::newRow("the largest amount stored")
        << "922337203685477" << QString() << 922337203685477.0;
}

// A price typed over an item's that no money field holds is refused, and the item keeps its own.
void TestOrderSession::typedPriceBeyondStore()
{
    QFETCH(QString, reply);
    QFETCH(QString, error);
    QFETCH(double, stored);

    Session s;
    const qint64 id = s.fx.addItem(0, 1500, 1200, 12.5);
    s.open();
    s.calc.addPendingItem(s.view.values());
    s.view.reply = reply;
    QCOMPARE(errorOf([&] { s.calc.ChangeItemPrice(); }), error);
    QCOMPARE(s.fx.value("Davirid", id, "RPrice").toDouble(), stored);
}

void TestOrderSession::itemPriceBeyondStore_data()
{
    QTest::addColumn<double>("retail"); // per square metre; the mechanism costs 30, the lock 8
    QTest::addColumn<QString>("error"); // empty: stored
    // The largest item the fields admit: 100000000 x 100000000 mm, 1e10 sq.m.
    QTest::newRow("at 40 per sq.m") << 40.0 << QString();
    QTest::newRow("at 100000 per sq.m")
        << 100000.0
        << "Цена изделия вне допустимых пределов (от -922337203685477 до 922337203685477), и "
           "изделие не "
           "сохранить. Проверьте ширину и высоту изделия и цены в справочниках";
}

// An item whose price no money field holds is refused when the wizard would store it: nothing is
// stored, and the item stays to be changed.
void TestOrderSession::itemPriceBeyondStore()
{
    QFETCH(double, retail);
    QFETCH(QString, error);

    Session s;
    s.fx.addProfil(QStringLiteral("Профиль"), retail, retail, 0.0, 0.0, 0.0);
    s.fx.addMex(QStringLiteral("Механизм"), 30.0, 0);
    s.fx.addLock(QStringLiteral("Замок"), 8.0);
    s.open();
    s.view.width = "100000000";
    s.view.height = "100000000";
    s.view.allProfiles = true;
    s.calc.dimensionsChanged(s.view.values());
    s.calc.beginItem();
    QCOMPARE(errorOf([&] { s.calc.addPendingItem(s.view.values()); }), error);
    QCOMPARE(s.fx.rows("Davirid", {"RPrice"}),
             error.isEmpty() ? QList<QVariantList>{{retail * 1e10 + 38.0}} : QList<QVariantList>());
}

void TestOrderSession::changePriceOnEmptyList_data()
{
    QTest::addColumn<std::optional<QString>>("reply");
    QTest::addColumn<QString>("error");

    QTest::newRow("Cancel on the empty text")
        << std::optional<QString>() << "'' is not a valid floating point value";
    QTest::newRow("a number typed")
        << std::optional<QString>("5")
        << "Could not convert variant of type (Null) into type (Integer)";
}

void TestOrderSession::changePriceOnEmptyList()
{
    QFETCH(std::optional<QString>, reply);
    QFETCH(QString, error);

    Session s;
    s.fx.addItem(3, 1000, 1000, 20.0); // another order's item
    s.open();
    s.calc.addPendingItem(s.view.values());
    s.view.reply = reply;

    QCOMPARE(errorOf([&] { s.calc.ChangeItemPrice(); }), error);
    QCOMPARE(s.view.offered, QString());
    QCOMPARE(s.fx.value("Davirid", 1, "RPrice").toDouble(), 20.0);
}

void TestOrderSession::deleteTwiceRemovesLastTwo()
{
    Session s;
    const qint64 first = s.fx.addItem(0, 1000, 1000, 10.0);
    s.fx.addItem(0, 1000, 1000, 20.0);
    const qint64 other = s.fx.addItem(5, 1000, 1000, 40.0);
    s.fx.addItem(0, 1000, 1000, 30.0);
    s.open();
    s.calc.addPendingItem(s.view.values());
    QCOMPARE(s.view.totalText, "60,00" + kNbsp + "р.");

    s.calc.deleteCurrentItem();
    s.calc.deleteCurrentItem();

    QCOMPARE(s.fx.rows("Davirid", {"ID"}), (QList<QVariantList>{{first}, {other}}));
    QCOMPARE(s.calc.order().goodsTotal(), 10.0);
    QCOMPARE(s.view.totalText, "10,00" + kNbsp + "р.");

    s.calc.deleteCurrentItem();
    s.calc.deleteCurrentItem(); // empty list: deletes nothing
    QCOMPARE(s.fx.count("Davirid"), 1);
    QCOMPARE(s.view.totalText, "0,00" + kNbsp + "р.");
}

void TestOrderSession::enteringOrderPageTwiceStoresOneItem()
{
    Session s;
    s.addCatalog();
    s.fx.addAttr(kCornerTrim, 5.0, false);
    s.open();
    QVERIFY(s.view.tick(kCornerTrim));
    s.calc.beginItem();
    QVERIFY(s.calc.itemPending());
    s.calc.addPendingItem(s.view.values());
    QVERIFY(!s.calc.itemPending());
    s.calc.addPendingItem(s.view.values()); // back from the result page

    const QList<QVariantList> rows = s.fx.rows("Davirid",
                                               {"ZID",
                                                "RWidth",
                                                "RHeigth",
                                                "RProfil",
                                                "RMexanizm",
                                                "RLock",
                                                "RAtributs",
                                                "RPrice",
                                                "RColor"});
    QCOMPARE(rows.size(), 1);
    const QVariantList expected{0,
                                1500,
                                1200,
                                "Профиль",
                                "Механизм",
                                "Замок",
                                kCornerTrim + ", ",
                                117.5,
                                QVariant()};
    QCOMPARE(rows.first(), expected);
    QCOMPARE(s.data.QDavirid.recordCount(), 1);
    QCOMPARE(s.calc.order().goodsTotal(), 117.5);
    QCOMPARE(s.view.totalText, "117,50" + kNbsp + "р.");
}

void TestOrderSession::failedItemIsStoredLater_data()
{
    QTest::addColumn<QString>("badWidth");
    QTest::addColumn<QString>("badThreshold");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty profile list")
        << "5000"
        << "2,5"
        << "Could not convert variant of type (Null) into type (String)";
    QTest::newRow("threshold not a number") << "1500"
                                            << "2.5.0"
                                            << "'2.5.0' is not a valid floating point value";
}

void TestOrderSession::failedItemIsStoredLater()
{
    QFETCH(QString, badWidth);
    QFETCH(QString, badThreshold);
    QFETCH(QString, error);

    Session s;
    s.fx.addProfil("Профиль", 40.0, 35.0, 3000.0, 5.0, 14.0);
    s.fx.addMex("Механизм", 30.0, 0);
    s.fx.addLock("Замок", 8.0);
    s.open();
    s.view.width = badWidth;
    s.view.threshold = badThreshold;
    s.calc.dimensionsChanged(s.view.values());
    s.calc.beginItem();

    QCOMPARE(errorOf([&] { s.calc.addPendingItem(s.view.values()); }), error);
    QCOMPARE(s.fx.count("Davirid"), 0);
    QVERIFY(s.calc.itemPending());
    QCOMPARE(s.view.totalText, QStringLiteral("--"));

    s.view.width = "1500";
    s.view.threshold = "2,5";
    s.calc.dimensionsChanged(s.view.values());
    QCOMPARE(errorOf([&] { s.calc.addPendingItem(s.view.values()); }), QString());
    QCOMPARE(s.fx.rows("Davirid", {"RProfil", "RPrice"}), (QList<QVariantList>{{"Профиль", 110.0}}));
    QVERIFY(!s.calc.itemPending());
    QCOMPARE(s.view.totalText, "110,00" + kNbsp + "р.");
}

void TestOrderSession::closeWindow_data()
{
    QTest::addColumn<bool>("deleteFails");
    QTest::addColumn<QString>(
        "readOnly"); // made read-only before start: "BD" the folder, else a table file
    QTest::addColumn<bool>("closes");

    QTest::newRow("items of the order deleted, data closed") << false << "" << true;
    QTest::newRow("delete fails: reported, data stays connected") << true << "" << false;
    QTest::newRow("read-only folder: closes, items kept") << true << "BD" << true;
    QTest::newRow("read-only item file: closes, items kept") << true << "Davirid" << true;
}

void TestOrderSession::closeWindow()
{
    QFETCH(bool, deleteFails);
    QFETCH(QString, readOnly);
    QFETCH(bool, closes);
    if (!readOnly.isEmpty() && OrdinaryUser::mustRerun()) {
        OrdinaryUser::rerunCurrentRow();
        return;
    }

    Session s;
    s.fx.addItem(0, 1000, 1000, 10.0);
    const qint64 other = s.fx.addItem(5, 1000, 1000, 40.0);
    s.fx.addItem(0, 1000, 1000, 30.0);
    if (deleteFails && readOnly.isEmpty())
        s.fx.exec(
            "Davirid",
            "CREATE TRIGGER keep BEFORE DELETE ON Davirid BEGIN SELECT RAISE(ABORT, 'kept'); END");
    std::unique_ptr<ModeChange> mode;
    if (!readOnly.isEmpty()) {
        mode = std::make_unique<ModeChange>(readOnly == QLatin1String("BD")
                                                ? s.fx.bdFolder()
                                                : s.fx.tableFile(readOnly),
                                            0555);
        VERIFY_MODE_CHANGE(*mode);
    }
    const QString startError = errorOf([&] { s.open(); });
    QCOMPARE(startError.isEmpty(), readOnly.isEmpty()); // start-up says the tables cannot be written

    const QString error = errorOf([&] { s.calc.closeOrder(); });
    QCOMPARE(error.isEmpty(), closes);
    QCOMPARE(s.data.Db.isConnected(), !closes);
    QCOMPARE(s.fx.count("Davirid"), deleteFails ? 3 : 1);
    if (!deleteFails)
        QCOMPARE(s.fx.rows("Davirid", {"ID"}), (QList<QVariantList>{{other}}));
}

// Runs on a core application without a display, which is enough because the fake view replaces the
// window.
QTEST_GUILESS_MAIN(TestOrderSession)
#include "tst_ordersession.moc"
