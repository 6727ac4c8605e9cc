// Generating the order form's page set: 7 items (one page plus the summary page) and
// 1,000 items, from rows in memory and from the item query over a real BD folder; and drawing
// the 1,000-item form into a PDF file.
#include "bench/common/ProcessMemory.h"
#include "bench/common/RunBenchmarks.h"
#include "report/BandReport.h"
#include "report/OrderForm.h"
#include "report/RowSource.h"
#include "report/view/TfmPrint.h"

#include "common/BdFixture.h"
#include "data/TData.h"
#include "text/NumText.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// Row i carries width 1000 + i, height 1500 + i and price 1000 + i, so with n = 1000 the last row
// is 1999 by 2499. The values go in as text, the price already passed through moneyDisplayText.
// With n = 0 the source stays empty.
ListRowSource listRows(int n)
{
    ListRowSource rows;
    for (int i = 0; i < n; ++i)
        rows.append({{QStringLiteral("RWidth"), QString::number(1000 + i)},
                     {QStringLiteral("RHeigth"), QString::number(1500 + i)},
                     {QStringLiteral("RProfil"), QStringLiteral("Профиль ПР-%1").arg(i)},
                     {QStringLiteral("RMexanizm"), QStringLiteral("Привод ЭМ-%1").arg(i)},
                     {QStringLiteral("RLock"), QStringLiteral("Замок ригельный")},
                     {QStringLiteral("RAtributs"), QStringLiteral("Уголок декоративный, ")},
                     {QStringLiteral("RPrice"), moneyDisplayText(1000 + i)}});
    return rows;
}

// The form and its rows are built once, ahead of the loop, so a pass times generate() and the page
// count but not the making of the rows. The argument, 7 or 1000, is the number of items.
void BM_GenerateFromRows(benchmark::State &state)
{
    BandReport form;
    buildOrderForm(form);
    ListRowSource rows = listRows(int(state.range(0)));
    // Read after the form and rows exist, so their memory does not count towards held_MB.
    const double before = processStatusMB("VmRSS:");
    int pages = 0;
    for (auto _ : state) {
        auto set = form.generate(&rows);
        pages = set->pageCount();
        benchmark::DoNotOptimize(set);
    }
    // Each set in the loop goes out of scope with its pass. This one stays in scope until the
    // counters are read, so that held_MB covers a whole page set.
    auto held = form.generate(&rows);
    state.counters["pages"] = pages;
    state.counters["held_MB"] = processStatusMB("VmRSS:") - before;
    // VmHWM is the peak of the whole process, so this figure can come from a benchmark that ran
    // earlier, not from this one.
    state.counters["peak_MB"] = processStatusMB("VmHWM:");
}
BENCHMARK(BM_GenerateFromRows)->Arg(7)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GenerateFromItemQuery_NoGrid(benchmark::State &state)
{
    const int n = int(state.range(0));
    BdFixture fx;
    QList<QVariantList> rows;
    // The order of values must match the column list given to insertRows below: the price is
    // fourth in both.
    for (int i = 0; i < n; ++i)
        rows.append({0,
                     1000 + i,
                     1500 + i,
                     1000.0 + i,
                     QStringLiteral("Профиль ПР-%1").arg(i),
                     QStringLiteral("Привод ЭМ-%1").arg(i),
                     QStringLiteral("Замок ригельный"),
                     QStringLiteral("Уголок декоративный, ")});
    fx.insertRows(QStringLiteral("Davirid"),
                  {QStringLiteral("ZID"),
                   QStringLiteral("RWidth"),
                   QStringLiteral("RHeigth"),
                   QStringLiteral("RPrice"),
                   QStringLiteral("RProfil"),
                   QStringLiteral("RMexanizm"),
                   QStringLiteral("RLock"),
                   QStringLiteral("RAtributs")},
                  rows);
    TData data;
    data.setExecutableFile(fx.exeFile());
    // Every row above was inserted with ZID 0, so this value selects all n of them. It is set
    // before OpenData.
    data.QDavirid.paramByName(QStringLiteral("ZID")).setAsInteger(0);
    data.OpenData();
    TfmPrint print(&data);
    const double before = processStatusMB("VmRSS:");
    int pages = 0;
    for (auto _ : state) {
        auto set = print.generate();
        pages = set->pageCount();
        benchmark::DoNotOptimize(set);
    }
    state.counters["pages"] = pages;
    // Unlike held_MB above, no page set is kept here: this is the growth that remains once the
    // loop is over.
    state.counters["grown_MB"] = processStatusMB("VmRSS:") - before;
    state.counters["peak_MB"] = processStatusMB("VmHWM:");
}
BENCHMARK(BM_GenerateFromItemQuery_NoGrid)->Arg(7)->Arg(1000)->Unit(benchmark::kMillisecond);

