#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "data/ErrorGuard.h"
#include "data/TData.h"
#include "dialogs/TfmKarta.h"
#include "pricing/Calculator.h"
#include "report/NoView.h"
#include "report/view/StoredOrder.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtTest>

namespace {

QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x00A0), QLatin1Char(' '));
}

QString pdfTitle(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(10000);
    static const QRegularExpression re(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).trimmed();
}

void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        const int key = ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

CustomerInput input(const QString &number, const QString &goods = "1500.5", const QString &advance = "500",
                    const QString &delivery = "100")
{
    CustomerInput in;
    in.orderNumber = number;
    in.name = "Кузнецова Мария";
    in.address = "ул. Садовая, 5";
    in.telephone = "8-917-123-45-67";
    in.deadline = QDate(2026, 3, 17);
    in.goodsPrice = goods;
    in.advance = advance;
    in.delivery = delivery;
    return in;
}

} // namespace

class TstStoredOrder : public QObject
{
    Q_OBJECT
private slots:
    void header_data();
    void header();
    void printedKeptFoundReprintedPaid();
    void dialogNumber_data();
    void dialogNumber();
    void earlierCustomers();
};

void TstStoredOrder::header_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("advance");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("remainder");
    QTest::newRow("as printed") << "12" << "500" << QString() << 1100.5;
    QTest::newRow("number 0") << "0" << "500" << "Номер заказа должен быть целым числом больше нуля" << 0.0;
    QTest::newRow("number with letters") << "12а" << "500" << "Номер заказа должен быть целым числом больше нуля" << 0.0;
    QTest::newRow("advance not a number") << "12" << "пять" << "'пять' is not a valid floating point value" << 0.0;
}

void TstStoredOrder::header()
{
    QFETCH(QString, number);
    QFETCH(QString, advance);
    QFETCH(QString, error);
    QFETCH(double, remainder);
    OrderHeader h;
    QCOMPARE(errorOf([&] { h = printedOrderHeader(input(number, "1500.5", advance), 1500.5, QDate(2026, 3, 10)); }),
             error);
    if (!error.isEmpty())
        return;
    QCOMPARE(h.number, 12);
    QCOMPARE(h.price, 1500.5);
    QCOMPARE(h.delivery, 100.0);
    QCOMPARE(h.advance, 500.0);
    QCOMPARE(h.remainder, remainder);
    QCOMPARE(h.taken, QDate(2026, 3, 10));
    QCOMPARE(h.due, QDate(2026, 3, 17));
}

