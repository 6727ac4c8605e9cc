#pragma once

#include <QDate>
#include <QString>

class BandReport;

// The order form: builds the bands and elements of the firm's A4 order form into a report.
// Every element carries its design name, position, size, font and placeholder text.
void buildOrderForm(BandReport &report);

// Height of the summary band (mm): the five money lines and the total in words.
inline constexpr double kSummaryHeight = 30.5;

// The line under the money lines: "Сумма прописью: " and the amount in words.
QString sumInWordsText(double amount);

// The placeholder of the order-number, customer and deadline lines: a run of underscores.
QString underscores(int count);

// What the customer-details dialog gives the print command.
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
};

// Writes the customer's details and the money lines into the order form, in this order:
// order number (both lines, unless the text is exactly "0"), name, address and telephone
// (each unless empty), deadline, goods and delivery lines, total (goods + delivery) in figures
// and in words, advance,
// remainder (delivery + orderTotal - advance), report title. A text that is not a number
// stops the writing at its step with the conversion error; what was written stays.
void writeCustomerDetails(BandReport &form, const CustomerInput &in, double orderTotal,
                          const QString &currencySuffix);
