/*
 * Keeps text windows as blocks of byte lines and paints them, back to front, onto one grid of
 * cells. createWindow settles box, title and bevel once, and with them the offsets by which later
 * writes, fields and scroll bars find the content. compose starts at the windows of the base form
 * and descends to their children, each clipped to its parent. windows_ and zOrder_ must hold the
 * same handles, and changes made through the methods end in changed().
 */
#include "screens/cells/cell_screen.h"

#include "platform/codepage/codepage.h"

#include <algorithm>

namespace qv::ui::cells {

bool CellWindow::contentCell(std::int32_t row, std::int32_t col, std::size_t& line, std::size_t& column) const {
    if (row < 1 || col < 1 || row > maxRows || col > maxCols) return false;
    const std::int32_t l = tOffset + row - 1, c = lOffset + col - 1;
    if (l < 0 || l >= totRows || c < 0 || c >= totCols) return false;
    line = static_cast<std::size_t>(l);
    column = static_cast<std::size_t>(c);
    return true;
}

namespace {
// The length less the two arrow cells, but at least 1 for very short bars.
std::int32_t trackCells(const ScrollBar& b) { return std::max(1, b.length - 2); }
}  // namespace

// Scales the position to the track and rounds to the nearest cell. A bar of length 12 has 10 track
// cells; with 1 to 100 and position 50 this is (49 * 9 + 49) / 99 = 4. Both ends of the range land
// exactly on the end cells. An empty range or a track of one cell gives 0.
std::int32_t ScrollBar::thumbCell() const {
    const std::int32_t n = trackCells(*this);
    if (max <= min || n < 2) return 0;
    const std::int64_t p = std::clamp(pos, min, max) - min;
    return static_cast<std::int32_t>((p * (n - 1) + (max - min) / 2) / (max - min));
}

// The reverse of thumbCell, rounded the same way. In that example cell 4 gives 1 + (4 * 99 + 4) /
// 9 = 45, and thumbCell(45) is 4 again. Where there are more positions than cells, several share a
// cell, so a position need not come back unchanged.
std::int32_t ScrollBar::posAt(std::int32_t trackCell) const {
    const std::int32_t n = trackCells(*this);
    if (max <= min || n < 2) return min;
    const std::int64_t t = std::clamp(trackCell, 0, n - 1);
    return min + static_cast<std::int32_t>((t * (max - min) + (n - 1) / 2) / (n - 1));
}

// Track cells count from 0 after the first arrow, hence the 1 taken off the offset. A bar without
// a range has its thumb at track cell 0, so the rest of its track is PageForward.
ScrollBar::Part ScrollBar::partAt(std::int32_t offset) const {
    if (offset < 0 || offset >= length) return Part::None;
    if (offset == 0) return Part::LineBack;
    if (offset == length - 1) return Part::LineForward;
    const std::int32_t t = offset - 1, thumb = thumbCell();
    return t < thumb ? Part::PageBack : t == thumb ? Part::Thumb : Part::PageForward;
}

// offsetOf does no check of its own, so its result is meaningful only for a cell this accepts.
bool ScrollBar::contains(std::int32_t contentRow, std::int32_t contentCol) const {
    if (!shown) return false;
    if (vertical) return contentCol == col && contentRow >= row && contentRow < row + length;
    return contentRow == row && contentCol >= col && contentCol < col + length;
}

CellScreen::CellScreen(Geometry g, Color formBkg, Color formText) : geometry_(g), formBkg_(formBkg), formText_(formText) {}

namespace {
// Bytes left of the line are skipped while later ones still land, and the line never grows. The
// 64-bit position keeps a large start from overflowing.
void put(std::string& line, std::int32_t at, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::int64_t p = static_cast<std::int64_t>(at) + static_cast<std::int64_t>(i);
        if (p < 0) continue;
        if (p >= static_cast<std::int64_t>(line.size())) break;
        line[static_cast<std::size_t>(p)] = bytes[i];
    }
}
}  // namespace

