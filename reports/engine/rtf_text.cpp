/*
 * Reduces RTF to its plain text in one left-to-right scan, without building a tree. A stack of
 * flags follows the braces and decides whether text at the current depth is kept. Control words
 * either mark their group as skipped, become a line break or a space, or vanish.
 */
#include "reports/engine/rtf_text.h"

#include <cctype>
#include <vector>

namespace qv::reports {
namespace {

// Returns -1 for a non-digit, so the caller can test both characters before combining them.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Destinations whose text is not part of the document.
bool skipped(std::string_view word) {
    return word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict" ||
           word == "header" || word == "footer" || word == "generator" || word == "*";
}

}  // namespace

std::string plainTextOfRtf(std::string_view rtf) {
    // Text without the RTF prefix comes back unchanged, so its braces and backslashes survive.
    if (rtf.substr(0, 5) != "{\\rtf") return std::string(rtf);
    std::string out;
    // One flag per open group: inside a skipped destination. Depth is bounded by the input.
    std::vector<bool> skip{false};
    for (std::size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            // A nested group inherits the flag, so everything inside a skipped destination stays
            // out.
            skip.push_back(skip.back());
            ++i;
        } else if (c == '}') {
            // The bottom flag is never popped, which keeps back() valid when closing braces
            // outnumber opening ones.
            if (skip.size() > 1) skip.pop_back();
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= rtf.size()) break;
            const char n = rtf[i];
            if (n == '\\' || n == '{' || n == '}') {
                if (!skip.back()) out += n;
                ++i;
            } else if (n == '\'') {
                if (i + 2 < rtf.size() && hexDigit(rtf[i + 1]) >= 0 && hexDigit(rtf[i + 2]) >= 0) {
                    // \'e9 gives 14 * 16 + 9 = 233, appended as one raw byte with no character set
                    // conversion.
                    if (!skip.back()) out += static_cast<char>(hexDigit(rtf[i + 1]) * 16 + hexDigit(rtf[i + 2]));
                    i += 3;
                } else {
                    ++i;
                }
            } else if (n == '*') {
                skip.back() = true;
                ++i;
            } else if (std::isalpha(static_cast<unsigned char>(n))) {
                std::size_t start = i;
                while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
                // The whole word is compared, so \pard does not count as \par.
                const std::string_view word = rtf.substr(start, i - start);
                if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
                    ++i;
                    while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i]))) ++i;
                }
                // One space ends the control word and is not text: "\b0 x" yields "x", while a
                // second space would be kept.
                if (i < rtf.size() && rtf[i] == ' ') ++i;
                if (skipped(word)) skip.back() = true;
                else if (!skip.back() && (word == "par" || word == "line")) out += "\r\n";
                else if (!skip.back() && word == "tab") out += ' ';
            } else {
                ++i;  // a control symbol
            }
        } else if (c == '\r' || c == '\n') {
            // Raw line breaks in the source are not text; only \par and \line produce breaks.
            ++i;
        } else {
            if (!skip.back()) out += c;
            ++i;
        }
    }
    while (out.size() >= 2 && out.substr(out.size() - 2) == "\r\n") out.resize(out.size() - 2);
    return out;
}

}  // namespace qv::reports
