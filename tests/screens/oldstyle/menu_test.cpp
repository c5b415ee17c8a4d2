// NMENU from compiled sources, driven by a keys file: moving over separators, choice keys,
// AUTO, Esc, clicks, return values and sub-menus.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::test {
namespace {

struct MenuCase {
    const char* name;
    std::string menu;
    std::vector<std::string> keys;
    std::string counter;
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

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
    // Without USE_TRAPS a trapped Home is still the menu's own key; with it the trap ends
    // the menu where it stood.
    MenuCase{"HOMETRAP", "TRAP HOME GOTO OUT\n" + kThree + "\nOUT:", {"key DOWN", "key DOWN", "key HOME", "key ENTER"}, "1"},
    MenuCase{"USETRAPS", "TRAP HOME GOTO OUT\n" + kThree + " USE_TRAPS\nOUT:", {"key DOWN", "key DOWN", "key HOME"}, "2"},
    // A click on a choice line chooses it (the window's content starts in row 6).
    MenuCase{"CLICK", kThree, {"click 12,8"}, "2"},
    // Return values; a negative one opens that sub-menu, whose choice comes back.
    MenuCase{"RETURNVAL", kSub, {"key DOWN", "key ENTER"}, "9"},
    MenuCase{"SUBMENU", kSub, {"key ENTER", "key DOWN", "key ENTER"}, "2"},
    // Esc in the sub-menu goes back to the main menu.
    MenuCase{"SUBESC", kSub, {"key ENTER", "key ESC", "key DOWN", "key ENTER"}, "9"},
    // A value naming no sub-menu (beyond 50, or one never defined) keeps the menu waiting.
    MenuCase{"NOSUBMENU", "NMENU \"Far\", \"Unset\", \"Quit\" AT 10,5 LEN 5 WDT 12 BOX \"S\" RETURN_VAL -51, -7, 9 CNTR C",
             {"key ENTER", "key DOWN", "key ENTER", "key DOWN", "key ENTER"}, "9"},
    // Choices beyond the window's rows are left out: End stops at the last one it shows.
    MenuCase{"CUTCHOICES", "NMENU \"A\", \"B\", \"C\", \"D\", \"E\" AT 10,5 LEN 4 WDT 12 BOX \"S\" CNTR C",
             {"key END", "key ENTER"}, "2"}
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

namespace qv::test {
namespace {

// The older MENU: each choice element holds its text (MCW characters), its column and row
// (two digits each) and its choice key.
std::string oldChoices(const std::vector<std::string>& texts, int perColumn) {
    std::string s = "DEFINE M TYPE A SIZE 11 ARRAY 12\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int col = perColumn > 1 ? 1 + static_cast<int>(i) / perColumn * 8 : 1;
        const int row = perColumn > 1 ? 1 + static_cast<int>(i) % perColumn : static_cast<int>(i) + 1;
        char place[24];
        std::snprintf(place, sizeof place, "%02d%02d", col, row);
        std::string text = texts[i];
        text.resize(6, ' ');
        s += "M[" + std::to_string(i + 1) + "] = \"" + text + place + texts[i].substr(0, 1) + "\"\n";
    }
    return s;
}

const std::vector<std::string> kOldThree = {"Add", "Change", "Delete"};
const std::vector<std::string> kOldTen = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};

struct OldMenuCase {
    const char* name;
    std::vector<std::string> choices;
    int perColumn;
    std::string options;   // after the MENU's own; "TRAP ..." lines go before it
    std::vector<std::string> keys;
    std::vector<std::string> log;
};
void PrintTo(const OldMenuCase& c, std::ostream* os) { *os << c.name; }

class OldMenuKeys : public ::testing::TestWithParam<OldMenuCase> {};

TEST_P(OldMenuKeys, LeaveTheChoiceInTheCounter) {
    const OldMenuCase& c = GetParam();
    Installation inst;
    const std::string cpc = c.perColumn > 1 ? " CPC " + std::to_string(c.perColumn) : std::string();
    const bool trap = c.options.rfind("TRAP", 0) == 0;
    const ScreenRun run = screenOf(inst, c.name,
                                   oldChoices(c.choices, c.perColumn) +
                                       "DEFINE C TYPE I\nTRACE START \"OMENU.LOG\"\n" + (trap ? c.options + "\n" : "") +
                                       "MENU FLD M NCH " + std::to_string(c.choices.size()) +
                                       " MCW 6 AT 10,5 LEN 7 WDT 20 CNTR C" + cpc + (trap ? "" : c.options) + "\nTRACE WRITE C\nGOTO DONE\nOUT:\nTRACE WRITE \"left\"\n"
                                       "TRACE WRITE C\nDONE:\nTRACE STOP\nQUIT\n",
                                   c.keys);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("OMENU.LOG"), c.log) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(OldMenus, OldMenuKeys, ::testing::Values(
    // Up and Down wrap round.
    OldMenuCase{"WRAPDOWN", kOldThree, 1, "", {"key DOWN", "key DOWN", "key DOWN", "key ENTER"}, {"1"}},
    OldMenuCase{"WRAPUP", kOldThree, 1, "", {"key UP", "key ENTER"}, {"3"}},
    OldMenuCase{"ENDHOME", kOldThree, 1, "", {"key END", "key HOME", "key DOWN", "key ENTER"}, {"2"}},
    // A choice key chooses at once; a letter no choice has does nothing.
    OldMenuCase{"CHOICEKEY", kOldThree, 1, "", {"type x", "type d"}, {"3"}},
    // Esc does nothing without an ESC label; with one, 0 goes into the counter and the
    // program goes on there.
    OldMenuCase{"ESCNOLABEL", kOldThree, 1, "", {"key DOWN", "key ESC", "key ENTER"}, {"2"}},
    OldMenuCase{"ESCLABEL", kOldThree, 1, " ESC OUT", {"key DOWN", "key ESC"}, {"left", "0"}},
    // With one column the arrows run the LT_A and RT_A traps and end the menu.
    OldMenuCase{"RIGHTTRAP", kOldThree, 1, "TRAP RT_A GOTO OUT", {"key DOWN", "key RTA"}, {"left", "2"}},
    // Five choices a column: Right moves five on, and not past the last choice.
    OldMenuCase{"COLUMNS", kOldTen, 5, "", {"key DOWN", "key RTA", "key ENTER"}, {"7"}},
    OldMenuCase{"COLUMNEND", kOldTen, 5, "", {"key END", "key UP", "key RTA", "key ENTER"}, {"9"}},
    OldMenuCase{"COLUMNLEFT", kOldTen, 5, "", {"key END", "key LTA", "key ENTER"}, {"5"}},
    // A click on a choice of the second column (content starts at column 11, row 6).
    OldMenuCase{"CLICK", kOldTen, 5, "", {"click 20,7"}, {"7"}}
), [](const auto& info) { return std::string(info.param.name); });

// The old menu's box shows each choice at its cell; with several columns only the chosen
// choice's cells take the choice colours. More than 200 choices are refused with a warning.
TEST(OldMenuScreen, ChoicesSitAtTheirCellsAndTooManyAreRefused) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "OMENUSCR",
                                   oldChoices(kOldTen, 5) +
                                       "DEFINE C TYPE I\nMENU FLD M NCH 10 MCW 6 AT 10,5 LEN 7 WDT 20 CNTR C CPC 5 "
                                       "TTL \"Pick\"\nQUIT\n",
                                   {"key DOWN", "key RTA"});
    EXPECT_EQ(rows(run, 5, 11, 32), (std::vector<std::string>{
                                         "         ┌Pick ─────────────┐", "         │One     Six       │",
                                         "         │Two     Seven     │", "         │Three   Eight     │",
                                         "         │Four    Nine      │", "         │Five    Ten       │",
                                         "         └──────────────────┘"}))
        << run.describe();
    ASSERT_EQ(run.colours.size(), 30u) << run.describe();
    // Seven (row 7, columns 19-24) in the choice colours, the rest of its row not.
    EXPECT_NE(run.colours[6].find("19-24=FF00000D/FF00000E"), std::string::npos) << run.colours[6];
    EXPECT_EQ(run.colours[7].find("FF00000D"), std::string::npos) << run.colours[7];

    const ScreenRun many = screenOf(inst, "OMENUBIG",
                                    "DEFINE M TYPE A SIZE 11 ARRAY 201\nDEFINE C TYPE I\nTRACE START \"BIG.LOG\"\n"
                                    "C = 7\nMENU FLD M NCH 201 MCW 6 AT 10,5 LEN 7 WDT 20 CNTR C\nTRACE WRITE C\n"
                                    "TRACE STOP\nQUIT\n");
    ASSERT_EQ(many.result.exitCode, 3) << many.describe();  // the warnings it shows are part of the test
    EXPECT_EQ(inst.logLines("BIG.LOG"),
              (std::vector<std::string>{"*** ERROR *** There are too many menu choices.", "7"}))
        << many.describe();
}

}  // namespace
}  // namespace qv::test
