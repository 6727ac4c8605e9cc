#pragma once

#include "report/PageSet.h"

class QPrinter;
class QWidget;

// Whether `printer` can print now: a print queue exists, or the printer writes a PDF file
// that has been named. The text explains what to do when it cannot.
bool printerAvailable(const QPrinter &printer);
QString noPrinterText();

// A printer set up while no print queue existed falls back to writing PDF without a file;
// once queues exist it is pointed at the default queue.
void attachDefaultQueue(QPrinter &printer);

// Sends a page set to the printer: the whole paper is the page (the report keeps its own
// margins), A4 in the page set's orientation, the chosen page range and copies, the page
// set's title as the job's document name. Shows a progress window over `parent` while it
// prints. Throws AppError when printing cannot start.
void printPageSet(const PageSet &pages, QPrinter &printer, QWidget *parent);
