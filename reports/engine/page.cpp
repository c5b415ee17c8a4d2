/*
 * Collects the texts of a page, one string for each text command; other drawing commands are
 * skipped, and a text command without lines still gives an empty string.
 */
#include "reports/engine/page.h"

namespace qv::reports {

std::vector<std::string> pageTexts(const Page& page) {
    std::vector<std::string> texts;
    for (const auto& command : page.commands) {
        const auto* text = std::get_if<TextCommand>(&command);
        if (!text) continue;
        std::string joined;
        for (std::size_t i = 0; i < text->lines.size(); ++i) {
            if (i) joined += '\n';
            joined += text->lines[i];
        }
        texts.push_back(std::move(joined));
    }
    return texts;
}

}  // namespace qv::reports
