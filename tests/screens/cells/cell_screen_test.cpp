// The cell model alone: window geometry with boxes, titles and shadows, stacking and
// clipping, handles that are never reused.
#include "screens/cells/box_chars.h"
#include "screens/cells/cell_screen.h"

#include <gtest/gtest.h>

namespace qv::ui::cells {
namespace {

// Every spec below carries these characters, but they take cells only when a border is set: the
// plain case keeps offsets of 0.
const std::string kSingle = "\xDA\xB3\xC0\xC4\xD9\xB3\xBF\xC4";

// Position is given as column then row, but size as height then width: spec(3, 2, 5, 10) starts at
// column 3, row 2 and is 5 rows high and 10 columns wide. Positions count from 1.
WindowSpec spec(int left, int top, int height, int width, char border = 0, char shadow = 0) {
    WindowSpec s;
    s.left = left;
    s.top = top;
    s.height = height;
    s.width = width;
    s.border = border;
    s.shadow = shadow;
    s.box = kSingle;
    return s;
}

// maxRows and maxCols are the cells left for content, and lOffset and tOffset the cells that a box
// or title takes before it. The pixels are the whole panel's, bevel included.
struct GeometryCase {
    const char* what;
    WindowSpec spec;
    std::int32_t maxRows, maxCols, lOffset, tOffset;
    PixelRect pixels;
    std::int32_t shadowShift;
};

TEST(CellWindowGeometry, BoxesTitlesAndShadowsTakeTheirCellsAndPixels) {
    WindowSpec titled = spec(5, 5, 10, 40, 'S');
    titled.title = "Hi";
    titled.titleWhere = 'C';
    WindowSpec titleOnly = spec(5, 5, 10, 40);
    titleOnly.title = "Hi";
    titleOnly.titleWhere = 'L';
    // Cells are 8 pixels wide and 17 high, so the plain window lies at (3-1)*8 = 16 and (2-1)*17 =
    // 17 and measures 80 by 85. A box costs a row or column on each side, 10 by 40 leaving 8 by
    // 38, and a title in its top side costs nothing more. Without a box the title takes one row,
    // leaving 9. The bevel turns 16, 17, 80, 85 into 12, 13, 88, 93.
    const GeometryCase cases[] = {
        {"plain", spec(3, 2, 5, 10), 5, 10, 0, 0, {16, 17, 80, 85}, 0},
        {"boxed and titled", titled, 8, 38, 1, 1, {32, 68, 320, 170}, 0},
        {"title without box", titleOnly, 9, 40, 0, 1, {32, 68, 320, 170}, 0},
        // A bevel grows the panel by the shadow width on every side.
        {"shadow inside", spec(3, 2, 5, 10, 0, 'R'), 5, 10, 0, 0, {12, 13, 88, 93}, 4},
        // At the screen's corner the window first moves in so that its bevel shows.
        {"shadow at the corner", spec(1, 1, 5, 10, 0, 'L'), 5, 10, 0, 0, {0, 0, 88, 93}, 4},
        // As high and wide as the screen: 8 pixels less, one row and one column fewer.
        {"shadow full screen", spec(1, 1, 30, 80, 'S', 'R'), 27, 77, 1, 1, {0, 0, 640, 510}, 4},
    };
    for (const auto& c : cases) {
        // A new screen for each case keeps earlier windows out of the result. The expected pixels
        // rest on the default geometry of 30 rows by 80 columns.
        CellScreen screen;
        const CellWindow* w = screen.find(screen.createWindow(c.spec));
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_EQ(w->maxRows, c.maxRows) << c.what;
        EXPECT_EQ(w->maxCols, c.maxCols) << c.what;
        EXPECT_EQ(w->lOffset, c.lOffset) << c.what;
        EXPECT_EQ(w->tOffset, c.tOffset) << c.what;
        EXPECT_EQ(w->pixels, c.pixels) << c.what << ": " << w->pixels.x << "," << w->pixels.y << " " << w->pixels.w << "x" << w->pixels.h;
        EXPECT_EQ(w->lShadow, c.shadowShift) << c.what;
    }
}

TEST(CellScreenCompose, NewerWindowsCoverOlderOnesAndChildrenAreClippedToTheirParent) {
    CellScreen screen({5, 12, 17, 8, 4});
    const auto base = screen.createWindow(spec(1, 1, 5, 12));
    WindowSpec a = spec(2, 2, 3, 6, 'S');
    a.parent = base;
    screen.createWindow(a);
    // This window would span columns 9 to 14, but its parent ends at column 12, so its right side
    // is never seen.
    WindowSpec b = spec(9, 1, 4, 6, 'S');
    b.parent = base;
    const auto hb = screen.createWindow(b);
    // Content positions start inside the box, so A lands on screen column 10. The box has room for
    // four letters, and the parent's edge then hides the D, which leaves ABC. Trailing blanks are
    // missing from the text lines.
    screen.writeContent(hb, 1, 1, "ABCDEFGH");   // cut at the box's right side
    EXPECT_EQ(screen.textLines(), (std::vector<std::string>{"        ┌───", " ┌────┐ │ABC", " │    │ │",
                                                             " └────┘ └───", ""}));
    // compose is indexed by row, then column, both from 0: this is row 2, column 10, the cell that
    // shows the A.
    EXPECT_EQ(screen.compose()[1][9].window, hb);
    // Children are listed from the bottom of the stack to the top, so the front is the older
    // window and raising it moves it to the back of the list.
    const auto first = screen.children(base).front();
    screen.raise(first);
    EXPECT_EQ(screen.children(base).back(), first);
    screen.setVisible(hb, false);
    EXPECT_EQ(screen.textLines()[1], " ┌────┐");
}

TEST(CellScreenHandles, FreedWindowsAndTheirChildrenAreGoneAndHandlesAreNotReused) {
    CellScreen screen;
    const auto parent = screen.createWindow(spec(1, 1, 10, 10));
    WindowSpec c = spec(2, 2, 2, 2);
    c.parent = parent;
    const auto child = screen.createWindow(c);
    // Freeing the parent alone must take the child with it; nothing frees the child by itself.
    screen.free(parent);
    EXPECT_EQ(screen.find(parent), nullptr);
    EXPECT_EQ(screen.find(child), nullptr);
    EXPECT_EQ(screen.windowCount(), 0u);
    // The screen is empty at this point, which is when a scheme that hands out the lowest free
    // number would repeat an old handle.
    const auto again = screen.createWindow(spec(1, 1, 2, 2));
    EXPECT_NE(again, parent);
    EXPECT_NE(again, child);
    EXPECT_EQ(screen.find(0), nullptr);
    EXPECT_EQ(screen.find(0xDEADBEEF), nullptr);
}

TEST(BoxConversion, SettingsChangeBoxCharactersAsMountCopiesThem) {
    struct Case {
        BoxConversion c;
        std::string in, out;
    };
    // The flags are given in the order of BoxConversion's members. The cases turn on one at a
    // time, and the last combines two to fix the order in which they apply.
    const Case cases[] = {
        {{true, false, false, false}, "\xC9\xCD\xBB\xBA\xCE\xB5", "\xDA\xC4\xBF\xB3\xC5\xB4"},
        {{false, true, false, false}, "\xB3\xBA\xC4", "  \xC4"},
        {{false, false, true, false}, "\xB3\xDA\xC4X", "   X"},
        {{false, false, false, true}, "\xDA\xC4\xCD\xBF\xB3", " \xC4\xCD \xB3"},
        // Conversion first, then blanking: a double corner becomes single, then goes.
        {{true, false, false, true}, "\xC9\xCD", " \xC4"},
    };
    for (const auto& c : cases) {
        // convertBoxChars changes its string in place, so it works on a copy of the constant case.
        std::string s = c.in;
        convertBoxChars(s, c.c);
        EXPECT_EQ(s, c.out);
    }
}

// A bar's cells: the thumb's track cell for a position, what a click on each cell is, the
// position a track cell stands for, and the cells compose draws over a window's content.
TEST(ScrollBarCells, ThumbPartsAndPositions) {
    using P = ScrollBar::Part;
    // thumb counts track cells from 0, while parts has an entry for each cell of the bar, arrows
    // included. A thumb of 2 is therefore at index 3 of parts.
    struct Case {
        const char* what;
        std::int32_t length, min, max, pos;
        std::int32_t thumb;
        std::vector<P> parts;
    };
    // A bar of length 6 has 4 track cells. In a range of 1 to 3, position 2 lies halfway, at 1.5
    // of the way from cell 0 to cell 3, and rounds up to 2. Position 40 in a range of 1 to 6
    // counts as 6 and gives the last track cell, and an empty range puts the thumb on the first.
    const Case cases[] = {
        {"top", 6, 1, 100, 1, 0, {P::LineBack, P::Thumb, P::PageForward, P::PageForward, P::PageForward, P::LineForward}},
        {"end", 6, 1, 100, 100, 3, {P::LineBack, P::PageBack, P::PageBack, P::PageBack, P::Thumb, P::LineForward}},
        {"middle rounds", 6, 1, 3, 2, 2, {P::LineBack, P::PageBack, P::PageBack, P::Thumb, P::PageForward, P::LineForward}},
        {"beyond the range", 5, 1, 6, 40, 2, {P::LineBack, P::PageBack, P::PageBack, P::Thumb, P::LineForward}},
        {"one track cell", 3, 1, 6, 6, 0, {P::LineBack, P::Thumb, P::LineForward}},
        {"empty range", 4, 1, 1, 1, 0, {P::LineBack, P::Thumb, P::PageForward, P::LineForward}},
    };
    for (const Case& c : cases) {
        ScrollBar b;
        b.shown = true;
        b.length = c.length;
        b.min = c.min;
        b.max = c.max;
        b.pos = c.pos;
        EXPECT_EQ(b.thumbCell(), c.thumb) << c.what;
        std::vector<P> parts;
        for (std::int32_t i = 0; i < c.length; ++i) parts.push_back(b.partAt(i));
        EXPECT_EQ(parts, c.parts) << c.what;
        EXPECT_EQ(b.partAt(-1), P::None) << c.what;
        EXPECT_EQ(b.partAt(c.length), P::None) << c.what;
        // With at least a position per track cell, a cell's position puts the thumb back on it.
        const std::int32_t track = std::max(1, c.length - 2);
        // The rounding case has three positions for four track cells, so at least one cell has no
        // position of its own and cannot come back.
        if (c.max - c.min < track - 1) continue;
        for (std::int32_t t = 0; t < track; ++t) {
            b.pos = b.posAt(t);
            EXPECT_EQ(b.thumbCell(), t) << c.what << " cell " << t;
        }
    }

    CellScreen screen(Geometry{10, 20});
    const std::uint32_t h = screen.createWindow(spec(1, 1, 4, 6));
    screen.writeContent(h, 1, 1, "abcdef");
    CellWindow& w = *screen.find(h);
    // The values are shown, vertical, row, column, length, min, max and position. The upright bar
    // covers rows 1 to 3 of column 6 and the flat one columns 1 to 5 of row 4, so the corner cell
    // belongs to neither.
    w.vertBar = ScrollBar{true, true, 1, 6, 3, 1, 3, 3};
    w.horzBar = ScrollBar{true, false, 4, 1, 5, 1, 9, 1};
    EXPECT_TRUE(w.vertBar.contains(3, 6));
    EXPECT_FALSE(w.vertBar.contains(4, 6));
    EXPECT_TRUE(w.horzBar.contains(4, 5));
    EXPECT_FALSE(w.horzBar.contains(4, 6));
    const std::vector<std::string> text = screen.textLines();
    // The upper arrow covers the f written at column 6; the content itself was written before the
    // bars were set.
    EXPECT_EQ(text[0], "abcde▲");
    EXPECT_EQ(text[1], "     █");
    // With length 3 the upright bar has a single track cell, so its thumb stays in row 2 even
    // though the position is at the maximum.
    EXPECT_EQ(text[2], "     ▼");
    EXPECT_EQ(text[3], "◄█░░►");
}

}  // namespace
}  // namespace qv::ui::cells
