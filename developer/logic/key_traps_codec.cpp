/*
 * Splits the property text at every bar, pairs the pieces into rows for the editor, and joins
 * edited rows back into one text. A fixed list of trap names, built at its first use, supplies the
 * choices. Decoding gives at least one row, so an empty text becomes one blank row, which encodes
 * to an empty text again.
 */
#include "developer/logic/key_traps_codec.h"

#include "platform/codepage/codepage.h"

namespace qv::ui::dev {

std::vector<KeyTrapRow> decodeKeyTraps(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const auto bar = text.find('|', start);
        items.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::vector<KeyTrapRow> rows;
    // The bound i + 1 keeps the pairs whole: "F1|LBL1|ESC" gives three items, so F1 with LBL1 is
    // taken and ESC is left out.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) rows.push_back({items[i], items[i + 1]});
    if (rows.empty()) rows.emplace_back();
    return rows;
}

std::string encodeKeyTraps(const std::vector<KeyTrapRow>& rows) {
    std::string out;
    // A blank row between two filled ones adds "||", which keeps later pairs aligned when the text
    // is decoded.
    for (const auto& row : rows) out += row.trap + "|" + platform::cp1252ToUpper(row.label) + "|";
    while (!out.empty() && out.back() == '|') out.pop_back();
    return out;
}

const std::vector<std::string>& keyTrapNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"F1",    "F2",    "F3",      "F4",    "F5",    "F6",    "F7",    "F8",
                                      "F9",    "F10",   "ESC",     "UPAR",  "DNAR",  "LT_A",  "RT_A",  "HOME",
                                      "END",   "PG_UP", "PG_DN",   "INSRT", "DEL_KEY", "WD_LT", "WD_RT", "TAB",
                                      "BCK_TAB", "RLCK"};
        for (char c = 'A'; c <= 'Z'; ++c) n.push_back(std::string("CTL_") + c);
        for (char c : std::string("QWERTYUIOPASDFGHJKLZXCVBNM")) n.push_back(std::string("ALT_") + c);
        for (const char* prefix : {"SF", "CTL_F", "ALT_F"})
            for (int i = 1; i <= 10; ++i) n.push_back(prefix + std::to_string(i));
        for (const char* s : {"CTL_PG_UP", "CTL_PG_DN", "CTL_HOME", "CTL_END"}) n.push_back(s);
        return n;
    }();
    return names;
}

}  // namespace qv::ui::dev
