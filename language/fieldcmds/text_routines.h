#pragma once
// The text routines of the field commands, over the stored characters of a field (its
// display size). Positions are 1-based; a position beyond the text does nothing.

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::lang {

using TextBytes = std::span<std::uint8_t>;

// Shifts the text right by count from pos and fills the gap with blanks; with fewer than
// count characters left, blanks from pos to the end.
void InsertChrs(TextBytes text, std::int32_t pos, std::int32_t count);
// Shifts the text left by count from pos and fills the last count characters with fill;
// with fewer than count characters left, fills from pos to the end.
void DeleteChrs(TextBytes text, std::int32_t pos, std::int32_t count, std::uint8_t fill);
// Leading characters of code 32 or less.
std::int32_t GetLeadingSpaces(std::span<const std::uint8_t> text);
// The length without trailing characters of code 32 or less.
std::int32_t GetActualSize(std::span<const std::uint8_t> text);
// The length without trailing characters below code 32.
std::int32_t GetActualSizeStr(std::span<const std::uint8_t> text);
// 'L', 'R' or 'C' (anything else centres).
void JustifyFld(TextBytes text, char how);
// a..z to capitals; keepQuoted leaves text between a pair of quotes (' or ") as it is.
void UpCaseFld(TextBytes text, bool keepQuoted);
// Trailing characters of code 32 or less become NUL; returns the length kept.
std::size_t TrimBlanks(TextBytes text);
// The decimal value of the first character ('0'..'9'), -1 for any other.
std::int32_t CnvtStrToInt(std::span<const std::uint8_t> chars);

}  // namespace qv::lang
