// The attribute check list without any window: filled as the data module fills it, ticked as
// the lock page's list ticks it, and read by the calculator.
#include "FakeCalcView.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "pricing/AttributeList.h"
#include "pricing/Calculator.h"
#include "text/NumText.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace {

QStringList column(const AttributeList &list, int column)
{
    QStringList out;
    for (int row = 0; row < list.rowCount(); ++row)
        out.append(list.index(row, column).data().toString());
    return out;
}

QList<bool> ticks(const AttributeList &list)
{
    QList<bool> out;
    for (const CalcValues::Attribute &a : list.attributes())
        out.append(a.ticked);
    return out;
}

bool tick(AttributeList &list, int row, Qt::CheckState state)
{
    return list.setData(list.index(row, AttributeList::Name), state, Qt::CheckStateRole);
}

} // namespace

class TestAttributeList : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        CurrencyString() = QStringLiteral("р.");
    }

    void filling_data();
    void filling();
    void ticking();
    void refillUnticks();
    void dataModuleFillsIt();
    void calculatorReadsTheTicks();
};

// Calls as the data module makes them ("n:" a name, "p:" a price, "clear"), and the entries.
void TestAttributeList::filling_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("prices");

    QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("name and price in turn")
        << QStringList{"n:Ручка", "p:3 р.", "n:Сетка", "p:10 %"} << QStringList{"Ручка", "Сетка"}
        << QStringList{"3 р.", "10 %"};
    QTest::newRow("the names, then the prices")
        << QStringList{"n:Ручка", "n:Сетка", "p:3 р.", "p:10 %"} << QStringList{"Ручка", "Сетка"}
        << QStringList{"3 р.", "10 %"};
    QTest::newRow("a price before its name")
        << QStringList{"p:3 р.", "n:Ручка"} << QStringList{"Ручка"} << QStringList{"3 р."};
    QTest::newRow("a name without a price")
        << QStringList{"n:Ручка", "p:3 р.", "n:Сетка"} << QStringList{"Ручка", "Сетка"}
        << QStringList{"3 р.", ""};
    QTest::newRow("cleared, then filled again")
        << QStringList{"n:Старое", "p:1 р.", "clear", "n:Ручка", "p:3 р."} << QStringList{"Ручка"}
        << QStringList{"3 р."};
}

void TestAttributeList::filling()
{
    QFETCH(QStringList, calls);
    QFETCH(QStringList, names);
    QFETCH(QStringList, prices);

    AttributeList list;
    IAttributeLists &lists = list;
    for (const QString &call : calls) {
        if (call == QLatin1String("clear"))
            lists.clearAttributeLists();
        else if (call.startsWith(QLatin1String("n:")))
            lists.appendAttributeName(call.mid(2));
        else
            lists.appendAttributePrice(call.mid(2));
    }
    QCOMPARE(list.rowCount(), names.size());
    QCOMPARE(list.columnCount(), 2);
    QCOMPARE(column(list, AttributeList::Name), names);
    QCOMPARE(column(list, AttributeList::Price), prices);
    QCOMPARE(ticks(list), QList<bool>(names.size(), false));
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex name = list.index(row, AttributeList::Name);
        const QModelIndex price = list.index(row, AttributeList::Price);
        QCOMPARE(name.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(name.flags().testFlag(Qt::ItemIsUserCheckable));
        QVERIFY(!price.flags().testFlag(Qt::ItemIsUserCheckable));
        QVERIFY(!price.data(Qt::CheckStateRole).isValid());
        // A long name is cut short in its list: the whole of it is its tool tip.
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), names.at(row));
    }
}

