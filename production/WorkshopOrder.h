#pragma once

#include "CutList.h"

#include <QDate>
#include <QList>
#include <QString>

// What the workshop's sheet of an order prints: plain values, gathered from the store by the
// orders room and laid out by the report room.
namespace Production {

enum class ControlSide { Unknown, Left, Right };

// One item as the workshop makes it.
struct WorkshopItem
{
    int width = 0;                                       // mm
    int height = 0;                                      // mm
    QString profile, color, mechanism, lock, attributes; // as the item names them
    ControlSide side = ControlSide::Unknown;
    CutList cut; // from the profile's geometry; lines it cannot give are empty
};

struct WorkshopOrder
{
    qint64 number = 0; // 0: the order being collected, not stored yet
    QString customer;  // the customer as the order stores them (surname first)
    QDate due;         // the deadline; null: none given
    QList<WorkshopItem> items;
};

} // namespace Production
