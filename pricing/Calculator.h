#pragma once

#include "ICalcView.h"

#include "orders/OrderSession.h"

class TData;

// The item being priced, for the order being collected: the operations and event handlers of
// the calculator window that carry rules. Each handler gets the window's values as they are when
// it runs, reads the catalog prices from the current rows of the data module's queries, prices
// through PriceRules and writes its texts back through ICalcView. The order's items, mark and
// totals are its OrderSession's.
class Calculator
{
public:
    Calculator(TData &data, ICalcView &view);

    // The order being collected: its mark, items and totals.
    OrderSession &order() { return m_order; }
    const OrderSession &order() const { return m_order; }
    // A shutter has been configured since the profile page was entered.
    bool itemPending() const { return m_itemPending; }
    // The price last worked out.
    double itemPrice() const { return m_itemPrice; }

    // Operations.
    double CalcArea(const CalcValues &values);
    double CalcPrice(const CalcValues &values);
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
    void openData() { m_order.ensureOpen(); }
    TData &m_data;
    ICalcView &m_view;
    OrderSession m_order;
    bool m_itemPending = false;
    double m_itemPrice = 0.0;
};
