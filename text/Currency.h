#pragma once

#include <QString>
#include <QtGlobal>

// Money as the logic reads and writes it: a signed 64-bit count of ten-thousandths.
// From double: multiply by 10000, round to nearest, ties to even. To double: exact division.
struct Currency
{
    qint64 raw = 0;

    static Currency fromRaw(qint64 r) { return Currency{r}; }
    static Currency fromDouble(double v); // throws beyond the range of fits()
    // Whether fromDouble() takes `v`: every amount a money field stores, about ±9.2e14.
    static bool fits(double v);
    // The whole amounts of either sign that fit, as a message gives them to be typed:
    // "от -922337203685477 до 922337203685477".
    static constexpr qint64 largestWhole = 922337203685477;
    static QString rangeText();
    double toDouble() const { return double(raw) / 10000.0; }

    friend bool operator==(Currency a, Currency b) { return a.raw == b.raw; }
    friend bool operator!=(Currency a, Currency b) { return a.raw != b.raw; }
};