// Generation plus recording every page as a QPicture: the cost of keeping a page set as drawn
// pages, for comparison with the display list the form keeps (drawn only when shown or printed).
void BM_GenerateAndRecordPages(benchmark::State &state)
{
    BandReport form;
    buildOrderForm(form);
    ListRowSource rows = listRows(int(state.range(0)));
    const double before = processStatusMB("VmRSS:");
    double held = 0;
    for (auto _ : state) {
        auto set = form.generate(&rows);
        std::vector<QPicture> pictures(size_t(set->pageCount()));
        for (int i = 0; i < set->pageCount(); ++i) {
            // The painter lives for one turn of the loop. Its destructor ends the recording, so
            // each picture is complete before the next one starts.
            QPainter p(&pictures[size_t(i)]);
            set->paintPage(p, i);
        }
        // Read while the set and its pictures are both alive, so the figure covers the two
        // together. The largest pass is kept.
        held = std::max(held, processStatusMB("VmRSS:") - before);
        benchmark::DoNotOptimize(pictures);
    }
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = processStatusMB("VmHWM:");
}
BENCHMARK(BM_GenerateAndRecordPages)->Arg(7)->Arg(1000)->Unit(benchmark::kMillisecond);

// Drawing page 1 at 100 % on the screen (96 dpi), as the preview does.
void BM_PaintPreviewPage(benchmark::State &state)
{
    BandReport form;
    buildOrderForm(form);
    ListRowSource rows = listRows(7);
    const auto set = form.generate(&rows);
    // A4 at 96 dpi: 210 mm / 25.4 * 96 = 794 pixels across, 297 mm / 25.4 * 96 = 1123 down.
    QImage page(794, 1123, QImage::Format_RGB32);
    // 96 dpi / 0.0254 m = 3780 dots per metre, so the image reports the resolution its pixel size
    // was worked out for.
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    for (auto _ : state) {
        // Wipes the previous pass's drawing, so each pass paints on a blank page. The fill is part
        // of the measured time.
        page.fill(Qt::white);
        QPainter p(&page);
        set->paintPage(p, 0);
    }
}
BENCHMARK(BM_PaintPreviewPage)->Unit(benchmark::kMillisecond);

void BM_DrawToPdf(benchmark::State &state)
{
    BandReport form;
    buildOrderForm(form);
    ListRowSource rows = listRows(int(state.range(0)));
    const auto set = form.generate(&rows);
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("form.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Declared after the writer, so destroyed before it: the painting ends, and the document
        // is completed, inside the timed pass.
        QPainter p(&writer);
        for (int i = 0; i < set->pageCount(); ++i) {
            // The writer starts with its first page open, so a new page is asked for only from the
            // second on. Calling it for page 0 would leave a blank sheet in front.
            if (i > 0)
                writer.newPage();
            set->paintPage(p, i);
        }
    }
    state.counters["pages"] = set->pageCount();
    state.counters["peak_MB"] = processStatusMB("VmHWM:");
}
BENCHMARK(BM_DrawToPdf)->Arg(7)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    // No display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return runBenchmarks(argc, argv);
}
