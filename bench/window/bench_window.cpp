// The paths a user takes, through the real main window: the objects are created as the
// program creates them, and the benchmarks drive the real widgets by keys sent to the window
// (which hands them to the widget with the focus after the window's shortcuts had their turn,
// as for a user), each pass ending with the window painted as the event loop paints it (the
// posted updates delivered: what changed is drawn). The BD folder holds the demo
// catalog plus 10,000 profiles, 1,000 items in the current order and 1,000,000 items of kept
// orders. A benchmark that goes around the user's path says so in its name (DirectCall).

#include "bench/common/Median.h"
#include "bench/common/ProcessMemory.h"
#include "bench/common/RunBenchmarks.h"
#include "common/BdFixture.h"

#include "app/AppErrorSink.h"
#include "app/KWizard.h"
#include "app/SpinField.h"
#include "app/StartUp.h"
#include "base/ErrorGuard.h"
#include "dataset/Dataset.h"
#include "dbwidgets/DbGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kProfiles = 10000;
constexpr int kOrderItems = 1000;
constexpr int kHistoryItems = 1000000;

QStringList g_errors;

// A BD folder with the demo catalog (written by dbtool, as a set-up writes it).
std::unique_ptr<BdFixture> demoFolder()
{
    auto fx = std::make_unique<BdFixture>(false);
    QProcess tool;
    tool.start(QStringLiteral(DBTOOL_PATH),
               {QStringLiteral("create"),
                QStringLiteral("--demo"),
                QStringLiteral("--force"),
                fx->bdFolder()});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        qFatal("dbtool create failed: %s", tool.readAllStandardError().constData());
    return fx;
}

// `count` items of kept orders (eight to an order, numbers from 1), in one statement.
void addHistory(BdFixture &fx, int count)
{
    if (count <= 0)
        return;
    fx.exec(
        QStringLiteral("Davirid"),
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO Davirid (ZID, RWidth, RHeigth, RProfil, RMexanizm, RLock, RAtributs, "
            "RPrice) "
            "SELECT 1 + i / 8, 1000 + i % 2000, 1200, 'Профиль алюминиевый AR/39', "
            "'Электропривод 20 Нм', 'Ригельный замок', 'Уголок декоративный, ', 12345.5 FROM n"),
        {count});
}

QVariantList profileRow(int i)
{
    return {QStringLiteral("Профиль %1").arg(i),
            40.0 + i % 50,
            35.0 + i % 40,
            double((i % 60) * 100),
            (i % 200) / 10.0,
            3.5};
}

void addProfiles(BdFixture &fx)
{
    QList<QVariantList> rows;
    for (int i = 0; i < kProfiles; ++i)
        rows.append(profileRow(i));
    fx.insertRows(QStringLiteral("Profil"),
                  {"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq", "PMas"},
                  rows);
}

void addOrderItems(BdFixture &fx, int count)
{
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({0,
                     1000 + i,
                     1200 + i,
                     1000.0 + i,
                     QStringLiteral("Профиль алюминиевый AR/39"),
                     QStringLiteral("Электропривод 20 Нм"),
                     QStringLiteral("Ригельный замок"),
                     QStringLiteral("Уголок декоративный, ")});
    fx.insertRows(QStringLiteral("Davirid"),
                  {"ZID", "RWidth", "RHeigth", "RPrice", "RProfil", "RMexanizm", "RLock", "RAtributs"},
                  rows);
}

// A key as a user gives it: to the window of `focus`, the focus on `focus`.
void key(QWidget *focus, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    focus->setFocus();
    QTest::keyClick(focus->window()->windowHandle(), k, modifiers);
}

// The windows painted as the event loop paints them: what is pending delivered, then what
// that posted in turn (a view's delayed layout, run by a zero-time timer, posts the repaint
// of its headers and frame), so that each pass pays for its own window's painting only.
void paintPending()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

// The folder of most benchmarks, made once per process.
BdFixture &fullFolder()
{
    static std::unique_ptr<BdFixture> fx = [] {
        auto f = demoFolder();
        addProfiles(*f);
        addOrderItems(*f, kOrderItems);
        addHistory(*f, kHistoryItems);
        return f;
    }();
    return *fx;
}

