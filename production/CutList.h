#pragma once

#include <QList>
#include <QString>

#include <optional>

// The cut list of one shutter, on plain values: no database, no window. Lengths are whole
// millimetres. A line the geometry cannot give (a value missing or nonsensical, a height
// beyond the box table) holds nothing and prints «нет данных», never a guessed number.
namespace Production {

// One row of a profile's box table: a shutter up to this height takes this box.
struct BoxSize
{
    int upToHeight = 0; // mm, inclusive
    int box = 0;        // mm, the box's height (and depth)
};

// How a profile is built. Missing values are empty.
struct ProfileGeometry
{
    std::optional<int> slatHeight;      // the pitch: how much of the curtain one slat covers
    std::optional<int> endSlatHeight;   // the bottom slat's height
    std::optional<int> widthDeduction;  // a slat is this much shorter than the opening (guide play)
    std::optional<int> guideWidth;      // the guide rail's width
    std::optional<int> shaftDeduction;  // the shaft is this much shorter than the opening
    std::optional<int> rollInAllowance; // curtain beyond the opening, rolled in the box
    QList<BoxSize> boxSizes;            // any order
};

// One shutter as ordered.
struct CutItem
{
    int width = 0;  // mm, the whole shutter's width
    int height = 0; // mm, the whole shutter's height, box included
    ProfileGeometry geometry;
    std::optional<double> massPerSquareMetre; // PMas, kg per square metre
};

struct CutList
{
    std::optional<int> box;           // box size from the table, by the shutter's height
    std::optional<int> guideLength;   // each of the two guide rails: height - box
    std::optional<int> guideWidth;    // as the profile gives it
    std::optional<int> curtainHeight; // height - box + roll-in allowance
    std::optional<int> slatCount;     // (curtain height - end slat) / pitch, rounded up
    std::optional<int> slatLength;    // width - width deduction
    std::optional<int> endSlatLength; // width - width deduction, as the slats
    std::optional<int> shaftLength;   // width - shaft deduction
    std::optional<double> mass;       // kg: width x height in square metres x PMas, unrounded
};

CutList cutList(const CutItem &item);

// A line as printed: "1535 мм", "38 шт.", "25,20 кг", or «нет данных».
QString lengthText(const std::optional<int> &mm);
QString countText(const std::optional<int> &count);
QString massText(const std::optional<double> &kg);
QString noDataText(); // «нет данных»

} // namespace Production
