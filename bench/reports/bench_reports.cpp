// The sales report of a firm that has kept 100,000 orders with 1,000,000 items over ten years,
// in a BD folder: the figures of a month and of a year (SalesFigures::report), and the real
// reports window showing them («Показать»: the figures read, the tables, the charts and the
// printed report made). "median_ms" is the median step.
#include "bench/common/Median.h"
#include "bench/common/RunBenchmarks.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "orders/SalesFigures.h"
#include "reports/TfmReports.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// 100,000 orders of 10 items give 1,000,000 item rows.
constexpr int kOrders = 100000;
constexpr int kItemsPerOrder = 10;
const QDate kFirst(2016, 1, 1);

// data is declared after fx, so it is destroyed first, while the fixture it was opened on still
// exists.
struct History
{
    BdFixture fx;
    TData data;

    History()
    {
        QList<QVariantList> orders;
        orders.reserve(kOrders);
        // Dates spread evenly over 3650 days: orders 1 to 27 fall on the first day, order 28 on
        // the next (28 * 3650 / 100000 = 1), the last on 29 December 2025. The remainder adds up
        // for every order: 10000 + 500 - 3000 = 7500, with n % 5000 added on both sides.
        for (int n = 1; n <= kOrders; ++n)
            orders.append({double(n),
                           QStringLiteral("Заказчик %1").arg(n),
                           QStringLiteral("8-9%1").arg(n, 9, 10, QLatin1Char('0')),
                           kFirst.addDays(qint64(n) * 3650 / kOrders).toString(Qt::ISODate),
                           10000.0 + n % 5000,
                           500.0,
                           3000.0,
                           7500.0 + n % 5000});
        fx.insertRows("Zakaz",
                      {"ZNumber",
                       "ZName",
                       "ZTelephone",
                       "ZDateIn",
                       "ZPrice",
                       "ZDostavka",
                       "ZAvans",
                       "ZOstatok"},
                      orders);
        // Drops the order rows, already inserted, before a million item rows are built in memory.
        orders.clear();
        QList<QVariantList> items;
        items.reserve(kOrders * kItemsPerOrder);
        // ZID repeats the order number n, which ties the items to their order. Profiles run from
        // AR/37 to AR/42 and drives from 0 to 7; items 0, 3, 6 and 9 of each order have the
        // mosquito net, the other six an empty text.
        for (int n = 1; n <= kOrders; ++n)
            for (int i = 0; i < kItemsPerOrder; ++i)
                items.append({n,
                              1000,
                              1500,
                              QStringLiteral("Профиль AR/%1").arg(37 + (n + i) % 6),
                              QStringLiteral("Привод %1").arg((n * 7 + i) % 8),
                              i % 3 == 0 ? QStringLiteral("Москитная сетка, ") : QString(),
                              1234.5 + i});
        fx.insertRows("Davirid",
                      {"ZID", "RWidth", "RHeigth", "RProfil", "RMexanizm", "RAtributs", "RPrice"},
                      items);
        data.setExecutableFile(fx.exeFile());
        data.Db.open();
    }
};

// Built on the first call and shared by all the benchmarks, so the long filling happens once. Both
// callers ask for it before their timing loop, which keeps it out of the figures.
History &history()
{
    static History h;
    return h;
}

// At about 27.4 orders a day, May 2024 holds some 850 orders and the whole of 2024 about 10,000.
const ReportPeriod kMonth = ReportPeriod::month(QDate(2024, 5, 10));
const ReportPeriod kYear = ReportPeriod::range(QDate(2024, 1, 1), QDate(2024, 12, 31));

void figures(benchmark::State &state, const ReportPeriod &period)
{
    SalesFigures f(history().data.Db);
    // One sample per pass, timed by hand because the median needs the single values. A slow first
    // pass shifts it less than it would a mean.
    std::vector<double> ms;
    int orders = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const SalesReport r = f.report(period);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        orders = r.totals.orders;
        benchmark::DoNotOptimize(r.totals.goods);
    }
    state.counters["median_ms"] = median(ms);
    state.counters["orders"] = orders;
}

// The window is built and shown once, so a pass covers the click and its results but not the
// opening. Month and year both go through the Range choice, with the ends of the period put in the
// two date fields.
void window(benchmark::State &state, const ReportPeriod &period)
{
    TfmReports w(history().data.Db);
    w.show();
    auto *choice = w.findChild<QComboBox *>("cbPeriod");
    choice->setCurrentIndex(TfmReports::Range);
    w.findChild<QDateEdit *>("deFrom")->setDate(period.from);
    w.findChild<QDateEdit *>("deTo")->setDate(period.to);
    auto *show = w.findChild<QPushButton *>("btnShow");
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QTest::mouseClick(show, Qt::LeftButton);
        // Delivers what the click left pending, such as repaints, before the clock is read, so the
        // sample includes it.
        QCoreApplication::processEvents();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["median_ms"] = median(ms);
    state.counters["orders"] = w.report().totals.orders;
}

} // namespace

// The fixed count sets how many samples the median is taken from: ten for a month, five for a
// year.
BENCHMARK_CAPTURE(figures, month, kMonth)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(figures, year, kYear)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(window, month, kMonth)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(window, year, kYear)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // Widgets need the application object, so it is made before any benchmark runs.
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