// The calculator on a folder, its main window shown as at start-up.
struct Window
{
    CalculatorObjects objects;
    explicit Window(BdFixture &fx)
        : Window(fx.exeFile())
    {}
    explicit Window(const QString &exeFile)
        : objects(createCalculatorObjects(exeFile))
    {
        main().show();
        main().activateWindow();
        if (!QTest::qWaitForWindowActive(&main()))
            qWarning("the main window was not made active");
        QApplication::processEvents();
    }
    TfmMain &main() const { return *objects.fmMain; }
    KWizard &wizard() const { return *objects.fmMain->findChild<KWizard *>("KWizard1"); }
    // A button press by the keyboard, as a user does it: the focus on the button, Space.
    void press(QPushButton *b) const { key(b, Qt::Key_Space); }
    void paint() const { paintPending(); }
    int page() const { return wizard().activeIndex(); }
    // «Удалить» on the order page, the question answered «Да» by the keyboard once it is open.
    void deleteItem() const
    {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll->stop();
            poll->deleteLater();
            for (QAbstractButton *b : box->buttons())
                if (QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Да"))
                    key(b, Qt::Key_Space);
        });
        poll->start(0);
        press(main().findChild<QPushButton *>("SpeedButton3"));
    }
};

bool failed(benchmark::State &state)
{
    if (g_errors.isEmpty())
        return false;
    state.SkipWithError(g_errors.join(QStringLiteral("; ")).toUtf8().constData());
    g_errors.clear();
    return true;
}

