// A seat on a server that loses its session or starts without one: after a restart of the
// server or a session ended by an administrator, the order register, the items and the customer
// dialog work on a new session; a seat started while the server was down stores items once it
// is up; the unsaved items of a seat that was killed are offered to the next seat that starts;
// and a number the customer dialog proposed gives way when another seat stores it first, while
// a typed one is refused.

#include "app/MainWindowTests.h"
#include "common/ErrorOf.h"
#include "common/StoreFixture.h"
#include "pricing/FakeCalcView.h"

#include "orders/OrderRegister.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"
#include "store/Connection.h"
#include "text/NumText.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// One seat: the data module and the order being collected, through the calculator's own steps.
struct Seat
{
    TData data;
    FakeCalcView view;
    Calculator calc{data, view};

    explicit Seat(const StoreFixture &s)
    {
        data.setAttributeLists(&view);
        view.threshold = QLocale().toString(2.5);
        s.attach(data);
    }
    QString open()
    {
        return errorOf([this] {
            data.OpenData();
            calc.order().setMark(data.Db.connection().sessionOrderMark()); // as the main window does
        });
    }
    QString addItem(int width)
    {
        view.width = QString::number(width);
        return errorOf([&] {
            calc.beginItem();
            calc.addPendingItem(view.values()); // stores the item, lists and totals
        });
    }
    QStringList listed()
    {
        QStringList widths;
        for (data.QDavirid.first(); !data.QDavirid.eof(); data.QDavirid.next())
            widths.append(data.QDavirid.fieldByName("RWidth").asString());
        return widths;
    }
};

// The class of the server's advisory locks by which live sessions hold their marks.
constexpr int kMarkLockClass = 0x53484D4B;

void fillServerCatalog(StoreFixture &s)
{
    s.insert("Profil",
             {{"PName", "Профиль"},
              {"PPrice", 1000.0},
              {"PMaxWidth", 0.0},
              {"PMaxSq", 0.0},
              {"PMas", 1.0}});
    s.insert("Mexanixm", {{"MName", "Привод"}, {"MPrice", 500.0}, {"MMass", 0}});
    s.insert("Lock", {{"LName", "Замок"}, {"LPrice", 100.0}});
}

QString databaseOf(const StoreFixture &s)
{
    return s.connInfo().section(QStringLiteral("dbname="), 1).remove(QLatin1Char('\''));
}

// The customer dialog of `seat`'s order, opened; its number field.
QLineEdit *openDialog(TfmIn &dlg, Seat &seat)
{
    dlg.setOrder(seat.calc.order().mark(), seat.calc.order().goodsTotal());
    dlg.setDatabase(&seat.data.Db);
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg))
        return nullptr;
    dlg.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("Покупатель"));
    return dlg.findChild<QLineEdit *>(QStringLiteral("Edit4"));
}

// The print command's sheet goes to a PDF file; what it tells is collected, each message but
// for its last line (where the file went).
void printToFile(TfmPrint &print, const QString &file, QStringList *told)
{
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(file);
    print.setFileChooser([file](const QString &, QWidget *) { return file; });
    print.setNotifier([told](const QString &text, QWidget *) {
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeLast();
        if (!lines.isEmpty())
            told->append(lines.join(QLatin1Char('\n')));
    });
}

// The seat that is killed: "<exe> --hold <connection> <first width>" stores two unsaved items,
// says "ready" and waits until it is killed (or its input closes).
int holdingSeat(const QString &conn, int firstWidth)
{
    TData data;
    FakeCalcView view;
    view.threshold = QLocale().toString(2.5);
    data.setAttributeLists(&view);
    data.setServer(conn);
    Calculator calc(data, view);
    try {
        data.OpenData();
        calc.order().setMark(data.Db.connection().sessionOrderMark());
        for (int i = 1; i <= 2; ++i) {
            view.width = QString::number(firstWidth + i);
            calc.beginItem();
            calc.addPendingItem(view.values());
        }
    } catch (const AppError &e) {
        std::fprintf(stdout, "error %s\n", qPrintable(e.text()));
        return 1;
    }
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

} // namespace

class TstSeatRecovery : public WindowTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void init();
    void cleanup() { tearDownTest(); }

    void sessionEnded_data();
    void sessionEnded();
    void markHeldByOldSession();
    void startedWhileServerDown();
    void killedSeatItemsOffered_data();
    void killedSeatItemsOffered();
    void numberTakenMeanwhile_data();
    void numberTakenMeanwhile();

private:
    std::unique_ptr<StoreFixture> store();
    std::unique_ptr<PgServer> m_server;
};

