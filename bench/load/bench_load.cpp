// Many seats on one server: 10 seats, each a process of its own running the real calculator
// window, store items and orders on one PostgreSQL server of the benchmark's own (durable
// writes: fsync on) that holds 1,000,000 items of 200,000 kept orders, for a minute, at ten
// times a salesperson's pace: an item every 2 s (a salesperson needs some 20 s for one) and
// every fifth item the order stored. Seats start 200 ms apart, so that they do not all store
// at the same moment.
//   item store   Enter on the lock page sent through the main window: the item stored, the
//                order page's list re-run and totalled, the window painted
//   order store  the register call that the print command makes (the number proposed, checked
//                and the order stored under it or the next free one), not the print dialog
// Counters: p50 and p99 of each kind of store and of all stores together, the stores made,
// the errors any seat met, and the orders found not whole at the end: an order whose stored
// items are not those its seat stored, or items under a number that no order row holds.
// Each seat is this program started again with --seat; the benchmark's own options come first:
//   bench_load [--load_seconds=N] [--load_seats=N] [benchmark options]

#include "app/KWizard.h"
#include "app/TfmAbout.h"
#include "app/TfmMain.h"
#include "base/AppError.h"
#include "base/ErrorGuard.h"
#include "bench/common/RunBenchmarks.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "dbwidgets/DbGrid.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmKarta.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "orders/OrderRegister.h"
#include "pricing/Calculator.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"
#include "store/ServerSchema.h"
#include "text/NumText.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kHistoryItems = 1000000;
constexpr int kItemsPerKeptOrder = 5;
constexpr int kItemEveryMs = 2000;
constexpr int kItemsPerOrder = 5;
constexpr int kSeatStaggerMs = 200;

int g_seconds = 60;
int g_seats = 10;

PgServer *server()
{
    static PgServer s(PgServer::Durability::Durable);
    return &s;
}

// ---- one seat: a process of its own ----

// The calculator's objects in their order, on the server.
struct Seat
{
    std::unique_ptr<TData> Data;
    std::unique_ptr<TfmMain> fmMain;

    explicit Seat(const QString &conn)
    {
        fmMain = std::make_unique<TfmMain>();
        auto *fmKarta = new TfmKarta(fmMain.get());
        auto *fmOptions = new TfmOptions(fmMain.get());
        fmOptions->findChild<QLineEdit *>(QStringLiteral("edOpt"))->setText(QStringLiteral("2,5"));
        Data = std::make_unique<TData>();
        Data->setServer(conn);
        fmMain->attach({Data.get(),
                        fmKarta,
                        fmOptions,
                        new TfmProfil(Data.get(), fmMain.get()),
                        new TfmMex(Data.get(), fmMain.get()),
                        new TfmLock(Data.get(), fmMain.get()),
                        new TfmAtributs(Data.get(), fmMain.get()),
                        new TfmPrint(Data.get(), fmMain.get()),
                        new TfmIn(fmMain.get()),
                        new TfmAbout(fmMain.get())});
        fmMain->show();
        fmMain->activateWindow();
        if (!QTest::qWaitForWindowActive(fmMain.get()))
            std::printf("error the main window was not made active\n");
        paint();
    }
    ~Seat()
    {
        if (fmMain)
            fmMain->calculator()->closeOrder();
        fmMain.reset();
        Data.reset();
    }
    static void paint()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    KWizard *wizard() const { return fmMain->findChild<KWizard *>(QStringLiteral("KWizard1")); }
    // A key as the user gives it: to the window, which hands it to the widget with the focus.
    void key(QWidget *focus, Qt::Key k) const
    {
        focus->setFocus();
        QTest::keyClick(fmMain->windowHandle(), k);
    }
    void toLockPage() const
    {
        fmMain->findChild<QAction *>(QStringLiteral("N13"))->trigger(); // "Добавить": the profile page
        key(wizard()->nextButton(), Qt::Key_Space);
        key(wizard()->nextButton(), Qt::Key_Space);
        paint();
    }
};

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Stores at the pace for `seconds`; writes one line per store to standard output:
//   item <ms>  |  order <ms> <number> <items>  |  error <text>
int runSeat(const QString &conn, int seconds, int index)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CurrencyString() = QStringLiteral("р.");
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // What the program would show the user is an error of the run.
    setErrorSink([](const QString &text) {
        std::printf("error %s\n", text.simplified().toUtf8().constData());
    });
    try {
        Seat seat(conn);
        if (!seat.Data->Db.isConnected()) {
            std::printf("error the seat did not connect\n");
            return 1;
        }
        OrderRegister reg(seat.Data->Db);
        QThread::msleep(ulong(index * kSeatStaggerMs));
        QElapsedTimer clock;
        clock.start();
        int inOrder = 0;
        for (qint64 next = 0; clock.elapsed() < qint64(seconds) * 1000; next += kItemEveryMs) {
            while (clock.elapsed() < next)
                QThread::msleep(5);
            seat.toLockPage();
            auto *lock = seat.fmMain->findChild<DbGrid *>(QStringLiteral("dbgLock"));
            QElapsedTimer t;
            t.start();
            seat.key(lock, Qt::Key_Return); // Finish: stored, listed, totalled
            Seat::paint();
            const double itemMs = msSince(t);
            if (seat.wizard()->activeIndex() != 3
                || seat.Data->QDavirid.recordCount() != inOrder + 1) {
                std::printf("error Finish did not list the order with the new item (page %d, %d "
                            "items listed)\n",
                            seat.wizard()->activeIndex(),
                            seat.Data->QDavirid.recordCount());
                return 1;
            }
            std::printf("item %.3f\n", itemMs);
            if (++inOrder < kItemsPerOrder)
                continue;
            t.start();
            OrderHeader o;
            o.number = reg.nextFreeNumber();
            o.name = QStringLiteral("Заказчик места %1").arg(index + 1);
            o.taken = QDate::currentDate();
            o.due = o.taken.addDays(7);
            o.price = 1000.0;
            if (reg.numberBelongsToOtherOrder(o.number))
                o.number = reg.nextFreeNumber();
            const qint64 stored = reg.storeOrder(o,
                                                 OrderRegister::kCurrentOrder,
                                                 OrderRegister::TakenNumber::TakeNext);
            std::printf("order %.3f %lld %d\n", msSince(t), static_cast<long long>(stored), inOrder);
            inOrder = 0;
            seat.fmMain->calculator()->reloadItems(); // the order page lists the new, empty order
        }
    } catch (const AppError &e) {
        std::printf("error %s\n", e.text().simplified().toUtf8().constData());
        return 1;
    }
    return 0;
}

