#include "Currency.h"

#include "base/AppError.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// The count of ten-thousandths `v` rounds to, as a double; std::nearbyint rounds in the current
// mode, and the default mode is to nearest, ties to even.
double scaled(double v)
{
    return std::nearbyint(v * 10000.0);
}

bool inRange(double r)
{
    return std::isfinite(r) && r < 9223372036854775807.0 && r >= -9223372036854775808.0;
}

} // namespace

Currency Currency::fromDouble(double v)
{
    const double r = scaled(v);
    if (!inRange(r))
        throw AppError(QStringLiteral("Floating point overflow"));
    return Currency{static_cast<qint64>(r)};
}

bool Currency::fits(double v)
{
    return inRange(scaled(v));
}

QString Currency::rangeText()
{
    return QStringLiteral("от -%1 до %1").arg(largestWhole);
}
