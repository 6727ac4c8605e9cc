/*
 * Drives the order register window through its widgets and checks the effect three ways: in the
 * list shown, in the stored Zakaz and Davirid rows, and in the errors reported. Most tests run
 * once on a folder store and once on a PostgreSQL server shared by the whole run, with a fresh
 * Window per row. A test first stores orders, then shows the window, then types and clicks.
 * Answers to modal dialogs have to be queued before the command that opens them, because that
 * command does not return until its dialog has closed.
 */
#include "base/ErrorGuard.h"
#include "common/Keyboard.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "dialogs/OrderListModel.h"
#include "dialogs/TfmKarta.h"
#include "orders/OrderRegister.h"
#include "orders/RegisterCsv.h"
#include "store/Connection.h"
#include "text/NumText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using Kind = StoreFixture::Kind;
// Lets the "kind" column be stored in a QVariant and fetched by the WINDOW macro.
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// Runs `act` on the modal dialog that the next command opens.
void onModal(std::function<void(QWidget *)> act)
{
    // Call this before the command. The zero timer cannot fire until an event loop runs, and the
    // next one to run is the dialog's own, inside the blocking click. Queued after the click it
    // would come too late, and the test would hang in the dialog.
    QTimer::singleShot(0, [act] {
        QWidget *w = QApplication::activeModalWidget();
        // A failed QVERIFY leaves just this lambda: it marks the test as failed, but the code that
        // queued the answer carries on.
        QVERIFY(w);
        act(w);
    });
}

// The register window on a BD folder or on the test's server.
struct Window
{
    // The order of the members matters: reg is built on data.Db, so data comes first, and members
    // are destroyed in reverse, so the window and the register go before the data they use, and
    // the store fixture goes last.
    StoreFixture fx;
    TData data;
    OrderRegister reg{data.Db};
    TfmKarta karta;
    QStringList errors;

    Window(Kind kind, PgServer *server)
        : fx(kind, server)
    {
        // The sink holds this object's address, so a Window must not be moved while it lives;
        // window() hands it out in a unique_ptr. Collecting the texts also lets a test compare the
        // exact list of errors.
        setErrorSink([this](const QString &t) { errors.append(t); });
        // A constructor cannot skip or fail a test, so it stops here with nothing opened and
        // leaves the problem for the WINDOW macro to report.
        if (!fx.problem().isEmpty())
            return;
        fx.attach(data);
        data.Db.open();
        karta.setDatabase(&data.Db);
    }
    // Taken out before the members go, as an error reported during their destruction would
    // otherwise be written to a list that no longer exists.
    ~Window() { setErrorSink({}); }
    // An item of the order being collected (the session's mark).
    void addItem(int width, double price, const QString &profile)
    {
        // The mark comes from the open connection, not from a fixed 0, so the item belongs to the
        // order that this session is collecting and storeOrder() picks it up.
        fx.insert("Davirid",
                  {{"ZID", data.Db.connection().sessionOrderMark()},
                   {"RWidth", width},
                   {"RHeigth", 2000},
                   {"RPrice", price},
                   {"RProfil", profile}});
    }
    // Stores an order as the program would: items under the session's mark first, then the header,
    // which gives them the number n. The amounts are the same for each order, 1000 + 100 - 200 =
    // 900 left to pay, and are not the sum of the item prices.
    void store(qint64 n, const QString &name, const QString &tel, const QDate &taken, int items = 1)
    {
        // Item i is 1000 + i wide, costs 100.5 x (i + 1) and carries "order-item" in its profile,
        // so a test can tell from one cell whose item it sees.
        for (int i = 0; i < items; ++i)
            addItem(1000 + i, 100.5 * (i + 1), QStringLiteral("Профиль %1-%2").arg(n).arg(i));
        OrderHeader h;
        h.number = n;
        h.name = name;
        h.telephone = tel;
        h.taken = taken;
        h.price = 1000;
        h.delivery = 100;
        h.advance = 200;
        h.remainder = 900;
        reg.storeOrder(h);
    }
    template<class W>
    W *child(const char *name)
    {
        W *w = karta.findChild<W *>(QLatin1String(name));
        // A missing name ends the program at once, which is why callers use the pointer without a
        // check of their own.
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QTableView *orders() { return child<QTableView>("gridOrders"); }
    QTableView *items() { return child<QTableView>("gridItems"); }
    QStringList column(QTableView *v, int c)
    {
        // Asks the view's model anew on each call, so the result follows a search, a filter or a
        // change of the current order made in between.
        QStringList out;
        for (int r = 0; r < v->model()->rowCount(); ++r)
            out.append(v->model()->index(r, c).data().toString());
        return out;
    }
    void show()
    {
        karta.show();
        // Key presses and focus need a window that is really on screen. A failure here returns
        // from show() alone; the test goes on, already marked as failed.
        QVERIFY(QTest::qWaitForWindowExposed(&karta));
    }
};

} // namespace

