/*
 * Follows an order from the customer dialog through printing into the register and back out as a
 * reprint. Seat stands for one running program: a data module, a calculator and the mark under
 * which its order being collected keeps its items. Cases that take STORE run on a folder and on a
 * PostgreSQL server, while the dialog cases use Dialog, a folder with three known customers.
 * Printing goes to PDF files whose text and title are compared, and the fixture reads the tables
 * to show what was stored. Errors are caught in a list through setErrorSink(), which has to be
 * cleared before that list is gone.
 */
#include "base/ErrorGuard.h"
#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "common/Keyboard.h"
#include "common/PdfFile.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "dialogs/TfmKarta.h"
#include "pricing/Calculator.h"
#include "report/NoView.h"
#include "report/view/CustomerCompleter.h"
#include "report/view/StoredOrder.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"
#include "store/Connection.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// Amounts are texts, as typed into the dialog. With the defaults the remainder is 1500.5 + 100 -
// 500 = 1100.5, which the cases below expect.
CustomerInput input(const QString &number,
                    const QString &goods = "1500.5",
                    const QString &advance = "500",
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
    void initTestCase();
    void cleanupTestCase();
    void header_data();
    void header();
    void printedKeptFoundReprintedPaid_data() { stores(); }
    void printedKeptFoundReprintedPaid();
    void numberTakenMeanwhile_data() { stores(); }
    void numberTakenMeanwhile();
    void failedPrintStoresNothing_data() { stores(); }
    void failedPrintStoresNothing();
    void dialogNumber_data();
    void dialogNumber();
    void earlierCustomers();
    void completerMadeWithFirstName();

private:
    void stores();
    std::unique_ptr<StoreFixture> store();
    // Made in initTestCase() and kept until cleanupTestCase(), so the server rows of different
    // cases share one server.
    std::unique_ptr<PgServer> m_server;
};

// Missing server programs are no failure here, as the server rows skip themselves. A server that
// is installed but does not run fails this slot, and Qt Test then runs none of the cases.
void TstStoredOrder::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstStoredOrder::cleanupTestCase()
{
    m_server.reset();
}

void TstStoredOrder::stores()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

// Reads the kind from the current row, so it works only in a case whose data came from stores().
// Null means that the row needs a server and its programs are not installed.
std::unique_ptr<StoreFixture> TstStoredOrder::store()
{
    QFETCH(Kind, kind);
    if (kind == Kind::Server && !m_server->binariesFound())
        return nullptr;
    return std::make_unique<StoreFixture>(kind, m_server.get());
}

// A macro and not a function, because QSKIP and QVERIFY2 return from the function they stand in,
// and that has to be the test itself.
#define STORE(name) \
    const std::unique_ptr<StoreFixture> name = store(); \
    if (!name) \
        QSKIP("no PostgreSQL server programs (postgresql-15) installed"); \
    QVERIFY2(name->problem().isEmpty(), qPrintable(name->problem()))

namespace {

// A seat on the store with the data module open and its order being collected listed.
struct Seat
{
    // calc holds on to data and view, so both are declared before it and outlive it.
    TData data;
    NoView view;
    Calculator calc{data, view};
    explicit Seat(const StoreFixture &store)
    {
        // The order is fixed: the store is attached, then opened, and only then is there a
        // connection to ask for its session mark.
        store.attach(data);
        data.OpenData();
        calc.order().setMark(data.Db.connection().sessionOrderMark()); // as the main window does
    }
    // The ZID of this seat's items while they are being collected. Items are added under it and
    // not under a fixed 0, so that seats on one store can be told apart.
    qint32 mark() const { return calc.order().mark(); }
    // The query is closed first because its parameter is read on opening. It has to be called
    // after items were added through the fixture, or the list will not show them.
    void listItems()
    {
        data.QDavirid.close();
        data.QDavirid.paramByName("ZID").setAsInteger(mark());
        data.QDavirid.open();
    }
};

void addItem(StoreFixture &s,
             const QVariant &zid,
             int width,
             int height,
             double price,
             const QString &profile,
             const QString &mechanism = {},
             const QString &lock = {})
{
    s.insert("Davirid",
             {{"ZID", zid},
              {"RWidth", width},
              {"RHeigth", height},
              {"RPrice", price},
              {"RProfil", profile},
              {"RMexanizm", mechanism},
              {"RLock", lock}});
}

// Prints to `file` through the print command's own path, without dialogs.
void printToFile(TfmPrint &print, const QString &file)
{
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(file);
    // The chooser keeps its own copy of the name, since it is called after this function has
    // returned. Both answer where a dialog would wait for a user.
    print.setFileChooser([file](const QString &, QWidget *) { return file; });
    print.setNotifier([](const QString &, QWidget *) {});
}

} // namespace

