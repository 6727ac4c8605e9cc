#pragma once

#include "TfmMain.h"

#include "data/TData.h"

#include <memory>

// The objects of the calculator, created once at start-up in their order: the main window,
// the order-register window, the settings dialog (which loads the settings), the data module,
// the four catalog editors, the order-form holder, the customer dialog and the About box.
// The data module outlives the windows bound to it; the other windows belong to the main
// window.
struct CalculatorObjects
{
    std::unique_ptr<TData> Data;
    std::unique_ptr<TfmMain> fmMain;

    CalculatorObjects() = default;
    CalculatorObjects(CalculatorObjects &&) = default;
    CalculatorObjects &operator=(CalculatorObjects &&) = default;
    ~CalculatorObjects() { fmMain.reset(); } // the windows go before the data module
};

// `executableFile`: the file beside whose folder "BD" lies (empty: the running program's).
CalculatorObjects createCalculatorObjects(const QString &executableFile = {});
