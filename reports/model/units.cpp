/*
 * Converts lengths between a report's units and stored coordinates, with one factor per unit, and
 * bounds what goes in.
 */
#include "reports/model/units.h"

#include <algorithm>
#include <cmath>

namespace qv::reports {
namespace {

double perUnit(Units units) {
    switch (units) {
        case Units::utInches: return kCoordPerInch;
        case Units::utMillimeters: return 1000;
        case Units::utScreenPixels: return static_cast<double>(kCoordPerInch) / kScreenPixelsPerInch;
        case Units::utPrinterPixels: return static_cast<double>(kCoordPerInch) / kPrinterPixelsPerInch;
        case Units::utMMThousandths: return 1;
    }
    return 1;
}

}  // namespace

Coord clampCoord(Coord value) { return std::clamp(value, -kCoordLimit, kCoordLimit); }

// Ten screen pixels are 10 * 25400 / 96 = 2645.83, stored as 2646.
Coord toCoord(double value, Units units) {
    const double v = value * perUnit(units);
    if (!std::isfinite(v)) return 0;
    // The first clamp works on the double, because casting one beyond the 64-bit range is
    // undefined.
    return clampCoord(static_cast<Coord>(std::clamp(std::round(v), -1e12, 1e12)));
}

double fromCoord(Coord value, Units units) { return static_cast<double>(value) / perUnit(units); }

Coord pointsToCoord(double points) { return toCoord(points / 72.0, Units::utInches); }

}  // namespace qv::reports
