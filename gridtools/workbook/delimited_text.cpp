/*
 * Turns the bytes of a file into lines and the lines into rows of 30 cells. countLines and
 * splitLines walk the bytes by the same rules and have to be changed together, since the caller
 * checks the size with one and builds with the other.
 */
#include "gridtools/workbook/delimited_text.h"

#include <algorithm>

namespace qv::ui::grid {

std::size_t countLines(std::string_view bytes) {
    std::size_t lines = 0, start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            ++lines;
            // Skips the LF of a CR LF pair, so that the pair ends one line and not two.
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Text after the last line end counts as a line: "a\r\nb" gives 2, while "a\r\n" gives 1.
    return lines + (start < bytes.size() ? 1 : 0);
}

std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            lines.emplace_back(bytes.substr(start, i - start));
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

bool loadDelimited(const std::vector<std::string>& lines, char delimiter, DelimitedGrid& out, std::string& error) {
    if (lines.size() < 2) {
        error = "The file has fewer than two lines; the field count is taken from the second line.";
        return false;
    }
    out.fieldCount = 1 + static_cast<std::size_t>(std::count(lines[1].begin(), lines[1].end(), delimiter));
    out.rows.assign(lines.size(), std::vector<std::string>(kLoaderColumns));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string line = lines[k];
        // Ends the last field with a delimiter too, so one search finds them all. With three
        // fields expected, x,"y" becomes x,y, and yields x, y and an empty third cell.
        if (line.empty() || line.back() != delimiter) line += delimiter;
        std::erase(line, '"');
        std::size_t pos = 0;
        for (std::size_t f = 0; f < out.fieldCount; ++f) {
            const auto next = line.find(delimiter, pos);
            if (next == std::string::npos) break;   // fewer fields: the rest stay empty
            // Fields past column 30 are still walked over but not stored, as fieldCount may be
            // larger than the row.
            if (f < kLoaderColumns) out.rows[k][f] = line.substr(pos, next - pos);
            pos = next + 1;
        }
    }
    return true;
}

}  // namespace qv::ui::grid
