#include "CutList.h"

#include "pricing/PriceRules.h"

#include <algorithm>
#include <limits>

namespace Production {

namespace {

using Mm = std::optional<int>;

// A value of the geometry that must be at least `least`, else nothing.
Mm atLeast(const Mm &value, int least)
{
    if (value && *value >= least)
        return value;
    return std::nullopt;
}

// A length worked out in 64 bits: kept when it is a positive millimetre count an int holds.
Mm positive(qint64 mm)
{
    if (mm <= 0 || mm > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(mm);
}

// The box of the first row (by height, smallest first) that reaches the shutter's height. A
// table with a row that is not a positive height and box is refused whole: which row a
// shutter falls in would be a guess.
Mm boxFor(const QList<BoxSize> &table, int height)
{
    if (height <= 0 || table.isEmpty())
        return std::nullopt;
    QList<BoxSize> rows = table;
    for (const BoxSize &r : rows)
        if (r.upToHeight <= 0 || r.box <= 0)
            return std::nullopt;
    std::stable_sort(rows.begin(), rows.end(), [](const BoxSize &a, const BoxSize &b) {
        return a.upToHeight < b.upToHeight;
    });
    for (const BoxSize &r : rows)
        if (height <= r.upToHeight)
            return r.box;
    return std::nullopt;
}

} // namespace

CutList cutList(const CutItem &item)
{
    const ProfileGeometry &g = item.geometry;
    const Mm pitch = atLeast(g.slatHeight, 1);
    const Mm endSlat = atLeast(g.endSlatHeight, 1);
    const Mm widthDeduction = atLeast(g.widthDeduction, 0);
    const Mm shaftDeduction = atLeast(g.shaftDeduction, 0);
    const Mm allowance = atLeast(g.rollInAllowance, 0);

    CutList c;
    c.box = boxFor(g.boxSizes, item.height);
    c.guideWidth = atLeast(g.guideWidth, 1);
    if (c.box)
        c.guideLength = positive(qint64(item.height) - *c.box);
    if (c.box && allowance && c.guideLength)
        c.curtainHeight = positive(qint64(item.height) - *c.box + *allowance);
    if (c.curtainHeight && endSlat && pitch) {
        // Whole slats: the last one may reach past the height to cover. A curtain no taller
        // than its end slat needs none above it.
        const qint64 rest = std::max<qint64>(0, qint64(*c.curtainHeight) - *endSlat);
        c.slatCount = int((rest + *pitch - 1) / *pitch);
    }
    if (item.width > 0 && widthDeduction) {
        c.slatLength = positive(qint64(item.width) - *widthDeduction);
        c.endSlatLength = c.slatLength;
    }
    if (item.width > 0 && shaftDeduction)
        c.shaftLength = positive(qint64(item.width) - *shaftDeduction);
    if (item.width > 0 && item.height > 0 && item.massPerSquareMetre
        && *item.massPerSquareMetre >= 0) {
        // The mass the calculator shows on the mechanism page and filters the mechanisms by.
        const std::optional<double> area = PriceRules::itemArea(QString::number(item.width),
                                                                QString::number(item.height));
        if (area)
            c.mass = *area * *item.massPerSquareMetre;
    }
    return c;
}

QString noDataText()
{
    return QStringLiteral("нет данных");
}

QString lengthText(const std::optional<int> &mm)
{
    return mm ? QString::number(*mm) + QStringLiteral(" мм") : noDataText();
}

QString countText(const std::optional<int> &count)
{
    return count ? QString::number(*count) + QStringLiteral(" шт.") : noDataText();
}

QString massText(const std::optional<double> &kg)
{
    return kg ? PriceRules::massText(*kg) : noDataText();
}

} // namespace Production
