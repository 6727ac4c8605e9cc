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

    // What the window's events do.
    // New dimensions: the area worked out again and the profiles filtered by them.
    void dimensionsChanged(const CalcValues &values);
    // The profile list re-run: every profile, or those the dimensions allow (a failure falls
    // back to every profile).
    void filterProfiles(const CalcValues &values);
    // A shutter is being configured (the profile page entered): the next addPendingItem() adds it.
    void beginItem();
    // The item's mass shown (area × the profile's mass per square metre) and the mechanisms
    // that carry it listed.
    void showMassAndMechanisms(const CalcValues &values);
    // The mechanism list re-run: every mechanism, or those that carry the item's mass.
    void filterMechanisms(const CalcValues &values);
    // The item begun since beginItem() (if any) added to the order, and the order's items listed
    // and totalled.
    void addPendingItem(const CalcValues &values);
    // The order's current item deleted, the items listed and totalled again.
    void deleteCurrentItem();
    // Deletes the order's items (unless the tables cannot be written) and closes the data.
    void closeOrder();

private:
    void openData() { m_order.ensureOpen(); }
    TData &m_data;
    ICalcView &m_view;
    OrderSession m_order;
    bool m_itemPending = false;
    double m_itemPrice = 0.0;
};
