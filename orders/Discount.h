#pragma once

#include <QString>

#include <optional>

// The discount of an order: given in the customer dialog as a per cent of the items' sum or as
// an amount, it makes the goods price (Zakaz's ZPrice); stored as that price, the discount
// is read back as the items' sum less the goods price (discountOf()).
enum class DiscountUnit { Percent, Amount };

// The goods price a discount leaves of the items' sum, to the kopeck.
double discountedPrice(double itemsTotal, double discount, DiscountUnit unit);
// The discount a goods price gives against the items' sum, to the kopeck (0 where the price is
// not below the sum).
double discountOf(double itemsTotal, double goodsPrice);
// What is wrong with a discount typed as `text` (empty: nothing; an empty field is no
// discount): not a number, below 0, above 100 per cent, above the items' sum.
QString discountProblem(const QString &text, DiscountUnit unit, double itemsTotal);
// The discount typed as `text` (an empty field: 0); throws AppError with discountProblem().
double discountInput(const QString &text, DiscountUnit unit, double itemsTotal);
// What refuses a goods price whose discount goes beyond the salesperson's limit, in per cent of
// the items' sum (empty: within the limit, or no limit).
QString discountLimitProblem(double itemsTotal,
                             double goodsPrice,
                             std::optional<double> limitPercent);