void TstSeatRecovery::initTestCase()
{
    setUpRun();
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstSeatRecovery::init()
{
    if (!m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    setUpTest();
}

std::unique_ptr<StoreFixture> TstSeatRecovery::store()
{
    auto s = std::make_unique<StoreFixture>(StoreFixture::Kind::Server, m_server.get());
    if (s->problem().isEmpty())
        fillServerCatalog(*s);
    return s;
}

void TstSeatRecovery::sessionEnded_data()
{
    QTest::addColumn<bool>("restart"); // the server restarts; else an administrator ends the session
    QTest::addColumn<QString>("next");
    for (const bool restart : {true, false}) {
        const char *how = restart ? "server restarted" : "session terminated";
        QTest::addRow("%s, print", how) << restart << "print";
        QTest::addRow("%s, item", how) << restart << "item";
        QTest::addRow("%s, dialog number", how) << restart << "number";
    }
}

// What the seat does next runs on a new session, under its mark, which it holds again.
void TstSeatRecovery::sessionEnded()
{
    QFETCH(bool, restart);
    QFETCH(QString, next);
    const auto s = store();
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    Seat seat(*s);
    QCOMPARE(seat.open(), QString());
    const qint32 mark = seat.calc.order().mark();
    QVERIFY(mark < 0);
    QCOMPARE(seat.addItem(1100), QString());

    if (restart)
        QVERIFY2(m_server->restart(), qPrintable(m_server->error()));
    else
        QVERIFY(m_server->terminateSessions(databaseOf(*s)));
    QTest::qWait(100); // the server's goodbye reaches the socket

    if (next == "print") {
        TfmPrint print(&seat.data);
        QTemporaryDir sheets;
        QStringList told;
        printToFile(print, sheets.filePath("sheet.pdf"), &told);
        CustomerInput in;
        in.orderNumber = "1";
        in.name = "Покупатель";
        in.goodsPrice = generalText(seat.calc.order().goodsTotal(), 10);
        in.advance = in.delivery = "0";
        QCOMPARE(errorOf([&] { print.printOrder(in, seat.calc.order(), nullptr); }), QString());
        QCOMPARE(s->rows("Zakaz", {"ZNumber", "ZName"}), QList<QVariantList>({{1.0, "Покупатель"}}));
        QCOMPARE(s->rows("Davirid", {"ZID", "RWidth"}), QList<QVariantList>({{1, 1100}}));
        QVERIFY(QFileInfo(sheets.filePath("sheet.pdf")).size() > 0);
    } else if (next == "item") {
        QCOMPARE(seat.addItem(1200), QString());
        QCOMPARE(seat.listed(), QStringList({"1100", "1200"}));
        QCOMPARE(s->rows("Davirid", {"ZID", "RWidth"}),
                 QList<QVariantList>({{mark, 1100}, {mark, 1200}}));
        // Another seat starting now finds them held by a live session.
        Seat other(*s);
        QCOMPARE(other.open(), QString());
        QCOMPARE(OrderRegister(other.data.Db).abandonedItemCount(), 0);
    } else {
        TfmIn dlg;
        QLineEdit *number = openDialog(dlg, seat);
        QVERIFY(number);
        QCOMPARE(number->text(), QString("1"));
        QCOMPARE(m_errors, QStringList());
    }
    QCOMPARE(seat.data.Db.connection().sessionOrderMark(), mark);
    QCOMPARE(m_errors, QStringList());
}

// The seat's mark is still locked when it connects again (its old session not yet gone on the
// server, as after a cut network): the seat goes on without waiting and holds its mark once the
// old lock is gone, so that no other seat takes its items for a killed seat's.
void TstSeatRecovery::markHeldByOldSession()
{
    const auto s = store();
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    Seat seat(*s);
    QCOMPARE(seat.open(), QString());
    const qint32 mark = seat.calc.order().mark();
    QCOMPARE(seat.addItem(1100), QString());
    QVERIFY(m_server->terminateSessions(databaseOf(*s)));
    QTest::qWait(100);
    const QString name = QStringLiteral("old-session"), watchName = QStringLiteral("watch");
    const auto dropOld = qScopeGuard([&] {
        QSqlDatabase::removeDatabase(name);
        QSqlDatabase::removeDatabase(watchName);
    });
    int oldPid = 0;
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        old.setConnectOptions(s->connInfo());
        QVERIFY2(old.open(), qPrintable(old.lastError().text()));
        QSqlQuery q(old);
        QVERIFY(q.prepare(QStringLiteral("SELECT pg_advisory_lock(?, ?), pg_backend_pid()")));
        q.addBindValue(kMarkLockClass);
        q.addBindValue(-mark);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        oldPid = q.value(1).toInt();
    }
    // The server ends a session after its client has gone, at a moment of its own: whether the
    // old session is still there is asked of the server.
    QSqlDatabase watch = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), watchName);
    watch.setConnectOptions(s->connInfo());
    QVERIFY2(watch.open(), qPrintable(watch.lastError().text()));
    const auto oldSessionThere = [&watch, oldPid] {
        QSqlQuery q(watch);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"));
        q.addBindValue(oldPid);
        return !(q.exec() && q.next()) || q.value(0).toInt() > 0;
    };

    QCOMPARE(seat.addItem(1200), QString());
    QVERIFY(oldSessionThere());
    QSqlDatabase::database(name, false).close(); // the old session ends
    QTRY_VERIFY_WITH_TIMEOUT(!oldSessionThere(), 30000);
    watch.close();
    QCOMPARE(seat.addItem(1300), QString());
    QCOMPARE(seat.listed(), QStringList({"1100", "1200", "1300"}));
    Seat other(*s);
    QCOMPARE(other.open(), QString());
    QCOMPARE(OrderRegister(other.data.Db).abandonedItemCount(), 0);
    QCOMPARE(m_errors, QStringList());
}

