#pragma once

#include <QtGlobal>

class Database;
class QWidget;
class TfmPrint;

// Prints the production sheet «Заявка в цех» of order `number` (OrderRegister::kCurrentOrder:
// the order being collected) from the store of `db`, through the printer settings `print`
// keeps for the run: printing to a file asks for the file's name first (a cancel prints
// nothing) and tells where it went. An order without items prints nothing (throws).
void printWorkshopSheet(TfmPrint &print, Database &db, qint64 number, QWidget *parent);

// The text an order without items gives instead of a sheet.
QString emptyWorkshopSheetText();