// The _data slots that call stores() make their test run once per kind of store; searchAsYouType
// and payment build the same column themselves because they cross it with cases of their own.
class TstKarta : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void listAndItems_data() { stores(); }
    void listAndItems();
    void searchAsYouType_data();
    void searchAsYouType();
    void dateRange_data() { stores(); }
    void dateRange();
    void payment_data();
    void payment();
    void deleteAsksFirst_data() { stores(); }
    void deleteAsksFirst();
    void halfDoneOrders_data() { stores(); }
    void halfDoneOrders();
    void copyAndReprint_data() { stores(); }
    void copyAndReprint();
    void statusesAndPayments_data() { stores(); }
    void statusesAndPayments();
    void exportCsv_data() { stores(); }
    void exportCsv();
    void exportCsvCancelled_data() { stores(); }
    void exportCsvCancelled();
    void everyControlNamed();
    void commandsBeforeFirstShow_data() { stores(); }
    void commandsBeforeFirstShow();

private:
    // The kind column with a row per store.
    void stores();
    // Returns null when the row needs a server and its programs are not installed.
    std::unique_ptr<Window> window(Kind kind);
    std::unique_ptr<PgServer> m_server;
};

void TstKarta::initTestCase()
{
    // Dates, amounts and the CSV text are compared in their Russian form, so the result must not
    // depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_server = std::make_unique<PgServer>();
    // Programs that are not installed are acceptable: the server rows are skipped and the folder
    // rows still run. Programs that are there but give no running server fail here, and QtTest
    // then runs none of the tests.
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstKarta::stores()
{
    // The column name is fixed: the WINDOW macro fetches "kind" by this name.
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

std::unique_ptr<Window> TstKarta::window(Kind kind)
{
    // The decision is returned and not acted on here because QSKIP and QVERIFY2 return from the
    // function they stand in; written out by the WINDOW macro, they end the test itself.
    if (kind == Kind::Server && !m_server->binariesFound())
        return nullptr;
    return std::make_unique<Window>(kind, m_server.get());
}

// The register window on the store of the case's row.
#define WINDOW(name) \
    QFETCH(Kind, kind); \
    const std::unique_ptr<Window> name##Owner = window(kind); \
    if (!name##Owner) \
        QSKIP("no PostgreSQL server programs (postgresql-15) installed"); \
    QVERIFY2(name##Owner->fx.problem().isEmpty(), qPrintable(name##Owner->fx.problem())); \
    Window &name = *name##Owner

void TstKarta::listAndItems()
{
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5), 2);
    w.store(2, "Петров", "222", QDate(2026, 2, 6), 3);
    w.show();
    // Orders come newest first although they were stored oldest first; the row numbers used
    // further down rely on this.
    QCOMPARE(w.column(w.orders(), 0), QStringList({"2", "1"}));
    const auto headers = [](const QTableView *grid) {
        const QAbstractItemModel *m = grid->model();
        QStringList names;
        for (int c = 0; c < m->columnCount(); ++c)
            names.append(m->headerData(c, Qt::Horizontal).toString());
        return names;
    };
    const QStringList itemHeaders{"Ширина",
                                  "Высота",
                                  "Профиль",
                                  "Механизм",
                                  "Замок",
                                  "Дополнительно",
                                  "Цвет",
                                  "Цена"};
    QCOMPARE(headers(w.orders()),
             QStringList(
                 {"Номер", "Дата", "Заказчик", "Телефон", "Сумма", "Аванс", "Остаток", "Статус"}));
    QCOMPARE(headers(w.items()), itemHeaders);
    QCOMPARE(w.column(w.orders(), 2), QStringList({"Петров", "Иванов"}));
    QCOMPARE(w.column(w.orders(), 1).at(0),
             QLocale().toString(QDate(2026, 2, 6), QLocale::ShortFormat));
    // The newest order is current: its three items below.
    QCOMPARE(w.column(w.items(), 2), QStringList({"Профиль 2-0", "Профиль 2-1", "Профиль 2-2"}));
    // Moving down the list with the keyboard shows the other order's items.
    w.orders()->setFocus();
    QTest::keyClick(w.orders(), Qt::Key_Down);
    QCOMPARE(w.karta.currentNumber(), 1);
    QCOMPARE(w.column(w.items(), 2), QStringList({"Профиль 1-0", "Профиль 1-1"}));
    QCOMPARE(headers(w.items()), itemHeaders); // the other order's items under the same columns
    auto *details = w.child<QLabel>("lbOrder");
    QVERIFY2(details->text().contains("Заказ № 1") && details->text().contains("Иванов"),
             qPrintable(details->text()));
    // A screen reader announces the accessible name, so it has to change together with the visible
    // text.
    QCOMPARE(details->accessibleName(), details->text());
    QCOMPARE(w.errors, QStringList());
}

void TstKarta::searchAsYouType_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("numbers");
    // Each search is tried on both stores, since both have to find the same orders for the same
    // text.
    for (const auto &[store, kind] :
         {std::pair("folder", Kind::Folder), std::pair("server", Kind::Server)}) {
        // Matches inside the name and without regard to case: "ива" finds Иванова (3) and Иванов
        // (1), in the list's order.
        QTest::addRow("%s, part of a name", store) << kind << "ива" << QStringList({"3", "1"});
        // None of the stored telephones contains a 3, so the one match can come from the order
        // number alone.
        QTest::addRow("%s, number", store) << kind << "3" << QStringList({"3"});
        QTest::addRow("%s, telephone", store) << kind << "55-" << QStringList({"3"});
        QTest::addRow("%s, nothing", store) << kind << "Сидоров" << QStringList();
        // The name is stored with е and typed with ё; the two count as the same letter.
        QTest::addRow("%s, ё for е", store) << kind << "пётр" << QStringList({"2"});
        // The stored telephone is 8-955-12. It is found by its digits alone here and with brackets
        // and spaces in the next row, while "55-" above matches it as written.
        QTest::addRow("%s, telephone by its digits", store)
            << kind << "895512" << QStringList({"3"});
        QTest::addRow("%s, telephone with other separators", store)
            << kind << "8 (955) 12" << QStringList({"3"});
    }
}

void TstKarta::searchAsYouType()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, numbers);
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5));
    w.store(2, "Петров", "222", QDate(2026, 2, 6));
    w.store(3, "Иванова", "8-955-12", QDate(2026, 3, 7));
    w.show();
    typeText(w.child<QLineEdit>("edSearch"), typed);
    QCOMPARE(w.column(w.orders(), 0), numbers);
    auto *found = w.child<QLabel>("lbFound");
    QCOMPARE(found->text(),
             numbers.isEmpty() ? QStringLiteral("Заказы не найдены")
                               : QStringLiteral("Найдено заказов: %1").arg(numbers.size()));
    QCOMPARE(found->accessibleName(), found->text());
    // With nothing found there is no current order: the items of the one shown before must go, and
    // deleting must be switched off.
    if (numbers.isEmpty()) {
        QCOMPARE(w.items()->model()->rowCount(), 0);
        QVERIFY(!w.child<QPushButton>("btnDelete")->isEnabled());
    }
}

