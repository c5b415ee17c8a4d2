#pragma once
// The base form of old-style programs as a model: a grid of VideoRows x VideoCols cells and
// the text windows on it, each a block of byte lines with its colours, box, title, shadow
// bevel, screen fields and place in the stacking order. Every screen command changes this
// model; compose() gives what the screen shows as cells, and the Qt view draws the same.
//
// Windows are reached through handles that are never reused: a handle a program kept after
// its window was freed finds nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::cells {

using Color = std::int32_t;   // the settings' 0x00BBGGRR colours (system colours resolved by the view)

struct Geometry {
    std::int32_t rows = 30, cols = 80;            // VideoRows, VideoCols
    std::int32_t rowPixels = 17, colPixels = 8;
    std::int32_t shadowWidth = 4;
};

struct PixelRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// A screen field: an entry control bound to a program field, placed at a content cell.
struct ScreenField {
    std::string name;              // the component name
    char fieldType = 'A';          // type letter of the resolved field (A, N, D, T, L, ...)
    char kind = 0;                 // the operand as the format or command gave it
    std::int32_t loc = 0;
    char keyKind = 0;              // the operand the name is made of ('Y' replaced by the base field)
    std::int32_t keyLoc = 0;
    std::int32_t element = 0;      // 0: not an element, else 1-based
    std::int32_t row = 0, col = 0; // content position, from 0
    std::int32_t width = 1;        // cells
    std::int32_t dsize = 1;
    std::int32_t decimals = 0;
    bool upper = false;
    std::string text;              // what the control shows (CP1252)
    bool checked = false;          // check boxes
};

// A line or rectangle drawn on a window's surface between cell centres (pixels of its line
// area); a repaint of the window wipes it.
struct DrawnBox {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t pen = 1;
    Color color = -1;   // -1: the window's text colour
    bool operator==(const DrawnBox&) const = default;
};

// A scroll bar over a window's content cells (from 1): an arrow cell at each end, the track
// between them and the thumb cell in it where the position lies in min..max.
struct ScrollBar {
    bool shown = false, vertical = true;
    std::int32_t row = 1, col = 1, length = 3;
    std::int32_t min = 1, max = 1, pos = 1;
    enum class Part { None, LineBack, PageBack, Thumb, PageForward, LineForward };
    // The track cell (from 0, after the first arrow) the thumb is on.
    std::int32_t thumbCell() const;
    // What the bar's cell at offset (from 0 along it) is.
    Part partAt(std::int32_t offset) const;
    // The position a track cell stands for.
    std::int32_t posAt(std::int32_t trackCell) const;
    bool contains(std::int32_t contentRow, std::int32_t contentCol) const;
    std::int32_t offsetOf(std::int32_t contentRow, std::int32_t contentCol) const {
        return vertical ? contentRow - row : contentCol - col;
    }
    bool operator==(const ScrollBar&) const = default;
};

struct CellWindow {
    std::uint32_t handle = 0;
    std::uint32_t parent = 0;          // 0: the base form
    std::int32_t left = 1, top = 1;    // top-left cell on the screen grid
    std::int32_t totRows = 0, totCols = 0;
    std::int32_t maxRows = 0, maxCols = 0;
    std::int32_t lOffset = 0, tOffset = 0;
    std::int32_t lShadow = 0, tShadow = 0;   // pixels the bevel shifts the content by
    PixelRect pixels;                        // on the base form's client area
    char border = 0;                         // 'S', 'D', 'C' or 0
    bool shadow = false;
    bool boxActive = false;
    std::string title;
    Color bkg = 0, text = 0;
    bool visible = false, enabled = true;
    // totRows lines of totCols bytes: box and title in the outer cells, content inside.
    std::vector<std::string> lines;
    // Per line: colours set by ROW_COLOR (nullopt: the window's own).
    std::vector<std::optional<Color>> lineBkg, lineText;
    std::vector<ScreenField> fields;
    std::vector<DrawnBox> drawn;
    // The record list's bars (shown only while a list runs on the window).
    ScrollBar vertBar, horzBar{false, false};

    // Content cell (row, col from 1) as a position in `lines`; false outside the content.
    bool contentCell(std::int32_t row, std::int32_t col, std::size_t& line, std::size_t& column) const;
};