// ---- the benchmark: the server, the seats, the figures ----

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void fill(StoreFixture &s)
{
    QList<QVariantList> rows;
    for (int i = 0; i < 100; ++i)
        rows.append({QStringLiteral("Профиль %1").arg(i),
                     40.0 + i % 50,
                     35.0 + i % 40,
                     double((i % 60) * 100),
                     (i % 200) / 10.0,
                     3.5});
    s.insertRows("Profil", {"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq", "PMas"}, rows);
    s.insert("Mexanixm", {{"MName", "Механизм"}, {"MPrice", 30.0}, {"MMass", 0}});
    s.insert("Lock", {{"LName", "Замок"}, {"LPrice", 8.0}});
    s.insert("Atribute", {{"AName", "Ручка"}, {"APrice", 3.0}, {"APercent", false}});
    // The history: kept orders of five items each, numbered from 1, every one with its row.
    s.exec(
        QStringLiteral(
            "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < %1) "
            "INSERT INTO Zakaz (ZNumber, ZName, ZTelephone, ZDateIn, ZDateOut, ZPrice, ZDostavka, "
            "ZAvans, ZOstatok) SELECT i, 'Заказчик ' || i, '8-900-' || i, '2024-01-01', "
            "'2024-01-08', "
            "1252.5, 0, 0, 1252.5 FROM g")
            .arg(kHistoryItems / kItemsPerKeptOrder));
    s.exec(QStringLiteral(
               "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < %1) "
               "INSERT INTO Davirid (ZID, RWidth, RHeigth, RProfil, RPrice) "
               "SELECT (i - 1) / %2 + 1, 1000 + i % 1000, 1200, 'Профиль 1', 250.5 FROM g")
               .arg(kHistoryItems)
               .arg(kItemsPerKeptOrder));
    s.analyze(); // a server with years of history has its statistics
}

// One number of the first column of a statement's single row on the server.
qint64 count(TData &data, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(data.Db.sql());
    if (!q.prepare(ServerSchema::quotedNames(sql)))
        throw AppError(q.lastError().text());
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec() || !q.next())
        throw AppError(q.lastError().text());
    return q.value(0).toLongLong();
}