void TstKarta::dateRange()
{
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5));
    w.store(2, "Петров", "222", QDate(2026, 2, 6));
    w.store(3, "Сидоров", "333", QDate(2026, 3, 7));
    w.show();
    // The dates are set while the period is still off, to show that they narrow nothing until the
    // box is ticked.
    w.child<QDateEdit>("deFrom")->setDate(QDate(2026, 2, 1));
    w.child<QDateEdit>("deTo")->setDate(QDate(2026, 2, 28));
    QCOMPARE(w.column(w.orders(), 0), QStringList({"3", "2", "1"})); // no period yet
    QTest::keyClick(w.child<QCheckBox>("cbPeriod"), Qt::Key_Space);
    QCOMPARE(w.column(w.orders(), 0), QStringList({"2"}));
    // With the period on, a changed date takes effect at once. Order 3 was taken on the very day
    // now set as the end, so the last day is included.
    w.child<QDateEdit>("deTo")->setDate(QDate(2026, 3, 7));
    QCOMPARE(w.column(w.orders(), 0), QStringList({"3", "2"}));
}

void TstKarta::payment_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QVariantList>("stored"); // advance, remainder
    for (const auto &[store, kind] :
         {std::pair("folder", Kind::Folder), std::pair("server", Kind::Server)}) {
        // The order starts with 200 paid and 900 left: 200 + 400.25 = 600.25 and 900 - 400.25 =
        // 499.75.
        QTest::addRow("%s, part", store)
            << kind << "400,25" << QString() << QVariantList({600.25, 499.75});
        // A refused amount must leave the stored 200 and 900 as they were, so the refused rows
        // expect those two numbers again.
        QTest::addRow("%s, not a number", store)
            << kind << "сто"
            << "«сто» — не сумма. Введите число, например 1500,50." << QVariantList({200.0, 900.0});
        QTest::addRow("%s, above the remainder", store)
            << kind << "1000"
            << "Сумма оплаты больше остатка по заказу." << QVariantList({200.0, 900.0});
        // Amounts no money field holds, typed in either form of the number.
        const struct
        {
            // Huge amounts must meet the ordinary limits, above the remainder or not above zero,
            // before they reach a money field, where they would not fit. "inf" and "nan" can be
            // read as floating point values but are to be refused as no amounts.
            const char *name, *typed, *error;
        } beyond[] = {
            {"1e300", "1e300", "Сумма оплаты больше остатка по заказу."},
            {"9.3e14", "930000000000000", "Сумма оплаты больше остатка по заказу."},
            {"-9.3e14", "-9,3e14", "Сумма оплаты должна быть больше нуля."},
            {"the largest amount stored",
             "922337203685477",
             "Сумма оплаты больше остатка по заказу."},
            {"inf", "inf", "«inf» — не сумма. Введите число, например 1500,50."},
            {"nan", "nan", "«nan» — не сумма. Введите число, например 1500,50."},
        };
        for (const auto &b : beyond)
            QTest::addRow("%s, %s", store, b.name)
                << kind << b.typed << b.error << QVariantList({200.0, 900.0});
    }
}

