/*
 * Breaks text into lines in two steps: wrap splits it at line ends, and wrapParagraph fills lines
 * from each piece. The wrapper handed out is the installed one, or the character-cell one when
 * none is installed.
 */
#include "core/control/word_wrapper.h"

namespace qv::core {

namespace {

void wrapParagraph(std::string_view para, std::size_t width, std::vector<std::string>& out) {
    // An empty or all-blank paragraph still gives one empty line, so blank lines inside a text
    // survive.
    if (para.find_first_not_of(' ') == std::string_view::npos) {
        out.emplace_back();
        return;
    }
    while (!para.empty() && para.back() == ' ') para.remove_suffix(1);
    while (!para.empty()) {
        if (para.size() <= width) {
            out.emplace_back(para);
            return;
        }
        // The last blank within the first width + 1 characters: the blank itself may fall
        // just past the line's end.
        std::size_t cut = para.substr(0, width + 1).find_last_of(' ');
        std::size_t next;
        // Without a usable blank the word is cut at the width: "abcdefgh" at width 3 gives "abc",
        // "def", "gh". Cutting at a blank in position 0 would produce an empty line.
        if (cut == std::string_view::npos || cut == 0) {
            cut = width;
            next = width;
        } else {
            // Skips the blank itself: "ab cd" at width 2 has cut 2 and next 3, giving "ab" and
            // "cd".
            next = cut + 1;
        }
        std::string_view line = para.substr(0, cut);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        out.emplace_back(line);
        para.remove_prefix(next);
        while (!para.empty() && para.front() == ' ') para.remove_prefix(1);
    }
}

CellWordWrapper cells;
WordWrapper* installed = nullptr;

}  // namespace

std::vector<std::string> CellWordWrapper::wrap(std::string_view text, std::int32_t width) const {
    std::vector<std::string> out;
    if (text.empty()) return out;
    // At least 1, since a width of 0 would remove nothing from a long word and the loop would
    // never end.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view para = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        wrapParagraph(para, w, out);
        if (end == std::string_view::npos) break;
        start = end + 1;
        // Steps over the LF of a CR LF pair, which would otherwise count as a second line end.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
        if (start == text.size()) break;   // a final line end adds no empty line
    }
    return out;
}

WordWrapper& wordWrapper() { return installed ? *installed : cells; }
void setWordWrapper(WordWrapper* wrapper) { installed = wrapper; }

}  // namespace qv::core
