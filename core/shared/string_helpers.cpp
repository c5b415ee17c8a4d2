/*
 * Stateless helpers over byte strings that mostly read through views and return new strings;
 * MoveString and IntVal instead write into a character buffer of the caller. StrCopyTrim and
 * MoveString end their text at a zero byte through untilZero, and blank trimming rests on
 * StripBlanksSize. Positions are 0-based inside; posnext alone takes and returns 1-based ones.
 */
#include "core/shared/string_helpers.h"

#include "platform/codepage/codepage.h"

#include <algorithm>
#include <charconv>

namespace qv::core {
namespace {

std::string_view untilZero(std::string_view text) {
    auto zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

}  // namespace

std::string StripBlanks(std::string_view text) { return std::string(text.substr(0, StripBlanksSize(text))); }

std::size_t StripBlanksSize(std::string_view text) {
    // Text made of blanks only finds nothing and gives 0, so StripBlanks returns an empty string.
    auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? 0 : end + 1;
}

std::string StrCopyTrim(std::string_view chars, std::size_t count) {
    return StripBlanks(untilZero(chars.substr(0, std::min(count, chars.size()))));
}

void MoveString(std::string_view text, std::span<char> destination, std::size_t size) {
    text = untilZero(text);
    // Size 0 becomes the text length before the clamp to the destination. With size 5, "AB" is
    // written as "AB" and three blanks; with size 1 only "A" is copied.
    if (size == 0) size = text.size();
    size = std::min(size, destination.size());
    std::fill_n(destination.begin(), size, ' ');
    std::copy_n(text.begin(), std::min(text.size(), size), destination.begin());
}

std::int32_t IntVal(std::span<char> chars, std::size_t count) {
    count = std::min(count, chars.size());
    std::uint32_t value = 0;  // wraps like the 32-bit original instead of overflowing
    bool seenNonZero = false;
    for (std::size_t i = 0; i < count; ++i) {
        char& c = chars[i];
        // A blank turns into '0' only until a non-zero digit has been seen: " 12" becomes "012"
        // and gives 12, while "1 2" stops at the blank and gives 1.
        if (c == ' ' && !seenNonZero) c = '0';
        if (c < '0' || c > '9') break;
        if (c != '0') seenNonZero = true;
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<std::int32_t>(value);
}

std::string GetArrayPart(std::string_view fieldName) {
    auto open = fieldName.find('[');
    if (open == std::string_view::npos || open + 1 >= fieldName.size()) return {};
    // The length leaves out the '[' and the last character, whatever that is: for "CUST[5]" it is
    // 7 - 4 - 2 = 1. The check above keeps this subtraction from going below zero.
    return std::string(fieldName.substr(open + 1, fieldName.size() - open - 2));
}

std::string GetMainFieldPart(std::string_view fieldName) {
    return std::string(fieldName.substr(0, fieldName.find('[')));
}

bool WildCardComp(std::string_view pattern, std::string_view text) {
    std::size_t i = 0;
    for (; i < pattern.size() && i < text.size(); ++i) {
        if (pattern[i] == '?' || pattern[i] == text[i]) continue;
        // The first difference decides: "AB*" matches "ABCD" here, but not "AB", where the loop
        // ends before reaching the '*'.
        return pattern[i] == '*';
    }
    return i == pattern.size() && i == text.size();
}

std::string replace(std::string_view text, std::string_view search, std::string_view replacement,
                    bool caseSensitive) {
    if (search.empty()) return std::string(text);
    auto matchesAt = [&](std::size_t pos) {
        if (caseSensitive) return text.compare(pos, search.size(), search) == 0;
        for (std::size_t k = 0; k < search.size(); ++k)
            if (platform::cp1252Upper(static_cast<unsigned char>(text[pos + k])) !=
                platform::cp1252Upper(static_cast<unsigned char>(search[k])))
                return false;
        return true;
    };
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The length test must come first, because matchesAt indexes text up to pos +
        // search.size() - 1.
        if (pos + search.size() <= text.size() && matchesAt(pos)) {
            result += replacement;
            pos += search.size();
        } else {
            result += text[pos++];
        }
    }
    return result;
}

void splitstring(std::string_view text, char delimiter, std::vector<std::string>& list) {
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            list.emplace_back(text.substr(start));
            return;
        }
        list.emplace_back(text.substr(start, end - start));
        // Going on just past the delimiter keeps empty pieces in the middle: "A,,B" gives "A", ""
        // and "B", while "A," ends the loop after "A".
        start = end + 1;
    }
}

std::string padstring(std::string_view text, char fill, std::size_t length) {
    std::string result(text.substr(0, std::min(length, text.size())));
    result.resize(length, fill);
    return result;
}

std::string padstringLeft(std::string_view text, char fill, std::size_t length) {
    if (text.size() >= length) return std::string(text.substr(text.size() - length));
    return std::string(length - text.size(), fill) + std::string(text);
}

std::string strs(char character, std::int32_t count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), character) : std::string();
}

std::size_t posnext(std::string_view text, std::string_view search, std::size_t start) {
    if (search.empty()) return 0;
    if (start == 0) start = 1;
    if (start > text.size()) return 0;
    // For "ABCABC", "B" and start 3 the search begins at index 2, finds index 4 and returns 5.
    auto found = text.find(search, start - 1);
    return found == std::string_view::npos ? 0 : found + 1;
}

double currstrtofloat(std::string_view text, const CurrencySettings& settings) {
    const auto& currency = settings.currencyString;
    // The currency string is dropped only at the very start; with the default settings "-$5" keeps
    // its '$' and ends as 0.
    if (!currency.empty() && text.substr(0, currency.size()) == currency) text.remove_prefix(currency.size());
    std::string number;
    number.reserve(text.size());
    for (char c : text) {
        if (c == settings.thousandSeparator) continue;
        number += c == settings.decimalSeparator ? '.' : c;
    }
    // Surrounding blanks are allowed, as in the usual text-to-number conversion.
    auto first = number.find_first_not_of(' ');
    if (first == std::string::npos) return 0.0;
    auto last = number.find_last_not_of(' ');
    const char* begin = number.data() + first;
    const char* end = number.data() + last + 1;
    // from_chars takes no leading '+', so it is skipped here; before a '-' it stays, so that "+-5"
    // fails instead of reading as -5.
    if (*begin == '+' && begin + 1 != end && begin[1] != '-') ++begin;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) return 0.0;
    return value;
}

}  // namespace qv::core
