#pragma once

#include "orders/CustomerInput.h"

#include <QString>

#include <functional>

class TData;

// The order being collected, without any window: the mark its unsaved items carry, adding,
// repricing and deleting its items, their list (the data module's QDavirid) and total, and
// storing the order when it is printed, taken back when the print fails. Works on either store
// through the data module; every failure throws AppError with a Russian text.
class OrderSession
{
public:
    explicit OrderSession(TData &data);

    // The mark the order's unsaved items carry in ZID (Connection::sessionOrderMark(): 0 in a
    // BD folder, a negative mark of the session's own on a server).
    qint32 mark() const { return m_mark; }
    void setMark(qint32 mark) { m_mark = mark; }
    // The connection's mark taken as the order's (nothing while not connected).
    void takeMark();
    // Where the data could not be opened (a server that was down at start, or went away and
    // came back), opens it now and takes the mark (also when opening fails after connecting);
    // throws the store's Russian text while it still cannot.
    void ensureOpen();

    // The goods total: the items' sum as last totalled, or the goods price the customer dialog
    // confirmed since.
    double goodsTotal() const { return m_goodsTotal; }
    void setGoodsTotal(double total) { m_goodsTotal = total; }
    // The sum of the items as last totalled (the order page shows it).
    double itemsTotal() const { return m_itemsTotal; }
    // Told the items' sum each time the items are totalled.
    void setTotalShown(std::function<void(double)> show) { m_showTotal = std::move(show); }

    // One item as it is stored.
    struct NewItem
    {
        int width = 0, height = 0;
        QString profile, mechanism, lock;
        QString attributes; // empty: none ticked
        double price = 0.0;
        QString color; // the colour's name (RColor); empty: none chosen
    };
    // Stores an item under the order's mark (not listed yet); on failure nothing is stored.
    void addItem(const NewItem &item);
    // The order's items listed again (after an item was added, or a print or the register
    // moved items), and totalled.
    void reloadItems();
    // Walks the list as it stands for the items' sum: sets both totals and returns the sum.
    double recountTotal();
    // The list's current item: its price changed, or the item deleted (none: nothing happens);
    // the list is read again and totalled.
    void setCurrentItemPrice(double price);
    void deleteCurrentItem();
    // Whether the order is known to hold no items (not connected: nothing is known).
    bool holdsNoItems() const;
    // Deletes the order's items and closes the data, as at close (unless the tables cannot be
    // written: then nothing can be lost, and the data closes); nothing while never opened.
    void discard();

    // The number an order was stored under, and the one the customer dialog gave.
    struct StoredNumber
    {
        qint64 number = 0;
        qint64 asked = 0;
        bool moved() const { return number != asked; }
    };
    // Prints the order stored under a number (its items carry it); throws AppError when the
    // print fails. The view supplies it: the form and the printer are no business of the order.
    using Printer = std::function<void(const StoredNumber &stored)>;
    // Stores the order from the customer dialog's fields with its items, which leave the order
    // being collected, then prints it: a number proposed by the dialog that another seat took
    // meanwhile gives way to the next free one (a typed one is refused). A print that fails takes
    // the store back: the items are the order being collected again, the number stays free, and
    // the print's failure is thrown (with the take-back's, should that fail too). After a print
    // the items are listed and totalled once. An order with no items is refused
    // (emptyOrderText()).
    StoredNumber storeAndPrint(const CustomerInput &customer, const Printer &print);
    static QString emptyOrderText();

private:
    void relist(); // the list re-run as it stands, not totalled
    TData &m_data;
    qint32 m_mark = 0;
    double m_goodsTotal = 0.0;
    double m_itemsTotal = 0.0;
    std::function<void(double)> m_showTotal;
};