std::uint32_t CellScreen::createWindow(const WindowSpec& spec) {
    auto w = std::make_unique<CellWindow>();
    const Geometry& g = geometry_;
    w->handle = nextHandle_++;
    // A parent that no longer exists is replaced by the base form, so the window can still be
    // reached by compose.
    w->parent = spec.parent && find(spec.parent) ? spec.parent : 0;
    w->left = spec.left;
    w->top = spec.top;
    w->totRows = w->maxRows = std::max(0, spec.height);
    w->totCols = w->maxCols = std::max(0, spec.width);
    w->bkg = spec.bkg;
    w->text = spec.text;
    w->title = spec.title;
    // Both rectangles are in pixels of the base form, so their difference is the distance from the
    // parent's edge.
    const PixelRect parentPx = w->parent ? find(w->parent)->pixels : PixelRect{0, 0, g.cols * g.colPixels, g.rows * g.rowPixels};
    PixelRect px{(spec.left - 1) * g.colPixels, (spec.top - 1) * g.rowPixels, w->totCols * g.colPixels,
                 w->totRows * g.rowPixels};
    const bool shadow = spec.shadow == 'L' || spec.shadow == 'R';
    if (shadow) {
        // The bevel must stay visible: a window at its parent's edge moves in, and one as big
        // as the screen shrinks, losing the rows or columns that no longer fit.
        if (px.y - parentPx.y == 0) px.y += g.shadowWidth;
        if (px.x - parentPx.x == 0) px.x += g.shadowWidth;
        if (spec.height == g.rows) {
            px.h -= 2 * g.shadowWidth;
            // In the default geometry 30 rows are 510 pixels; less 8 for the bevel leaves 502,
            // which holds 29 whole rows.
            w->totRows = w->maxRows = std::max(0, px.h / g.rowPixels);
        }
        if (spec.width == g.cols) {
            px.w -= 2 * g.shadowWidth;
            w->totCols = w->maxCols = std::max(0, px.w / g.colPixels);
        }
    }
    // Sized only now, since the bevel may have taken rows or columns. The lines and both colour
    // lists need the same length, because composing reads them by one index.
    w->lines.assign(static_cast<std::size_t>(w->totRows), std::string(static_cast<std::size_t>(w->totCols), ' '));
    w->lineBkg.assign(w->lines.size(), std::nullopt);
    w->lineText.assign(w->lines.size(), std::nullopt);
    // A box needs all eight characters and room for two sides. With fewer than two columns the
    // inner width would wrap to a huge number.
    const bool boxed = (spec.border == 'S' || spec.border == 'D' || spec.border == 'C') && spec.box.size() >= 8 &&
                       w->totRows >= 2 && w->totCols >= 2;
    if (boxed) {
        const std::string& b = spec.box;
        const std::size_t inner = static_cast<std::size_t>(w->totCols - 2);
        w->lines.front() = std::string(1, b[0]) + std::string(inner, b[7]) + std::string(1, b[6]);
        w->lines.back() = std::string(1, b[2]) + std::string(inner, b[3]) + std::string(1, b[4]);
        for (std::int32_t r = 1; r + 1 < w->totRows; ++r) {
            w->lines[static_cast<std::size_t>(r)].front() = b[1];
            w->lines[static_cast<std::size_t>(r)].back() = b[5];
        }
        w->border = spec.border;
        w->boxActive = true;
        // The sides cost the content two rows and two columns: a window of 10 by 40 keeps 8 by 38,
        // starting one cell in.
        w->maxRows -= 2;
        w->maxCols -= 2;
        w->lOffset = w->tOffset = 1;
    }
    if (spec.titleWhere == 'C' || spec.titleWhere == 'L' || spec.titleWhere == 'R') {
        // Without a box the title takes the first row from the content; with one it is written
        // over the top side, which the content has already given up.
        if (!boxed) {
            w->maxRows = std::max(0, w->maxRows - 1);
            w->tOffset = 1;
        }
        std::string t = spec.title + " ";
        if (static_cast<std::int32_t>(t.size()) > w->maxCols) t.resize(static_cast<std::size_t>(std::max(0, w->maxCols)));
        const auto len = static_cast<std::int32_t>(t.size());
        // A column from 1 in the whole line. In a boxed window 40 wide, a title of 5 bytes with
        // its blank starts at 2, at (38 - 5) / 2 + 2 = 18, or at 35, where it ends just before the
        // right side.
        const std::int32_t pos = spec.titleWhere == 'L' ? 2
                                 : spec.titleWhere == 'C' ? (w->maxCols - len) / 2 + 2
                                                          : w->maxCols - len + 2;
        if (!w->lines.empty()) put(w->lines.front(), pos - 1, t);
    }
    // The rectangle grows around the content, so lShadow and tShadow tell where the content begins
    // inside it.
    if (shadow && g.shadowWidth > 0 && px.x - parentPx.x != 0 && px.y - parentPx.y != 0) {
        px.x -= g.shadowWidth;
        px.y -= g.shadowWidth;
        px.w += 2 * g.shadowWidth;
        px.h += 2 * g.shadowWidth;
        w->lShadow = w->tShadow = g.shadowWidth;
        w->shadow = true;
    }
    w->pixels = px;
    w->visible = spec.show;
    // Read before the move below, which leaves w empty.
    const std::uint32_t h = w->handle;
    windows_.emplace(h, std::move(w));
    zOrder_.push_back(h);
    changed();
    return h;
}

