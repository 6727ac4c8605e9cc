// The figures a seat feels on a server, beside the same figures on a BD folder: the real
// calculator window, built as the program builds it, driven by keys sent to the window (which
// hands them to the widget with the focus, as for a user), each pass ending with the window
// painted as the event loop paints it.
//   BM_WidthKeystroke  a key in the width field: the area and the profile filter re-run, over a
//                      catalog of 100 or 500 profiles
//   BM_StoreItem       Enter on the lock page: the item stored, the order page's list re-run and
//                      totalled, in an order of 20 items (the way back to the lock page is not timed),
//                      with no history or with 1,000,000 items of stored orders in the item table
// server:0 is the BD folder, server:1 a PostgreSQL server of the benchmark's own on a Unix socket
// (durable writes: fsync on).

#include "app/KWizard.h"
#include "app/SpinField.h"
#include "app/TfmAbout.h"
#include "app/TfmMain.h"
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
#include "pricing/Calculator.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"
#include "text/NumText.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kItems = 20;

PgServer *server()
{
    static PgServer s(PgServer::Durability::Durable);
    return &s;
}

void fill(StoreFixture &s, int profiles)
{
    QList<QVariantList> rows;
    for (int i = 0; i < profiles; ++i)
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
}

// The objects of start-up, in their order, on one store.
struct Window
{
    std::unique_ptr<StoreFixture> store;
    std::unique_ptr<TData> Data;
    std::unique_ptr<TfmMain> fmMain;

    bool open(bool onServer, int profiles, int history = 0)
    {
        store = std::make_unique<StoreFixture>(onServer ? StoreFixture::Kind::Server
                                                        : StoreFixture::Kind::Folder,
                                               onServer ? server() : nullptr);
        if (!store->problem().isEmpty())
            return false;
        fill(*store, profiles);
        if (history > 0) {
            // Stored orders of five items each, numbered from 1, made by the store itself.
            store->exec(
                QStringLiteral(
                    "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < %1) "
                    "INSERT INTO Davirid (ZID, RWidth, RHeigth, RProfil, RPrice) "
                    "SELECT (i - 1) / 5 + 1, 1000 + i % 1000, 1200, 'Профиль 1', 250.5 FROM g")
                    .arg(history));
            store->analyze(); // a server with years of history has its statistics
        }
        fmMain = std::make_unique<TfmMain>();
        auto *fmKarta = new TfmKarta(fmMain.get());
        auto *fmOptions = new TfmOptions(fmMain.get());
        fmOptions->findChild<QLineEdit *>(QStringLiteral("edOpt"))->setText(QStringLiteral("2,5"));
        Data = std::make_unique<TData>();
        if (onServer)
            Data->setServer(store->connInfo());
        else
            store->attach(*Data);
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
            qWarning("the main window was not made active");
        paint();
        return Data->Db.isConnected();
    }
    ~Window()
    {
        if (fmMain)
            fmMain->calculator()->closeOrder();
        fmMain.reset();
        Data.reset();
    }
    // A key as a user gives it: to the window, the focus on `focus`.
    void key(QWidget *focus, Qt::Key k) const
    {
        focus->setFocus();
        QTest::keyClick(fmMain->windowHandle(), k);
    }
    // The window painted: what is pending delivered, then what that posted in turn.
    static void paint()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void toLockPage()
    {
        fmMain->findChild<QAction *>(QStringLiteral("N13"))
            ->trigger(); // "Добавить": back to the profile page
        auto *wizard = fmMain->findChild<KWizard *>(QStringLiteral("KWizard1"));
        wizard->nextButton()->click();
        wizard->nextButton()->click();
        paint();
    }
};

void BM_WidthKeystroke(benchmark::State &state)
{
    Window w;
    if (!w.open(state.range(0) == 1, int(state.range(1)))) {
        state.SkipWithError("the store did not open");
        return;
    }
    SpinField *se = w.fmMain->findChild<SpinField *>(QStringLiteral("seWidth"));
    se->setText(QStringLiteral("1500"));
    int k = 0;
    for (auto _ : state) {
        w.key(se, (k++ & 1) ? Qt::Key_Down : Qt::Key_Up);
        Window::paint();
        benchmark::DoNotOptimize(w.Data->QProfil.currentRow());
    }
    if (w.Data->QProfil.recordCount() == 0)
        state.SkipWithError("the profile filter listed nothing");
}
BENCHMARK(BM_WidthKeystroke)
    ->ArgNames({"server", "profiles"})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 500})
    ->Args({1, 500})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_StoreItem(benchmark::State &state)
{
    Window w;
    if (!w.open(state.range(0) == 1, 100, int(state.range(1)))) {
        state.SkipWithError("the store did not open");
        return;
    }
    Calculator *calc = w.fmMain->calculator();
    for (int i = 0; i < kItems; ++i) {
        calc->beginItem();
        calc->addPendingItem(w.fmMain->calcValues());
    }
    // Once through the pages untimed, so that each pass starts on the lock page as a user would.
    w.toLockPage();
    w.key(w.fmMain->findChild<DbGrid *>(QStringLiteral("dbgLock")), Qt::Key_Return);
    Window::paint();
    const int items = w.Data->QDavirid.recordCount();
    w.toLockPage();
    for (auto _ : state) {
        w.key(w.fmMain->findChild<DbGrid *>(QStringLiteral("dbgLock")),
              Qt::Key_Return); // Finish: store, list, total
        Window::paint();
        state.PauseTiming();
        if (w.Data->QDavirid.recordCount() != items + 1) {
            state.SkipWithError("Finish did not store the item");
            break;
        }
        calc->deleteCurrentItem(); // the new item goes again: every pass meets the same order
        w.toLockPage();
        state.ResumeTiming();
    }
    if (w.Data->QDavirid.recordCount() != items)
        state.SkipWithError("the order did not keep its items");
}
BENCHMARK(BM_StoreItem)
    ->ArgNames({"server", "history"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1000000})
    ->Args({1, 1000000})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CurrencyString() = QStringLiteral("р.");
    return runBenchmarks(argc, argv);
}
