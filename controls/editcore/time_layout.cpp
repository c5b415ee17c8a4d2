/*
 * Maps the display size of a time field to one of six layouts and builds the texts for it: a
 * sample, and an edit mask that swapAmPm completes. The accepted sizes equal the length of the
 * elapsed sample, as hhhh:mm:ss has 10 characters. The functions keep no state: the AM/PM flag
 * goes in as an argument and comes back in the result.
 */
#include "controls/editcore/time_layout.h"

namespace qv::ui {

bool isTwelveHour(TimeType t) { return t == TimeType::tf_7 || t == TimeType::tf10 || t == TimeType::tf13; }

bool timeTypeForSize(std::int32_t size, TimeType& out) {
    switch (size) {
        case 5: out = TimeType::tf_5; return true;
        case 7: out = TimeType::tf_7; return true;
        case 8: out = TimeType::tf_8; return true;
        case 10: out = TimeType::tf10; return true;
        case 11: out = TimeType::tf11; return true;
        case 13: out = TimeType::tf13; return true;
        default: return false;
    }
}

std::string timeSample(TimeType t, bool elapsed, std::string_view am) {
    std::string hours = elapsed && isTwelveHour(t) ? "hhhh" : "hh";
    std::string body;
    switch (t) {
        case TimeType::tf_5: case TimeType::tf_7: body = hours + ":mm"; break;
        case TimeType::tf_8: case TimeType::tf10: body = hours + ":mm:ss"; break;
        case TimeType::tf11: case TimeType::tf13: body = hours + ":mm:ss.ms"; break;
    }
    if (isTwelveHour(t) && !elapsed) body += " " + std::string(am);
    return body;
}

std::string timeMaskBody(TimeType t) {
    switch (t) {
        case TimeType::tf_5: case TimeType::tf_7: return "99:99";
        case TimeType::tf_8: case TimeType::tf10: return "99:99:99";
        case TimeType::tf11: case TimeType::tf13: return "99:99:99.99";
    }
    return "99:99";
}

TimeMaskState swapAmPm(TimeType t, bool elapsed, bool amSet, std::string_view am, std::string_view pm,
                       std::string_view currentText) {
    TimeMaskState out;
    out.amSet = amSet;
    out.text = std::string(currentText);
    std::string body = timeMaskBody(t);
    if (isTwelveHour(t)) {
        if (elapsed) {
            body = "99" + body;
        } else {
            // amSet tells which marker the text has now, so the other goes in. For tf_7 with amSet
            // true, 09:30 AM becomes 09:30 PM, the mask is !99:99 \PM;1;0 and the flag turns
            // false.
            std::string_view marker = amSet ? pm : am;
            body += " \\" + std::string(marker);
            // Text of fewer than two characters has no marker to replace and stays as it is; the
            // mask and the flag still change.
            if (out.text.size() >= 2) out.text.replace(out.text.size() - 2, 2, marker);
            out.amSet = !amSet;
        }
    }
    out.mask = "!" + body + ";1;0";
    return out;
}

}  // namespace qv::ui
