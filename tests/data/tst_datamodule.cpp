#include "DataTests.h"

#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "common/FakeAttributeLists.h"
#include "common/OrdinaryUser.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "text/NumText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

// The data module's attribute hook and its opening sequence.
class TstDataModule : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_locale.apply(); }
    void cleanup() { m_locale.restore(); }

    void attributeLists_data();
    void attributeLists();
    void attributeReadFailure();

private:
    RussianLocale m_locale;
};

void TstDataModule::attributeLists_data()
{
    QTest::addColumn<QList<Row>>("rows"); // AName, APrice, APercent
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("prices");
    QTest::newRow("empty table") << QList<Row>() << "р." << QStringList() << QStringList();
    QTest::newRow("percent and money")
        << QList<Row>({{"Покраска", 10.0, 1}, {"Уголок декоративный", 2.5, 0}, {"Ручка", 15.0, 0}})
        << "р." << QStringList({"Покраска", "Уголок декоративный", "Ручка"})
        << QStringList({"10 %", "2,5 р.", "15 р."});
    QTest::newRow("no percent flag")
        << QList<Row>({{"A", 3.0, {}}}) << "р." << QStringList({"A"}) << QStringList({"3 р."});
    QTest::newRow("no price, percent")
        << QList<Row>({{"A", {}, 1}}) << "р." << QStringList({"A"}) << QStringList({" %"});
    QTest::newRow("no price, money")
        << QList<Row>({{"A", {}, 0}}) << "р." << QStringList({"A"}) << QStringList({" р."});
    QTest::newRow("empty suffix") << QList<Row>({{"A", 15.0, 0}}) << "" << QStringList({"A"})
                                  << QStringList({"15 "});
    QTest::newRow("other suffix") << QList<Row>({{"A", 0.5, 0}}) << "€" << QStringList({"A"})
                                  << QStringList({"0,5 €"});
}

void TstDataModule::attributeLists()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QString, currency);
    QFETCH(QStringList, names);
    QFETCH(QStringList, prices);
    BdFixture fx;
    for (const Row &r : rows)
        fx.addAttr(r.at(0).toString(), r.at(1), r.at(2), "comment");
    CurrencyString() = currency;
    FakeAttributeLists lists;
    lists.names = {"old"};
    lists.prices = {"old"};
    TData data;
    data.setAttributeLists(&lists);
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(lists.names, names);
    QCOMPARE(lists.prices, prices);
    QVERIFY(data.QAtributs.eof()); // the cursor is left at the end
    lists.names = {"untouched"};
    data.OpenData(); // a second run leaves the open datasets, and so the lists, alone
    QCOMPARE(lists.names, QStringList({"untouched"}));
    // The table delivers the attributes in the query's order.
    QCOMPARE(column(data.Atributs, "AName"), names);
}

// A row that cannot be read ends the lists with the entries built so far, and the error is
// not swallowed: it reaches whoever opened the query.
void TstDataModule::attributeReadFailure()
{
    TData data;
    FakeAttributeLists lists;
    data.setAttributeLists(&lists);
    BrokenAttributes ds;
    ds.open();
    QCOMPARE(errorOf([&] { data.QAtributsAfterOpen(ds); }),
             QStringLiteral("QAtributs: disk I/O error"));
    QCOMPARE(lists.names, QStringList({"A0", "A1"}));
    QCOMPARE(lists.prices, QStringList({"5 р.", "5 р."}));
}

QTEST_GUILESS_MAIN(TstDataModule)
#include "tst_datamodule.moc"
