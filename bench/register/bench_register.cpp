// The order register of a firm that has kept 100,000 orders with 1,000,000 items and their
// statuses and payments, through the real register window: opening it (built, shown, first
// list painted), choosing a status in its filter (the list read again and repainted), one
// keystroke in its
// search field (the list read again and repainted); storing a printed order with the register
// call the print command makes, and the whole print command with its real dialog; the search
// keystrokes again on a register of 1,000,000 orders; the whole register exported as CSV. Each step is timed on its own; "median_ms" is the
// median step.
#include "app/StartUp.h"
#include "base/ErrorGuard.h"
#include "bench/common/Median.h"
#include "bench/common/RunBenchmarks.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "dialogs/TfmKarta.h"
#include "orders/OrderRegister.h"
#include "pricing/Calculator.h"
#include "report/NoView.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr int kOrders = 100000;
constexpr int kItemsPerOrder = 10;

struct History
{
    BdFixture fx;
    TData data;
    std::unique_ptr<OrderRegister> reg;

    History()
    {
        static const char *const surnames[] = {"Иванов",   "Петров",   "Сидоров",  "Кузнецов",
                                               "Смирнов",  "Попов",    "Васильев", "Соколов",
                                               "Михайлов", "Новиков",  "Фёдоров",  "Морозов",
                                               "Волков",   "Алексеев", "Лебедев",  "Семёнов",
                                               "Егоров",   "Павлов",   "Козлов",   "Степанов"};
        QList<QVariantList> orders;
        orders.reserve(kOrders);
        const QDate first(2016, 1, 1);
        for (int n = 1; n <= kOrders; ++n) {
            const QString name = QStringLiteral("%1 %2.%3.")
                                     .arg(QString::fromUtf8(surnames[n % 20]))
                                     .arg(QChar(0x0410 + n % 32))
                                     .arg(QChar(0x0410 + (n / 32) % 32));
            orders.append({double(n),
                           name,
                           QStringLiteral("ул. Садовая, %1").arg(n % 300),
                           QStringLiteral("8-9%1").arg(n, 9, 10, QLatin1Char('0')),
                           first.addDays(n * 3650 / kOrders).toString(Qt::ISODate),
                           first.addDays(n * 3650 / kOrders + 7).toString(Qt::ISODate),
                           10000.0 + n % 5000,
                           500.0,
                           3000.0,
                           7500.0 + n % 5000,
                           6000.0});
        }
        fx.insertRows("Zakaz",
                      {"ZNumber",
                       "ZName",
                       "ZAdres",
                       "ZTelephone",
                       "ZDateIn",
                       "ZDateOut",
                       "ZPrice",
                       "ZDostavka",
                       "ZAvans",
                       "ZOstatok",
                       "ZSelfPrice"},
                      orders);
        orders.clear();
        QList<QVariantList> items;
        items.reserve(kOrders * kItemsPerOrder);
        for (int n = 1; n <= kOrders; ++n)
            for (int i = 0; i < kItemsPerOrder; ++i)
                items.append({n,
                              1000 + i * 10,
                              1500,
                              QStringLiteral("Профиль алюминиевый AR/%1").arg(37 + i),
                              QStringLiteral("Ленточный привод"),
                              QStringLiteral("Замок ригельный"),
                              QString(),
                              1234.5 + i,
                              800.0});
        fx.insertRows("Davirid",
                      {"ZID",
                       "RWidth",
                       "RHeigth",
                       "RProfil",
                       "RMexanizm",
                       "RLock",
                       "RAtributs",
                       "RPrice",
                       "PSelfPrice"},
                      items);
        items.clear();
        // Each order's story: accepted with its advance as the first payment, then as far as
        // its number says (Замер … Закрыт, an order in six closed after its last payment).
        QList<QVariantList> steps;
        steps.reserve(kOrders * 5);
        for (int n = 1; n <= kOrders; ++n) {
            const QDate taken = first.addDays(n * 3650 / kOrders);
            const QString when = taken.toString(Qt::ISODate) + QStringLiteral("T10:00:00");
            const int last = 1 + n % 6; // the status now: Принят (1) … Закрыт (6)
            steps.append({n,
                          0,
                          1,
                          when,
                          QStringLiteral("касса"),
                          QVariant(),
                          QVariant(),
                          QVariant(),
                          QVariant()});
            steps.append({n,
                          1,
                          QVariant(),
                          when,
                          QStringLiteral("касса"),
                          taken.toString(Qt::ISODate),
                          3000.0,
                          0,
                          QStringLiteral("Аванс при оформлении")});
            for (int st = 2; st <= last; ++st) {
                if (st == 6)
                    steps.append({n,
                                  1,
                                  QVariant(),
                                  when,
                                  QStringLiteral("касса"),
                                  taken.addDays(20).toString(Qt::ISODate),
                                  7500.0 + n % 5000,
                                  2,
                                  QString()});
                steps.append({n,
                              0,
                              st,
                              when,
                              QStringLiteral("касса"),
                              QVariant(),
                              QVariant(),
                              QVariant(),
                              QVariant()});
            }
        }
        fx.insertRows(
            "ZakazHistory",
            {"HZakaz", "HKind", "HStatus", "HWhen", "HSeat", "HDate", "HAmount", "HHow", "HNote"},
            steps);
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        reg = std::make_unique<OrderRegister>(data.Db);
    }
    ~History() { data.CloseData(); }
};

