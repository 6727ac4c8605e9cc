#pragma once

#include "orders/CustomerInput.h"

#include <QDate>
#include <QString>
#include <QStringList>

class BandReport;

// The order form: builds the bands and elements of the firm's A4 order form into a report.
// Every element carries its design name, position, size, font and placeholder text.
void buildOrderForm(BandReport &report);

// Lays out an order form of one row and paints its first page on a device of `dpi` dots per
// inch, so that what a first preview needs (the form's fonts on the measuring devices and on
// the screen, its pictures) is at hand: for a program that has time to spare before then.
void prepareOrderForm(double dpi);

// Height of the summary band (mm): the five money lines and the total in words.
inline constexpr double kSummaryHeight = 30.5;

// The line under the money lines: "Сумма прописью: " and the amount in words.
QString sumInWordsText(double amount);

// The placeholder of the order-number, customer and deadline lines: a run of underscores.
QString underscores(int count);

// Writes the customer's details and the money lines into the order form, in this order:
// order number (both lines, unless the text is exactly "0"), name, address and telephone
// (each unless empty), deadline, goods and delivery lines, the discount's line (with a
// discount: the goods line then shows the items' sum, goods price + discount), total
// (goods + delivery) in figures and in words, advance,
// remainder (delivery + orderTotal - advance), report title. A text that is not a number
// stops the writing at its step with the conversion error; what was written stays.
void writeCustomerDetails(BandReport &form,
                          const CustomerInput &in,
                          double orderTotal,
                          const QString &currencySuffix);

// The discount's line «Скидка:» between the goods and the delivery lines: shown, the lines
// below it move down by one row and the summary grows by as much; hidden, the summary is as
// designed. Its texts are writeCustomerDetails()'s.
void showDiscountLine(BandReport &form, bool shown);

// The form's order lines (number, customer, deadline, money) and its title put back as the
// blank form has them: what the form shows for an order not printed yet.
void blankOrderTexts(BandReport &form);

// The order lines and title of a form, kept to be put back after a print of another order.
class KeptOrderTexts
{
public:
    explicit KeptOrderTexts(BandReport &form);
    ~KeptOrderTexts();
    KeptOrderTexts(const KeptOrderTexts &) = delete;
    KeptOrderTexts &operator=(const KeptOrderTexts &) = delete;

private:
    BandReport &m_form;
    QString m_title;
    QStringList m_texts;
};
