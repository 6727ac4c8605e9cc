#pragma once

#include "ICalcView.h"

class TData;

// Pricing of one shutter and the item list of the current order: the operations and event
// handlers of the calculator window that carry rules, reading the window through ICalcView.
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
    double CalcArea();
    double CalcPrice();
    double CalcOrderTotal();
    void AddItem();
    void ChangeItemPrice();

    // Event handlers.
    void seWidthChange();
    void cbAllClick();
    void KWizardInteriorPage1EnterPage(); // sets ItemPending
    void KWizardInteriorPage2EnterPage();
    void cbAllMexClick();
    void KWizardInteriorPage5EnterPage();
    void SpeedButton3Click();
    void N14Click() { ChangeItemPrice(); }
    void DBGrid1DblClick() { ChangeItemPrice(); }
    void FormCloseQuery(); // deletes the order's items (unless the tables cannot be written), closes the data

private:
    void refreshTotal();
    TData &m_data;
    ICalcView &m_view;
};
