/*
 * Arranges the text lines of a page as a table, and reads numbers out of report text. pageCells()
 * first collects the lines that are not blank with their height and column, then sorts them by
 * height and fills the rows from the top down. reportNumber() stands apart from this and accepts a
 * text only if the whole of it is a number.
 */
#include "reports/devices/page_cells.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace qv::reports {

namespace {

// Lines whose tops are this close stand in one row.
constexpr Coord kSameRow = 1500;

struct Placed {
    Coord top;
    int column;
    std::string text;
};

}  // namespace

PageCells pageCells(const Page& page, Coord columnSpacing) {
    std::vector<Placed> placed;
    // Keeps the division below from dividing by zero.
    const Coord spacing = std::max<Coord>(1, columnSpacing);
    for (const DrawCommand& command : page.commands) {
        const auto* text = std::get_if<TextCommand>(&command);
        if (!text) continue;
        for (std::size_t i = 0; i < text->lines.size(); ++i) {
            const Coord top = text->box.top + static_cast<Coord>(i) * text->lineHeight;
            // A clip without height does not limit the lines. Otherwise the first line starting at
            // or below its bottom ends the text.
            if (text->clip.height > 0 && top >= text->clip.bottom()) break;
            std::string line = text->lines[i];
            // For a line of blanks the search gives npos, and adding 1 wraps to 0, so the whole
            // line is erased.
            line.erase(line.find_last_not_of(' ') + 1);
            line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
            if (line.empty()) continue;
            // With a spacing of 5000, a left edge of 12000 falls in column 2. Negative edges go to
            // column 0.
            placed.push_back({top, static_cast<int>(std::max<Coord>(0, text->box.left) / spacing), std::move(line)});
        }
    }
    // The sort is stable so that texts of equal height keep their command order, which decides how
    // they are joined in a cell.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.top < b.top; });
    PageCells cells;
    Coord rowTop = 0;
    for (const Placed& p : placed) {
        // The distance is measured from the row's first line, not the previous one. Tops of 0,
        // 1000 and 2000 give two rows, because 2000 is more than 1500 below 0.
        if (cells.rows.empty() || p.top - rowTop > kSameRow) {
            cells.rows.emplace_back();
            rowTop = p.top;
        }
        auto& row = cells.rows.back();
        if (static_cast<int>(row.size()) <= p.column) row.resize(static_cast<std::size_t>(p.column) + 1);
        std::string& cell = row[static_cast<std::size_t>(p.column)];
        cell += cell.empty() ? p.text : " " + p.text;
        cells.columns = std::max(cells.columns, p.column + 1);
    }
    for (auto& row : cells.rows) row.resize(static_cast<std::size_t>(cells.columns));
    return cells;
}

std::optional<double> reportNumber(std::string_view text) {
    std::string digits;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
    const std::size_t intStart = i;
    int sinceComma = -1;  // digits since the last thousands comma
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ','); ++i) {
        if (text[i] == ',') {
            // The first comma needs one to three digits before it and later ones exactly three
            // since the last: "1,234,567" passes, "1234,567" does not.
            if (i == intStart || (sinceComma >= 0 && sinceComma != 3) || (sinceComma < 0 && i - intStart > 3)) return std::nullopt;
            sinceComma = 0;
            continue;
        }
        digits += text[i];
        if (sinceComma >= 0) ++sinceComma;
    }
    // The last group is checked here, as no comma follows it: "12,34" fails.
    if (sinceComma >= 0 && sinceComma != 3) return std::nullopt;
    const bool whole = i > intStart;
    if (i < text.size() && text[i] == '.') {
        digits += text[i++];
        const std::size_t fracStart = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i++];
        // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
        if (!whole && i == fracStart) return std::nullopt;
    } else if (!whole) {
        return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // from_chars: the same in every locale.
    double value = 0;
    // from_chars accepts a leading minus but not a plus, so the plus is skipped.
    const char* begin = digits.data() + (digits[0] == '+' ? 1 : 0);
    if (std::from_chars(begin, digits.data() + digits.size(), value).ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace qv::reports
