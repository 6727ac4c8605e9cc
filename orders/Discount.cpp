/*
 * Turns a discount into a goods price and back, and words the refusal when a typed discount or a
 * price is not acceptable. discountInput() runs discountProblem() on the text first and parses
 * only what passed. discountOf() goes the other way, from price to discount, and
 * discountLimitProblem() builds on it. Nothing is kept between calls.
 */
#include "Discount.h"

#include "base/AppError.h"
#include "text/NumText.h"

#include <QLocale>

#include <cmath>

namespace {
double toKopeck(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}
} // namespace

double discountedPrice(double itemsTotal, double discount, DiscountUnit unit)
{
    // Ten per cent of 2000 takes 200 and leaves 1800; ten as an amount leaves 1990.
    const double amount = unit == DiscountUnit::Percent ? itemsTotal * discount / 100.0 : discount;
    return toKopeck(itemsTotal - amount);
}

double discountOf(double itemsTotal, double goodsPrice)
{
    const double d = toKopeck(itemsTotal - goodsPrice);
    return d > 0 ? d : 0.0;
}

QString discountProblem(const QString &text, DiscountUnit unit, double itemsTotal)
{
    if (text.trimmed().isEmpty())
        return QString();
    double value = 0;
    // Infinity and NaN have to stop here: NaN compares false with everything and would pass the
    // range checks below.
    if (!tryDecimalInput(text.trimmed(), &value) || !std::isfinite(value))
        return QStringLiteral(
                   "В поле «Скидка» не число: «%1». Введите скидку цифрами, например 10 или 1500.")
            .arg(text.trimmed());
    if (value < 0)
        return QStringLiteral("Скидка не может быть меньше нуля: «%1».").arg(text.trimmed());
    if (unit == DiscountUnit::Percent && value > 100)
        return QStringLiteral("Скидка больше 100 %: «%1».").arg(text.trimmed());
    if (unit == DiscountUnit::Amount && toKopeck(value) > toKopeck(itemsTotal))
        return QStringLiteral("Скидка %1 больше суммы изделий %2.")
            .arg(generalText(value, 10), generalText(itemsTotal, 10));
    return QString();
}

double discountInput(const QString &text, DiscountUnit unit, double itemsTotal)
{
    const QString problem = discountProblem(text, unit, itemsTotal);
    if (!problem.isEmpty())
        throw AppError(problem);
    return text.trimmed().isEmpty() ? 0.0 : decimalInput(text.trimmed());
}

QString discountLimitProblem(double itemsTotal,
                             double goodsPrice,
                             std::optional<double> limitPercent)
{
    if (!limitPercent || itemsTotal <= 0)
        return QString();
    // With 999.99 and a limit of 10 per cent, the limit's amount is 99.999, rounded to 100.00. The
    // price after that discount is 899.99, so the discount read back is also 100.00 and passes;
    // against the unrounded limit it would be refused.
    const double discount = discountOf(itemsTotal, goodsPrice);
    // The limit's own amount, to the kopeck: a discount of exactly the limit is allowed.
    if (discount <= toKopeck(itemsTotal * *limitPercent / 100.0))
        return QString();
    const double percent = discount / itemsTotal * 100.0;
    return QStringLiteral(
               "Скидка %1 (%2 % от суммы изделий) больше разрешённой: не более %3 %. "
               "Уменьшите скидку или измените наибольшую скидку в «Настройки» → «Параметры».")
        .arg(generalText(discount, 10),
             QLocale().toString(percent, 'f', 1),
             generalText(*limitPercent, 10));
}