void BM_SeatsStoring_OneServer(benchmark::State &state)
{
    if (!server()->isRunning()) {
        state.SkipWithError(qPrintable(QStringLiteral("no server: ") + server()->error()));
        return;
    }
    StoreFixture store(StoreFixture::Kind::Server, server());
    if (!store.problem().isEmpty()) {
        state.SkipWithError(qPrintable(store.problem()));
        return;
    }
    fill(store);
    std::vector<double> items, orders, all;
    QMap<qint64, int> stored; // order number -> items its seat stored in it
    QStringList errors;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> seats;
        for (int i = 0; i < g_seats; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->setStandardErrorFile(QProcess::nullDevice());
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--seat"),
                      store.connInfo(),
                      QString::number(g_seconds),
                      QString::number(i)});
            seats.push_back(std::move(p));
        }
        for (auto &p : seats) {
            if (!p->waitForFinished((g_seconds + 120) * 1000)) {
                p->kill();
                p->waitForFinished();
                errors << QStringLiteral("a seat did not end");
            } else if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                errors << QStringLiteral("a seat ended with %1").arg(p->exitCode());
            }
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                const QList<QByteArray> w = line.split(' ');
                if (w.value(0) == "item") {
                    items.push_back(w.value(1).toDouble());
                    all.push_back(items.back());
                } else if (w.value(0) == "order") {
                    orders.push_back(w.value(1).toDouble());
                    all.push_back(orders.back());
                    if (stored.contains(w.value(2).toLongLong()))
                        errors << QStringLiteral("order %1 stored twice")
                                      .arg(QString::fromUtf8(w.value(2)));
                    stored[w.value(2).toLongLong()] = w.value(3).toInt();
                } else if (w.value(0) == "error") {
                    errors << QString::fromUtf8(line.mid(6));
                }
            }
        }
    }
    // Wholeness: every order holds what its seat stored in it, and no item is left under a
    // number without an order row (nor, the seats closed, under a seat's mark).
    int broken = 0;
    try {
        TData data;
        data.setServer(store.connInfo());
        data.OpenData();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (count(data, QStringLiteral("SELECT COUNT(*) FROM Davirid WHERE ZID = ?"), {it.key()})
                    != it.value()
                || count(data,
                         QStringLiteral("SELECT COUNT(*) FROM Zakaz WHERE ZNumber = ?"),
                         {it.key()})
                       != 1)
                ++broken;
        broken += int(
            count(data,
                  QStringLiteral(
                      "SELECT COUNT(DISTINCT ZID) FROM Davirid WHERE ZID <> 0 AND NOT EXISTS "
                      "(SELECT 1 FROM Zakaz WHERE ZNumber = ZID)")));
        // The items of orders a seat had not stored yet went as it closed: the table holds the
        // history and the stored orders' items, nothing else.
        qint64 inOrders = 0;
        for (const int n : stored)
            inOrders += n;
        if (count(data, QStringLiteral("SELECT COUNT(*) FROM Davirid")) != kHistoryItems + inOrders)
            errors << QStringLiteral(
                "the item table holds other items than the history and the stored orders'");
        data.CloseData();
    } catch (const AppError &e) {
        errors << e.text();
    }
    for (const QString &e : errors)
        std::fprintf(stderr, "bench_load: %s\n", e.toUtf8().constData());
    state.counters["seats"] = g_seats;
    state.counters["items"] = double(items.size());
    state.counters["orders"] = double(orders.size());
    state.counters["errors"] = double(errors.size());
    state.counters["orders_not_whole"] = broken;
    state.counters["item_p50_ms"] = percentile(items, 0.5);
    state.counters["item_p99_ms"] = percentile(items, 0.99);
    state.counters["order_p50_ms"] = percentile(orders, 0.5);
    state.counters["order_p99_ms"] = percentile(orders, 0.99);
    state.counters["store_p50_ms"] = percentile(all, 0.5);
    state.counters["store_p99_ms"] = percentile(all, 0.99);
}
BENCHMARK(BM_SeatsStoring_OneServer)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::strcmp(argv[1], "--seat") == 0) {
        QApplication app(argc, argv);
        return runSeat(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    // The benchmark's own options, before Google Benchmark reads the rest.
    while (argc > 1
           && (std::strncmp(argv[1], "--load_seconds=", 15) == 0
               || std::strncmp(argv[1], "--load_seats=", 13) == 0)) {
        if (argv[1][7] == 's' && argv[1][8] == 'e' && argv[1][9] == 'c')
            g_seconds = std::max(1, std::atoi(argv[1] + 15));
        else
            g_seats = std::max(1, std::atoi(argv[1] + 13));
        std::memmove(argv + 1, argv + 2, sizeof(char *) * size_t(argc - 1));
        --argc;
    }
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
