#pragma once

#include <QLocale>
#include <QString>

// Number and money texts. Every function takes the locale in force (QLocale(), the
// default locale, unless a caller passes another one) and, for money, the currency suffix.

// The program-wide currency suffix. Starts as the currency symbol of the system locale;
// the settings load replaces it once at start-up.
QString &CurrencyString();
void resetCurrencyString(); // back to the system locale's currency symbol

// Money text, currency form: the value first rounded to `significant` digits, then
// `decimals` decimals (-1: the locale's currency decimals), grouping, the suffix placed by
// the locale's positive/negative currency format.
QString moneyText(double value,
                  int decimals,
                  int significant,
                  const QString &suffix,
                  const QLocale &locale = QLocale());
// The program's own money texts: two decimals, 10 significant digits, CurrencyString().
QString moneyText2(double value, const QLocale &locale = QLocale());
// Money field display text: the locale's currency decimals, 15 significant digits.
QString moneyDisplayText(double value, const QLocale &locale = QLocale());
// Money field edit text: the locale's currency decimals, no grouping, no suffix.
QString moneyEditText(double value, const QLocale &locale = QLocale());
// Number of decimals the locale uses for money.
int currencyDecimals(const QLocale &locale = QLocale());

// Number text, fixed form: `decimals` decimals after rounding to `precision` significant
// digits; no grouping; exponent form when more than `precision` digits precede the separator.
QString fixedText(double value,
                  int precision = 10,
                  int decimals = 2,
                  const QLocale &locale = QLocale());

// Number text, general form: shortest text with at most `significant` digits that gives the
// value back; no grouping, no trailing zeros. Exponent as "E5", "E-7".
QString generalText(double value, int significant = 15, const QLocale &locale = QLocale());

// Decimal input: reads a typed number with the locale's decimal separator.
// Fails with "'%s' is not a valid floating point value".
double decimalInput(const QString &text, const QLocale &locale = QLocale());
// The same check without throwing.
bool tryDecimalInput(const QString &text, double *out, const QLocale &locale = QLocale());