// A seat started while its server was down is told so, in Russian, at every step that needs the
// data until the server is up; then it opens its data and stores items under its own mark.
void TstSeatRecovery::startedWhileServerDown()
{
    const auto s = store();
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    m_server->stop();
    const auto up = qScopeGuard([this] { m_server->start(); });
    Seat seat(*s);
    const QString atStart = seat.open();
    QVERIFY2(atStart.contains("недоступен") && atStart.contains("Проверьте, что сервер запущен"),
             qPrintable(atStart));
    const QString whileDown = seat.addItem(1300);
    QVERIFY2(whileDown.contains("недоступен") && whileDown.contains("Проверьте, что сервер запущен"),
             qPrintable(whileDown));
    // The register names the server too.
    const QString registerDown = errorOf([&] { OrderRegister(seat.data.Db).nextFreeNumber(); });
    QVERIFY2(registerDown.contains("недоступен") && registerDown.contains(s->connInfo()),
             qPrintable(registerDown));

    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QCOMPARE(seat.addItem(1400), QString());
    const qint32 mark = seat.data.Db.connection().sessionOrderMark();
    QVERIFY(mark < 0);
    QCOMPARE(seat.calc.order().mark(), mark);
    QCOMPARE(seat.listed(), QStringList({"1400"}));
    QCOMPARE(s->rows("Davirid", {"ZID", "RWidth"}), QList<QVariantList>({{mark, 1400}}));
}

void TstSeatRecovery::killedSeatItemsOffered_data()
{
    QTest::addColumn<bool>("take"); // the answer to the offer
    QTest::newRow("taken into the order") << true;
    QTest::newRow("left on the server") << false;
}

// A seat killed with unsaved items, another still working: the window that starts next offers
// the killed seat's items (never the working seat's) and, when told to, takes them into its
// order.
void TstSeatRecovery::killedSeatItemsOffered()
{
    QFETCH(bool, take);
    const auto s = store();
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    QList<std::shared_ptr<QProcess>> seats;
    const auto stopSeats = qScopeGuard([&seats] {
        for (const auto &p : seats) {
            p->kill();
            p->waitForFinished();
        }
    });
    for (const int first : {1000, 5000}) {
        auto p = std::make_shared<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--hold", s->connInfo(), QString::number(first)});
        QVERIFY(p->waitForStarted());
        seats.append(p);
    }
    for (const auto &p : seats) {
        QVERIFY(p->waitForReadyRead(30000));
        QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
    }
    // Each seat's mark, by the widths of its items (the two store at the same time).
    const auto markOf = [&s] {
        QMap<int, qint32> marks;
        for (const QVariantList &row : s->rows("Davirid", {"ZID", "RWidth"}))
            marks.insert(row.at(1).toInt(), row.at(0).toInt());
        return marks;
    };
    const QMap<int, qint32> before = markOf();
    QCOMPARE(before.keys(), QList<int>({1001, 1002, 5001, 5002}));
    const qint32 killedMark = before.value(1001), liveMark = before.value(5001);
    QVERIFY(killedMark < 0 && liveMark < 0 && killedMark != liveMark);
    seats.first()->kill(); // no close: its items stay on the server
    QVERIFY(seats.first()->waitForFinished());
    {
        Seat probe(*s); // until the server has seen the session go
        QCOMPARE(probe.open(), QString());
        QTRY_COMPARE(OrderRegister(probe.data.Db).abandonedItemCount(), 2);
    }

    Calc c(*m_fx);
    c.Data->setServer(s->connInfo());
    QStringList offers;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        offers.append(box->objectName() + ": " + box->text());
        for (QAbstractButton *b : box->buttons())
            if (b->text() == (take ? "Да" : "Нет"))
                b->click();
    });
    answer.start(10);
    QVERIFY(c.show());
    answer.stop();
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(offers.size(), 1);
    QVERIFY2(offers.first().startsWith(
                 "mbAbandonedItems: На сервере остались несохранённые позиции заказа (2 шт.)"),
             qPrintable(offers.first()));
    QVERIFY2(offers.first().contains("Добавить их в текущий заказ?"), qPrintable(offers.first()));

    const qint32 own = c.fmMain->calculator()->order().mark();
    QVERIFY(own < 0 && own != killedMark && own != liveMark);
    const qint32 killedNow = take ? own : killedMark;
    const QMap<int, qint32> after{{1001, killedNow},
                                  {1002, killedNow},
                                  {5001, liveMark},
                                  {5002, liveMark}};
    QCOMPARE(markOf(), after);
    c.fmMain->refreshCurrentOrder();
    QStringList listed;
    for (c.Data->QDavirid.first(); !c.Data->QDavirid.eof(); c.Data->QDavirid.next())
        listed.append(c.Data->QDavirid.fieldByName("RWidth").asString());
    QCOMPARE(listed, take ? QStringList({"1001", "1002"}) : QStringList());
}