void TstKarta::payment()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QVariantList, stored);
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5));
    w.show();
    // The text is captured by value, as the lambda is kept by a timer and runs later, inside the
    // click on btnPayment.
    onModal([typed](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        QVERIFY(edit);
        typeText(edit, typed);
        // One Return has to end the dialog for a refused amount as well: nothing else in this test
        // closes it, and the click below would not come back.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    w.child<QPushButton>("btnPayment")->click();
    // An empty error column means that no error may be reported; otherwise exactly this one is
    // expected and no second.
    QCOMPARE(w.errors, error.isEmpty() ? QStringList() : QStringList({error}));
    QCOMPARE(w.fx.rows("Zakaz", {"ZAvans", "ZOstatok"}), QList<QVariantList>({stored}));
    // The list shows what is stored.
    QCOMPARE(w.column(w.orders(), 5).at(0), moneyText2(stored.at(0).toDouble()));
    QCOMPARE(w.column(w.orders(), 6).at(0), moneyText2(stored.at(1).toDouble()));
}

void TstKarta::deleteAsksFirst()
{
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5), 2);
    w.store(2, "Петров", "222", QDate(2026, 2, 6), 1);
    w.show();
    w.orders()->setFocus();
    // Captured by reference, which works because the dialog runs and closes inside the keyClick
    // below, while this variable is still alive.
    QString defaultText;
    // Delete, then Enter: the default answer «Нет» keeps the order.
    onModal([&defaultText](QWidget *box) {
        auto *mb = qobject_cast<QMessageBox *>(box);
        QVERIFY(mb);
        defaultText = mb->defaultButton() ? mb->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Goes through the Delete key; the second attempt below uses the button, so both ways are seen
    // to ask first.
    QTest::keyClick(w.orders(), Qt::Key_Delete);
    QCOMPARE(defaultText, QStringLiteral("Нет"));
    QCOMPARE(w.fx.rows("Zakaz", {"ZNumber"}).size(), 2);
    // «Да» deletes the order with its items.
    onModal(
        [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    w.child<QPushButton>("btnDelete")->click();
    QCOMPARE(w.fx.rows("Zakaz", {"ZNumber"}), QList<QVariantList>({{1.0}}));
    // Both remaining items belong to order 1: the item of order 2 went with its header, and no
    // other order was touched.
    QCOMPARE(w.fx.rows("Davirid", {"ZID"}), QList<QVariantList>({{1}, {1}}));
    QCOMPARE(w.column(w.orders(), 0), QStringList({"1"}));
    QCOMPARE(w.errors, QStringList());
}

// Orders that a store or delete cut off between the two tables left: shown in the list as
// incomplete, in italics; one of items only shows its items, is reprinted and deleted, and
// takes no payment.
void TstKarta::halfDoneOrders()
{
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5), 1);
    w.store(2, "Петров", "222", QDate(2026, 2, 6), 1);
    // Leaves order 2 as a header without items; the rows inserted next make order 3 the opposite,
    // items without a header in Zakaz.
    w.fx.exec("DELETE FROM Davirid WHERE ZID = 2");
    for (int width : {700, 800})
        w.fx.insert("Davirid",
                    {{"ZID", 3},
                     {"RWidth", width},
                     {"RHeigth", 900},
                     {"RPrice", 50.0},
                     {"RProfil", "Остаток"}});
    w.show();
    QCOMPARE(w.column(w.orders(), 0), QStringList({"3", "2", "1"}));
    QCOMPARE(w.column(w.orders(), 2),
             QStringList({"Неполный заказ: только изделия",
                          "Петров — неполный заказ: без изделий",
                          "Иванов"}));
    const QAbstractItemModel *list = w.orders()->model();
    // Order 3 has no header to take a sum from, so the sum shown is that of its items: 50 + 50 =
    // 100.
    QCOMPARE(list->index(0, 4).data().toString(), moneyText2(100.0));
    for (int row : {0, 1, 2}) {
        // Rows 0 and 1 are the incomplete orders 3 and 2; row 2 is the whole order 1, which must
        // have neither the italics nor the note.
        QCOMPARE(list->index(row, 0).data(Qt::FontRole).value<QFont>().italic(), row < 2);
        QCOMPARE(list->index(row, 0).data(Qt::ToolTipRole).toString().contains("Неполный заказ"),
                 row < 2);
    }
    QCOMPARE(w.karta.currentNumber(), 3);
    QCOMPARE(w.column(w.items(), 0), QStringList({"700", "800"}));
    auto *details = w.child<QLabel>("lbOrder");
    QVERIFY2(details->text().contains("Неполный заказ"), qPrintable(details->text()));
    // A payment is written to the order's row in Zakaz, and order 3 has none.
    QVERIFY(!w.child<QPushButton>("btnPayment")->isEnabled());
    QSignalSpy reprint(&w.karta, &TfmKarta::reprintRequested);
    w.child<QPushButton>("btnReprint")->click();
    QCOMPARE(reprint.size(), 1);
    QCOMPARE(reprint.at(0).at(0).toLongLong(), 3);
    QSignalSpy sheet(&w.karta, &TfmKarta::workshopSheetRequested);
    w.child<QPushButton>("btnWorkshopSheet")->click();
    QCOMPARE(sheet.size(), 1);
    QCOMPARE(sheet.at(0).at(0).toLongLong(), 3);
    onModal(
        [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    w.child<QPushButton>("btnDelete")->click();
    QCOMPARE(w.column(w.orders(), 0), QStringList({"2", "1"}));
    // Deleting works without a header too: both items of order 3 are gone and just the item of
    // order 1 is left.
    QCOMPARE(w.fx.rows("Davirid", {"ZID"}), QList<QVariantList>({{1}}));
    QVERIFY(w.child<QPushButton>("btnPayment")->isEnabled()); // an order row to write a payment to
    QCOMPARE(w.errors, QStringList());
}

void TstKarta::copyAndReprint()
{
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5), 2);
    w.store(2, "Петров", "222", QDate(2026, 2, 6), 1);
    w.show();
    QSignalSpy copied(&w.karta, &TfmKarta::copiedIntoCurrent);
    QSignalSpy reprint(&w.karta, &TfmKarta::reprintRequested);
    // The search leaves order 1 as the sole row and so the current one; the copy and the first
    // Enter below both act on it.
    typeText(w.child<QLineEdit>("edSearch"), "иван");
    w.child<QPushButton>("btnCopy")->click();
    QCOMPARE(copied.size(), 1);
    // The signal carries the number of the order copied from and how many items were copied.
    QCOMPARE(copied.at(0), QVariantList({qint64(1), 2}));
    QCOMPARE(w.reg.items(0).size(), 2);
    // The second item was stored at 100.5 x 2 = 201, so the price is copied along with the item.
    QCOMPARE(w.reg.items(0).at(1).price, 201.0);
    // Enter in the search field and in the list reprints the order found.
    QTest::keyClick(w.child<QLineEdit>("edSearch"), Qt::Key_Return);
    w.orders()->setFocus();
    QTest::keyClick(w.orders(), Qt::Key_Return);
    QCOMPARE(reprint.size(), 2);
    QCOMPARE(reprint.at(1).at(0).toLongLong(), 1);
    // Asking for a reprint leaves the window open; closing it is left to Esc.
    QVERIFY(w.karta.isVisible());
    // Esc closes.
    QTest::keyClick(w.orders(), Qt::Key_Escape);
    QVERIFY(!w.karta.isVisible());
}

// The window's commands work before it was ever shown: nothing is selected until the list is
// read; read, an order is selected, reprinted and paid, and showing the window keeps it.
void TstKarta::commandsBeforeFirstShow()
{
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5));
    w.store(2, "Петров", "222", QDate(2026, 2, 6));
    QSignalSpy reprint(&w.karta, &TfmKarta::reprintRequested);
    QCOMPARE(w.karta.currentNumber(), 0);
    // With no current order each of these has to return quietly. No answer to a dialog is queued,
    // so one that opened a question would hang the test.
    w.karta.reprint();
    w.karta.recordPayment();
    w.karta.copyIntoCurrent();
    w.karta.deleteOrder();
    QCOMPARE(reprint.size(), 0);
    // An order can be selected only from a list that has been read, even though it is already in
    // the store.
    QVERIFY(!w.karta.selectOrder(1));
    w.karta.refresh();
    QCOMPARE(w.karta.currentNumber(), 2); // newest first
    QVERIFY(w.karta.selectOrder(1));
    QCOMPARE(w.karta.currentNumber(), 1);
    w.karta.reprint();
    QCOMPARE(reprint.size(), 1);
    QCOMPARE(reprint.at(0).at(0).toLongLong(), 1);
    // Showing the window must not jump back to the newest order: 1 was selected before and has to
    // stay selected.
    w.show();
    QCOMPARE(w.karta.currentNumber(), 1);
    QCOMPARE(w.column(w.orders(), 0), QStringList({"2", "1"}));
    QVERIFY(w.errors.isEmpty());
}