CellWindow* CellScreen::find(std::uint32_t handle) {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.get();
}

const CellWindow* CellScreen::find(std::uint32_t handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.get();
}

// Children go first, each with its own call of changed(), so the callback can run while the parent
// still lives. The loop walks a copy of the handles, which lets the recursion change zOrder_.
// Pointers that find gave for these windows are dead afterwards.
void CellScreen::free(std::uint32_t handle) {
    if (!find(handle)) return;
    for (std::uint32_t child : children(handle)) free(child);
    windows_.erase(handle);
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), handle), zOrder_.end());
    changed();
}

// The order counts only among siblings, so a window rises within its parent, and its own children
// come forward with it.
void CellScreen::raise(std::uint32_t handle) {
    if (!find(handle)) return;
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), handle), zOrder_.end());
    zOrder_.push_back(handle);
    changed();
}

// Children keep their own flag, yet a hidden parent hides them too, as composing stops at it.
// Setting the state a window already has notifies nobody.
void CellScreen::setVisible(std::uint32_t handle, bool visible) {
    if (CellWindow* w = find(handle); w && w->visible != visible) {
        w->visible = visible;
        changed();
    }
}

void CellScreen::setEnabled(std::uint32_t handle, bool enabled) {
    if (CellWindow* w = find(handle); w && w->enabled != enabled) {
        w->enabled = enabled;
        changed();
    }
}

// Goes through writeContent, so box and title survive. It notifies once for each row and once more
// at the end.
void CellScreen::clearContent(std::uint32_t handle) {
    CellWindow* w = find(handle);
    if (!w) return;
    for (std::int32_t r = 1; r <= w->maxRows; ++r) writeContent(handle, r, 1, std::string(static_cast<std::size_t>(w->maxCols), ' '));
    changed();
}

// A row outside the content is ignored, but a column may start left of it: "ABCD" at column -1
// loses A and B and shows C in column 1.
void CellScreen::writeContent(std::uint32_t handle, std::int32_t row, std::int32_t col, std::string_view bytes) {
    CellWindow* w = find(handle);
    if (!w || row < 1 || row > w->maxRows) return;
    std::string& line = w->lines[static_cast<std::size_t>(w->tOffset + row - 1)];
    // Content never spills over the box's right side.
    const std::int32_t end = w->lOffset + w->maxCols;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::int64_t c = static_cast<std::int64_t>(col) + static_cast<std::int64_t>(i);
        if (c < 1) continue;
        const std::int64_t at = w->lOffset + c - 1;
        if (at >= end) break;
        line[static_cast<std::size_t>(at)] = bytes[i];
    }
    changed();
}

