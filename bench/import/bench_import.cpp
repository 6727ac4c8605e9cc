// Importing a firm's old item table: 100,000 rows of Davirid.DB (and the five small catalogs)
// into a new BD folder. Reports the wall time per import, the process's peak resident memory
// during it (the kernel's high-water mark, reset before each import) and the largest peak of the
// child processes that read the tables.

#include "bench/common/ProcessMemory.h"
#include "bench/common/RunBenchmarks.h"
#include "import/ParadoxWriter.h"

#include "tools/ParadoxImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include <sys/resource.h>

namespace {

// Sets the rows written to Davirid.DB and the count that the import must report as stored.
constexpr int kItems = 100000;

// Owns the temporary folder. The old tables go into its "old" subfolder so that the import target
// can lie beside them and be removed together with them.
struct OldFolder
{
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("old")); }
};

// The tables are written once, on the first call, and read by all repetitions.
OldFolder &oldFolder()
{
    static std::unique_ptr<OldFolder> folder = [] {
        auto f = std::make_unique<OldFolder>();
        const QString d = f->path();
        // QTemporaryDir makes only the outer folder, so the subfolder has to exist before the
        // first table is written.
        QDir().mkpath(d);
        {
            // Each writer lives in a block of its own, so it is destroyed before the next table is
            // begun, and all of them are gone before an import reads the folder.
            ParadoxWriter w(d + "/Profil.DB",
                            {{"ID", pxfAutoInc, 4},
                             {"PName", pxfAlpha, 50},
                             {"PPrice", pxfCurrency, 8},
                             {"PPrice2", pxfCurrency, 8},
                             {"PMaxSq", pxfNumber, 8},
                             {"PMaxWidth", pxfNumber, 8},
                             {"PMas", pxfNumber, 8}},
                            1251);
            for (int i = 1; i <= 40; ++i)
                w.add({{"ID", i},
                       {"PName", QStringLiteral("Профиль ПД-%1").arg(i)},
                       {"PPrice", 1000.0 + i},
                       {"PPrice2", 900.0 + i},
                       {"PMaxSq", 6.0},
                       {"PMaxWidth", 3000.0},
                       {"PMas", 4.5}});
        }
        {
            ParadoxWriter w(d + "/Mexanixm.db",
                            {{"MName", pxfAlpha, 50},
                             {"MPrice", pxfCurrency, 8},
                             {"MMass", pxfShort, 2},
                             {"ID", pxfAutoInc, 4}},
                            1251);
            for (int i = 1; i <= 20; ++i)
                w.add({{"MName", QStringLiteral("Привод %1 Нм").arg(i * 5)},
                       {"MPrice", 3000.0 + i},
                       {"MMass", i * 5},
                       {"ID", i}});
        }
        {
            // A table with a memo column also passes the path of a .MB file; here that is this
            // table and Atribute.db.
            ParadoxWriter w(d + "/Lock.db",
                            {{"LName", pxfAlpha, 50},
                             {"LPrice", pxfCurrency, 8},
                             {"LComent", pxfMemoBLOb, 20},
                             {"ID", pxfAutoInc, 4}},
                            1251,
                            d + "/Lock.MB");
            for (int i = 1; i <= 10; ++i)
                w.add({{"LName", QStringLiteral("Замок %1").arg(i)},
                       {"LPrice", 400.0 + i},
                       {"LComent", QStringLiteral("Ригельный замок, ключ в комплекте, №%1").arg(i)},
                       {"ID", i}});
        }
        {
            ParadoxWriter w(d + "/Atribute.db",
                            {{"AName", pxfAlpha, 50},
                             {"APrice", pxfCurrency, 8},
                             {"AComent", pxfMemoBLOb, 20},
                             {"APercent", pxfLogical, 1},
                             {"ID", pxfAutoInc, 4}},
                            1251,
                            d + "/Atribute.MB");
            // AComent is declared but given no value, unlike the comments in Lock.db, so rows
            // without memo text are imported too. APercent is true for rows 3, 6 and 9.
            for (int i = 1; i <= 10; ++i)
                w.add({{"AName", QStringLiteral("Принадлежность %1").arg(i)},
                       {"APrice", 10.0 * i},
                       {"APercent", i % 3 == 0},
                       {"ID", i}});
        }
        {
            // The cast makes the size calculation in the last argument 64-bit. For 100,000 rows it
            // gives (8333 + 16) * 16384 + 4096 = 136,794,112, which would still fit an int, but
            // from about 1.57 million rows an int product would overflow.
            ParadoxWriter w(d + "/Davirid.DB",
                            {{"ID", pxfAutoInc, 4},
                             {"ZID", pxfLong, 4},
                             {"RWidth", pxfLong, 4},
                             {"RHeigth", pxfLong, 4},
                             {"RProfil", pxfAlpha, 255},
                             {"RMexanizm", pxfAlpha, 255},
                             {"RLock", pxfAlpha, 255},
                             {"RAtributs", pxfAlpha, 255},
                             {"RPrice", pxfCurrency, 8},
                             {"RColor", pxfAlpha, 255},
                             {"PSelfPrice", pxfCurrency, 8}},
                            1251,
                            {},
                            0,
                            qint64(kItems / 12 + 16) * 16384 + 4096);
            // The ids are even, 2 to 200,000, so they have gaps and differ from the row numbers.
            // Integer division puts items 1 to 3 under ZID 0, items 4 to 7 under 1, and so on up
            // to 25,000, while Zakaz.DB holds only 1 to 100. RColor alternates between a text and
            // a null string, and PSelfPrice is given no value.
            for (int i = 1; i <= kItems; ++i)
                w.add({{"ID", i * 2},
                       {"ZID", i / 4},
                       {"RWidth", 800 + i % 2000},
                       {"RHeigth", 1200 + i % 700},
                       {"RProfil", QStringLiteral("Профиль алюминиевый AR/39")},
                       {"RMexanizm", QStringLiteral("Электропривод 20 Нм")},
                       {"RLock", QStringLiteral("Ригельный замок")},
                       {"RAtributs", QStringLiteral("Уголок декоративный, Москитная сетка, ")},
                       {"RPrice", 12345.5 + i % 100},
                       {"RColor", i % 2 ? QStringLiteral("белый") : QString()}});
        }
        {
            ParadoxWriter w(d + "/Zakaz.DB",
                            {{"ZID", pxfAutoInc, 4},
                             {"ZNumber", pxfNumber, 8},
                             {"ZName", pxfAlpha, 255},
                             {"ZDateIn", pxfDate, 4},
                             {"ZPrice", pxfCurrency, 8}},
                            1251);
            for (int i = 1; i <= 100; ++i)
                w.add({{"ZID", i},
                       {"ZNumber", double(i)},
                       {"ZName", QStringLiteral("Заказчик %1").arg(i)},
                       {"ZDateIn", QDate(2024, 1, 1).addDays(i)},
                       {"ZPrice", 1000.0 * i}});
        }
        return f;
    }();
    return *folder;
}

