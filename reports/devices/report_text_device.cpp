/*
 * Turns laid-out pages into plain text by rounding each text command's box to character cells;
 * other draw commands are ignored. The sink calls textGrid for each page, which fills a Grid and
 * takes its finished lines, and writes them straight to the output. begin must come before page,
 * since page does nothing until the output is opened, and finish commits the result.
 */
#include "reports/devices/report_text_device.h"

#include "reports/devices/export_options.h"

#include <algorithm>

namespace qv::reports {

namespace {

constexpr Coord kColumnWidth = 2540;    // 1/10 inch
constexpr Coord kRowHeight = 25400 / 6;  // 1/6 inch

// Rounds to the nearest cell, halves upwards, and puts negative positions in cell 0. With 2540
// units to a column, 3800 gives (3800 + 1270) / 2540 = 1 and 3810 gives 2.
int cell(Coord at, Coord size) { return static_cast<int>(std::max<Coord>(0, (at + size / 2) / size)); }

class Grid {
public:
    // Puts the text at (row, col); where it would cover text already there, it moves right
    // past it, so that no text hides another.
    void put(int row, int col, const std::string& text) {
        if (text.empty()) return;
        if (static_cast<int>(rows_.size()) <= row) rows_.resize(static_cast<std::size_t>(row) + 1);
        std::string& line = rows_[static_cast<std::size_t>(row)];
        // Blanks count as free, so a later text may land in a gap inside a line already written.
        // With "Total" at column 0, "12" asked for at column 3 moves to 5, then to 6 for the
        // separating blank.
        auto taken = [&](int c) { return c < static_cast<int>(line.size()) && line[static_cast<std::size_t>(c)] != ' '; };
        auto overlaps = [&](int start) {
            for (int c = start; c < start + static_cast<int>(text.size()); ++c)
                if (taken(c)) return true;
            return false;
        };
        while (overlaps(col)) ++col;
        if (col > 0 && taken(col - 1)) ++col;  // a blank between neighbours
        if (static_cast<int>(line.size()) < col + static_cast<int>(text.size())) line.resize(static_cast<std::size_t>(col) + text.size(), ' ');
        line.replace(static_cast<std::size_t>(col), text.size(), text);
    }

    std::vector<std::string> lines() {
        // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased.
        for (auto& line : rows_) line.erase(line.find_last_not_of(' ') + 1);
        while (!rows_.empty() && rows_.back().empty()) rows_.pop_back();
        // Moves the rows out, so a grid gives its lines only once.
        return std::move(rows_);
    }

private:
    std::vector<std::string> rows_;
};

}  // namespace

std::vector<std::string> textGrid(const Page& page) {
    Grid grid;
    if (!exportOptions().text) return {};
    for (const DrawCommand& command : page.commands) {
        const auto* text = std::get_if<TextCommand>(&command);
        if (!text) continue;
        for (std::size_t i = 0; i < text->lines.size(); ++i) {
            std::string line = text->lines[i];
            std::replace_if(line.begin(), line.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n' || c == '\f'; }, ' ');
            // Trailing blanks go before the width is taken, so right-aligned and centred texts are
            // placed by their visible end.
            line.erase(line.find_last_not_of(' ') + 1);
            const Coord top = text->box.top + static_cast<Coord>(i) * text->lineHeight;
            // A clip height of 0 means no clip. A line that starts above the clip's bottom is kept
            // whole.
            if (top >= text->clip.bottom() && text->clip.height > 0) break;  // lines the clip hides
            const int width = static_cast<int>(line.size());
            int col = cell(text->box.left, kColumnWidth);
            // A box whose right edge is at 50800 ends at column 20, so a text of 5 characters
            // starts at column 15.
            if (text->alignment == Alignment::taRightJustify) col = std::max(0, cell(text->box.right(), kColumnWidth) - width);
            else if (text->alignment == Alignment::taCenter)
                col = std::max(0, cell(text->box.left + text->box.width / 2, kColumnWidth) - width / 2);
            grid.put(cell(top, kRowHeight), col, line);
        }
    }
    return grid.lines();
}

ReportTextSink::ReportTextSink(std::filesystem::path file) : out_(std::move(file)) {}

void ReportTextSink::begin(const DocumentInfo&) {
    if (begun_) return;  // a second pass (copies) goes on in the same file
    begun_ = true;
    out_.open();
}

void ReportTextSink::page(const Page& page) {
    if (!begun_ || out_.failed()) return;
    // The form feed goes before each page but the first, so the file doesn't end with one; a page
    // without text still gets its own.
    std::string bytes = pages_++ ? "\f" : "";
    for (const std::string& line : textGrid(page)) bytes += line + "\r\n";
    out_.write(bytes);
}

platform::Result<void> ReportTextSink::finish() {
    if (!begun_) out_.fail("the report made no pages");
    return out_.commit();
}

}  // namespace qv::reports