void TstKarta::statusesAndPayments()
{
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5));
    w.store(2, "Петров", "222", QDate(2026, 2, 6));
    w.show();
    QCOMPARE(w.column(w.orders(), OrderListModel::Status), QStringList({"Принят", "Принят"}));
    // The list's context menu, by the keyboard: order 1 installed.
    w.orders()->setFocus();
    QTest::keyClick(w.orders(), Qt::Key_Down);
    QCOMPARE(w.karta.currentNumber(), 1);
    // A context menu is a popup and not a modal dialog, so onModal() would not find it. The timer
    // is set before the Menu key for the same reason as there: the menu's own loop runs it.
    QTimer::singleShot(0, [] {
        QWidget *menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        // Depends on the order of the menu entries: five steps down have to land on the status
        // «Установлен». An entry added before it changes the count.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(w.orders(), Qt::Key_Menu);
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.column(w.orders(), OrderListModel::Status), QStringList({"Принят", "Установлен"}));
    auto *history = w.child<QTableView>("gridHistory");
    // The advance of 200 given when the order was stored stands in the history as a payment,
    // between the first status and the new one.
    QCOMPARE(w.column(history, 1), QStringList({"Статус: Принят", "Оплата", "Статус: Установлен"}));
    // The rest paid by transfer: the installed order closes.
    onModal([](QWidget *dialog) {
        auto *how = dialog->findChild<QComboBox *>("cbPayHow");
        QVERIFY(how);
        how->setCurrentIndex(how->findText("перевод"));
        auto *amount = dialog->findChild<QLineEdit *>("edPayAmount");
        // 900 is the whole remainder, so the advance becomes 200 + 900 = 1100 and nothing is left,
        // which moves an installed order to «Закрыт» without a separate command.
        typeText(amount, "900");
        QTest::keyClick(amount, Qt::Key_Return);
    });
    w.child<QPushButton>("btnPayment")->click();
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.fx.rows("Zakaz", {"ZNumber", "ZAvans", "ZOstatok"}),
             QList<QVariantList>({{1.0, 1100.0, 0.0}, {2.0, 200.0, 900.0}}));
    QCOMPARE(w.column(w.orders(), OrderListModel::Status).at(1), "Закрыт");
    // Five entries by now: status, advance in cash, status, transfer, and the closing status. The
    // column says how a payment was made, so it is empty for a status.
    QCOMPARE(w.column(history, 3), QStringList({"", "наличные", "", "перевод", ""}));
    // Filtered by status.
    auto *status = w.child<QComboBox>("cbStatus");
    status->setCurrentIndex(status->findText("Закрыт"));
    QCOMPARE(w.column(w.orders(), 0), QStringList({"1"}));
    status->setCurrentIndex(status->findText("Принят"));
    QCOMPARE(w.column(w.orders(), 0), QStringList({"2"}));
    // The first entry takes the filter off; otherwise order 1, no longer «Принят», would be
    // missing from the list and could not be selected.
    status->setCurrentIndex(0);
    QVERIFY(w.karta.selectOrder(1));
    // The transfer cancelled: kept in the history, the remainder back, installed again.
    history->setCurrentIndex(history->model()->index(3, 0));
    onModal(
        [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    w.child<QPushButton>("btnCancelPayment")->click();
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.fx.rows("Zakaz", {"ZAvans", "ZOstatok"}).at(0), QVariantList({200.0, 900.0}));
    // A cancelled payment is marked and keeps its place, and the return to «Установлен» is added
    // at the end as a new entry.
    QVERIFY2(w.column(history, 1).at(3).contains("отменена"),
             qPrintable(w.column(history, 1).join('|')));
    QCOMPARE(w.column(history, 1).last(), "Статус: Установлен");
    QCOMPARE(w.column(w.orders(), OrderListModel::Status).at(1), "Установлен");
    // The debtors, the oldest first, with their sum; Enter shows the chosen one in the register.
    QString total;
    QStringList numbers;
    onModal([&](QWidget *dialog) {
        total = dialog->findChild<QLabel *>("lbDebtorsTotal")->text();
        auto *grid = dialog->findChild<QTableView *>("gridDebtors");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            numbers.append(grid->model()->index(r, 0).data().toString());
        // The list opens on its first row, order 1; one step down and Enter choose order 2, which
        // the register must then show as current.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    w.child<QPushButton>("btnDebtors")->click();
    QCOMPARE(numbers, QStringList({"1", "2"}));
    // Both orders owe 900 again after the cancellation, 1800 together.
    QCOMPARE(total, "Заказов с остатком: 2, всего к получению: " + moneyText2(1800));
    QCOMPARE(w.karta.currentNumber(), 2);
    QCOMPARE(w.errors, QStringList());
}

// The whole register as CSV, newest first: quoting, decimal commas, dates, the status; the same
// bytes however many orders a window of the export reads; the status filter of the window does
// not narrow it.
void TstKarta::exportCsv()
{
    WINDOW(w);
    // Stored as 3, 7, 5, so the expected order 7, 5, 3 cannot come from the order of insertion.
    w.store(3, "Иванов", "111", QDate(2026, 1, 5));
    w.addItem(1000, 1234.5, QStringLiteral("Профиль"));
    OrderHeader h;
    h.number = 7;
    // Has both characters that call for quoting: the semicolon that separates the columns and the
    // quote itself, which is written twice. The comma in the address needs none.
    h.name = QStringLiteral("ООО \"Рога; копыта\"");
    h.address = QStringLiteral("ул. Ленина, 5");
    h.telephone = QStringLiteral("8-900-111-22-33");
    h.taken = QDate(2026, 3, 9);
    h.price = 1234.5;
    h.delivery = 100;
    h.advance = 500;
    h.remainder = 834.5;
    w.reg.storeOrder(h);
    w.store(5, "Петров", "222", QDate(2026, 2, 6));
    w.show();
    // No order here is closed, so an export that followed the filter would write the heading line
    // and nothing else.
    w.child<QComboBox>("cbStatus")
        ->setCurrentIndex(w.child<QComboBox>("cbStatus")->findText("Закрыт"));
    // Compared byte for byte, with the UTF-8 mark at the start and CR LF after each line. The sum
    // is the items plus delivery: 1234,50 + 100,00 = 1334,50, less the advance of 500,00 = 834,50.
    const QByteArray expected
        = "\xEF\xBB\xBF"
          "Номер;Дата;Заказчик;Адрес;Телефон;Изделия;Доставка;Сумма;Аванс;Остаток;Статус\r\n"
          "7;09.03.2026;\"ООО \"\"Рога; копыта\"\"\";ул. Ленина, 5;8-900-111-22-33;1234,50;100,00;"
          "1334,50;500,00;834,50;Принят\r\n"
          "5;06.02.2026;Петров;;222;1000,00;100,00;1100,00;200,00;900,00;Принят\r\n"
          "3;05.01.2026;Иванов;;111;1000,00;100,00;1100,00;200,00;900,00;Принят\r\n";
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Заказы.csv"));
    QVERIFY(w.karta.exportCsv(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
    f.close();
    // With three orders, windows of one and two put the borders between reads in different places;
    // an order lost or repeated at a border would change the bytes.
    for (const int window : {1, 2}) {
        const QString small = dir.filePath(QStringLiteral("по %1.csv").arg(window));
        QList<qint64> steps;
        QCOMPARE(RegisterCsv::write(
                     w.data.Db,
                     small,
                     [&](qint64 done, qint64 whole) {
                         steps.append(done);
                         // The total is 7, the highest order number, and not 3, the count of
                         // orders: progress follows the numbers and has to end at 7.
                         return whole == 7;
                     },
                     QLocale(),
                     window),
                 RegisterCsv::Outcome::Written);
        QFile g(small);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), expected);
        QCOMPARE(steps.last(), 7);
        // A whole-number division: at least three reports for a window of one and at least one for
        // a window of two.
        QVERIFY(steps.size() >= 3 / window);
        QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    }
    QCOMPARE(w.errors, QStringList());
}

// The progress dialog's cancel stops the export: no file where there was none, the earlier
// file untouched where there was one, and nothing left beside it.
void TstKarta::exportCsvCancelled()
{
    WINDOW(w);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5));
    w.store(2, "Петров", "222", QDate(2026, 2, 6));
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Заказы.csv"));
    const auto cancelled = [&] {
        bool seen = false;
        // Runs while exportCsv() is busy, so it depends on the export letting events through. The
        // progress dialog is found by its object name, not as the active modal widget.
        QTimer::singleShot(0, &w.karta, [&] {
            auto *p = w.karta.findChild<QProgressDialog *>(QStringLiteral("dlgExportCsvProgress"));
            seen = p != nullptr;
            if (p)
                p->cancel();
        });
        const bool written = w.karta.exportCsv(file);
        // Both parts are needed: without "seen" an export that failed for another reason, before
        // any dialog appeared, would pass as cancelled.
        return seen && !written;
    };
    QVERIFY(cancelled());
    // Hidden files are listed as well, so that a temporary file left by the export would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    QFile earlier(file);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier\r\n");
    earlier.close();
    QVERIFY(cancelled());
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier\r\n"));
    // The earlier file has its old content and is still alone in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Заказы.csv"}));
    QCOMPARE(w.errors, QStringList());
}