// Opening the data as the shown window does it, with 1,000,000 stored items, called directly
// (the window's own call, without the start-up around it); the growth of the resident set while
// open is a counter.
void BM_OpenData_1MItems_DirectCall(benchmark::State &state)
{
    Window w(fullFolder());
    TData &data = *w.objects.Data;
    data.CloseData();
    w.paint();
    malloc_trim(0);
    const double before = processStatusMB("VmRSS:");
    double growth = 0;
    for (auto _ : state) {
        w.main().OpenData();
        w.paint();
        state.PauseTiming();
        growth = std::max(growth, processStatusMB("VmRSS:") - before);
        if (failed(state))
            break;
        data.CloseData();
        w.paint();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = growth;
}
BENCHMARK(BM_OpenData_1MItems_DirectCall)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A button pressed and the window painted; out of line, so that a profiler can collect each
// step (the page it enters) alone.
template<int Page>
[[gnu::noipa]] void pressAndPaint(const Window &w, QPushButton *button)
{
    w.press(button);
    w.paint();
}

// Finish pressed and the window painted; out of line, so that a profiler can collect it alone.
[[gnu::noipa]] void finishAndPaint(const Window &w)
{
    w.press(w.wizard().finishButton());
    w.paint();
}

// One item stored: Finish on the lock page, the order page entered (the item stored, the list
// and the total), the window painted. Arguments: items of kept orders already stored, and items
// the current order holds before the new one. An item is deleted again (the order page's
// delete button) and the wizard led back to the lock page outside the timing, so that every
// pass meets an order of the same size.
void BM_StoreItem(benchmark::State &state)
{
    const int history = int(state.range(0));
    const int inOrder = int(state.range(1));
    auto fx = demoFolder();
    addHistory(*fx, history);
    if (inOrder > 0)
        addOrderItems(*fx, inOrder);
    Window w(*fx);
    for (auto _ : state) {
        state.PauseTiming();
        w.press(w.wizard().nextButton());
        w.press(w.wizard().nextButton());
        if (w.page() != 2) {
            state.SkipWithError("the lock page was not reached");
            break;
        }
        state.ResumeTiming();
        finishAndPaint(w);
        state.PauseTiming();
        if (w.page() != 3 || w.objects.Data->QDavirid.recordCount() != inOrder + 1) {
            state.SkipWithError("the item was not listed on the order page");
            break;
        }
        w.deleteItem();
        w.press(w.main().findChild<QPushButton *>("SpeedButton2")); // add: back to the profile page
        if (failed(state))
            break;
        state.ResumeTiming();
    }
    state.counters["stored_items"] = history;
}
BENCHMARK(BM_StoreItem)
    ->ArgNames({"history", "order_items"})
    ->Args({0, 0})
    ->Args({kHistoryItems, 0})
    ->Args({0, 100})
    ->Args({kHistoryItems, 100})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The window on the order page with the 1,000 items of the current order listed.
void toOrderPage(Window &w)
{
    w.press(w.wizard().nextButton());
    w.press(w.wizard().nextButton());
    w.press(w.wizard().finishButton()); // stores one more item: 1,001 listed
    w.paint();
}

// Next on the order page: the result page with the order form of the order's items generated
// and its first page painted. Back (the order page entered again) outside the timing.
void orderToResultPage(benchmark::State &state, BdFixture &fx)
{
    Window w(fx);
    toOrderPage(w);
    for (auto _ : state) {
        pressAndPaint<4>(w, w.wizard().nextButton());
        state.PauseTiming();
        if (w.page() != 4 || failed(state)) {
            state.SkipWithError("the result page was not reached");
            break;
        }
        w.press(w.wizard().backButton());
        w.paint();
        state.ResumeTiming();
    }
    w.deleteItem(); // the item stored on the way
}

void BM_OrderToResultPage_1000Items(benchmark::State &state)
{
    orderToResultPage(state, fullFolder());
}
BENCHMARK(BM_OrderToResultPage_1000Items)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same with 10,000 items in the current order (the demo catalog, no kept orders).
void BM_OrderToResultPage_10000Items(benchmark::State &state)
{
    static std::unique_ptr<BdFixture> fx = [] {
        auto f = demoFolder();
        addOrderItems(*f, 10000);
        return f;
    }();
    orderToResultPage(state, *fx);
}
BENCHMARK(BM_OrderToResultPage_10000Items)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Back on the result page: the order page entered with 1,000 items (the list re-run, the
// total), painted. Next outside the timing.
void BM_EnterOrderPage_1000Items(benchmark::State &state)
{
    Window w(fullFolder());
    toOrderPage(w);
    for (auto _ : state) {
        state.PauseTiming();
        w.press(w.wizard().nextButton());
        w.paint();
        state.ResumeTiming();
        w.press(w.wizard().backButton());
        w.paint();
        state.PauseTiming();
        if (w.page() != 3 || failed(state)) {
            state.SkipWithError("the order page was not reached");
            break;
        }
        state.ResumeTiming();
    }
    w.deleteItem();
}
BENCHMARK(BM_EnterOrderPage_1000Items)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The floor of a keystroke: a bare QTableView with the grid's size, row height and column widths,
// its model reset and the view painted. Its rows are either the rows the profile grid lists after
// each keystroke of the pass (the texts it shows, in its order, held in memory: 201 and 8,206
// rows in turn here), or all 10,000 stored profiles in their stored order at every reset (the
// stricter floor: a row count that never changes spares the bare view's header its new layout).
class ProfileRows : public QAbstractTableModel
{
public:
    using Rows = QList<QStringList>;
    // The rows the grid's model shows now, every one fetched: their display texts.
    static Rows shownBy(QAbstractItemModel &grid)
    {
        while (grid.canFetchMore({}))
            grid.fetchMore({});
        Rows rows;
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList texts;
            for (int c = 0; c < grid.columnCount(); ++c)
                texts.append(grid.index(r, c).data(Qt::DisplayRole).toString());
            rows.append(texts);
        }
        return rows;
    }
    // All the stored profiles in their stored order, each value in its field's display form:
    // the same number of rows at every reset.
    static Rows stored(const FieldDefs &fields)
    {
        const QStringList shown{"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq"};
        const QStringList names{"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq", "PMas"};
        Rows rows;
        for (int i = 0; i < kProfiles; ++i) {
            const QVariantList values = profileRow(i);
            QStringList texts;
            for (const QString &name : shown)
                for (const FieldDef &def : fields)
                    if (def.name == name)
                        texts.append(fieldDisplayText(def, values.at(names.indexOf(name))));
            rows.append(texts);
        }
        return rows;
    }
    ProfileRows(Rows first, Rows second)
        : m_sets{std::move(first), std::move(second)}
    {}
    int rowCount(const QModelIndex &p = {}) const override
    {
        return p.isValid() ? 0 : int(rows().size());
    }
    int columnCount(const QModelIndex &p = {}) const override
    {
        return p.isValid() || rows().isEmpty() ? 0 : int(rows().first().size());
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(rows().at(i.row()).at(i.column())) : QVariant();
    }
    // The next keystroke's list: the two sets in turn, as the digit and the Backspace give them.
    void reset()
    {
        beginResetModel();
        m_current = 1 - m_current;
        endResetModel();
    }

private:
    const Rows &rows() const { return m_sets[m_current]; }
    Rows m_sets[2];
    int m_current = 0;
};

// The rows as the profile grid shows them: its size, row height and column widths.
struct BareTable
{
    ProfileRows model;
    QTableView view;
    BareTable(const QTableView &like, ProfileRows::Rows first, ProfileRows::Rows second)
        : model(std::move(first), std::move(second))
    {
        view.setModel(&model);
        view.resize(like.size());
        view.verticalHeader()->setDefaultSectionSize(like.verticalHeader()->defaultSectionSize());
        for (int c = 0; c < model.columnCount(); ++c)
            view.setColumnWidth(c, like.columnWidth(c));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("the table view was not exposed");
    }
    // Out of line, so that a profiler can collect this pass alone.
    [[gnu::noinline]] void keystroke()
    {
        model.reset();
        paintPending();
    }
};

// Paint events delivered to widgets while it is installed on the application, and (with
// SHUTTER_BENCH_PAINTS set) the widgets that received them, printed at the end.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override
    {
        qApp->removeEventFilter(this);
        if (qEnvironmentVariableIsSet("SHUTTER_BENCH_PAINTS"))
            for (auto it = m_byWidget.cbegin(); it != m_byWidget.cend(); ++it)
                qInfo("%6d %s", it.value(), qPrintable(it.key()));
    }
    int count() const { return m_count; }
    void reset() { m_count = 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++m_count;
            if (qEnvironmentVariableIsSet("SHUTTER_BENCH_PAINTS")) {
                QString name = QString::fromLatin1(watched->metaObject()->className())
                               + QLatin1Char(' ') + watched->objectName();
                if (watched->parent())
                    name += QStringLiteral(" in ") + watched->parent()->objectName()
                            + QLatin1Char(' ')
                            + QString::fromLatin1(watched->parent()->metaObject()->className());
                ++m_byWidget[name];
            }
        }
        return false;
    }

