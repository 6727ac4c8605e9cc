/*
 * Measures two costs of the data layer on generated BD folders: re-running the profile query with
 * changing limits, and opening a folder with a very large item table. Each folder is filled on
 * first use and then shared by all runs of its benchmark, so filling it stays out of the timed
 * loops and a change made to it lasts.
 */
#include "bench/common/ProcessMemory.h"
#include "bench/common/RunBenchmarks.h"
#include "common/BdFixture.h"

#include "data/TData.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

BdFixture &profileFolder()
{
    static std::unique_ptr<BdFixture> fx = [] {
        auto f = std::make_unique<BdFixture>();
        // The fixed seed gives the same rows on each run, so timings can be compared between runs.
        std::mt19937 rng(7);
        // Widths become 0 to 6000 in steps of 100 and areas 0.0 to 20.0 in steps of 0.1, so the
        // limits queried below split the rows at different places.
        std::uniform_int_distribution<int> width(0, 60), sq(0, 200);
        QList<QVariantList> rows;
        for (int i = 0; i < 10000; ++i)
            rows.append({QStringLiteral("Профиль %1").arg(i),
                         1000.0 + i % 500,
                         900.0 + i % 400,
                         double(width(rng) * 100),
                         sq(rng) / 10.0,
                         3.5});
        f->insertRows(QStringLiteral("Profil"),
                      {"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq", "PMas"},
                      rows);
        return f;
    }();
    return *fx;
}

BdFixture &itemFolder()
{
    static std::unique_ptr<BdFixture> fx = [] {
        auto f = std::make_unique<BdFixture>();
        f->addProfil(QStringLiteral("p"), 10, 8, 2000, 2.0, 4);
        f->addAttr(QStringLiteral("a"), 10, 1);
        for (int chunk = 0; chunk < 20; ++chunk) { // in parts, so that the heap stays small
            QList<QVariantList> rows;
            // Chunk 3 covers rows 30000 to 39999. The 20 chunks make 200,000 rows, and with i %
            // 5000 each ZID from 0 to 4999 gets 40 of them.
            for (int i = chunk * 10000; i < (chunk + 1) * 10000; ++i)
                rows.append({i % 5000,
                             1000 + i % 2000,
                             1200,
                             QStringLiteral("Профиль алюминиевый AR/39"),
                             QStringLiteral("Электропривод 20 Нм"),
                             QStringLiteral("Ригельный замок"),
                             QStringLiteral("Уголок декоративный, "),
                             12345.5});
            f->insertRows(
                QStringLiteral("Davirid"),
                {"ZID", "RWidth", "RHeigth", "RProfil", "RMexanizm", "RLock", "RAtributs", "RPrice"},
                rows);
        }
        return f;
    }();
    return *fx;
}

// Re-running the profile filter as the calculator does on every change of a dimension.
// Argument 1: with the index on PMaxWidth that a created folder has; 0: without it (a folder
// written by another tool).
void BM_RerunProfileQuery(benchmark::State &state)
{
    BdFixture &fx = profileFolder();
    // The drop is lasting because the folder is shared, so the case with the index has to be
    // registered and run first. Checking for the index lets later repetitions skip the drop.
    if (state.range(0) == 0
        && fx.indexes(QStringLiteral("Profil")).contains(QStringLiteral("ProfilMaxWidth")))
        fx.exec(QStringLiteral("Profil"), QStringLiteral("DROP INDEX \"ProfilMaxWidth\""));
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    const double widths[] = {1500, 2400, 800, 3900};
    const double areas[] = {1.8, 4.2, 0.9, 11.5};
    int k = 0;
    for (auto _ : state) {
        // The query is closed before its parameters change, and k % 4 moves to another width and
        // area each time, so no run repeats the limits of the one before.
        data.QProfil.close();
        data.QProfil.param(0).setAsFloat(widths[k % 4]);
        data.QProfil.param(1).setAsFloat(areas[k % 4]);
        data.QProfil.open();
        benchmark::DoNotOptimize(data.QProfil.fieldByName(QStringLiteral("PName")).asString());
        ++k;
    }
    data.CloseData();
}
BENCHMARK(BM_RerunProfileQuery)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// OpenData on a folder whose item table holds 200,000 rows.
void BM_OpenDataLargeItems_NoWindow(benchmark::State &state)
{
    BdFixture &fx = itemFolder();
    TData data;
    data.setExecutableFile(fx.exeFile());
    // Growth of the resident set from before the first opening to the largest seen while open.
    malloc_trim(0); // hand back the heap left over from building the folder
    // Taken once, before the loop, so memory that the heap keeps after a CloseData() still counts
    // as growth in later iterations.
    const double before = processStatusMB("VmRSS:");
    double growth = 0;
    for (auto _ : state) {
        data.OpenData();
        // Reading the memory figures and closing the data are kept out of the time; only
        // OpenData() is measured.
        state.PauseTiming();
        growth = std::max(growth, processStatusMB("VmRSS:") - before);
        benchmark::DoNotOptimize(data.Davirid.fetchedCount());
        data.CloseData();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = growth;
    // Must agree with the 20 chunks of 10,000 rows written by itemFolder().
    state.counters["rows"] = 200000;
}
BENCHMARK(BM_OpenDataLargeItems_NoWindow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
