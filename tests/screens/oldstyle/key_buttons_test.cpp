// Key buttons and hot spots from compiled sources: a click acts as the named key.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const std::string kForm = "\\S F\n-\nName:\n\\FIELDS\n" + screenFieldLine("NAME", 7, 1) + "\n\\\\\n";
const std::string kHead = "DEFINE NAME TYPE A SIZE 8\nDEFINE H TYPE I\nDEFINE SETS TYPE R\n"
                          "TRACE START \"KEYS.LOG\"\nMOUNT F TYPE S\n";
const std::string kTail = "TRACE WRITE NAME\nTRACE STOP\nQUIT\n";

struct KeyAreaCase {
    const char* name;
    std::string body;
    std::vector<std::string> keys;
    std::vector<std::string> log;
};

class KeyAreas : public ::testing::TestWithParam<KeyAreaCase> {};

TEST_P(KeyAreas, ClicksActAsTheirKeys) {
    const KeyAreaCase& c = GetParam();
    Installation inst;
    const ScreenRun run = screenOf(inst, c.name, kHead + c.body + kTail + kForm, c.keys);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("KEYS.LOG"), c.log) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAreas, ::testing::Values(
    // A button's key reaches the trap as the key itself would.
    KeyAreaCase{"TRAPPED", "TRAP ALT_F4 GOTO DONE\nBUTTON AT 1,28 LEN 1 WDT 8 CAPTION \"Done\" KEY \"@F4\"\n"
                           "ENTER NAME\nNAME = \"no trap\"\nDONE:\n",
                {"type Pat", "click 3,28"}, {"Pat"}},
    // Without the trap the entry just goes on.
    KeyAreaCase{"UNTRAPPED", "BUTTON AT 1,28 LEN 1 WDT 8 CAPTION \"Done\" KEY \"@F4\"\nENTER NAME\n",
                {"type Pat", "click 3,28", "type s", "key ENTER"}, {"Pats"}},
    // An unknown key name acts as Enter.
    KeyAreaCase{"ENTERKEY", "BUTTON AT 1,28 LEN 1 WDT 8 CAPTION \"OK\" KEY \"NOPE\"\nENTER NAME\n",
                {"type Lou", "click 1,28"}, {"Lou"}},
    // A hot spot is an invisible button.
    KeyAreaCase{"HOTSPOT", "TRAP ESC GOTO OUT\nHOT_SPOT AT 60,28 LEN 2 WDT 10 KEY \"ESC\" NUM H\nENTER NAME\n"
                           "NAME = \"no esc\"\nOUT:\n",
                {"type Al", "click 65,29"}, {"Al"}},
    // A removed hot spot no longer answers; removing an unknown handle does nothing.
    KeyAreaCase{"REMOVED", "TRAP ESC GOTO OUT\nHOT_SPOT AT 60,28 LEN 2 WDT 10 KEY \"ESC\" NUM H\n"
                           "HOT_SPOT REMOVE NUM H\nH = 77\nHOT_SPOT REMOVE NUM H\nENTER NAME\nOUT:\n",
                {"type Al", "click 65,29", "key ENTER"}, {"Al"}}
), [](const auto& info) { return std::string(info.param.name); });

// SAVE_TO keeps a set aside, RSTR_FROM brings it back and frees the newer buttons; a field
// that holds no saved set is refused.
TEST(KeyButtonSets, SavedSetsComeBackAndStaleHandlesAreRefused) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "SETS", kHead + R"(BUTTON AT 1,28 LEN 1 WDT 6 CAPTION "Old" KEY "F2"
BUTTON SAVE_TO SETS
BUTTON AT 10,28 LEN 1 WDT 6 CAPTION "New" KEY "F3"
BUTTON RSTR_FROM SETS
BUTTON RSTR_FROM SETS
QUIT
)" + kForm);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(run.drawn, (std::vector<std::string>{"button 1,28 1x6 key 2 \"Old\""})) << run.describe();
    EXPECT_NE(run.result.err.find("holds no saved set of buttons"), std::string::npos) << run.describe();
}

}  // namespace
}  // namespace qv::test

