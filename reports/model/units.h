#pragma once
// Lengths of a report. Templates store positions and sizes in thousandths of a millimetre
// (the mm... properties) whatever the report's Units say; Units only choose how the
// published Left, Top, Width and Height read and take their values. The engine lays out
// in the stored unit, so nothing is converted twice.

#include <cstdint>

namespace qv::reports {

// Thousandths of a millimetre.
using Coord = std::int64_t;

enum class Units : std::uint8_t { utInches, utMillimeters, utScreenPixels, utPrinterPixels, utMMThousandths };

inline constexpr int kScreenPixelsPerInch = 96;
// Printer pixels have no printer to ask here; a common laser resolution stands in.
inline constexpr int kPrinterPixelsPerInch = 600;
inline constexpr Coord kCoordPerInch = 25400;
inline constexpr Coord kCoordPerPoint = 353;  // 25400 / 72, rounded

// Hostile templates can hold any 32-bit value; every length the engine adds up stays
// within a kilometre, so sums of many of them cannot overflow.
inline constexpr Coord kCoordLimit = 1'000'000'000;
Coord clampCoord(Coord value);

Coord toCoord(double value, Units units);
double fromCoord(Coord value, Units units);
Coord pointsToCoord(double points);

}  // namespace qv::reports
