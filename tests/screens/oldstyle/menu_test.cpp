// NMENU from compiled sources, driven by a keys file: moving over separators, choice keys,
// AUTO, Esc, clicks, return values and sub-menus.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

struct MenuCase {
    const char* name;
    std::string menu;
    std::vector<std::string> keys;
    std::string counter;
};

class MenuKeys : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuKeys, LeaveTheChoiceInTheCounter) {
    const MenuCase& c = GetParam();
    Installation inst;
    const ScreenRun run = screenOf(inst, c.name,
                                   "DEFINE C, S TYPE I\nTRACE START \"MENU.LOG\"\n" + c.menu +
                                       "\nTRACE WRITE C\nTRACE STOP\nQUIT\n",
                                   c.keys);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("MENU.LOG"), std::vector<std::string>{c.counter}) << run.describe();
}

const std::string kThree = "NMENU \"Add\", \"--\", \"Delete\" AT 10,5 LEN 5 WDT 12 BOX \"S\" CNTR C";
const std::string kSub = "NMENU \"Red\", \"Blue\" AT 30,8 LEN 4 WDT 8 BOX \"S\" SUB_MENU 3 CNTR S\n"
                         "NMENU \"Colour\", \"Quit\" AT 10,5 LEN 4 WDT 12 BOX \"S\" RETURN_VAL -3, 9 CNTR C";

INSTANTIATE_TEST_SUITE_P(Menus, MenuKeys, ::testing::Values(
    // Down skips the separator; the counter holds the choice's number, not its line.
    MenuCase{"SEPARATOR", kThree, {"key DOWN", "key DOWN", "key ENTER"}, "2"},
    // Up stops at the first choice (no wrap).
    MenuCase{"NOWRAP", kThree, {"key UP", "key ENTER"}, "1"},
    // A choice key highlights; AUTO ends the menu with it.
    MenuCase{"CHOICEKEY", kThree, {"type d", "key ENTER"}, "2"},
    MenuCase{"AUTO", kThree + " AUTO", {"type d"}, "2"},
    MenuCase{"ESC", kThree, {"key DOWN", "key ESC"}, "0"},
    // A click on a choice line chooses it (the window's content starts in row 6).
    MenuCase{"CLICK", kThree, {"click 12,8"}, "2"},
    // Return values; a negative one opens that sub-menu, whose choice comes back.
    MenuCase{"RETURNVAL", kSub, {"key DOWN", "key ENTER"}, "9"},
    MenuCase{"SUBMENU", kSub, {"key ENTER", "key DOWN", "key ENTER"}, "2"},
    // Esc in the sub-menu goes back to the main menu.
    MenuCase{"SUBESC", kSub, {"key ENTER", "key ESC", "key DOWN", "key ENTER"}, "9"}
), [](const auto& info) { return std::string(info.param.name); });

// The menu's window shows its choices, the separator as a row of its character and the
// highlighted choice in the choice colours (the run stops there when its keys run out).
TEST(MenuScreen, ChoicesAndSeparatorShowInTheBox) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "MENUSCR", "DEFINE C TYPE I\n" + kThree + "\nQUIT\n", {"key DOWN"});
    EXPECT_EQ(rows(run, 5, 9, 30), (std::vector<std::string>{"         ┌──────────┐", "         │Add       │",
                                                             "         │----------│", "         │Delete    │",
                                                             "         └──────────┘"}))
        << run.describe();
    ASSERT_EQ(run.colours.size(), 30u) << run.describe();
    // Delete (row 8) has the choice colours, Add (row 6) the menu's own.
    EXPECT_NE(run.colours[7].find("10-21=FF00000D/FF00000E"), std::string::npos) << run.colours[7];
    EXPECT_NE(run.colours[5].find("10-21=FF000005/00000000"), std::string::npos) << run.colours[5];
}

}  // namespace
}  // namespace qv::test
