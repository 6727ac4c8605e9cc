#pragma once

#include <QDate>
#include <QString>

// What the customer-details dialog gives the print command: the fields as typed.
struct CustomerInput
{
    QString orderNumber;
    QString name;
    QString address;
    QString telephone;
    QDate deadline;
    QString goodsPrice;
    QString advance;
    QString delivery;
    // The order number is the one the customer dialog proposed for a new order, left as it was:
    // when another seat stores that number first, the order takes the next free one. A number
    // the salesperson typed is refused instead.
    bool numberProposed = false;
    // The order number as the dialog checked it on OK (OrderRegister::numberFromText()); 0 where
    // nobody checked it (no register to check it against): then it is read from its text when
    // the order is stored.
    qint64 checkedNumber = 0;
    // The discount: the items' sum less the goods price, in money (0: none), and the per cent
    // it was given as (0: given as an amount, or by changing the goods price).
    double discount = 0;
    double discountPercent = 0;
};
