#pragma once

#include "orders/StoredOrder.h"
#include "report/OrderForm.h"

class Database;
class QWidget;
class TfmPrint;

// Printing a kept order through the print command's form and printer; storing it and the
// customer dialog's fields it is stored from are orders/StoredOrder.h.

// Prints the form of `print` as its texts stand, with the items of the stored order `number`
// as its rows, through the kept printer settings.
void printStoredItems(TfmPrint &print, Database &db, qint64 number, QWidget *parent);

// Prints a stored order again through the form of `print` with its kept printer settings:
// the order's own header texts and items. The form's customer lines are put back as they were
// afterwards, so that the order being collected prints as before.
void reprintStoredOrder(TfmPrint &print, Database &db, qint64 number, QWidget *parent);
