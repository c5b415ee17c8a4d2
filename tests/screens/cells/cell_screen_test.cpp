// The cell model alone: window geometry with boxes, titles and shadows, stacking and
// clipping, handles that are never reused.
#include "screens/cells/box_chars.h"
#include "screens/cells/cell_screen.h"

#include <gtest/gtest.h>

namespace qv::ui::cells {
namespace {

const std::string kSingle = "\xDA\xB3\xC0\xC4\xD9\xB3\xBF\xC4";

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
    WindowSpec b = spec(9, 1, 4, 6, 'S');
    b.parent = base;
    const auto hb = screen.createWindow(b);
    screen.writeContent(hb, 1, 1, "ABCDEFGH");   // cut at the box's right side
    EXPECT_EQ(screen.textLines(), (std::vector<std::string>{"        ┌───", " ┌────┐ │ABC", " │    │ │",
                                                             " └────┘ └───", ""}));
    EXPECT_EQ(screen.compose()[1][9].window, hb);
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
    screen.free(parent);
    EXPECT_EQ(screen.find(parent), nullptr);
    EXPECT_EQ(screen.find(child), nullptr);
    EXPECT_EQ(screen.windowCount(), 0u);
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
    const Case cases[] = {
        {{true, false, false, false}, "\xC9\xCD\xBB\xBA\xCE\xB5", "\xDA\xC4\xBF\xB3\xC5\xB4"},
        {{false, true, false, false}, "\xB3\xBA\xC4", "  \xC4"},
        {{false, false, true, false}, "\xB3\xDA\xC4X", "   X"},
        {{false, false, false, true}, "\xDA\xC4\xCD\xBF\xB3", " \xC4\xCD \xB3"},
        // Conversion first, then blanking: a double corner becomes single, then goes.
        {{true, false, false, true}, "\xC9\xCD", " \xC4"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        convertBoxChars(s, c.c);
        EXPECT_EQ(s, c.out);
    }
}

}  // namespace
}  // namespace qv::ui::cells