void TstStoredOrder::header_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("advance");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("remainder");
    // 1500.5 + 100 - 500 = 1100.5.
    QTest::newRow("as printed") << "12"
                                << "500" << QString() << 1100.5;
    QTest::newRow("number 0") << "0"
                              << "500"
                              << "Номер заказа должен быть целым числом больше нуля" << 0.0;
    // The whole text has to be a number: the leading 12 is not taken on its own.
    QTest::newRow("number with letters")
        << "12а"
        << "500"
        << "Номер заказа должен быть целым числом больше нуля" << 0.0;
    QTest::newRow("advance not a number") << "12"
                                          << "пять"
                                          << "'пять' is not a valid floating point value" << 0.0;
}

void TstStoredOrder::header()
{
    QFETCH(QString, number);
    QFETCH(QString, advance);
    QFETCH(QString, error);
    QFETCH(double, remainder);
    OrderHeader h;
    // When the call throws, h keeps its initial values, so a row that expects an error stops after
    // the comparison of texts.
    QCOMPARE(errorOf([&] {
                 h = printedOrderHeader(input(number, "1500.5", advance),
                                        1500.5,
                                        QDate(2026, 3, 10));
             }),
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
// printed again to the same text and a payment recorded; in either store.
void TstStoredOrder::printedKeptFoundReprintedPaid()
{
    STORE(fx);
    QStringList errors;
    setErrorSink([&errors](const QString &t) { errors.append(t); });
    QTemporaryDir dir;
    const QString first = dir.filePath("first.pdf"), again = dir.filePath("again.pdf");
    {
        // The block ends the first program: its connection and forms are gone before the second
        // Seat opens the same store.
        Seat seat(*fx);
        addItem(*fx, seat.mark(), 1500, 1200, 1000, "Профиль ПР-37", "Привод ЭМ-1", "Замок ригельный");
        addItem(*fx, seat.mark(), 900, 800, 500.5, "Профиль ПР-38");
        // An item of another order, which neither the sheet nor the renumbering may touch.
        addItem(*fx, 77, 10, 10, 1, "Другой заказ");
        seat.listItems();
        // Set by hand to the sum of the two items, 1000 + 500.5, since nothing in this test
        // calculates it.
        seat.calc.order().setGoodsTotal(1500.5);
        TfmPrint print(&seat.data);
        printToFile(print, first);
        TfmIn dlg;
        // Queued before the dialog starts, because runPrintCommand() returns only once the dialog
        // is closed. The fields are filled from within the dialog's own event loop, and the click
        // on BitBtn1 lets the command go on.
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
        runPrintCommand(dlg, print, seat.calc.order(), nullptr);
        QCOMPARE(errors, QStringList());
        QCOMPARE(pdfTitle(first), QStringLiteral("1"));
        // Stored: the row as printed, the items numbered; the order being collected is empty.
        QCOMPARE(fx->rows("Zakaz",
                          {"ZNumber", "ZName", "ZPrice", "ZDostavka", "ZAvans", "ZOstatok"}),
                 QList<QVariantList>({{1.0, "Кузнецова Мария", 1500.5, 100.0, 500.0, 1100.5}}));
        // The two items moved from the seat's mark to 1; the item of order 77 stayed.
        QCOMPARE(fx->rows("Davirid", {"ZID"}), QList<QVariantList>({{1}, {1}, {77}}));
        // Nothing here lists the items again, so the print command itself has to refresh the list.
        QCOMPARE(seat.data.QDavirid.recordCount(), 0);
    }
    const QString firstText = pdfText(first);
    QVERIFY2(firstText.contains("Профиль ПР-38") && firstText.contains("Кузнецова Мария"),
             qPrintable(firstText));

    // The program again, on the same store.
    Seat seat(*fx);
    TData &data = seat.data;
    TfmPrint print(&data);
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    // A path that cannot be written: a reprint that took the printer's last file instead of asking
    // for one would fail.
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
    // The form only signals which order to print. guarded() turns an exception into an entry in
    // errors, so that none passes through Qt's signal handling.
    QObject::connect(&karta, &TfmKarta::reprintRequested, &karta, [&](qint64 n) {
        guarded([&] { reprintStoredOrder(print, data.Db, n, &karta); });
    });
    karta.show();
    QVERIFY(QTest::qWaitForWindowExposed(&karta));
    auto *search = karta.findChild<QLineEdit *>("edSearch");
    // Matches the start of the second word, Мария; the one order found becomes the current one,
    // and Return asks for its reprint.
    typeText(search, "мари");
    QCOMPARE(karta.currentNumber(), 1);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(errors, QStringList());
    QCOMPARE(pdfTitle(again), QStringLiteral("1"));
    // The second program knows the order only from the store, so equal texts show that whatever
    // the sheet prints was stored.
    QCOMPARE(pdfText(again), firstText);
    QCOMPARE(suggested, QStringList{QStringLiteral("Заказ-1.pdf")});
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.at(0).contains(QDir::toNativeSeparators(again)), qPrintable(told.at(0)));
    // The form holds the texts it had before the reprint.
    QCOMPARE(print.qlName->text, TfmPrint(&data).qlName->text);

    // Queued before the click, which does not return until the payment dialog is closed. By the
    // time this runs, that dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto *edit = QApplication::activeModalWidget()->findChild<QLineEdit *>();
        typeText(edit, "400");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    karta.findChild<QPushButton *>("btnPayment")->click();
    QCOMPARE(errors, QStringList());
    // 500 + 400 = 900 paid and 1100.5 - 400 = 700.5 left.
    QCOMPARE(fx->rows("Zakaz", {"ZAvans", "ZOstatok"}), QList<QVariantList>({{900.0, 700.5}}));
    setErrorSink({});
}

// The number the customer dialog proposed is stored by another seat before this one prints:
// the sheet shows the number the order is stored under, and prints as the stored order does.
void TstStoredOrder::numberTakenMeanwhile()
{
    STORE(fx);
    QStringList errors;
    setErrorSink([&errors](const QString &t) { errors.append(t); });
    // A failed QCOMPARE returns at once, so the sink, which refers to the local list, is taken out
    // by a guard and not by a last line.
    const auto noSink = qScopeGuard([] { setErrorSink({}); });
    QTemporaryDir dir;
    const QString printed = dir.filePath("printed.pdf"), stored = dir.filePath("stored.pdf");
    Seat seat(*fx);
    addItem(*fx, seat.mark(), 1500, 1200, 1000, "Профиль ПР-37");
    addItem(*fx, seat.mark(), 900, 800, 500.5, "Профиль ПР-38");
    // A statement of this seat still reading would keep the other connection from writing a
    // table file: the items are listed once the other seat stored.
    seat.data.QDavirid.close();
    seat.calc.order().setGoodsTotal(1500.5);
    // The register is still empty, so the number proposed is 1.
    CustomerInput in = input(QString::number(proposedOrderNumber(seat.data.Db)));
    // The flag allows the print to move on to the next free number, here 2, when the proposed one
    // has been taken.
    in.numberProposed = true; // left as the dialog proposed it
    QCOMPARE(in.orderNumber, QStringLiteral("1"));
    // The other seat, on a connection of its own, stores order 1 meanwhile.
    fx->insert("Zakaz", {{"ZNumber", 1.0}, {"ZName", "Другое место"}});
    seat.listItems();

    TfmPrint print(&seat.data);
    printToFile(print, printed);
    QStringList told;
    print.setNotifier([&told](const QString &text, QWidget *) { told.append(text); });
    // Has to exist before the print, as a spy records only what is emitted after it was made.
    QSignalSpy storedSignal(&print, &TfmPrint::orderStored);
    guarded([&] { print.printOrder(in, seat.calc.order(), nullptr); });
    QCOMPARE(errors, QStringList());
    // The salesperson is told the number moved, in the one message after the print.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.at(0).startsWith(QStringLiteral(
                 "Номер заказа 1 тем временем занял другой заказ: заказ "
                 "сохранён и напечатан под номером 2.\nБланк заказа сохранён в файл ")),
             qPrintable(told.at(0)));
    QCOMPARE(fx->rows("Zakaz", {"ZNumber", "ZName"}),
             QList<QVariantList>({{1.0, "Другое место"}, {2.0, "Кузнецова Мария"}}));
    // The items went to 2, the number finally used, and not to the proposed 1, which would have
    // added them to the other seat's order.
    QCOMPARE(fx->rows("Davirid", {"ZID"}), QList<QVariantList>({{2}, {2}}));
    QCOMPARE(storedSignal.size(), 1);
    // Listeners are given the number the order was stored under, not the one that was asked for.
    QCOMPARE(storedSignal.at(0).at(0).toLongLong(), 2);
    QCOMPARE(pdfTitle(printed), QStringLiteral("2"));
    // What the sheet shows is what is stored: the stored order printed again gives the same text.
    print.setFileChooser([stored](const QString &, QWidget *) { return stored; });
    // The reprint leaves the form of the order being collected as it found it, every line the
    // print command writes.
    const QStringList lines{"qlNZakaz", "qlName", "qlItogo", "qlSumWords", "qlOsatatok"};
    // A text that no print would produce, so a line the reprint changed and did not put back
    // stands out.
    for (const QString &line : lines)
        print.QuickRep1.element(line).text = QStringLiteral("прежний текст");
    guarded([&] { reprintStoredOrder(print, seat.data.Db, 2, nullptr); });
    QCOMPARE(errors, QStringList());
    for (const QString &line : lines)
        QCOMPARE(print.QuickRep1.element(line).text, QStringLiteral("прежний текст"));
    const QString text = pdfText(printed);
    QVERIFY2(text.contains("Профиль ПР-38") && text.contains("Кузнецова Мария"), qPrintable(text));
    // Equal only if the first sheet already showed the new number and not the one proposed.
    QCOMPARE(text, pdfText(stored));
}

