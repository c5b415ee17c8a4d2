#pragma once
// Small string routines used all over the run time. Strings are CP1252 bytes; "blank"
// means the space character.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

// The first count characters (ending early at a zero byte), trailing blanks removed.
std::string StrCopyTrim(std::string_view chars, std::size_t count);
// The destination's first size bytes become blanks, then min(text length, size)
// characters of the zero-terminated text are copied. Size 0 copies the whole text.
// Never writes past the destination.
void MoveString(std::string_view text, std::span<char> destination, std::size_t size);
std::string StripBlanks(std::string_view text);
std::size_t StripBlanksSize(std::string_view text);
// The decimal value of the leading digits of the first count characters. Blanks before
// the first non-zero digit count as 0 and are written back as '0'; any other character
// ends the number.
std::int32_t IntVal(std::span<char> chars, std::size_t count);

// "CUST[5]" -> "5": the text between the first '[' and the last character.
std::string GetArrayPart(std::string_view fieldName);
// "CUST[5]" -> "CUST".
std::string GetMainFieldPart(std::string_view fieldName);

// '?' matches any character; a '*' in the pattern where the two first differ matches the
// rest; otherwise both must end together.
bool WildCardComp(std::string_view pattern, std::string_view text);

// Every non-overlapping occurrence, left to right; the replacement is not searched again.
std::string replace(std::string_view text, std::string_view search, std::string_view replacement,
                    bool caseSensitive);
// Appends the pieces between delimiters to list; an empty last piece is not added.
void splitstring(std::string_view text, char delimiter, std::vector<std::string>& list);
// Cut to length, or padded on the right.
std::string padstring(std::string_view text, char fill, std::size_t length);
// Padded on the left; a longer text gives its last length characters.
std::string padstringLeft(std::string_view text, char fill, std::size_t length);
std::string strs(char character, std::int32_t count);
// 1-based position of search at or after start (0 means 1); 0 when absent.
std::size_t posnext(std::string_view text, std::string_view search, std::size_t start);

// The separators of money texts as the user's locale writes them.
struct CurrencySettings {
    std::string currencyString = "$";
    char thousandSeparator = ',';
    char decimalSeparator = '.';
};
// Drops a leading currency string, removes thousands separators and converts the rest;
// 0 when empty or not a number.
double currstrtofloat(std::string_view text, const CurrencySettings& settings = {});

}  // namespace qv::core