std::unique_ptr<History> g_history; // built at the first bench, gone before the application

History &history()
{
    if (!g_history)
        g_history = std::make_unique<History>();
    return *g_history;
}

// A register of 1,000,000 orders (without items), written in one statement.
constexpr int kManyOrders = 1000000;

struct ManyOrders
{
    BdFixture fx;
    TData data;

    ManyOrders()
    {
        QString sql = QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < @N) "
            "INSERT INTO Zakaz (ZNumber, ZName, ZAdres, ZTelephone, ZDateIn, ZDateOut, ZPrice, "
            "ZDostavka, ZAvans, "
            "ZOstatok, ZSelfPrice) SELECT x, CASE x % 5 WHEN 0 THEN 'Иванов' WHEN 1 THEN 'Петров' "
            "WHEN 2 THEN "
            "'Сидоров' WHEN 3 THEN 'Кузнецов' ELSE 'Фёдоров' END || ' ' || char(1040 + x % 32) || "
            "'.' || "
            "char(1040 + x / 32 % 32) || '.', 'ул. Садовая, ' || (x % 300), '8-9' || "
            "substr('000000000' || x, -9), "
            "date('2006-01-01', '+' || (x * 7300 / @N) || ' days'), date('2006-01-08', '+' || (x * "
            "7300 / @N) || "
            "' days'), 10000 + x % 5000, 500, 3000, 7500 + x % 5000, 6000 FROM n");
        fx.exec("Zakaz", sql.replace(QStringLiteral("@N"), QString::number(kManyOrders)));
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
    }
    ~ManyOrders() { data.CloseData(); }
};

std::unique_ptr<ManyOrders> g_manyOrders;

Database &manyOrders()
{
    if (!g_manyOrders)
        g_manyOrders = std::make_unique<ManyOrders>();
    return g_manyOrders->data.Db;
}

// A key as a user gives it: to the window of `w`, which hands it to `w`, the widget with the focus.
void typeKey(QWidget *w, int key, const QString &text)
{
    w->setFocus();
    QTest::sendKeyEvent(QTest::Click,
                        w->window()->windowHandle(),
                        Qt::Key(key),
                        text,
                        Qt::NoModifier);
}