void BM_ImportItems100k(benchmark::State &state)
{
    // Fetched before the loop, so writing the old tables is not part of the measured time.
    OldFolder &old = oldFolder();
    const QString target = old.dir.filePath(QStringLiteral("BD"));
    double peak = 0, before = 0;
    int stored = 0;
    for (auto _ : state) {
        // Removing the previous result is not timed. It has to come before the import so that each
        // one starts without a target folder.
        state.PauseTiming();
        QDir(target).removeRecursively();
        // Read after the old tables have been written, so it shows what the process already holds
        // when the import begins.
        before = processStatusMB("VmRSS:");
        // Without this reset the peak could still be the one reached while the source tables were
        // being built.
        resetPeakResident();
        state.ResumeTiming();
        const QList<ParadoxTableResult> results = importParadoxFolder(
            {old.path(), target, false, 0});
        state.PauseTiming();
        // Read right after the import, before other work can raise the mark; the next reset would
        // erase it.
        peak = qMax(peak, processStatusMB("VmHWM:"));
        // The item table is found by its position, fifth in the results. If the importer's order
        // changed, the comparison with kItems would fail, since none of the other tables has more
        // than 100 rows.
        stored = results.at(4).stored;
        state.ResumeTiming();
    }
    // An import that lost rows would also be faster, so its time is reported as an error rather
    // than a result.
    if (stored != kItems)
        state.SkipWithError("the item table was not stored whole");
    state.counters["items"] = stored;
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = peak;
    // Covers only children that have ended and been waited for, and gives the largest one, not
    // their sum. The reset above does not affect it, so over the repetitions the figure can only
    // stay or rise. Linux counts it in kilobytes, hence the division by 1024 for MB.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["reader_peak_rss_MB"] = double(children.ru_maxrss) / 1024.0;
    // The size of the item table's own file, without the small catalogs, to set the memory peaks
    // against.
    state.counters["source_MB"] = double(QFileInfo(old.path() + "/Davirid.DB").size())
                                  / (1024.0 * 1024.0);
}
// One iteration per repetition makes each time and memory peak belong to a single import; the five
// repetitions supply the mean, median and deviation that are reported.
BENCHMARK(BM_ImportItems100k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
