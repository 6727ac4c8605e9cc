#pragma once

#include "RowSource.h"

#include "production/WorkshopOrder.h"

class BandReport;

// The production sheet «Заявка в цех» of one order, for the workshop: A4, the order's number,
// the customer and the dates on top, then one boxed block per item with its sizes, catalog
// choices, the cut list and the curtain's mass, and the shutter's drawing beside it. A line the
// profile's geometry cannot give reads «нет данных»; a value the order does not hold yet (its
// number before it is stored, the installation date, the control side) is a blank to fill by
// hand.
namespace ProductionSheet {

// Builds the sheet's bands and elements into `report`.
void build(BandReport &report);

// Writes the order's lines (number, customer, deadline) and the report's title.
void writeOrder(BandReport &report, const Production::WorkshopOrder &order);

// The rows of the items' blocks, one per item, numbered from 1.
ListRowSource rows(const Production::WorkshopOrder &order);

// The blank the sheet prints for a value to be filled in by hand.
QString blank(int length = 20);

} // namespace ProductionSheet
