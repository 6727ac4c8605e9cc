#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

#include <utility>

class QSqlDatabase;
class Database;

// The header of a stored order: what the order form printed.
struct OrderHeader
{
    qint64 number = 0;
    QString name, address, telephone;
    QDate taken, due;
    double price = 0.0; // goods
    double delivery = 0.0;
    double advance = 0.0;
    double remainder = 0.0;
};

// Where an order stands (OrderProgress keeps its dated history); the codes are stored.
enum class OrderStatus {
    Quote = 0,        // Расчёт: a price for the customer to think over
    Accepted = 1,     // Принят: printed, the advance taken
    Measuring = 2,    // Замер
    InProduction = 3, // В производстве
    Ready = 4,        // Готов
    Installed = 5,    // Установлен
    Closed = 6        // Закрыт: installed and paid
};

// One line of the register.
struct OrderSummary
{
    OrderHeader header;
    double costPrice = 0.0;
    // The order's status now, and the history row that set it (0: none, an order stored before
    // statuses were kept, which counts as accepted).
    OrderStatus status = OrderStatus::Accepted;
    qint64 statusChange = 0;
    double total() const { return header.price + header.delivery; }
    // What an order left half-done holds only part of (a store or delete that an earlier
    // version of the program had cut off between the two tables): its items, or its row. An
    // order without its row has only its number, and as price the sum of its items' prices.
    enum class Missing { Nothing, Items, Row };
    Missing missing = Missing::Nothing;
    bool incomplete() const { return missing != Missing::Nothing; }
};

// One item of a stored order.
struct OrderItem
{
    qint64 id = 0;
    int width = 0, height = 0;
    QString profile, mechanism, lock, attributes, color;
    double price = 0.0;
};

// The order register over the tables Zakaz (one row per stored order) and Davirid (items;
// an order's items carry its number in ZID, the items of the order being collected carry the
// session's mark: 0 in a BD folder, a negative mark of the session's own on a server, where
// several seats share the tables).
// Widgetless; runs bound statements on the connection of `db`, which is opened first (again,
// when the server ended its session) as for the tables.
// Every failure throws AppError with a Russian text and leaves the tables as they were.
class OrderRegister
{
public:
    explicit OrderRegister(Database &db);

    // Stands for the order being collected wherever an order number is asked for.
    static constexpr qint64 kCurrentOrder = 0;
    // The mark its items carry in ZID (Connection::sessionOrderMark()).
    qint64 currentOrder() const;

    // The one reading of an order number given as text (typed into the customer dialog): a
    // whole number above 0, spaces around it ignored. Throws the Russian text otherwise, the one
    // every refused number gets (requireOrderNumber()).
    static qint64 numberFromText(const QString &text);
    static void requireOrderNumber(qint64 number);
    // What a number that another order holds is refused with.
    static QString takenNumberText(qint64 number);

    // One more than the highest number in use (orders, and items of an interrupted store),
    // 1 for an empty register.
    qint64 nextFreeNumber() const;
    // Whether `number` is stored as an order other than `ownNumber` (the order being printed
    // again; 0 when it was never stored).
    bool numberBelongsToOtherOrder(qint64 number, qint64 ownNumber = kCurrentOrder) const;
    bool contains(qint64 number) const;

    // What storing a new order does with a number that another order holds: refuse it, or
    // (a number proposed to the user and taken by another seat meanwhile) store the order
    // under the next free number.
    enum class TakenNumber { Refuse, TakeNext };
    static constexpr int kStoreAttempts = 50;

    // Stores an order: its Zakaz row (inserted, or updated when `fromNumber` or the number is
    // stored already as this order) and its items, those carrying `fromNumber` (kCurrentOrder:
    // the session's mark), given the order's number; all or nothing. Refuses a number below 1
    // and one that belongs to another order (or, with TakeNext for an order not stored yet,
    // takes the next free number; on a server the unique index on ZNumber turns away a number
    // another seat stores at the same moment). Returns the number stored.
    qint64 storeOrder(const OrderHeader &header,
                      qint64 fromNumber = kCurrentOrder,
                      TakenNumber taken = TakenNumber::Refuse);

    // Only the orders with this status now, in search() and searchWindow() (none: every order).
    void setStatusFilter(std::optional<OrderStatus> status) { m_statusFilter = status; }

