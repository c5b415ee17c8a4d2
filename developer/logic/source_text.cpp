/*
 * Small text scans for the source editor that work on plain strings and keep no state. One
 * rewrites an old remark marker, one reads a line number and file name from an error list, and one
 * tells line ends apart by the first one met.
 */
#include "developer/logic/source_text.h"

#include <cstdlib>

namespace qv::ui::dev {
namespace {

// Position of `what` outside '...' and "..." quoted text.
std::size_t findUnquoted(std::string_view line, std::string_view what) {
    // Holds the quote character that opened the text, so the other kind inside it is plain text.
    // An unclosed quote hides the rest of the line.
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (line.substr(i, what.size()) == what) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string convertRemarkLine(std::string_view line) {
    std::string out(line);
    std::string upper(line);
    for (auto& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper.find("FOR(") != std::string::npos) return out;
    // Returns at once, so "A ; B && C" becomes "A // B && C".
    if (const auto semi = findUnquoted(out, ";"); semi != std::string::npos) return out.replace(semi, 1, "//");
    if (const auto amps = findUnquoted(out, "&&"); amps != std::string::npos) out.replace(amps, 2, "//");
    return out;
}

std::optional<ErrorLineTarget> parseErrorLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const std::string_view prefix = "Line# ";
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::size_t i = prefix.size();
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return std::nullopt;
    ErrorLineTarget t;
    t.line = std::atoi(std::string(text.substr(digits, i - digits)).c_str());
    const auto in = text.find(" in ", i);
    // The " in " must follow the digits directly; "Line# 12 x in A.SRC" is refused.
    if (in == std::string_view::npos || in != i) return std::nullopt;
    t.sourceName = std::string(text.substr(in + 4));
    if (t.sourceName.empty()) return std::nullopt;
    return t;
}

LineEnds detectLineEnds(std::string_view bytes) {
    const auto at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos || bytes[at] == '\n') return LineEnds::Lf;
    // A carriage return that ends the text counts as Cr.
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? LineEnds::CrLf : LineEnds::Cr;
}

}  // namespace qv::ui::dev