void reportMedian(benchmark::State &state, const std::vector<double> &ms)
{
    if (!ms.empty())
        state.counters["median_ms"] = median(ms);
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_RegisterOpens_RealWindow(benchmark::State &state)
{
    History &h = history();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto w = std::make_unique<TfmKarta>();
        w->setDatabase(&h.data.Db);
        w->show();
        w->repaint(); // the first list drawn
        QApplication::processEvents();
        const double step = msSince(t0);
        state.SetIterationTime(step / 1000.0);
        ms.push_back(step);
        if (w->findChild<QTableView *>("gridOrders")->model()->rowCount() == 0)
            state.SkipWithError("the register shows no orders");
        w.reset();
        QApplication::processEvents();
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_RegisterOpens_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// A status chosen in the register's filter with the keyboard (the next one down, then back to
// «Все статусы» from the last): from the key until the list read again has been repainted.
void BM_RegisterFiltersByStatus_RealWindow(benchmark::State &state)
{
    TfmKarta w;
    w.setDatabase(&history().data.Db);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("the register window was not exposed: repaints draw nothing");
    auto *filter = w.findChild<QComboBox *>("cbStatus");
    auto *list = w.findChild<QTableView *>("gridOrders");
    std::vector<double> ms;
    for (auto _ : state) {
        const bool wrap = filter->currentIndex() == filter->count() - 1;
        const auto t0 = Clock::now();
        typeKey(filter, wrap ? Qt::Key_Home : Qt::Key_Down, QString());
        list->viewport()->repaint();
        const double t = msSince(t0);
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
        if (list->model()->rowCount() == 0)
            state.SkipWithError("the filter shows no orders");
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_RegisterFiltersByStatus_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(70);

// Ctrl+K in the calculator's main window, as a user opens the register: from the key, sent to
// the main window (the shortcut found as for a user), until the register window's first list
// has been painted. Escape, sent to the register window, closes it again outside the timing.
// "first_ms" is the first opening by this main window.
void BM_RegisterOpens_CtrlK_MainWindow(benchmark::State &state)
{
    History &h = history();
    QStringList errors;
    setErrorSink([&errors](const QString &text) { errors << text; });
    CalculatorObjects objects = createCalculatorObjects(h.fx.exeFile());
    TfmMain &main = *objects.fmMain;
    main.show();
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main))
        qWarning("the main window was not made active: its shortcuts do not work");
    QApplication::processEvents();
    QApplication::processEvents();
    auto *karta = main.findChild<TfmKarta *>();

    // On the register list's first paint (the window makes its controls when first shown):
    // once the window's painting is done (the next pass of the register's own event loop), the
    // time is taken and the register closed.
    struct Watch : QObject
    {
        QWidget *karta = nullptr;
        bool armed = false;
        Clock::time_point painted;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (armed && e->type() == QEvent::Paint && o->parent()
                && o->parent()->objectName() == QLatin1String("gridOrders")) {
                armed = false;
                QTimer::singleShot(0, this, [this] {
                    painted = Clock::now();
                    QTest::keyClick(karta->windowHandle(), Qt::Key_Escape);
                });
            }
            return false;
        }
    } watch;
    watch.karta = karta;
    qApp->installEventFilter(&watch);
    // Should the list never be painted, the register closes after 10 s and the run fails.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, karta, [karta, &watch] {
        if (watch.armed && karta->isVisible()) {
            watch.armed = false;
            karta->reject();
        }
    });

    std::vector<double> ms;
    for (auto _ : state) {
        // The main window active again, as the register's closing leaves it for a user.
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main)) {
            state.SkipWithError("the main window was not made active again");
            break;
        }
        watch.armed = true;
        guard.start(10000);
        const auto t0 = Clock::now();
        QTest::keyClick(main.windowHandle(),
                        Qt::Key_K,
                        Qt::ControlModifier); // returns as the register closes
        guard.stop();
        auto *list = karta->findChild<QTableView *>("gridOrders");
        if (watch.armed || karta->isVisible() || !list || list->model()->rowCount() == 0
            || !errors.isEmpty()) {
            state.SkipWithError(errors.isEmpty() ? "the register was not opened and painted"
                                                 : qPrintable(errors.join(QStringLiteral("; "))));
            break;
        }
        const double step = std::chrono::duration<double, std::milli>(watch.painted - t0).count();
        state.SetIterationTime(step / 1000.0);
        ms.push_back(step);
        QApplication::processEvents();
    }
    qApp->removeEventFilter(&watch);
    reportMedian(state, ms);
    if (!ms.empty())
        state.counters["first_ms"] = ms.front();
    objects.fmMain->calculator()->closeOrder();
    setErrorSink({});
}
BENCHMARK(BM_RegisterOpens_CtrlK_MainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// One keystroke in the search field: `word` typed letter by letter, then erased, over and over.
void searchKeystrokes(benchmark::State &state, const QString &word, Database *db = nullptr)
{
    TfmKarta w;
    w.setDatabase(db ? db : &history().data.Db);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("the register window was not exposed: repaints draw nothing");
    auto *edit = w.findChild<QLineEdit *>("edSearch");
    auto *list = w.findChild<QTableView *>("gridOrders");
    auto *items = w.findChild<QTableView *>("gridItems");
    std::vector<double> ms;
    int step = 0;
    const int cycle = int(word.size()) * 2;
    for (auto _ : state) {
        const int k = step++ % cycle;
        const auto t0 = Clock::now();
        if (k < word.size())
            typeKey(edit, Qt::Key_unknown, QString(word.at(k)));
        else
            typeKey(edit, Qt::Key_Backspace, QString());
        list->viewport()->repaint();
        items->viewport()->repaint();
        const double t = msSince(t0);
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    reportMedian(state, ms);
}

void BM_SearchKeystroke_Name_RealWindow(benchmark::State &state)
{
    searchKeystrokes(state, QStringLiteral("кузнецов"));
}
BENCHMARK(BM_SearchKeystroke_Name_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(160);

void BM_SearchKeystroke_Telephone_RealWindow(benchmark::State &state)
{
    searchKeystrokes(state, QStringLiteral("8-900001"));
}
BENCHMARK(BM_SearchKeystroke_Telephone_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(160);

// The worst keystroke: a text that no order holds, so that the whole register is searched.
void BM_SearchKeystroke_NoMatch_RealWindow(benchmark::State &state)
{
    searchKeystrokes(state, QStringLiteral("щъщ"));
}
BENCHMARK(BM_SearchKeystroke_NoMatch_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

// A text that no order holds, typed at once: from the keystroke until the window has looked
// through the whole history, window after window, as the list asks for more between events.
void noMatchWholeHistory(benchmark::State &state, Database &db)
{
    TfmKarta w;
    w.setDatabase(&db);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("the register window was not exposed: repaints draw nothing");
    auto *edit = w.findChild<QLineEdit *>("edSearch");
    auto *found = w.findChild<QLabel *>("lbFound");
    std::vector<double> ms;
    for (auto _ : state) {
        edit->clear();
        QApplication::processEvents();
        const auto t0 = Clock::now();
        typeKey(edit, Qt::Key_unknown, QStringLiteral("щъщ")); // pasted at once
        while (found->text() != QStringLiteral("Заказы не найдены") && msSince(t0) < 5000)
            QApplication::processEvents();
        if (found->text() != QStringLiteral("Заказы не найдены"))
            state.SkipWithError(qPrintable(found->text()));
        const double t = msSince(t0);
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    reportMedian(state, ms);
}
void BM_SearchNoMatch_WholeHistory_RealWindow(benchmark::State &state)
{
    noMatchWholeHistory(state, history().data.Db);
}
BENCHMARK(BM_SearchNoMatch_WholeHistory_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The whole register of 100,000 orders exported as CSV through the window's command, its
// progress dialog included: from the command until the file is in place.
void BM_RegisterExportCsv_RealWindow(benchmark::State &state)
{
    History &h = history();
    TfmKarta w;
    w.setDatabase(&h.data.Db);
    w.show();
    QApplication::processEvents();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Заказы.csv"));
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool written = w.exportCsv(file);
        const double step = msSince(t0);
        state.SetIterationTime(step / 1000.0);
        ms.push_back(step);
        if (!written || QFileInfo(file).size() < kOrders * 50)
            state.SkipWithError("the export wrote no whole file");
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_RegisterExportCsv_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Storing a printed order of five items: the number proposed, the number checked, the order
// stored, as the print command calls them (the register call, not a window).
void BM_StoreOrder_RegisterCall(benchmark::State &state)
{
    History &h = history();
    std::vector<double> ms;
    for (auto _ : state) {
        // Five items of the order being collected, written on the program's connection.
        for (int i = 0; i < 5; ++i) {
            QSqlQuery q(h.data.Db.sql());
            q.prepare("INSERT INTO Davirid (ZID, RWidth, RHeigth, RPrice) VALUES (0, 1000, 1500, "
                      "1234.5)");
            if (!q.exec())
                state.SkipWithError("an item could not be written");
        }
        const auto t0 = Clock::now();
        OrderHeader o;
        o.number = h.reg->nextFreeNumber();
        o.name = QStringLiteral("Новый заказчик");
        o.taken = QDate::currentDate();
        o.due = o.taken.addDays(7);
        o.price = 6172.5;
        if (h.reg->numberBelongsToOtherOrder(o.number))
            state.SkipWithError("the proposed number is taken");
        h.reg->storeOrder(o);
        const double t = msSince(t0);
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_StoreOrder_RegisterCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The whole print command on a register of 100,000 orders: the customer dialog opened and
// confirmed with its proposed number, the form printed to a PDF file, the order stored.
void BM_PrintCommand_RealDialog(benchmark::State &state)
{
    History &h = history();
    QTemporaryDir dir;
    NoView view;
    Calculator calc(h.data, view);
    TfmPrint print(&h.data);
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(dir.filePath(QStringLiteral("order.pdf")));
    // The file name as the name dialog would give it back, without the dialog.
    print.setFileChooser(
        [&dir](const QString &, QWidget *) { return dir.filePath(QStringLiteral("order.pdf")); });
    print.setNotifier([](const QString &, QWidget *) {});
    TfmIn fmIn;
    fmIn.setDatabase(&h.data.Db);
    h.data.QDavirid.paramByName(QStringLiteral("ZID")).setAsInteger(0);
    std::vector<double> ms;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            QSqlQuery q(h.data.Db.sql());
            q.prepare("INSERT INTO Davirid (ZID, RWidth, RHeigth, RProfil, RPrice) VALUES (0, "
                      "1000, 1500, 'AR/39', 1234.5)");
            if (!q.exec())
                state.SkipWithError("an item could not be written");
        }
        h.data.QDavirid.close();
        h.data.QDavirid.open();
        calc.order().recountTotal();
        QTimer::singleShot(0, &fmIn, [&] {
            fmIn.findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("Новый заказчик"));
            fmIn.findChild<QPushButton *>("BitBtn1")->click();
        });
        bool stored = false;
        const auto c = QObject::connect(&print, &TfmPrint::orderStored, [&stored] {
            stored = true;
        });
        const auto t0 = Clock::now();
        runPrintCommand(fmIn, print, calc.order(), nullptr);
        const double t = msSince(t0);
        QObject::disconnect(c);
        if (!stored)
            state.SkipWithError("the order was not stored");
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_PrintCommand_RealDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same keystrokes on a register of 1,000,000 orders.
void BM_SearchKeystroke_Name_1MOrders_RealWindow(benchmark::State &state)
{
    searchKeystrokes(state, QStringLiteral("кузнецов"), &manyOrders());
}
BENCHMARK(BM_SearchKeystroke_Name_1MOrders_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(160);

void BM_SearchKeystroke_Telephone_1MOrders_RealWindow(benchmark::State &state)
{
    searchKeystrokes(state, QStringLiteral("8-900001"), &manyOrders());
}
BENCHMARK(BM_SearchKeystroke_Telephone_1MOrders_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(160);

void BM_SearchKeystroke_NoMatch_1MOrders_RealWindow(benchmark::State &state)
{
    searchKeystrokes(state, QStringLiteral("щъщ"), &manyOrders());
}
BENCHMARK(BM_SearchKeystroke_NoMatch_1MOrders_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

void BM_SearchNoMatch_WholeHistory_1MOrders_RealWindow(benchmark::State &state)
{
    noMatchWholeHistory(state, manyOrders());
}
BENCHMARK(BM_SearchNoMatch_WholeHistory_1MOrders_RealWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir config; // no setting of the user's is read or written
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QApplication::setQuitOnLastWindowClosed(false);
    const int rc = runBenchmarks(argc, argv);
    g_history.reset();
    g_manyOrders.reset();
    return rc;
}