// A print that cannot start stores nothing: the items are the order being collected again and
// the number stays free.
void TstStoredOrder::failedPrintStoresNothing()
{
    STORE(fx);
    QStringList errors;
    setErrorSink([&errors](const QString &t) { errors.append(t); });
    const auto noSink = qScopeGuard([] { setErrorSink({}); });
    Seat seat(*fx);
    addItem(*fx, seat.mark(), 1500, 1200, 1000, "Профиль ПР-37");
    addItem(*fx, seat.mark(), 900, 800, 500.5, "Профиль ПР-38");
    seat.listItems();
    seat.calc.order().setGoodsTotal(1500.5);
    // The IDs are included, so the comparison at the end shows the very same rows, not copies put
    // back in their place.
    const QList<QVariantList> itemsBefore = fx->rows("Davirid", {"ID", "ZID", "RProfil"});
    TfmPrint print(&seat.data);
    // The folder does not exist, so the printer cannot open its file and the print fails at the
    // start.
    const QString file = QStringLiteral("/nonexistent/folder/order.pdf");
    printToFile(print, file);
    QSignalSpy storedSignal(&print, &TfmPrint::orderStored);
    guarded([&] { print.printOrder(input("1"), seat.calc.order(), nullptr); });
    QCOMPARE(errors, QStringList({QStringLiteral("Не удалось начать печать на «%1».").arg(file)}));
    QCOMPARE(fx->rows("Zakaz", {"ZNumber"}), QList<QVariantList>());
    QCOMPARE(fx->rows("Davirid", {"ID", "ZID", "RProfil"}), itemsBefore);
    QCOMPARE(seat.data.QDavirid.recordCount(), 2);
    // Without a stored order there is nothing to announce.
    QCOMPARE(storedSignal.size(), 0);
    // The failed print used up no number: 1 is proposed again.
    QCOMPARE(proposedOrderNumber(seat.data.Db), 1);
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
        // The sink refers to this object, so the destructor takes it out again. It is set first,
        // to catch errors from opening the store and showing the dialog as well.
        setErrorSink([this](const QString &t) { errors.append(t); });
        const char *const names[] = {"Кузнецов Иван", "Кузьмина Ольга", "Петров Пётр"};
        int n = 0;
        for (const char *name : names) {
            ++n;
            // The order number shows in the details: order 2 is at «ул. Мира, 2» with the
            // telephone 222. That makes it plain which order an offered customer came from.
            fx.insert("Zakaz",
                      {{"ZNumber", double(n)},
                       {"ZName", QString::fromUtf8(name)},
                       {"ZAdres", QStringLiteral("ул. Мира, %1").arg(n)},
                       {"ZTelephone", QStringLiteral("%1%1%1").arg(n)}});
        }
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        // Given before the dialog is shown, so that it can propose a number: 4, after the three
        // orders above.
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
    QTest::addColumn<qint64>("number"); // the checked number the dialog hands over
    // An empty text leaves the proposal untouched, so this row checks that 4 itself is accepted.
    QTest::newRow("proposed") << QString() << QString() << qint64(4);
    QTest::newRow("another free number") << "10" << QString() << qint64(10);
    QTest::newRow("spaces around it") << " 11 " << QString() << qint64(11);
    // A refused number is never handed over: checkedNumber stays 0.
    QTest::newRow("number of another order")
        << "2"
        << "Номер заказа 2 уже занят другим заказом. Введите другой номер." << qint64(0);
    QTest::newRow("not a number") << "два"
                                  << "Номер заказа должен быть целым числом больше нуля."
                                  << qint64(0);
    QTest::newRow("zero") << "0"
                          << "Номер заказа должен быть целым числом больше нуля." << qint64(0);
    QTest::newRow("below zero") << "-1"
                                << "Номер заказа должен быть целым числом больше нуля."
                                << qint64(0);
}

