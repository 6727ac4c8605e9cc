#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules that price one shutter, on plain values: no database, no window. The order
// session reads the catalog prices of the current rows and hands them in.
namespace PriceRules {

// A ticked attribute, in the order of the attribute list.
struct PricedAttribute
{
    QString name;         // the whole entry text; two names carry a rule of their own
    double price = 0.0;   // APrice
    bool percent = false; // APercent: the price is a percentage of the price so far
};

struct ItemValues
{
    QString widthText, heightText; // the dimension fields' texts, in millimetres
    QString thresholdText;         // the wholesale threshold in square metres, as typed
    double retailPrice = 0.0;      // PPrice of the current profile, per square metre
    double wholesalePrice = 0.0;   // PPrice2 of the current profile, per square metre
    double mechanismPrice = 0.0;   // MPrice of the current mechanism
    double lockPrice = 0.0;        // LPrice of the current lock
    QList<PricedAttribute> ticked;
};

struct ItemQuote
{
    qint32 width = 0, height = 0; // the dimensions as stored
    double area = 0.0;            // square metres; 0 when a dimension field is empty
    bool areaShown = false; // false when a dimension field is empty: the area label keeps its text
    QString areaText;       // "1,80 кв.м." (when shown)
    double price = 0.0;
    QString attributesText; // "Ручка, Замок, ", cut to the stored size
};

// A dimension field's value: the whole number in its text; anything else (empty text,
// letters, a decimal separator, a number beyond 32 bits) reads as 0, the fields' minimum.
qint32 dimensionValue(const QString &text);
// The area in square metres, or nothing when either text is empty.
std::optional<double> itemArea(const QString &widthText, const QString &heightText);
QString areaText(double area); // "1,80 кв.м."
QString massText(double mass); // "25,20 кг"
// The ticked names, each followed by ", ", cut to the 255 characters an item stores.
QString attributesText(const QStringList &tickedNames);

// The accessories priced by a rule of their own, by the exact name the rule looks for.
QStringList ruleAttributeNames();

// The item's price: the area at the retail price below the threshold and at the wholesale
// price from it on, the mechanism and the lock, then each ticked attribute in list order
// ("Уголок декоративный" per metre of width, "Угловый панправляющие" per square metre, a
// percentage of the price so far, or a plain amount). Throws AppError when the threshold
// is not a number ("'x' is not a valid floating point value").
ItemQuote quoteItem(const ItemValues &values);

} // namespace PriceRules
