#pragma once

#include <QtGlobal>

// Money as the logic reads and writes it: a signed 64-bit count of ten-thousandths.
// From double: multiply by 10000, round to nearest, ties to even. To double: exact division.
struct Currency
{
    qint64 raw = 0;

    static Currency fromRaw(qint64 r) { return Currency{r}; }
    static Currency fromDouble(double v);
    double toDouble() const { return double(raw) / 10000.0; }

    friend bool operator==(Currency a, Currency b) { return a.raw == b.raw; }
    friend bool operator!=(Currency a, Currency b) { return a.raw != b.raw; }
};