private:
    int m_count = 0;
    QMap<QString, int> m_byWidget;
};

// One keystroke in the width field and the window painted; out of line, so that a profiler
// can collect this pass alone.
[[gnu::noinline]] void typeInDimensionField(const Window &w, SpinField *field, Qt::Key k)
{
    key(field, k);
    w.paint();
}

// A typed digit and a Backspace in turn in the width field on the profile page: the area,
// the profile list re-run over 10,000 profiles, the window painted. Paired in every pass with
// the bare table view's reset and paint; the ratio of the medians is a counter.
void BM_DimensionKeystroke_10000Profiles(benchmark::State &state)
{
    Window w(fullFolder());
    SpinField *field = w.main().findChild<SpinField *>("seWidth");
    key(field, Qt::Key_End);
    // The floors' lists: what the grid lists after a digit and after the Backspace; all profiles.
    DbGrid *grid = w.main().findChild<DbGrid *>("dbgProfil");
    typeInDimensionField(w, field, Qt::Key_0);
    ProfileRows::Rows afterDigit = ProfileRows::shownBy(*grid->model());
    typeInDimensionField(w, field, Qt::Key_Backspace);
    ProfileRows::Rows afterBackspace = ProfileRows::shownBy(*grid->model());
    if (afterDigit.isEmpty() || afterBackspace.isEmpty()) {
        state.SkipWithError("the profile grid lists no rows");
        return;
    }
    BareTable bare(*grid, std::move(afterBackspace), std::move(afterDigit));
    const ProfileRows::Rows all = ProfileRows::stored(w.objects.Data->QProfil.fieldDefs());
    BareTable bareAll(*grid, all, all);
    std::vector<double> calc, floor, floorAll;
    // The paint events of a digit and a Backspace, on either side (counted outside the timing,
    // after a pair that brings the grid back from the rows the floors' lists fetched).
    typeInDimensionField(w, field, Qt::Key_0);
    typeInDimensionField(w, field, Qt::Key_Backspace);
    int paints = 0, barePaints = 0;
    {
        PaintCounter counter;
        typeInDimensionField(w, field, Qt::Key_0);
        typeInDimensionField(w, field, Qt::Key_Backspace);
        paints = counter.count();
        counter.reset();
        bare.keystroke();
        bare.keystroke();
        barePaints = counter.count();
    }
    bool digit = true;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        typeInDimensionField(w, field, digit ? Qt::Key_0 : Qt::Key_Backspace);
        const double c = double(t.nsecsElapsed()) / 1e9;
        digit = !digit;
        t.start();
        bare.keystroke();
        const double f = double(t.nsecsElapsed()) / 1e9;
        t.start();
        bareAll.keystroke();
        const double a = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(c);
        calc.push_back(c);
        floor.push_back(f);
        floorAll.push_back(a);
        if (failed(state))
            break;
    }
    if (calc.empty())
        return;
    state.counters["paint_events"] = paints / 2.0;
    state.counters["bare_paint_events"] = barePaints / 2.0;
    state.counters["bare_view_us"] = median(floor) * 1e6;
    state.counters["ratio_to_bare"] = median(calc) / median(floor);
    state.counters["bare_all_rows_us"] = median(floorAll) * 1e6;
    state.counters["ratio_to_bare_all_rows"] = median(calc) / median(floorAll);
}
BENCHMARK(BM_DimensionKeystroke_10000Profiles)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first entry of each page and the first window, each in a process of its own started for
// it (so that nothing of an earlier pass is at hand: fonts, icons, pictures, pages built): the
// window shown on a BD folder with the demo catalog and left idle for a second, as a user
// looks at it before the first key, then Next to the mechanism page, Next to the lock page,
// Finish (the item stored, the order page), Next (the result page with the order form), each
// painted, with a moment between them; and Ctrl+K, the register window until its list
// has been painted. The process prints one line "<step> <ms>" for each.
constexpr const char *kFirstEntriesOption = "--first-entries-of=";
constexpr int kFirstIdleMs = 1000; // before the first key
constexpr int kIdleMs = 300;       // between two steps

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Ctrl+K to the main window; returns as the register closes. Out of line, for a profiler.
[[gnu::noipa]] void ctrlK(const Window &w)
{
    QTest::keyClick(w.main().windowHandle(), Qt::Key_K, Qt::ControlModifier);
}

