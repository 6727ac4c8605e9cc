// Scrolling the profile editor through a catalog of 10,000 profiles, one row per step: by the
// navigation key, by the scroll bar's arrow, and the key step with the window repainted.
// Each step is timed on its own; the counter "median_ms" is the median step.
#include "bench/common/Median.h"
#include "bench/common/RunBenchmarks.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "dbwidgets/RecordPanelGrid.h"
#include "dialogs/TfmProfil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Sets both the number of rows written and the row at which scroll() starts again from the top.
constexpr int kProfiles = 10000;

// The member order matters: members are destroyed in reverse, so the window goes before the data
// it points to, and the folder goes last. The destructor's body runs before any of them and closes
// the data while the window still exists.
struct Catalog
{
    BdFixture fx;
    TData data;
    std::unique_ptr<TfmProfil> w;

    Catalog()
    {
        QList<QVariantList> rows;
        rows.reserve(kProfiles);
        // Names and prices differ on each row, so each step brings new text into the panels.
        for (int i = 0; i < kProfiles; ++i)
            rows.append({QStringLiteral("Профиль алюминиевый AR/%1").arg(i),
                         1000.0 + i,
                         900.0 + i,
                         2000.0 + i % 3000,
                         2.0 + i % 10,
                         3.5});
        fx.insertRows(QStringLiteral("Profil"),
                      {"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq", "PMas"},
                      rows);
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        w = std::make_unique<TfmProfil>(&data);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) // so that a repaint draws
            qWarning("the editor window was not exposed: the repaint step draws nothing");
    }
    ~Catalog() { data.CloseData(); }
};

std::unique_ptr<Catalog> g_catalog; // built at the first bench, gone before the application

// The catalog is a global rather than a static in this function so that main() can destroy it at a
// chosen moment.
Catalog &catalog()
{
    if (!g_catalog)
        g_catalog = std::make_unique<Catalog>();
    return *g_catalog;
}

// Counts the paint events the panels receive (shows that a repaint really draws).
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the panel; true would swallow the paint that is being
        // counted.
        return false;
    }
};

enum class How { Key, ScrollArrow, KeyAndPaint };

void scroll(benchmark::State &state, How how)
{
    Catalog &c = catalog();
    RecordPanelGrid *grid = c.w->findChild<RecordPanelGrid *>("DBCtrlGrid1");
    Dataset *ds = grid->dataset();
    // The benchmarks share one window, so each run returns to the first row instead of starting
    // where the last one stopped.
    ds->first();
    grid->setFocus();
    std::vector<double> steps;
    steps.reserve(kProfiles);
    PaintCounter counter;
    // The counter is local to this call; Qt drops an event filter by itself when the filter object
    // is destroyed, so the panels keep no dangling pointer.
    for (int i = 0; i < grid->panelCount(); ++i)
        grid->panel(i)->installEventFilter(&counter);
    for (auto _ : state) {
        // Rows run from 0 to 9999. On row 9999 a further step would move nothing and look too
        // fast, so the cursor goes back to the top with the timer paused.
        if (ds->currentRow() >= kProfiles - 1) {
            state.PauseTiming();
            ds->first();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        switch (how) {
        case How::Key:
        case How::KeyAndPaint: {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            // sendEvent() returns only after the grid has handled the key, so that work falls
            // between the two clock readings. repaint() likewise draws at once, where update()
            // would leave the drawing to an event loop that does not run here.
            QApplication::sendEvent(grid, &down);
            if (how == How::KeyAndPaint)
                c.w->repaint();
            break;
        }
        case How::ScrollArrow:
            // Makes the same single step as a click on the bar's arrow, without depending on where
            // the style draws it.
            grid->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        steps.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    if (!steps.empty())
        state.counters["median_ms"] = median(steps);
    // An average over the steps: 30 paints in 10 steps give 3.0. A value near 0 for the repaint
    // benchmark means that nothing was drawn.
    state.counters["panel_paints_per_step"] = steps.empty() ? 0.0
                                                            : double(counter.paints) / steps.size();
}

void BM_ProfilScrollKey(benchmark::State &state)
{
    scroll(state, How::Key);
}
void BM_ProfilScrollBarArrow(benchmark::State &state)
{
    scroll(state, How::ScrollArrow);
}
void BM_ProfilScrollKeyRepaint(benchmark::State &state)
{
    scroll(state, How::KeyAndPaint);
}

} // namespace

BENCHMARK(BM_ProfilScrollKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfilScrollBarArrow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfilScrollKeyRepaint)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Has to happen before QApplication is constructed, which is when the platform is chosen. A
    // value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rc = runBenchmarks(argc, argv);
    // Widgets must be destroyed while the QApplication exists, and `app` ends with this function,
    // so the window is released here.
    g_catalog.reset();
    return rc;
}
