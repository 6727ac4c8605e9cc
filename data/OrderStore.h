#pragma once

#include <QDate>
#include <QString>

class Database;

// What an order holds besides its items.
struct OrderRecord
{
    QString name, address, telephone;
    QDate taken, due;
    double price = 0.0, advance = 0.0, remainder = 0.0, costPrice = 0.0, delivery = 0.0;
};

// Stores an order in Zakaz under the next order number (one more than the highest stored)
// and gives it the session's unsaved items (those under `sessionMark`); returns the number.
// Seats storing at the same moment get numbers of their own: on a server the number is
// unique, and a number another seat took meanwhile is given up for the next one. On a server
// the order and its items are stored in one transaction; in a BD folder, where each write
// touches one table file, the order is stored first and then the items move to it, so that an
// interruption leaves the items unsaved, never lost. Throws AppError.
qint32 storeOrder(Database &db, qint32 sessionMark, const OrderRecord &order);