// A key button, key picture or hot spot on the base window: cells that act as a key when
// clicked.
struct KeyArea {
    std::uint32_t id = 0;
    std::int32_t left = 1, top = 1, height = 1, width = 1;
    std::string caption;          // buttons show it; hot spots are invisible
    std::int32_t keyNumber = 0;   // position in the named-key table; 0 = Enter
    bool button = true;
    bool visible = true;
    bool picture = false;         // a key picture (not a button): shows `image` in a frame
    bool border = true;
    std::string image;            // the picture's image file; empty: none loaded
};

// The clock of CLOCK ON: the time shown in cells of the base form.
struct Clock {
    std::int32_t left = 1, top = 1, size = 10;
    std::string text;
};

struct WindowSpec {
    std::int32_t left = 1, top = 1, height = 1, width = 1;
    std::string title;
    char titleWhere = 0;       // 'C', 'L', 'R' or none
    char border = 0;           // 'S', 'D', 'C' or none
    char shadow = 0;           // 'L', 'R' or none
    Color bkg = 0, text = 0;
    bool show = true;
    std::uint32_t parent = 0;
    // Box characters in the order upper-left, left, lower-left, lower, lower-right, right,
    // upper-right, upper.
    std::string box;
};

struct Cell {
    unsigned char ch = ' ';
    Color bkg = 0, text = 0;
    std::uint32_t window = 0;   // 0: the base form itself
    bool field = false;
    bool disabled = false;
};

class CellScreen {
public:
    static constexpr std::int32_t MaxLines = 50;

    explicit CellScreen(Geometry g = {}, Color formBkg = 0, Color formText = 0);

    const Geometry& geometry() const { return geometry_; }
    // The base form's caption.
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) {
        caption_ = std::move(caption);
        changed();
    }
    Color formBkg() const { return formBkg_; }
    Color formText() const { return formText_; }

    // A new window in front of its siblings; its handle (never 0).
    std::uint32_t createWindow(const WindowSpec& spec);
    // nullptr for a handle that names no live window.
    CellWindow* find(std::uint32_t handle);
    const CellWindow* find(std::uint32_t handle) const;
    // Frees a window and the windows it parents.
    void free(std::uint32_t handle);
    void raise(std::uint32_t handle);
    void setVisible(std::uint32_t handle, bool visible);
    void setEnabled(std::uint32_t handle, bool enabled);

    // Content operations (rows and columns from 1, inside the content).
    void clearContent(std::uint32_t handle);
    void writeContent(std::uint32_t handle, std::int32_t row, std::int32_t col, std::string_view bytes);
    void clearBox(std::uint32_t handle);

    // Key buttons and hot spots, in the order they were made.
    std::uint32_t addKeyArea(KeyArea area);
    void freeKeyArea(std::uint32_t id);
    void setKeyAreaVisible(std::uint32_t id, bool visible);
    void setKeyAreaImage(std::uint32_t id, std::string image);
    const std::vector<KeyArea>& keyAreas() const { return keyAreas_; }
    // The newest visible area holding the cell (from 1); nullptr when none does.
    const KeyArea* keyAreaAt(std::int32_t col, std::int32_t row) const;

    // The clock, when one runs (a second CLOCK ON replaces the first).
    const std::optional<Clock>& clock() const { return clock_; }
    void setClock(std::optional<Clock> clock) {
        clock_ = std::move(clock);
        changed();
    }

    // Stacking order, back to front, of the windows that a parent holds.
    std::vector<std::uint32_t> children(std::uint32_t parent) const;
    std::size_t windowCount() const { return windows_.size(); }

    // What the screen shows.
    std::vector<std::vector<Cell>> compose() const;
    // The composed characters, one UTF-8 line per row through code page 437, trailing
    // blanks removed.
    std::vector<std::string> textLines() const;

    // Called after every change (the view repaints).
    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }
    void changed() const {
        if (onChange_) onChange_();
    }

private:
    void composeWindow(const CellWindow& w, std::vector<std::vector<Cell>>& grid, std::int32_t clipL,
                       std::int32_t clipT, std::int32_t clipR, std::int32_t clipB) const;

    Geometry geometry_;
    Color formBkg_, formText_;
    std::uint32_t nextHandle_ = 0x101;
    std::map<std::uint32_t, std::unique_ptr<CellWindow>> windows_;
    std::vector<std::uint32_t> zOrder_;   // back to front, all windows
    std::function<void()> onChange_;
    std::string caption_ = "Velmor QEL Vantage 7i";
    std::vector<KeyArea> keyAreas_;
    std::optional<Clock> clock_;
    std::uint32_t nextKeyArea_ = 1;
};

}  // namespace qv::ui::cells
