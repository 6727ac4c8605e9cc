/*
 * Builds the calculator's windows and its data module and joins them. The main window comes first
 * because the others are its children; the data module follows, since the catalog editors and the
 * print holder take it in their constructors. attach() comes last because it needs them all.
 */
#include "StartUp.h"

#include "TfmAbout.h"
#include "dialogs/TfmKarta.h"

#include "base/ErrorGuard.h"
#include "data/SettingsStore.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

CalculatorObjects createCalculatorObjects(const QString &executableFile)
{
    CalculatorObjects o;
    o.fmMain = std::make_unique<TfmMain>();
    TfmMain *fmMain = o.fmMain.get();
    auto *fmKarta = new TfmKarta(fmMain);
    auto *fmOptions = new TfmOptions(fmMain);
    // A failure here is handled on the spot, so the remaining objects are still created.
    guarded([fmOptions] { fmOptions->loadSettings(); });
    o.Data = std::make_unique<TData>();
    TData *Data = o.Data.get();
    if (!executableFile.isEmpty())
        Data->setExecutableFile(executableFile);
    guarded([Data] { Data->setServer(SettingsStore().server()); });
    auto *fmProfil = new TfmProfil(Data, fmMain);
    auto *fmMex = new TfmMex(Data, fmMain);
    auto *fmLock = new TfmLock(Data, fmMain);
    auto *fmAtributs = new TfmAtributs(Data, fmMain);
    auto *fmPrint = new TfmPrint(Data, fmMain);
    auto *fmIn = new TfmIn(fmMain);
    // The limit is asked from the options dialog at each call, so a changed setting needs no
    // passing on.
    fmIn->setDiscountLimit([fmOptions] { return fmOptions->maxDiscountPercent(); });
    auto *fmAbout = new TfmAbout(fmMain);
    fmMain->attach(
        {Data, fmKarta, fmOptions, fmProfil, fmMex, fmLock, fmAtributs, fmPrint, fmIn, fmAbout});
    return o;
}
