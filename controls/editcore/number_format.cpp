/*
 * Turns numbers into display text by a format string and reads such text back. formatNumber splits
 * the format, picks a section by the value's sign and passes applySection the magnitude, so a
 * minus comes from the section's own text or is added afterwards. parseDisplayNumber strips sign
 * marks and currency text first, then accepts only digits and separators. Text reads back
 * correctly only with the separators it was written with.
 */
#include "controls/editcore/number_format.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace qv::ui {
namespace {

// Quotes stay in the sections because applySection needs them to tell literal text from
// placeholders. The result has at least one section, so secs[0] is always valid.
std::vector<std::string> splitSections(std::string_view format) {
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
            out.back() += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out.back() += c;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// Expects bare digits. A separator follows a digit when a multiple of three is still to come: in
// 1234567, after the 1 (6 left) and the 4 (3 left).
std::string groupThousands(const std::string& digits, char separator) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<std::size_t>(i)];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += separator;
    }
    return out;
}

// One section applied to a non-negative value.
std::string applySection(double value, const std::string& section, const core::CurrencySettings& s) {
    // The placeholder run: from the first to the last of 0 # . , outside quotes.
    int first = -1, last = -1;
    char quote = 0;
    for (int i = 0; i < static_cast<int>(section.size()); ++i) {
        char c = section[static_cast<std::size_t>(i)];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '0' || c == '#' || c == '.' || c == ',') {
            if (first < 0) first = i;
            last = i;
        }
    }
    // Copies section text without its quote marks. The quote state starts fresh at from, which
    // works because first and last both lie outside quotes.
    auto literal = [&](int from, int to) {
        std::string out;
        char q = 0;
        for (int i = from; i < to; ++i) {
            char c = section[static_cast<std::size_t>(i)];
            if (q) {
                if (c == q) q = 0;
                else out += c;
            } else if (c == '"' || c == '\'') {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    if (first < 0) return literal(0, static_cast<int>(section.size()));

    // For #,##0.0# this gives minInt 1, decimals 2 and minDec 1: 1234.5 prints as 1234.50, loses
    // the zero beyond minDec and, with comma and point as separators, ends as 1,234.5.
    int minInt = 0, decimals = 0, minDec = 0;
    bool thousands = false, afterPoint = false;
    for (int i = first; i <= last; ++i) {
        char c = section[static_cast<std::size_t>(i)];
        if (c == '.') afterPoint = true;
        else if (c == ',') thousands = true;
        else if (afterPoint) {
            ++decimals;
            if (c == '0') minDec = decimals;
        } else if (c == '0') {
            ++minInt;
        }
    }
    // Halves round away from zero, as the platform's float formatting does.
    const double scale = std::pow(10.0, decimals);
    // At two decimals 0.125 scales to 12.5, rounds to 13 and becomes 0.13. From 1e15 up the scaled
    // value nears the limit of exact whole numbers in a double, so it is left alone.
    if (std::fabs(value) * scale < 1e15) value = std::round(value * scale) / scale;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    std::string intPart = text, decPart;
    if (auto dot = text.find('.'); dot != std::string::npos) {
        intPart = text.substr(0, dot);
        decPart = text.substr(dot + 1);
    }
    while (static_cast<int>(decPart.size()) > minDec && !decPart.empty() && decPart.back() == '0') decPart.pop_back();
    if (intPart == "0" && minInt == 0) intPart.clear();
    while (static_cast<int>(intPart.size()) < minInt) intPart.insert(intPart.begin(), '0');
    // Grouping follows the zero padding, so padded digits are grouped too: 5 under 0,000 becomes
    // 0005, then 0,005.
    std::string number = thousands ? groupThousands(intPart, s.thousandSeparator) : intPart;
    if (!decPart.empty()) number += s.decimalSeparator + decPart;
    // Reached by zero under #.##, where both parts have been emptied.
    if (number.empty()) number = "0";
    return literal(0, first) + number + literal(last + 1, static_cast<int>(section.size()));
}

}  // namespace

std::string formatNumber(double value, std::string_view format, const core::CurrencySettings& settings) {
    if (!std::isfinite(value)) value = 0;
    if (format.empty()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
        std::string out = buffer;
        if (settings.decimalSeparator != '.')
            for (char& c : out)
                if (c == '.') c = settings.decimalSeparator;
        return out;
    }
    auto secs = splitSections(format);
    // Tested before rounding, so 0.001 under a two-decimal format still uses the first section.
    if (value == 0 && secs.size() >= 3 && !secs[2].empty()) return applySection(0, secs[2], settings);
    if (value < 0) {
        // The section supplies the sign itself: -5 under 0.00;(0.00) becomes (5.00).
        if (secs.size() >= 2 && !secs[1].empty()) return applySection(-value, secs[1], settings);
        std::string out = applySection(-value, secs[0], settings);
        // A value that rounds to zero shows no sign.
        bool nonZero = false;
        for (char c : out) nonZero |= c >= '1' && c <= '9';
        return nonZero ? "-" + out : out;
    }
    return applySection(value, secs[0], settings);
}

std::optional<double> parseDisplayNumber(std::string_view text, const core::CurrencySettings& settings) {
    std::string t;
    for (char c : text)
        if (c != ' ' && c != '\t') t += c;
    if (t.empty()) return 0.0;
    bool negative = false;
    auto endsWithCR = [&] {
        return t.size() >= 2 && (t[t.size() - 2] == 'C' || t[t.size() - 2] == 'c') &&
               (t.back() == 'R' || t.back() == 'r');
    };
    // CR goes first so that a closing bracket before it becomes the last character; the currency
    // text goes next so that $(1.00) starts with its bracket.
    if (endsWithCR()) {
        negative = true;
        t.resize(t.size() - 2);
    }
    if (!settings.currencyString.empty()) {
        if (auto at = t.find(settings.currencyString); at != std::string::npos) t.erase(at, settings.currencyString.size());
    }
    if (t.size() >= 2 && ((t.front() == '(' && t.back() == ')') || (t.front() == '<' && t.back() == '>'))) {
        negative = !negative;
        t = t.substr(1, t.size() - 2);
    }
    if (!t.empty() && t.front() == '-') {
        negative = !negative;
        t.erase(t.begin());
    } else if (!t.empty() && t.front() == '+') {
        t.erase(t.begin());
    } else if (!t.empty() && t.back() == '-') {
        negative = !negative;
        t.pop_back();
    }
    // A currency string after the sign ("-$1.00", "($1.00)").
    if (!settings.currencyString.empty()) {
        if (auto at = t.find(settings.currencyString); at != std::string::npos) t.erase(at, settings.currencyString.size());
    }
    std::string plain;
    bool point = false, digits = false;
    // Thousand separators are dropped wherever they stand before the point, so 1,2,3 reads as 123;
    // one after the point makes the text invalid.
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            plain += c;
            digits = true;
        } else if (c == settings.decimalSeparator && !point) {
            plain += '.';
            point = true;
        } else if (c == settings.thousandSeparator && !point) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    // A sign or currency text alone counts as zero, but a lone point is rejected.
    if (!digits) return point ? std::nullopt : std::optional<double>(0.0);
    double v = std::strtod(plain.c_str(), nullptr);
    return negative ? -v : v;
}

// Two decimals give ,0.00; zero or fewer give ,0.
std::string defaultNumberFormat(int decimals) {
    std::string out = ",0";
    if (decimals > 0) out += '.' + std::string(static_cast<std::size_t>(decimals), '0');
    return out;
}

}  // namespace qv::ui
