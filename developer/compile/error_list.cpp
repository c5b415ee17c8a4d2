/*
 * Lays collected compile messages out as text, in blocks for the error file and as single lines
 * for the errors page. Both forms take their location and message wording from the same pieces, so
 * they differ only in the warning marker.
 */
#include "developer/compile/error_list.h"

#include "platform/paths/windows_name.h"

namespace qv::ui {
namespace {

std::string locationLine(const CompileMessage& m) {
    return "Line# " + std::to_string(m.line) + " in " + m.sourceName;
}

}  // namespace

std::string ErrorList::fileText(std::size_t count) const {
    std::string out;
    for (const auto& m : messages_) {
        // The test comes before the decrement, so a count of 0 gives an empty text.
        if (count-- == 0) break;
        out += locationLine(m) + "\r\n";
        out += m.message + m.detail + "\r\n";
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> errorPageLines(const CompileMessage& m) {
    std::vector<std::string> lines;
    if (m.warning) lines.emplace_back(WarningMarkerLine);
    lines.push_back(locationLine(m));
    lines.push_back(m.message + m.detail);
    lines.emplace_back();
    return lines;
}

std::string errorFileName(std::string_view sourceName) {
    // The extension proper, not the last four characters: "A.B\PROG" or "X.SC" stay whole.
    return platform::changeWindowsExtension(sourceName, "ERR");
}

}  // namespace qv::ui