    // The orders whose number equals `text` or whose customer name or telephone contains it
    // (letter case ignored), taken within [from, to] (a null date leaves that end open), newest
    // (highest number) first, those left half-done among them (OrderSummary::missing; one
    // without its row is found by its number, and by no period), at most `limit` of them and only those numbered below `below`
    // (0: no bound). Reads window after window until `limit` orders are found or the history
    // ends.
    QList<OrderSummary> search(const QString &text,
                               const QDate &from = {},
                               const QDate &to = {},
                               int limit = 200,
                               qint64 below = 0) const;

    // One step of a search, for a view that reads as it scrolls: looks at no more than the
    // `scan` newest orders numbered below `below` (0: no bound) and returns those of them that
    // match, at most `limit`, so that a step costs the same however long the history is.
    // Where the BD folder's search index answers the text, a step with the default window
    // looks over the whole history at once: the index finds the matches without the orders
    // being read one by one.
    struct Window
    {
        QList<OrderSummary> orders;
        qint64 continueBelow = 0; // where the next step starts; 0: no older order is left
    };
    static constexpr int kScanWindow = 2000;
    Window searchWindow(const QString &text,
                        const QDate &from,
                        const QDate &to,
                        int limit,
                        qint64 below,
                        int scan = kScanWindow) const;
    // The orders with something left to pay (ZOstatok above 0), the oldest (lowest number) first.
    QList<OrderSummary> withRemainder() const;
    // The items of order `number` (kCurrentOrder: the order being collected), in the order
    // they were added.
    QList<OrderItem> items(qint64 number) const;
    // The stored order `number`, also one left half-done; throws when there is none.
    OrderSummary order(qint64 number) const;

    // A payment in cash today (OrderProgress::recordPayment()): the advance grows and the
    // remainder shrinks by `amount` (above 0, at most the remainder); refused for items without
    // an order row. Returns the order as now stored.
    OrderSummary recordPayment(qint64 number, double amount);
    // The order's items added to the order being collected (the session's mark), with their
    // stored prices.
    // Returns how many were added.
    int copyIntoCurrent(qint64 number);
    // Deletes the order and its items (what there is of them, for one left half-done).
    void deleteOrder(qint64 number);
    // Takes back the store of a new order that was then not printed: its row goes and its
    // items carry `backTo` (kCurrentOrder: the session's mark) again, keeping their order; all
    // or nothing.
    void withdrawOrder(qint64 number, qint64 backTo = kCurrentOrder);

    // Unsaved items that seats which ended without closing (killed, or their computer went
    // down) left on a server under marks that no live session holds; none in a BD folder, where
    // the items of an earlier run are the order being collected anyway.
    int abandonedItemCount() const;
    // Those items added to the order being collected (the session's mark), keeping their
    // order and prices. Returns how many were added.
    int takeAbandonedItems();

    // Customers of earlier orders whose name starts with `prefix` (letter case ignored), each
    // name once with the address and telephone of its latest order; at most `limit`.
    QList<OrderHeader> customers(const QString &prefix, int limit = 20) const;

    // Creates the register's indexes where the tables were made before they existed, in the
    // store's own dialect; writes nothing when they are there.
    void ensureIndexes();

private:
    QSqlDatabase live() const;       // the connection, opened again first where it was found broken
    qint64 firstFree() const;        // nextFreeNumber() on the session as it is
    bool holds(qint64 number) const; // contains() on the session as it is
    // The marks of unsaved items other than this session's, with how many items each holds.
    QList<std::pair<qint32, int>> otherMarks() const;
    static bool isStoredNumber(qint64 number); // an order's number, not a mark of unsaved items
    static QVariant itemMark(qint64 number);   // a number or mark as bound to ZID
    bool hasItems(qint64 number) const;
    // "the column holds the text" in the store's dialect, and the value bound for it.
    QString textMatch(const QString &column, bool anywhere) const;
    QVariant textPattern(const QString &text, bool anywhere) const;
    // The server's trigram indexes for the search: added where the server allows, and
    // whether they are there (asked once).
    void addServerTrigramIndexes();
    bool serverTrigramIndexes() const;
    mutable std::optional<bool> m_serverTrigram;
    std::optional<OrderStatus> m_statusFilter;
    // "SELECT" and the columns readSummary() reads.
    QString summarySelect() const;
    Database &m_db;
};
