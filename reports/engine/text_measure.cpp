/*
 * Estimates text sizes from the font size alone, keeps the one installed measure that the whole
 * process shares, and breaks text into lines. wrapText asks the measure it is handed, not the
 * installed one, so the same text can break differently under another measure. It goes paragraph
 * by paragraph, fills each line word by word and stops once maxLines lines exist.
 */
#include "reports/engine/text_measure.h"

#include <algorithm>

namespace qv::reports {
namespace {

Coord fontSize(const Font& font) { return std::clamp(font.size, 1, 1000); }

}  // namespace

Coord AverageWidthMeasure::textWidth(std::string_view text, const Font& font) const {
    // Multiplying before halving loses less to integer division. The width grows with the bytes of
    // the text, so a character of several bytes counts several times.
    Coord perChar = fontSize(font) * kCoordPerPoint / 2;
    if (font.style & kFontBold) perChar += perChar / 10;
    return static_cast<Coord>(text.size()) * perChar;
}

Coord AverageWidthMeasure::lineHeight(const Font& font) const { return fontSize(font) * kCoordPerPoint * 6 / 5; }

namespace {
const TextMeasure* installedMeasure = nullptr;
}

const TextMeasure& defaultTextMeasure() {
    static const AverageWidthMeasure measure;
    return installedMeasure ? *installedMeasure : measure;
}

void setDefaultTextMeasure(const TextMeasure* measure) { installedMeasure = measure; }

std::vector<std::string> wrapText(std::string_view text, Coord width, const Font& font, const TextMeasure& measure,
                                  bool wrap, bool charWrap, std::size_t maxLines) {
    std::vector<std::string> lines;
    auto push = [&](std::string line) {
        if (lines.size() < maxLines) lines.push_back(std::move(line));
    };
    auto fits = [&](std::string_view s) { return measure.textWidth(s, font) <= width; };
    std::size_t pos = 0;
    // The <= lets an empty text give one empty line, and likewise the empty rest after a final
    // line break.
    while (pos <= text.size() && lines.size() < maxLines) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(pos, end - pos);
        if (!wrap || fits(paragraph)) {
            push(std::string(paragraph));
        } else {
            // Greedy: as many words as fit; a word too long for a line of its own is cut
            // between characters when allowed.
            std::string line;
            std::size_t i = 0;
            while (i < paragraph.size() && lines.size() < maxLines) {
                std::size_t wordEnd = paragraph.find(' ', i);
                if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
                std::string_view word = paragraph.substr(i, wordEnd - i);
                std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
                if (fits(candidate)) {
                    line = std::move(candidate);
                } else if (!line.empty()) {
                    // i stays on the word that did not fit, so the next round measures it again on
                    // an empty line.
                    push(std::move(line));
                    line.clear();
                    continue;  // the word starts the next line
                } else if (charWrap) {
                    // Starting at one character makes each cut advance, even in a width too narrow
                    // for one. With room for three, "abcdefgh" gives "abc" and "def", and "gh"
                    // begins a line that later words may join.
                    std::size_t n = 1;
                    while (n < word.size() && fits(word.substr(0, n + 1))) ++n;
                    push(std::string(word.substr(0, n)));
                    i += n;
                    continue;
                } else {
                    push(std::string(word));
                }
                i = wordEnd + 1;
            }
            if (!line.empty()) push(std::move(line));
        }
        // Has to stand before text[end] is read, since end may be the size of the text.
        if (end >= text.size()) break;
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

}  // namespace qv::reports
