#include "Currency.h"

#include "AppError.h"

#include <cfenv>
#include <cmath>
#include <limits>

Currency Currency::fromDouble(double v)
{
    const double scaled = v * 10000.0;
    // std::nearbyint rounds in the current mode; the default mode is to nearest, ties to even.
    const double r = std::nearbyint(scaled);
    if (!std::isfinite(r) || r >= 9223372036854775807.0 || r < -9223372036854775808.0)
        throw AppError(QStringLiteral("Floating point overflow"));
    return Currency{static_cast<qint64>(r)};
}