void TstSeatRecovery::numberTakenMeanwhile_data()
{
    QTest::addColumn<QString>("typed"); // empty: the proposed number is left as it was
    QTest::addColumn<bool>(
        "beforeOk"); // the other seat stores it while the dialog is open, else after OK
    QTest::addColumn<double>("stored");    // the number this seat's order got; 0: refused
    QTest::addColumn<QStringList>("told"); // every message, in order
    const QString moved = "Номер заказа 1 тем временем занял другой заказ: заказ сохранён и "
                          "напечатан под номером 2.";
    const QString refused = "Номер заказа 5 уже занят другим заказом. Введите другой номер";
    QTest::newRow("proposed, taken while the dialog is open")
        << QString() << true << 2.0 << QStringList{moved};
    QTest::newRow("proposed, taken after OK") << QString() << false << 2.0 << QStringList{moved};
    QTest::newRow("typed, taken while the dialog is open")
        << "5" << true << 0.0 << QStringList{refused + "."};
    QTest::newRow("typed, taken after OK") << "5" << false << 0.0 << QStringList{refused};
}

// Two seats print at once: the number another seat stores first moves this seat's order on
// when the dialog proposed it, and is refused when the salesperson typed it, whatever the timing.
void TstSeatRecovery::numberTakenMeanwhile()
{
    QFETCH(QString, typed);
    QFETCH(bool, beforeOk);
    QFETCH(double, stored);
    QFETCH(QStringList, told);
    const auto s = store();
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    Seat seat(*s);
    QCOMPARE(seat.open(), QString());
    QCOMPARE(seat.addItem(1100), QString());

    TfmIn dlg;
    QLineEdit *number = openDialog(dlg, seat);
    QVERIFY(number);
    QCOMPARE(number->text(), QString("1"));
    if (!typed.isEmpty())
        number->setText(typed);
    const double taken = typed.isEmpty() ? 1.0 : typed.toDouble();
    const auto otherSeatStores = [&] {
        s->insert("Zakaz", {{"ZNumber", taken}, {"ZName", "Другое место"}});
    };
    if (beforeOk)
        otherSeatStores();
    dlg.BitBtn1Click();
    QStringList messages = m_errors;
    if (dlg.result() == QDialog::Accepted) {
        if (!beforeOk)
            otherSeatStores();
        TfmPrint print(&seat.data);
        QTemporaryDir sheets;
        printToFile(print, sheets.filePath("sheet.pdf"), &messages);
        const QString error = errorOf(
            [&] { print.printOrder(dlg.customerInput(), seat.calc.order(), nullptr); });
        if (!error.isEmpty())
            messages.append(error);
    }
    QCOMPARE(messages, told);
    QList<QVariantList> orders{{taken, "Другое место"}};
    if (stored > 0)
        orders.append({stored, "Покупатель"});
    QCOMPARE(s->rows("Zakaz", {"ZNumber", "ZName"}), orders);
    QCOMPARE(s->rows("Davirid", {"ZID", "RWidth"}),
             QList<QVariantList>({{stored > 0 ? int(stored) : seat.calc.order().mark(), 1100}}));
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return holdingSeat(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    TstSeatRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seatrecovery.moc"
