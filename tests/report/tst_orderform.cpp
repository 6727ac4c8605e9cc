// The texts the print command writes into the order form, and what a failure leaves written.
#include "ReportTests.h"

#include "base/AppError.h"

#include <QtTest>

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
    QTest::newRow("1500 / 100 / 500")
        << input(QStringLiteral("17"), QStringLiteral("1500"), QStringLiteral("100"), QStringLiteral("500"))
        << 1500.0
        << QStringList{QStringLiteral("qlNZakaz=17"), QStringLiteral("qlNZakazHead=17"),
                       QStringLiteral("qlName=Иванов И. И."), QStringLiteral("qlTime=14.03.2026"),
                       QStringLiteral("qlResult=1500у.е."), QStringLiteral("qlDostavka=100у.е."),
                       QStringLiteral("qlAvans=500у.е."),
                       QStringLiteral("qlItogo=1\u00A0600,00\u00A0у.е."),
                       QStringLiteral("qlOsatatok=1\u00A0100,00\u00A0у.е."), QStringLiteral("title=17")};
    QTest::newRow("negative remainder")
        << input(QStringLiteral("18"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("500,5"))
        << 100.0
        << QStringList{QStringLiteral("qlItogo=100,00\u00A0у.е."), QStringLiteral("qlOsatatok=-400,50\u00A0у.е."),
                       QStringLiteral("qlAvans=500,5у.е.")};
    QTest::newRow("order number 0 keeps both lines, empty name kept")
        << input(QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"), QString())
        << 10.0
        << QStringList{QStringLiteral("qlNZakaz=") + underscores(24), QStringLiteral("qlNZakazHead=") + underscores(24),
                       QStringLiteral("qlName=") + underscores(58), QStringLiteral("title=0")};
    QTest::newRow("two zeros count as a number")
        << input(QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"))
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
        QCOMPARE(now.value(key), e.section(QLatin1Char('='), 1));
    }
}

void TestOrderForm::failurePaths_data()
{
    QTest::addColumn<CustomerInput>("in");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("written");

    const QStringList upToStep5 = {QStringLiteral("qlAdresZak"), QStringLiteral("qlDostavka"),
                                   QStringLiteral("qlNZakaz"),   QStringLiteral("qlNZakazHead"),
                                   QStringLiteral("qlName"),     QStringLiteral("qlResult"),
                                   QStringLiteral("qlTelephon"), QStringLiteral("qlTime")};
    QStringList upToStep7 = upToStep5 + QStringList{QStringLiteral("qlAvans"), QStringLiteral("qlItogo")};
    upToStep7.sort();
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
    QCOMPARE(changed(before, texts(form)), written);
}

QTEST_MAIN(TestOrderForm)
#include "tst_orderform.moc"
