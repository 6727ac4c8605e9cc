// The customer dialog of a seat on a server: it proposes the next free order number (never the
// session's mark of its unsaved items) and refuses a number another seat stored.

#include "common/ErrorOf.h"
#include "common/StoreFixture.h"
#include "pricing/FakeCalcView.h"

#include "base/ErrorGuard.h"
#include "data/TData.h"
#include "pricing/Calculator.h"
#include "report/view/TfmIn.h"
#include "store/Connection.h"

#include <QLineEdit>
#include <QtTest>

class TstServerCustomer : public QObject
{
    Q_OBJECT
private slots:
    void proposedNumber_data();
    void proposedNumber();
};

void TstServerCustomer::proposedNumber_data()
{
    QTest::addColumn<QString>("typed"); // empty: the proposed number is kept
    QTest::addColumn<QString>("error");
    QTest::newRow("proposed") << QString() << QString();
    QTest::newRow("number another seat stored")
        << "7"
        << "Номер заказа 7 уже занят другим заказом. Введите другой номер.";
}

void TstServerCustomer::proposedNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    PgServer server;
    if (!server.binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    StoreFixture s(StoreFixture::Kind::Server, &server);
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    s.insert("Zakaz", {{"ZNumber", 7.0}, {"ZName", "Другое место"}});
    // Unsaved items of another seat, and an interrupted store's items numbered 8.
    s.insert("Davirid", {{"ZID", -3}, {"RWidth", 1}, {"RHeigth", 1}, {"RPrice", 1.0}});
    s.insert("Davirid", {{"ZID", 8}, {"RWidth", 1}, {"RHeigth", 1}, {"RPrice", 1.0}});

    QStringList errors;
    setErrorSink([&errors](const QString &t) { errors.append(t); });
    TData data;
    FakeCalcView view;
    data.setAttributeLists(&view);
    s.attach(data);
    Calculator calc(data, view);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    calc.order().setMark(data.Db.connection().sessionOrderMark()); // as the main window does
    QVERIFY(calc.order().mark() < 0);
    TfmIn dlg;
    dlg.setOrder(calc.order().mark(), calc.order().goodsTotal());
    dlg.setDatabase(&data.Db);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *number = dlg.findChild<QLineEdit *>(QStringLiteral("Edit4"));
    QVERIFY(number);
    QCOMPARE(number->text(), QStringLiteral("9"));
    if (!typed.isEmpty())
        number->setText(typed);
    dlg.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("Покупатель"));
    dlg.BitBtn1Click();
    setErrorSink({});
    QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList({error}));
    QCOMPARE(dlg.result(), error.isEmpty() ? int(QDialog::Accepted) : 0);
}

QTEST_MAIN(TstServerCustomer)
#include "tst_servercustomer.moc"
