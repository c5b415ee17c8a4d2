/*
 * Checks the arithmetic behind the record navigator's button bar without creating a control.
 * Buttons are numbered 0 to 9, and a 16-bit mask holds one visibility bit per button, so the same
 * number indexes the enabled array, the layout rectangles, the hints and the trap table. Each test
 * calls free functions and compares their results; nothing is shared between tests, so their order
 * does not matter.
 */
#include "controls/editcore/navigator_logic.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

TEST(NavigatorLogic, EnabledStates) {
    struct Case {
        NavState s;
        std::array<bool, kNavButtons> on;
    };
    const Case cases[] = {
        // Not active: First and Last on; Prior, Next, Delete, Cancel and Refresh off.
        {{false, false, false, true, true, true, true}, {true, false, false, true, true, false, true, true, false, false}},
        // Active in the middle, unmodified.
        {{false, false, true, false, true, false, false}, {true, true, true, true, false, true, false, false, true, false}},
        // Active at the first record, modified.
        {{true, false, true, true, false, true, true}, {false, false, true, true, true, false, true, true, true, true}},
        // At the last record.
        {{false, true, true, false, false, false, false}, {true, true, false, false, false, false, false, false, true, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(navEnabled(c.s), c.on);
}

TEST(NavigatorLogic, LayoutOfANewNavigator) {
    // The default mask shows eight buttons: 241 / 8 is 30 remainder 1, and unaligned layout drops
    // the remainder, giving a width of 8 * 30 = 240.
    NavLayout l = layoutNavigator(kNavNewDefault, 241, 25, false);
    EXPECT_EQ(l.buttonWidth, 30);
    EXPECT_EQ(l.width, 240);
    int x = 0;
    for (int i = 0; i < kNavButtons; ++i) {
        if (!((kNavNewDefault >> i) & 1)) {
            EXPECT_GE(l.buttons[i].x, l.width) << i;   // hidden ones sit outside the right edge
            continue;
        }
        EXPECT_EQ(l.buttons[i], (NavRect{x, 0, 30, 25})) << i;
        // Advances only for shown buttons, so the check also proves that hidden ones leave no gap
        // between their neighbours.
        x += 30;
    }
    // Aligned, the navigator keeps 241 and one button takes the spare pixel.
    NavLayout a = layoutNavigator(kNavNewDefault, 241, 25, true);
    EXPECT_EQ(a.width, 241);
    // Seven buttons of 30 and one of 31 make 241.
    int wide = 0, total = 0;
    for (int i = 0; i < kNavButtons; ++i)
        if ((kNavNewDefault >> i) & 1) {
            wide += a.buttons[i].w == 31;
            total += a.buttons[i].w;
        }
    EXPECT_EQ(wide, 1);
    EXPECT_EQ(total, 241);
}

TEST(NavigatorLogic, LayoutEdges) {
    NavLayout none = layoutNavigator(0, 5, 5, false);   // as for one button, at the minimum size
    EXPECT_EQ(none.width, 20);
    EXPECT_EQ(none.height, 18);
    // All ten bits are set, so 205 / 10 leaves five spare pixels to share out; the last button
    // must still end exactly at 205.
    NavLayout spread = layoutNavigator(0x3FF, 205, 20, true);
    int total = 0;
    for (const auto& b : spread.buttons) total += b.w;
    EXPECT_EQ(total, 205);
    EXPECT_EQ(spread.buttons[9].x + spread.buttons[9].w, 205);
}

TEST(NavigatorLogic, FocusMovesStopAtTheEnds) {
    // The end buttons act as stops whatever their visibility bit says, while hidden buttons in
    // between are passed over.
    const std::uint16_t noRefresh = kNavNewDefault & ~(1u << 9);
    EXPECT_EQ(navFocusRight(noRefresh, 8), 9);         // to Refresh even though it is hidden
    const std::uint16_t noFirst = kNavNewDefault & ~1u;
    EXPECT_EQ(navFocusLeft(noFirst, 1), 0);            // ends on First
    EXPECT_EQ(navFocusRight(kNavNewDefault, 3), 5);    // skips hidden Insert
    EXPECT_EQ(navFocusLeft(kNavNewDefault, 7), 5);     // skips hidden Edit
    EXPECT_EQ(navFocusLeft(kNavNewDefault, 0), 0);
}

TEST(NavigatorLogic, TrapsHintsAndTexts) {
    // Traps 9 and 1 belong to no button and give -1, which callers must test before using the
    // result as an index.
    const std::pair<int, int> traps[] = {{3, 8}, {4, 5}, {5, 0}, {6, 3}, {7, 1}, {8, 2}, {10, 7}, {16, 6}, {9, -1}, {1, -1}};
    for (auto [trap, button] : traps) EXPECT_EQ(navButtonForTrap(trap), button) << trap;
    // An empty entry and one beyond the end of the list both fall back to the default hint.
    auto hints = navHints({"", "Back one"});
    EXPECT_EQ(hints[0], "First record");
    EXPECT_EQ(hints[1], "Back one");
    EXPECT_EQ(hints[9], "Refresh data");
    const std::pair<int, std::string> keyed[] = {{0, "First record (F5)"}, {1, "Prior record (F7)"}, {2, "Next record (F8)"},
                                                 {3, "Last record (F6)"},  {4, "Add record"},        {5, "Delete record (F4)"},
                                                 {6, "Edit record (F12)"}, {7, "Save record (F10)"}, {8, "Clear record (F3)"},
                                                 {9, "Refresh data"}};
    for (const auto& [b, text] : keyed) EXPECT_EQ(navHintWithKey(b, navDefaultHint(b)), text);
    EXPECT_EQ(kConfirmDeleteCaption, "Confirm deletion");
    EXPECT_EQ(kConfirmDeleteMsg, "Are you sure you want to delete this record?");
    EXPECT_EQ(kConfirmSaveMsg, "Are you sure you want to save this record?");
}

}  // namespace
}  // namespace qv::ui
