#pragma once

#include "orders/OrderRegister.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Database;

// What became of a stored order, step by step: its statuses with a dated history, and its
// payments as dated rows, in tables of their own (ZakazStatus, ZakazPay) beside the six.
// The order's row keeps ZAvans as the sum of its payments not cancelled and ZOstatok as what
// is left to pay; both change in the same transaction as the payments.
// Every change of one user action is one transaction; a change that another seat made to the
// same order since the caller read it refuses the action (the caller reads the order again).
// Every failure throws AppError with a Russian text and leaves the tables as they were.
class OrderProgress
{
public:
    explicit OrderProgress(Database &db);

    static QList<OrderStatus> orderStatuses(); // Принят … Закрыт, in their order
    static QString statusText(OrderStatus status);

    struct StatusChange
    {
        qint64 id = 0;
        OrderStatus status = OrderStatus::Accepted;
        QDateTime when;
        QString seat;
    };
    // The order's statuses, the oldest first. An order stored before statuses were kept has
    // none and counts as accepted.
    QList<StatusChange> history(qint64 number) const;
    // Sets the order's status; `seen` is the order as the caller read it (its statusChange).
    // An installed order with nothing left to pay closes by itself. Returns the order as stored.
    OrderSummary setStatus(const OrderSummary &seen, OrderStatus status);

    enum class PaidBy { Cash = 0, Card = 1, Transfer = 2 };
    static QString paidByText(PaidBy how);
    struct Payment
    {
        qint64 id = 0; // 0: the advance of an order stored before payments were kept
        QDate date;
        double amount = 0.0;
        PaidBy how = PaidBy::Cash;
        QString note;
        QDateTime when;
        QString seat;
        bool cancelled = false;
        QDateTime cancelledWhen;
        QString cancelledSeat;
    };
    // The order's payments, the oldest first, the cancelled ones among them.
    QList<Payment> payments(qint64 number) const;
    struct NewPayment
    {
        QDate date;
        double amount = 0.0; // above 0, at most the remainder
        PaidBy how = PaidBy::Cash;
        QString note;
    };
    // A payment of the order `seen` (as the caller read it). Returns the order as stored.
    OrderSummary recordPayment(const OrderSummary &seen, const NewPayment &payment);
    // Cancels a payment (kept as cancelled): the sum paid shrinks, the remainder grows, and a
    // closed order is installed again. Returns the order as stored.
    OrderSummary cancelPayment(const OrderSummary &seen, qint64 paymentId);

    // The orders with something left to pay, the oldest first, and what is left in all.
    struct Debtors
    {
        QList<OrderSummary> orders;
        double total = 0.0;
    };
    Debtors debtors() const;

    // The seat a change is written by: the computer's name.
    static QString seat();
    // Whether the store holds the tables (a folder that cannot be written may lack them).
    bool kept() const;

    // Within a transaction of the caller (OrderRegister storing a new order): the order's first
    // status, and its advance as its first payment.
    static void writeFirstSteps(
        const Database &db, qint64 number, const QDate &taken, double advance, const QString &what);
    // Within a transaction: an order's steps go with it (its store taken back, or it is deleted).
    static void eraseSteps(const Database &db, qint64 number, const QString &what);
    // Within a transaction: the order's advance changed when it was stored again, kept as a
    // payment of the difference.
    // Within a transaction: an order stored again under another number takes its steps along.
    static void moveSteps(const Database &db, qint64 from, qint64 to, const QString &what);
    static void writeAdvanceChange(
        const Database &db, qint64 number, double before, double now, const QString &what);
    static bool kept(const Database &db);

private:
    Database &m_db;
};
