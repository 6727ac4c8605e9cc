#include "AppErrorSink.h"
#include "TfmAbout.h"
#include "dialogs/TfmKarta.h"
#include "TfmMain.h"

#include "data/ErrorGuard.h"
#include "data/SettingsStore.h"
#include "data/TData.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char *argv[])
{
    // 1. The application object.
    QApplication app(argc, argv);
    setUpApplication();
    installAppErrorSink();

    // 2. The eleven objects, in this order, once for the whole run. The data module outlives
    // the windows bound to it; the other windows belong to the main window.
    std::unique_ptr<TData> Data;
    auto fmMain = std::make_unique<TfmMain>();
    auto *fmKarta = new TfmKarta(fmMain.get());
    auto *fmOptions = new TfmOptions(fmMain.get());
    guarded([fmOptions] { fmOptions->loadSettings(); });
    Data = std::make_unique<TData>();
    guarded([&Data] { Data->setServer(SettingsStore().server()); });
    auto *fmProfil = new TfmProfil(Data.get(), fmMain.get());
    auto *fmMex = new TfmMex(Data.get(), fmMain.get());
    auto *fmLock = new TfmLock(Data.get(), fmMain.get());
    auto *fmAtributs = new TfmAtributs(Data.get(), fmMain.get());
    auto *fmPrint = new TfmPrint(Data.get(), fmMain.get());
    auto *fmIn = new TfmIn(fmMain.get());
    auto *fmAbout = new TfmAbout(fmMain.get());
    fmMain->attach({Data.get(), fmKarta, fmOptions, fmProfil, fmMex, fmLock, fmAtributs, fmPrint, fmIn, fmAbout});

    // 3. Showing the main window opens the data.
    fmMain->show();

    // Start-up timing: end right after the main window was shown with the data open.
    if (qEnvironmentVariableIntValue("SHUTTER_STARTUP_EXIT") == 1)
        QTimer::singleShot(0, &app, [&app] { app.exit(0); });

    // 4. The message loop runs until the main window closes.
    const int rc = app.exec();
    fmMain.reset();
    return rc;
}
