/*
 * Turns numbers, dates and times into text by walking a format string character by character, and
 * reads plain numbers back from text. A number format is first split into sections, the value's
 * sign picks one, and that section is applied to the magnitude, so the digit code works on values
 * without a sign. Dates take one token at a time and remember whether an hour came just before,
 * since that decides what "mm" means. The functions share no state.
 */
#include "reports/engine/display_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qv::reports {
namespace {

// Splits at semicolons outside quotes and returns at least one part, so parts[0] exists even for
// an empty format. Empty parts are kept: "0;;" gives "0", "" and "". The parts are views into the
// format and must not outlive it.
std::vector<std::string_view> sections(std::string_view format) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            out.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(format.substr(start));
    return out;
}

// Expects a magnitude of zero or more; the sign is the caller's business.
std::string applySection(double magnitude, std::string_view section) {
    // The digit placeholders: how many decimals, how many integer digits at least, commas.
    int decimals = -1, minInteger = 0, maxDecimalsZero = 0;
    bool thousands = false, seenDigit = false;
    char quote = 0;
    for (char c : section) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        else if (c == '.' && decimals < 0) decimals = 0;
        else if (c == ',') thousands = true;
        else if (c == '0' || c == '#') {
            seenDigit = true;
            if (decimals >= 0) {
                ++decimals;
                // Remembers the last decimal place that holds a '0', down to which zeros are kept:
                // "0.0#" allows two decimals and keeps one, so 2.5 prints "2.5" and 2 prints
                // "2.0".
                if (c == '0') maxDecimalsZero = decimals;
            } else if (c == '0') {
                ++minInteger;
            }
        }
    }
    // A section without digit placeholders prints as plain text, and an empty one prints nothing,
    // which is how "0;;" hides a zero.
    if (!seenDigit) {
        std::string literal;
        for (char c : section)
            if (c != '\'' && c != '"') literal += c;
        return literal;
    }
    const int places = decimals < 0 ? 0 : decimals;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, magnitude);
    std::string digits(buf);
    std::string intPart = digits.substr(0, digits.find('.'));
    std::string fracPart = places ? digits.substr(digits.find('.') + 1) : std::string();
    // Optional decimals ('#') drop their trailing zeros.
    while (static_cast<int>(fracPart.size()) > maxDecimalsZero && !fracPart.empty() && fracPart.back() == '0')
        fracPart.pop_back();
    // Without a '0' before the point a lone zero is dropped: 0.5 under "#.00" prints ".50".
    if (intPart == "0" && minInteger == 0) intPart.clear();
    while (static_cast<int>(intPart.size()) < minInteger) intPart.insert(intPart.begin(), '0');
    // Commas go in from the right, so the positions still to come stay valid: "1234567" becomes
    // "1234,567", then "1,234,567".
    if (thousands)
        for (int i = static_cast<int>(intPart.size()) - 3; i > 0; i -= 3) intPart.insert(static_cast<std::size_t>(i), ",");
    std::string number = intPart + (fracPart.empty() ? std::string() : "." + fracPart);

    // Literals before the first placeholder and after the last one stay where they are.
    std::string out;
    bool placed = false;
    quote = 0;
    for (char c : section) {
        if (quote) {
            if (c == quote) quote = 0;
            else out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#' || c == '.' || c == ',') {
            // The whole number goes in at the first placeholder and the other placeholders print
            // nothing: "(#,##0.00)" turns 5 into "(5.00)".
            if (!placed) out += number;
            placed = true;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<double> numberIn(std::string_view text) {
    std::string t(text);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i == t.size()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str() + i, &end);
    // Text left over after the number ("12 kg"), infinities, NaN and overflowing values such as
    // "1e999" are no number.
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string formatNumber(double value, std::string_view format) {
    if (!std::isfinite(value)) return {};
    const auto parts = sections(format);
    if (value == 0 && parts.size() >= 3) return applySection(0, parts[2]);
    // A negative section draws its own sign, so it gets the positive magnitude: -5 under
    // "0.00;(0.00)" prints "(5.00)".
    if (value < 0 && parts.size() >= 2) return applySection(-value, parts[1]);
    // The absolute value also clears the sign of a negative zero, which would otherwise print as
    // "-0".
    const std::string text = applySection(std::fabs(value), parts[0]);
    // A negative value that rounds to zero prints without its sign.
    return value < 0 && text.find_first_of("123456789") != std::string::npos ? "-" + text : text;
}

std::string formatDateTime(const PrintDateTime& when, std::string_view format) {
    std::string out;
    // Set by an hour field and kept across separators until the next day, month, hour, minute or
    // second field, so "hh:mm" prints minutes and "mm/dd" the month.
    bool afterHour = false;
    auto two = [](int v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d", v);
        return std::string(buf);
    };
    // Looked up before the walk because the marker usually stands after the hour it changes.
    const bool twelve = format.find("am/pm") != std::string_view::npos || format.find("AM/PM") != std::string_view::npos;
    // Hour 0 prints as 12 and hour 13 as 1.
    const int hour12 = when.hour % 12 == 0 ? 12 : when.hour % 12;
    for (std::size_t i = 0; i < format.size();) {
        auto run = [&](char c) {
            std::size_t n = 0;
            while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == c) ++n;
            return n;
        };
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        // -1 means the character is no numeric field.
        int value = -1;
        switch (c) {
            case 'd': value = when.day; break;
            case 'm': value = afterHour ? when.minute : when.month; break;  // "h:mm" means minutes
            case 'h': value = twelve ? hour12 : when.hour; break;
            case 'n': value = when.minute; break;
            case 's': value = when.second; break;
            default: break;
        }
        // Tested before the single letters are consumed; otherwise the 'm' in the marker would
        // print as a month or minute.
        if (format.substr(i, 5) == "am/pm" || format.substr(i, 5) == "AM/PM") {
            out += when.hour < 12 ? "AM" : "PM";
            i += 5;
        } else if (c == 'y') {
            const std::size_t n = run('y');
            out += n <= 2 ? two(when.year % 100) : std::to_string(when.year);
            i += n;
        } else if (value >= 0) {
            const std::size_t n = run(c);
            out += n >= 2 ? two(value) : std::to_string(value);
            i += n;
            afterHour = c == 'h';
        } else if (format[i] == '\'' || format[i] == '"') {
            const char q = format[i++];
            while (i < format.size() && format[i] != q) out += format[i++];
            // An unclosed quote runs to the end of the format, where there is no closing quote to
            // skip.
            if (i < format.size()) ++i;
        } else {
            out += format[i++];
        }
    }
    return out;
}

}  // namespace qv::reports