int firstEntries(const QString &exeFile)
{
    Window w(exeFile);
    QTest::qWait(kFirstIdleMs);
    QTextStream out(stdout);
    QElapsedTimer t;
    const auto step = [&](const char *name, QPushButton *button, auto page) {
        t.start();
        pressAndPaint<page>(w, button);
        const double ms = msSince(t);
        if (w.page() != decltype(page)::value || !g_errors.isEmpty()) {
            out << "error " << name << ' ' << g_errors.join(QStringLiteral("; ")) << Qt::endl;
            return false;
        }
        out << name << ' ' << ms << Qt::endl;
        QTest::qWait(kIdleMs);
        return true;
    };
    using P1 = std::integral_constant<int, 1>;
    using P2 = std::integral_constant<int, 2>;
    using P3 = std::integral_constant<int, 3>;
    using P4 = std::integral_constant<int, 4>;
    if (!step("mechanism_page", w.wizard().nextButton(), P1{})
        || !step("lock_page", w.wizard().nextButton(), P2{})
        || !step("order_page", w.wizard().finishButton(), P3{})
        || !step("result_page", w.wizard().nextButton(), P4{}))
        return 1;
    // The register: timed from the key to the end of the window's painting of its first list
    // (the pass of its event loop after that paint), then closed by Escape.
    auto *karta = w.main().findChild<QDialog *>(QStringLiteral("fmKarta"));
    if (!karta) {
        out << "error register_window no register window" << Qt::endl;
        return 1;
    }
    double registerMs = -1;
    struct Watch : QObject
    {
        std::function<void()> painted;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (painted && e->type() == QEvent::Paint && o->parent()
                && o->parent()->objectName() == QLatin1String("gridOrders")) {
                QTimer::singleShot(0, this, painted);
                painted = nullptr;
            }
            return false;
        }
    } watch;
    watch.painted = [&] {
        registerMs = msSince(t);
        QTest::keyClick(karta->windowHandle(), Qt::Key_Escape);
    };
    qApp->installEventFilter(&watch);
    QTimer::singleShot(10000, karta, [karta] { karta->reject(); }); // should it never paint
    t.start();
    ctrlK(w); // returns as the register closes
    qApp->removeEventFilter(&watch);
    if (registerMs < 0 || !g_errors.isEmpty()) {
        out << "error register_window " << g_errors.join(QStringLiteral("; ")) << Qt::endl;
        return 1;
    }
    out << "register_window " << registerMs << Qt::endl;
    return 0;
}

// Runs the first entries in a new process of this program per pass; the median of each step
// over the passes is a counter (ms), the slowest of them the pass's time.
void BM_FirstEntries_NewProcess(benchmark::State &state)
{
    const std::unique_ptr<BdFixture> fx = demoFolder();
    QMap<QString, std::vector<double>> steps;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kFirstEntriesOption) + fx->exeFile()});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError(
                ("the first entries failed: " + child.readAllStandardOutput()).constData());
            break;
        }
        double slowest = 0;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() != 2)
                continue;
            const double ms = parts.at(1).toDouble();
            steps[QString::fromLatin1(parts.at(0))].push_back(ms);
            slowest = std::max(slowest, ms);
        }
        state.SetIterationTime(slowest / 1000.0);
    }
    for (auto it = steps.begin(); it != steps.end(); ++it)
        state.counters[it.key().toStdString() + "_ms"] = median(it.value());
}
BENCHMARK(BM_FirstEntries_NewProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config; // no setting of the user's is read or written
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    setUpApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    setErrorSink([](const QString &text) { g_errors << text; });
    if (argc == 2 && qstrncmp(argv[1], kFirstEntriesOption, qstrlen(kFirstEntriesOption)) == 0)
        return firstEntries(QString::fromLocal8Bit(argv[1] + qstrlen(kFirstEntriesOption)));
    return runBenchmarks(argc, argv);
}