// A tick given to a name is what the calculator reads; the prices cannot be ticked, and a tick
// that changes nothing says nothing.
void TestAttributeList::ticking()
{
    AttributeList list;
    for (const QString &name : {"Ручка", "Сетка", "Доставка"}) {
        list.appendAttributeName(name);
        list.appendAttributePrice(QStringLiteral("1 р."));
    }
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    QVERIFY(tick(list, 1, Qt::Checked));
    QCOMPARE(ticks(list), QList<bool>({false, true, false}));
    QCOMPARE(list.attributes().at(1).name, QStringLiteral("Сетка"));
    QCOMPARE(list.index(1, AttributeList::Name).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), list.index(1, AttributeList::Name));
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>({Qt::CheckStateRole}));

    QVERIFY(tick(list, 1, Qt::Checked));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!list.setData(list.index(2, AttributeList::Price), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(
        !list.setData(list.index(2, AttributeList::Name), QStringLiteral("Другое"), Qt::EditRole));
    list.setTicked(3, true);
    list.setTicked(-1, true);
    QCOMPARE(ticks(list), QList<bool>({false, true, false}));
    QCOMPARE(column(list, AttributeList::Name), QStringList({"Ручка", "Сетка", "Доставка"}));

    list.setTicked(2, true);
    QVERIFY(tick(list, 1, Qt::Unchecked));
    QCOMPARE(ticks(list), QList<bool>({false, false, true}));
    QCOMPARE(changed.size(), 3);
}

// The data module lists the attributes again (the query opened anew): every entry comes back
// unticked, as it is listed.
void TestAttributeList::refillUnticks()
{
    AttributeList list;
    list.appendAttributeName(QStringLiteral("Ручка"));
    list.appendAttributePrice(QStringLiteral("3 р."));
    list.setTicked(0, true);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    list.clearAttributeLists();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(list.rowCount(), 0);
    list.appendAttributeName(QStringLiteral("Ручка"));
    list.appendAttributePrice(QStringLiteral("3 р."));
    QCOMPARE(ticks(list), QList<bool>({false}));
}

// The data module fills it from the catalog when its attribute query opens (what was listed
// before goes): the names in the query's order, amounts with the currency, percentages with a percent sign.
void TestAttributeList::dataModuleFillsIt()
{
    BdFixture fx;
    fx.addAttr(QStringLiteral("Сетка"), 100.0, false);
    fx.addAttr(QStringLiteral("Доставка"), 10.0, true);
    fx.addAttr(QStringLiteral("Ручка"), 3.5, false);
    AttributeList list;
    list.appendAttributeName(QStringLiteral("прежнее"));
    list.setTicked(0, true);
    TData data;
    data.setAttributeLists(&list);
    data.setExecutableFile(fx.exeFile());
    data.OpenData();

    QCOMPARE(column(list, AttributeList::Name), QStringList({"Сетка", "Доставка", "Ручка"}));
    QCOMPARE(column(list, AttributeList::Price), QStringList({"100 р.", "10 %", "3,5 р."}));
    QCOMPARE(ticks(list), QList<bool>(3, false));
}

// The calculator prices the shutter with the attributes ticked in the list (the worked example:
// 1500 x 1200 at 40 a sq.m, mechanism 30, lock 8: 110 without attributes).
void TestAttributeList::calculatorReadsTheTicks()
{
    CalcSession s;
    s.fx.addProfil(QStringLiteral("Профиль"), 40.0, 35.0, 0.0, 0.0, 14.0);
    s.fx.addMex(QStringLiteral("Механизм"), 30.0, 0);
    s.fx.addLock(QStringLiteral("Замок"), 8.0);
    s.fx.addAttr(QStringLiteral("Ручка"), 3.0, false);
    s.fx.addAttr(QStringLiteral("Сетка"), 100.0, false);
    AttributeList list;
    s.data.setAttributeLists(&list);
    s.data.setExecutableFile(s.fx.exeFile());
    s.data.OpenData();
    const int handle = int(column(list, AttributeList::Name).indexOf(QStringLiteral("Ручка")));
    QVERIFY(handle >= 0);
    const auto price = [&] {
        CalcValues v = s.view.values();
        v.attributes = list.attributes();
        return s.calc.CalcPrice(v);
    };

    QCOMPARE(price(), 110.0);
    QVERIFY(tick(list, handle, Qt::Checked));
    QCOMPARE(price(), 113.0);
    list.setTicked(handle, false);
    QCOMPARE(price(), 110.0);
}

QTEST_GUILESS_MAIN(TestAttributeList)
#include "tst_attributelist.moc"