// Blanks characters only; the offsets and the content size stay, so text inside keeps its place.
void CellScreen::clearBox(std::uint32_t handle) {
    CellWindow* w = find(handle);
    if (!w || !w->boxActive) return;
    const auto rows = static_cast<std::size_t>(w->totRows);
    for (std::size_t r = 0; r < rows; ++r) {
        if (r == 0 || r + 1 == rows) {
            std::string& l = w->lines[r];
            // The title stays where the box's top side was blanked.
            if (r == 0 && !w->title.empty()) {
                for (char& ch : l)
                    if (static_cast<unsigned char>(ch) >= 179 && static_cast<unsigned char>(ch) <= 218) ch = ' ';
            } else {
                l.assign(l.size(), ' ');
            }
        } else {
            w->lines[r].front() = ' ';
            w->lines[r].back() = ' ';
        }
    }
    changed();
}

// at() throws for a handle missing from windows_, which is why both containers must change
// together. The result is a copy, unaffected by later restacking.
std::vector<std::uint32_t> CellScreen::children(std::uint32_t parent) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h : zOrder_)
        if (windows_.at(h)->parent == parent) out.push_back(h);
    return out;
}

// The clip bounds are screen cells from 1, both ends included, and must lie inside the grid, since
// cells are indexed without another check. Lines come first, then fields, scroll bars and
// children, each painting over what came before.
void CellScreen::composeWindow(const CellWindow& w, std::vector<std::vector<Cell>>& grid, std::int32_t clipL,
                               std::int32_t clipT, std::int32_t clipR, std::int32_t clipB) const {
    if (!w.visible) return;
    const std::int32_t l = std::max(clipL, w.left), t = std::max(clipT, w.top);
    const std::int32_t r = std::min(clipR, w.left + w.totCols - 1), b = std::min(clipB, w.top + w.totRows - 1);
    for (std::int32_t y = t; y <= b; ++y) {
        const auto li = static_cast<std::size_t>(y - w.top);
        // A line's own colour wins over the window's, separately for background and text.
        const Color bkg = w.lineBkg[li].value_or(w.bkg), text = w.lineText[li].value_or(w.text);
        for (std::int32_t x = l; x <= r; ++x) {
            Cell& c = grid[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
            const unsigned char ch = static_cast<unsigned char>(w.lines[li][static_cast<std::size_t>(x - w.left)]);
            c = Cell{ch == 0 ? static_cast<unsigned char>(' ') : ch, bkg, text, w.handle, false, !w.enabled};
        }
    }
    for (const ScreenField& f : w.fields) {
        // Field positions count from 0, so nothing is taken off: in a window at top 5 with offset
        // 1, field row 0 is screen row 6.
        const std::int32_t y = w.top + w.tOffset + f.row;
        if (f.row < 0 || f.row >= w.maxRows || y < t || y > b) continue;
        std::string shown;
        if (f.fieldType == 'L') shown = f.checked ? "X" : " ";
        else shown = f.text;
        // Cut first, so that the padding below cannot come out negative.
        if (static_cast<std::int32_t>(shown.size()) > f.width) shown.resize(static_cast<std::size_t>(f.width));
        // These types are set to the right: "42" in a field of width 6 gets four blanks before it.
        // The others are padded behind.
        const bool right = f.fieldType == 'N' || f.fieldType == 'B' || f.fieldType == 'I' || f.fieldType == 'R';
        const std::size_t pad = static_cast<std::size_t>(f.width) - shown.size();
        shown = right ? std::string(pad, ' ') + shown : shown + std::string(pad, ' ');
        for (std::int32_t i = 0; i < f.width; ++i) {
            const std::int32_t x = w.left + w.lOffset + f.col + i;
            if (f.col + i >= w.maxCols || x < l || x > r) continue;
            Cell& c = grid[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
            const auto ch = static_cast<unsigned char>(shown[static_cast<std::size_t>(i)]);
            // Only the character and the field mark change; colours, window and disabled state
            // stay as the line left them.
            c.ch = ch == 0 ? static_cast<unsigned char>(' ') : ch;
            c.field = true;
        }
    }
    // Scroll bars over the content: arrows, the track and its thumb (code page 437).
    for (const ScrollBar* bar : {&w.vertBar, &w.horzBar}) {
        if (!bar->shown) continue;
        for (std::int32_t i = 0; i < bar->length; ++i) {
            // Bar cells count from 1, unlike fields, hence the 1 taken off when they become screen
            // cells.
            const std::int32_t cr = bar->vertical ? bar->row + i : bar->row, cc = bar->vertical ? bar->col : bar->col + i;
            if (cr < 1 || cc < 1 || cr > w.maxRows || cc > w.maxCols) continue;
            const std::int32_t y = w.top + w.tOffset + cr - 1, x = w.left + w.lOffset + cc - 1;
            if (x < l || x > r || y < t || y > b) continue;
            unsigned char ch = 176;
            switch (bar->partAt(i)) {
            case ScrollBar::Part::LineBack: ch = bar->vertical ? 30 : 17; break;
            case ScrollBar::Part::LineForward: ch = bar->vertical ? 31 : 16; break;
            case ScrollBar::Part::Thumb: ch = 219; break;
            default: break;
            }
            Cell& c = grid[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
            c.ch = ch;
            // A bar covering a field takes the cell over, so it no longer counts as part of the
            // field.
            c.field = false;
        }
    }
    // The clip passed on is this window's visible part, so a child cannot show outside its parent.
    for (std::uint32_t child : children(w.handle)) composeWindow(*windows_.at(child), grid, l, t, r, b);
}

// Builds the whole grid anew on each call. Cells that no window covers keep the form's colours and
// window 0.
std::vector<std::vector<Cell>> CellScreen::compose() const {
    const auto rows = static_cast<std::size_t>(std::max(0, geometry_.rows));
    const auto cols = static_cast<std::size_t>(std::max(0, geometry_.cols));
    std::vector<std::vector<Cell>> grid(rows, std::vector<Cell>(cols, Cell{' ', formBkg_, formText_, 0, false, false}));
    for (std::uint32_t h : children(0)) composeWindow(*windows_.at(h), grid, 1, 1, geometry_.cols, geometry_.rows);
    return grid;
}

// Blanks are trimmed while a cell is still one byte; in UTF-8 a box character takes several. A
// blank row gives an empty string, so the line count still equals the rows.
std::vector<std::string> CellScreen::textLines() const {
    std::vector<std::string> out;
    for (const auto& row : compose()) {
        std::string bytes;
        for (const Cell& c : row) bytes.push_back(static_cast<char>(c.ch));
        while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
        out.push_back(platform::cp437ToUtf8(bytes));
    }
    return out;
}

std::uint32_t CellScreen::addKeyArea(KeyArea area) {
    // Replaces whatever id the caller put in.
    area.id = nextKeyArea_++;
    keyAreas_.push_back(std::move(area));
    changed();
    return keyAreas_.back().id;
}

// An unknown id removes nothing, but the callback still runs.
void CellScreen::freeKeyArea(std::uint32_t id) {
    std::erase_if(keyAreas_, [id](const KeyArea& a) { return a.id == id; });
    changed();
}

void CellScreen::setKeyAreaVisible(std::uint32_t id, bool visible) {
    for (KeyArea& a : keyAreas_)
        if (a.id == id) a.visible = visible;
    changed();
}

void CellScreen::setKeyAreaImage(std::uint32_t id, std::string image) {
    for (KeyArea& a : keyAreas_)
        if (a.id == id) a.image = image;
    changed();
}

// New areas are appended, so searching from the back finds the newest first. An area at left 10
// with width 5 holds columns 10 to 14. The pointer leads into the vector and is good only until
// areas are added or freed.
const KeyArea* CellScreen::keyAreaAt(std::int32_t col, std::int32_t row) const {
    for (auto it = keyAreas_.rbegin(); it != keyAreas_.rend(); ++it)
        if (it->visible && col >= it->left && col < it->left + it->width && row >= it->top &&
            row < it->top + it->height)
            return &*it;
    return nullptr;
}

}  // namespace qv::ui::cells
