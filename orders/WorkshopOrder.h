#pragma once

#include "production/WorkshopOrder.h"

#include <optional>

class Database;

// The workshop's view of an order, read from the store of `db` (either store), widgetless.
namespace WorkshopOrders {

// How `profile` (a profile's name, as the items and the profile table hold it) is built: its
// row of the geometry table and its rows of the box table. None when the geometry table holds
// no row for it (or the store lacks the table): then no cut length can be given. Throws
// AppError when the store cannot be read.
std::optional<Production::ProfileGeometry> profileGeometry(Database &db, const QString &profile);

// The mass of one square metre of the profile (PMas); none when no profile of that name is
// stored or it gives none.
std::optional<double> profileMass(Database &db, const QString &profile);

// The order `number` (OrderRegister::kCurrentOrder: the order being collected, which has no
// number, customer nor deadline yet) with its items and each item's cut list. Throws AppError
// with a Russian text when it cannot be read, and for a number that is not stored.
Production::WorkshopOrder workshopOrder(Database &db, qint64 number);

} // namespace WorkshopOrders