// An order printed, the program started again, the order found by part of the customer's name,
// printed again to the same text and a payment recorded.
void TstStoredOrder::printedKeptFoundReprintedPaid()
{
    QStringList errors;
    setErrorSink([&errors](const QString &t) { errors.append(t); });
    QTemporaryDir dir;
    const QString first = dir.filePath("first.pdf"), again = dir.filePath("again.pdf");
    BdFixture fx;
    fx.addItem(0, 1500, 1200, 1000, "Профиль ПР-37", "Привод ЭМ-1", "Замок ригельный");
    fx.addItem(0, 900, 800, 500.5, "Профиль ПР-38");
    fx.addItem(0, 10, 10, 1, "Другой заказ");
    fx.exec("Davirid", "UPDATE Davirid SET ZID = 77 WHERE RWidth = 10");
    {
        TData data;
        data.setExecutableFile(fx.exeFile());
        data.QDavirid.paramByName("ZID").setAsInteger(0);
        data.OpenData();
        NoView view;
        Calculator calc(data, view);
        calc.OrderTotal = 1500.5;
        TfmPrint print(&data);
        print.printer().setOutputFormat(QPrinter::PdfFormat);
        print.printer().setOutputFileName(first);
        print.setFileChooser([first](const QString &, QWidget *) { return first; });
        print.setNotifier([](const QString &, QWidget *) {});
        TfmIn dlg;
        QTimer::singleShot(0, &dlg, [&] {
            const CustomerInput in = input("1");
            dlg.findChild<QLineEdit *>("Edit4")->setText(in.orderNumber);
            dlg.findChild<QLineEdit *>("Edit1")->setText(in.name);
            dlg.findChild<QLineEdit *>("Edit2")->setText(in.address);
            dlg.findChild<QLineEdit *>("Edit3")->setText(in.telephone);
            dlg.findChild<QLineEdit *>("Edit6")->setText(in.advance);
            dlg.findChild<QLineEdit *>("Edit7")->setText(in.delivery);
            dlg.findChild<QPushButton *>("BitBtn1")->click();
        });
        runPrintCommand(dlg, print, calc, nullptr);
        QCOMPARE(pdfTitle(first), QStringLiteral("1"));
        // Stored: the row as printed, the items numbered; the order being collected is empty.
        QCOMPARE(fx.rows("Zakaz", {"ZNumber", "ZName", "ZPrice", "ZDostavka", "ZAvans", "ZOstatok"}),
                 QList<QVariantList>({{1.0, "Кузнецова Мария", 1500.5, 100.0, 500.0, 1100.5}}));
        QCOMPARE(fx.rows("Davirid", {"ZID"}), QList<QVariantList>({{1}, {1}, {77}}));
        QCOMPARE(data.QDavirid.recordCount(), 0);
    }
    const QString firstText = pdfText(first);
    QVERIFY2(firstText.contains("Профиль ПР-38") && firstText.contains("Кузнецова Мария"), qPrintable(firstText));

    // The program again, on the same folder.
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    TfmPrint print(&data);
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(QStringLiteral("/nonexistent/last-used.pdf"));
    // Printing again to a file asks for the name as the first print did, suggesting the order's.
    QStringList suggested, told;
    print.setFileChooser([&](const QString &s, QWidget *) {
        suggested.append(QFileInfo(s).fileName());
        return again;
    });
    print.setNotifier([&](const QString &text, QWidget *) { told.append(text); });
    TfmKarta karta;
    karta.setDatabase(&data.Db);
    QObject::connect(&karta, &TfmKarta::reprintRequested, &karta,
                     [&](qint64 n) { guarded([&] { reprintStoredOrder(print, data.Db, n, &karta); }); });
    karta.show();
    QVERIFY(QTest::qWaitForWindowExposed(&karta));
    auto *search = karta.findChild<QLineEdit *>("edSearch");
    typeText(search, "мари");
    QCOMPARE(karta.currentNumber(), 1);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(errors, QStringList());
    QCOMPARE(pdfTitle(again), QStringLiteral("1"));
    QCOMPARE(pdfText(again), firstText);
    QCOMPARE(suggested, QStringList{QStringLiteral("Заказ-1.pdf")});
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.at(0).contains(QDir::toNativeSeparators(again)), qPrintable(told.at(0)));
    // The form holds the texts it had before the reprint.
    QCOMPARE(print.qlName->text, TfmPrint(&data).qlName->text);

    QTimer::singleShot(0, [] {
        auto *edit = QApplication::activeModalWidget()->findChild<QLineEdit *>();
        typeText(edit, "400");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    karta.findChild<QPushButton *>("btnPayment")->click();
    QCOMPARE(errors, QStringList());
    QCOMPARE(fx.rows("Zakaz", {"ZAvans", "ZOstatok"}), QList<QVariantList>({{900.0, 700.5}}));
    setErrorSink({});
}

namespace {

// A register of three orders and the customer dialog on it, shown.
struct Dialog
{
    BdFixture fx;
    TData data;
    TfmIn dlg;
    QStringList errors;
    Dialog()
    {
        setErrorSink([this](const QString &t) { errors.append(t); });
        const char *const names[] = {"Кузнецов Иван", "Кузьмина Ольга", "Петров Пётр"};
        int n = 0;
        for (const char *name : names) {
            ++n;
            fx.insert("Zakaz", {{"ZNumber", double(n)}, {"ZName", QString::fromUtf8(name)},
                                {"ZAdres", QStringLiteral("ул. Мира, %1").arg(n)}, {"ZTelephone", QStringLiteral("%1%1%1").arg(n)}});
        }
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        dlg.setDatabase(&data.Db);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    }
    ~Dialog() { setErrorSink({}); }
};

} // namespace

void TstStoredOrder::dialogNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::newRow("proposed") << QString() << QString();
    QTest::newRow("another free number") << "10" << QString();
    QTest::newRow("number of another order") << "2" << "Номер заказа 2 уже занят другим заказом. Введите другой номер.";
    QTest::newRow("not a number") << "два" << "Номер заказа должен быть целым числом больше нуля.";
}

void TstStoredOrder::dialogNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    Dialog d;
    QCOMPARE(d.dlg.findChild<QLineEdit *>("Edit4")->text(), QStringLiteral("4"));
    if (!typed.isEmpty())
        d.dlg.findChild<QLineEdit *>("Edit4")->setText(typed);
    QTest::mouseClick(d.dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    QCOMPARE(d.errors, error.isEmpty() ? QStringList() : QStringList({error}));
    QCOMPARE(d.dlg.isVisible(), !error.isEmpty());
    QCOMPARE(d.dlg.result(), error.isEmpty() ? int(QDialog::Accepted) : 0);
}

void TstStoredOrder::earlierCustomers()
{
    Dialog d;
    d.dlg.findChild<QLineEdit *>("Edit1")->setFocus();
    typeText(d.dlg.findChild<QLineEdit *>("Edit1"), "куз");
    QAbstractItemView *popup = d.dlg.findChild<QCompleter *>("cmpCustomers")->popup();
    QTRY_VERIFY(popup->isVisible());
    QStringList offered;
    for (int r = 0; r < popup->model()->rowCount(); ++r)
        offered.append(popup->model()->index(r, 0).data().toString());
    QCOMPARE(offered, QStringList({"Кузьмина Ольга — ул. Мира, 2, 222", "Кузнецов Иван — ул. Мира, 1, 111"}));
    // The keyboard chooses the second one.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(d.dlg.findChild<QLineEdit *>("Edit1")->text(), QStringLiteral("Кузнецов Иван"));
    QCOMPARE(d.dlg.findChild<QLineEdit *>("Edit2")->text(), QStringLiteral("ул. Мира, 1"));
    QCOMPARE(d.dlg.findChild<QLineEdit *>("Edit3")->text(), QStringLiteral("111"));
    QVERIFY(!popup->isVisible());
    QCOMPARE(d.errors, QStringList());
}

QTEST_MAIN(TstStoredOrder)
#include "tst_stored_order.moc"
