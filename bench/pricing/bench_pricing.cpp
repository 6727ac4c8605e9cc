// Timings of the pricing operations over large catalogs and orders, each on a BD folder in a
// temporary directory, through the same fake window as the tests.

#include "bench/common/RunBenchmarks.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "pricing/Calculator.h"
#include "pricing/FakeCalcView.h"
#include "text/NumText.h"

#include <QCoreApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Run : CalcSession
{
    void addOneOfEach()
    {
        fx.addMex(QStringLiteral("Механизм"), 30.0, 0);
        fx.addLock(QStringLiteral("Замок"), 8.0);
    }
};

// One keystroke in a dimension field: area, its label and the profile filter re-run.
void BM_DimensionKeystroke_FakeView(benchmark::State &state)
{
    Run r;
    QList<QVariantList> rows;
    for (int i = 0; i < 10000; ++i)
        rows.append({QStringLiteral("Профиль %1").arg(i),
                     40.0 + i % 50,
                     35.0 + i % 40,
                     double((i % 60) * 100),
                     (i % 200) / 10.0,
                     3.5});
    r.fx.insertRows(QStringLiteral("Profil"),
                    {"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq", "PMas"},
                    rows);
    r.addOneOfEach();
    r.open();
    const QString widths[] = {QStringLiteral("150"), QStringLiteral("1500")};
    int k = 0;
    for (auto _ : state) {
        r.view.width = widths[k++ & 1];
        r.calc.dimensionsChanged(r.view.values());
        benchmark::DoNotOptimize(r.data.QProfil.currentRow());
    }
}
BENCHMARK(BM_DimensionKeystroke_FakeView)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The price of one shutter with 500 attributes, 100 of them ticked (plain, percentage and the
// two special rules mixed).
void BM_CalcPrice500Attributes_FakeView(benchmark::State &state)
{
    Run r;
    r.fx.addProfil(QStringLiteral("Профиль"), 40.0, 35.0, 0.0, 0.0, 14.0);
    r.addOneOfEach();
    QList<QVariantList> rows;
    for (int i = 0; i < 500; ++i) {
        QString name = QStringLiteral("Атрибут %1").arg(i);
        if (i % 50 == 0)
            name = QStringLiteral("Уголок декоративный");
        else if (i % 50 == 25)
            name = QStringLiteral("Угловый панправляющие");
        rows.append({name, 1.0 + i % 7, i % 10 == 5 ? 1 : 0});
    }
    r.fx.insertRows(QStringLiteral("Atribute"), {"AName", "APrice", "APercent"}, rows);
    r.open();
    for (int i = 0; i < 500; i += 5)
        r.view.ticked[i] = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.calc.CalcPrice(r.view.values()));
}
BENCHMARK(BM_CalcPrice500Attributes_FakeView)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Entering the order page with a configured shutter, into an order of 1,000 items: the item
// stored, the list re-run and the total worked out. The stored item is removed again outside
// the timing so that every pass meets 1,000 items.
void BM_StoreItemInto1000_FakeView(benchmark::State &state)
{
    Run r;
    r.fx.addProfil(QStringLiteral("Профиль"), 40.0, 35.0, 0.0, 0.0, 14.0);
    r.addOneOfEach();
    QList<QVariantList> rows;
    for (int i = 0; i < 1000; ++i)
        rows.append({0, 1000 + i, 1200, 100.0 + i, QStringLiteral("Профиль")});
    r.fx.insertRows(QStringLiteral("Davirid"),
                    {"ZID", "RWidth", "RHeigth", "RPrice", "RProfil"},
                    rows);
    r.open();
    for (auto _ : state) {
        r.calc.beginItem();
        r.calc.addPendingItem(r.view.values());
        state.PauseTiming();
        r.calc.deleteCurrentItem(); // the current item is the last one: the new item
        state.ResumeTiming();
    }
    if (r.data.QDavirid.recordCount() != 1000)
        state.SkipWithError("the order did not keep 1,000 items");
}
BENCHMARK(BM_StoreItemInto1000_FakeView)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CurrencyString() = QStringLiteral("р.");
    return runBenchmarks(argc, argv);
}
