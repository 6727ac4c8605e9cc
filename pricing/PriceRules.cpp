#include "PriceRules.h"

#include "text/NumText.h"

#include <QLocale>

namespace PriceRules {

namespace {

// The attributes priced by their own rule, matched against the whole entry text exactly.
const QString kCornerTrim = QStringLiteral("Уголок декоративный");    // per metre of width
const QString kCornerGuide = QStringLiteral("Угловый панправляющие"); // per square metre

constexpr int kAttributeTextSize = 255; // RAtributs is text(255)

// The wholesale threshold in square metres. The settings keep it as it was typed, with the
// decimal separator of the system it was typed on ("2,5" on a Russian one, "2.5" on a C or
// English one); whichever of the two it has reads on every system. Any other text fails with
// the number conversion's error.
double thresholdValue(const QString &text)
{
    const QLocale locale;
    double value = 0;
    if (tryDecimalInput(text, &value, locale))
        return value;
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('.')}) {
        if (separator == locale.decimalPoint() || text.count(separator) != 1)
            continue;
        QString other = text;
        other.replace(separator, locale.decimalPoint());
        if (tryDecimalInput(other, &value, locale))
            return value;
    }
    return decimalInput(text, locale); // throws the conversion error for the text as typed
}

} // namespace

qint32 dimensionValue(const QString &text)
{
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

std::optional<double> itemArea(const QString &widthText, const QString &heightText)
{
    // Only an empty text means no area; "abc" or "0" still yields 0.0, which quoteItem() marks as
    // shown.
    if (widthText.isEmpty() || heightText.isEmpty())
        return std::nullopt;
    // 64-bit product: the fields admit 100000000 x 100000000 square millimetres.
    const qint64 squareMm = qint64(dimensionValue(widthText)) * qint64(dimensionValue(heightText));
    // 1200 x 1500 mm gives 1800000, hence 1.8.
    return double(squareMm) / 1000000.0;
}

QString areaText(double area)
{
    return fixedText(area, 10, 2) + QStringLiteral(" кв.м.");
}

QString massText(double mass)
{
    return fixedText(mass, 10, 2) + QStringLiteral(" кг");
}

QStringList ruleAttributeNames()
{
    return {kCornerTrim, kCornerGuide};
}

QString attributesText(const QStringList &tickedNames)
{
    QString text;
    for (const QString &name : tickedNames)
        text += name + QStringLiteral(", ");
    // The cut counts characters, so it may fall inside a name.
    return text.left(kAttributeTextSize);
}

ItemQuote quoteItem(const ItemValues &values)
{
    const double threshold = thresholdValue(values.thresholdText);

    ItemQuote q;
    q.width = dimensionValue(values.widthText);
    q.height = dimensionValue(values.heightText);
    const std::optional<double> area = itemArea(values.widthText, values.heightText);
    q.areaShown = area.has_value();
    q.area = area.value_or(0.0);
    if (q.areaShown)
        q.areaText = areaText(q.area);

    // Retail below the threshold, wholesale from it on.
    const double profilPrice = threshold > q.area ? values.retailPrice : values.wholesalePrice;
    double price = q.area * profilPrice;
    price += values.mechanismPrice;
    price += values.lockPrice;

    QStringList names;
    for (const PricedAttribute &a : values.ticked) {
        if (a.name == kCornerTrim)
            price += a.price * q.width / 1000.0;
        else if (a.name == kCornerGuide)
            price += a.price * q.area;
        else if (a.percent)
            price += a.price * price / 100.0;
        else
            price += a.price;
        names.append(a.name);
    }
    q.price = price;
    q.attributesText = attributesText(names);
    return q;
}

} // namespace PriceRules
