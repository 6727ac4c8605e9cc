#pragma once

#include "ICalcView.h"

class TData;

// The order being collected: the operations and event handlers of the calculator window that
// carry rules. Each handler gets the window's values as they are when it runs, reads the
// catalog prices from the current rows of the data module's queries, prices through
// PriceRules and writes its texts back through ICalcView.
class Calculator
{
public:
    Calculator(TData &data, ICalcView &view);

    // Program-wide state.
    bool ItemPending = false; // a shutter has been configured since the profile page was entered
    double ItemPrice = 0.0;   // the price last worked out
    double OrderTotal = 0.0;  // the goods total; the customer dialog may overwrite it
    double ItemsTotal = 0.0;  // the sum of the items as last worked out (the order page shows it)
    qint32 CurrentZID = 0;    // the order whose items are collected

    // Operations.
    double CalcArea(const CalcValues &values);
    double CalcPrice(const CalcValues &values);
    double CalcOrderTotal();
    void AddItem(const CalcValues &values);
    void ChangeItemPrice();
    void reloadItems(); // the order's items listed again (e.g. after a print took them), and their total

    // Event handlers.
    void seWidthChange(const CalcValues &values);
    void cbAllClick(const CalcValues &values);
    void KWizardInteriorPage1EnterPage(); // sets ItemPending
    void KWizardInteriorPage2EnterPage(const CalcValues &values);
    void cbAllMexClick(const CalcValues &values);
    void KWizardInteriorPage5EnterPage(const CalcValues &values);
    void SpeedButton3Click();
    void N14Click() { ChangeItemPrice(); }
    void DBGrid1DblClick() { ChangeItemPrice(); }
    void FormCloseQuery(); // deletes the order's items (unless the tables cannot be written), closes the data

private:
    void refreshTotal();
    // Where the data could not be opened (a server that was down at start, or went away and
    // came back), opens it now, the order's items under the session's mark; throws the
    // store's Russian text while it still cannot.
    void openData();
    TData &m_data;
    ICalcView &m_view;
};
