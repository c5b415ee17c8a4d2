#pragma once
// Cell texts for the grid controller's files: trimmed of blanks, and a check-box cell's text
// read as Y or N.

#include <string>

namespace qv::ui::grid_detail {

inline std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

inline std::string checkText(const std::string& s) {
    std::string u;
    for (char c : s) u += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    u = trimmed(u);
    return u == "Y" || u.rfind(".T", 0) == 0 || u.rfind("TR", 0) == 0 ? "Y" : "N";
}

}  // namespace qv::ui::grid_detail