void TstKarta::everyControlNamed()
{
    // Names and tab order do not depend on the store, so a folder is enough and no server is
    // handed over.
    Window w(Kind::Folder, nullptr);
    w.store(1, "Иванов", "111", QDate(2026, 1, 5));
    w.show();
    QStringList unnamed;
    for (QWidget *c : w.karta.findChildren<QWidget *>()) {
        // Widgets that take no focus are passed over, except labels, which still need an object
        // name.
        if (c->focusPolicy() == Qt::NoFocus && !qobject_cast<QLabel *>(c))
            continue;
        if (c->parentWidget() != &w.karta)
            continue; // parts of a control (a grid's viewport, a date edit's line)
        // A label may do without an accessible name; a control that takes focus may not.
        if (c->objectName().isEmpty()
            || (c->accessibleName().isEmpty() && !qobject_cast<QLabel *>(c)))
            unnamed.append(QString::fromLatin1(c->metaObject()->className()) + ":"
                           + c->objectName());
    }
    QCOMPARE(unnamed, QStringList());
    // Tab walks the controls in order.
    QStringList order;
    QWidget *f = w.child<QLineEdit>("edSearch");
    f->setFocus();
    // The number of steps equals the number of names expected below; a control added to the tab
    // order changes both.
    for (int i = 0; i < 15; ++i) {
        order.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // (The payment to cancel is chosen in the history first: until then its button is off.)
    QCOMPARE(order,
             QStringList({"edSearch",
                          "cbPeriod",
                          "cbStatus",
                          "gridOrders",
                          "gridItems",
                          "gridHistory",
                          "btnReprint",
                          "btnWorkshopSheet",
                          "btnPayment",
                          "btnStatus",
                          "btnCopy",
                          "btnDelete",
                          "btnDebtors",
                          "btnExportCsv",
                          "btnClose"}));
    // Every Alt+letter reaches one control.
    QList<QChar> letters;
    QStringList texts;
    for (auto *b : w.karta.findChildren<QAbstractButton *>())
        texts.append(b->text());
    for (auto *l : w.karta.findChildren<QLabel *>())
        texts.append(l->text());
    for (const QString &t : std::as_const(texts)) {
        const qsizetype at = t.indexOf(QLatin1Char('&'));
        // A doubled ampersand is a literal one and not an Alt letter, and one at the very end has
        // no letter after it.
        if (at >= 0 && at + 1 < t.size() && t.at(at + 1) != QLatin1Char('&')) {
            // Case is folded because Alt+letter does not tell capitals from small letters, so "&П"
            // and "&п" would clash.
            const QChar c = t.at(at + 1).toCaseFolded();
            QVERIFY2(!letters.contains(c),
                     qPrintable(QStringLiteral("Alt+%1 twice: %2").arg(c).arg(t)));
            letters.append(c);
        }
    }
}

// Real widgets, focus and dialogs are used, so this test needs the full widget application.
QTEST_MAIN(TstKarta)
#include "tst_karta.moc"
