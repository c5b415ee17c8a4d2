/*
 * Turns NAME=text lines into a table of upper-cased names and swaps a token for its constant's
 * text, comparing exactly, so tokens must arrive upper-cased.
 */
#include "language/source/user_constants.h"

#include <cctype>

namespace qv::lang {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

UserConstants UserConstants::parse(std::string_view text) {
    UserConstants uc;
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        // When the last line has no newline, removing the whole rest ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto name = trim(line.substr(0, eq));
        if (!name.empty()) uc.add(name, trim(line.substr(eq + 1)));
    }
    return uc;
}

// A name given twice keeps its last text. The text is stored as passed; parse trims it beforehand.
void UserConstants::add(std::string_view name, std::string_view text) { byName_[upper(trim(name))] = std::string(text); }

void UserConstants::ChkUserConstants(std::string& token) const {
    if (byName_.empty() || token.empty() || !std::isalpha(static_cast<unsigned char>(token[0]))) return;
    auto paren = token.find('(');
    std::string_view name = std::string_view(token).substr(0, paren);
    auto it = byName_.find(name);
    if (it == byName_.end()) return;
    // The "(" and what follows it survive: with WIDTH=COL, WIDTH(3) becomes COL(3). The new text
    // is not looked up again, so constants do not chain.
    token = paren == std::string::npos ? it->second : it->second + token.substr(paren);
}

}  // namespace qv::lang
