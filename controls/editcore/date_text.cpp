/*
 * Builds mask texts for EditMask and completes month-and-year texts so that they can be parsed as
 * full dates.
 */
#include "controls/editcore/date_text.h"

namespace qv::ui {

std::string dateMaskForSize(std::int32_t size, char order, char separator) {
    // EditMask turns a plain '/' into its own date separator; a backslash makes the character
    // after it a fixed literal.
    std::string sep = separator == '/' ? "/" : std::string("\\") + separator;
    std::string body;
    switch (size) {
        case 5: body = "99" + sep + "99"; break;
        case 7: body = order == 'Y' ? "9999" + sep + "99" : "99" + sep + "9999"; break;
        case 8: body = "99" + sep + "99" + sep + "99"; break;
        default: body = order == 'Y' ? "9999" + sep + "99" + sep + "99" : "99" + sep + "99" + sep + "9999"; break;
    }
    return "!" + body + ";1;0";
}

std::pair<std::string, std::int32_t> datePopupText(std::string_view text, std::int32_t maxLength) {
    if (maxLength == 5 || maxLength == 7) {
        // Cuts after the month and its separator: "12/2009" becomes "12/01/2009", now 10 long.
        std::string out(text.substr(0, 3));
        out += "01/";
        if (text.size() > 3) out += text.substr(3);
        return {out, maxLength + 3};
    }
    return {std::string(text), maxLength};
}

}  // namespace qv::ui