void TstStoredOrder::dialogNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(qint64, number);
    Dialog d;
    QCOMPARE(d.dlg.findChild<QLineEdit *>("Edit4")->text(), QStringLiteral("4"));
    if (!typed.isEmpty())
        d.dlg.findChild<QLineEdit *>("Edit4")->setText(typed);
    QTest::mouseClick(d.dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    QCOMPARE(d.errors, error.isEmpty() ? QStringList() : QStringList({error}));
    // After an error the dialog stays open for another try; it closes only with a number it
    // accepted.
    QCOMPARE(d.dlg.isVisible(), !error.isEmpty());
    // The result is still 0 while the dialog is open, because nothing has finished it.
    QCOMPARE(d.dlg.result(), error.isEmpty() ? int(QDialog::Accepted) : 0);
    QCOMPARE(d.dlg.customerInput().checkedNumber, number);
    // The order is stored under the number as checked.
    if (number > 0)
        QCOMPARE(printedOrderHeader(d.dlg.customerInput(), 0.0, QDate(2026, 3, 10)).number, number);
}

void TstStoredOrder::earlierCustomers()
{
    Dialog d;
    // A completer offers its list only for a field that has the focus, and the keys go to that
    // field.
    d.dlg.findChild<QLineEdit *>("Edit1")->setFocus();
    typeText(d.dlg.findChild<QLineEdit *>("Edit1"), "куз");
    QAbstractItemView *popup = d.dlg.findChild<QCompleter *>("cmpCustomers")->popup();
    // The list may appear only after events have been processed, so its visibility is polled for
    // and not checked once.
    QTRY_VERIFY(popup->isVisible());
    // The list, made with the first offer, carries its names for screen readers and tests.
    QCOMPARE(popup->objectName(), QStringLiteral("lstCustomers"));
    QCOMPARE(popup->accessibleName(), QStringLiteral("Заказчики прежних заказов"));
    QStringList offered;
    for (int r = 0; r < popup->model()->rowCount(); ++r)
        offered.append(popup->model()->index(r, 0).data().toString());
    // The latest order comes first: Кузьмина has order 2, Кузнецов order 1. Петров does not begin
    // with the typed letters and is left out.
    QCOMPARE(offered,
             QStringList({"Кузьмина Ольга — ул. Мира, 2, 222", "Кузнецов Иван — ул. Мира, 1, 111"}));
    // The keyboard chooses the second one.
    QTest::keyClick(popup, Qt::Key_Down);
    // No row is chosen when the list opens: the first Down goes to Кузьмина, this one to Кузнецов.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(d.dlg.findChild<QLineEdit *>("Edit1")->text(), QStringLiteral("Кузнецов Иван"));
    // Choosing a customer fills in the address and the telephone as well; the line offered is
    // split back into its fields.
    QCOMPARE(d.dlg.findChild<QLineEdit *>("Edit2")->text(), QStringLiteral("ул. Мира, 1"));
    QCOMPARE(d.dlg.findChild<QLineEdit *>("Edit3")->text(), QStringLiteral("111"));
    QVERIFY(!popup->isVisible());
    QCOMPARE(d.errors, QStringList());
}

// The customer dialog is made at start-up; its completer is not, until a name is first typed.
void TstStoredOrder::completerMadeWithFirstName()
{
    Dialog d;
    // Counted before any key is pressed, so a completer made together with the dialog would show
    // up here.
    QCOMPARE(d.dlg.findChildren<QCompleter *>().size(), 0);
    auto *name = d.dlg.findChild<QLineEdit *>("Edit1");
    name->setFocus();
    typeText(name, "я"); // no customer of that name: nothing is offered
    auto *completer = d.dlg.findChild<QCompleter *>("cmpCustomers");
    // It has been made although nothing matched: typing a name is enough, an offer is not needed.
    QVERIFY(completer);
    QCOMPARE(completer->popup()->objectName(), QStringLiteral("lstCustomers"));
    QVERIFY(!completer->popup()->isVisible());
    QCOMPARE(d.errors, QStringList());
}

// Forms, dialogs and the printer need a full QApplication, which this macro creates.
QTEST_MAIN(TstStoredOrder)
#include "tst_stored_order.moc"
