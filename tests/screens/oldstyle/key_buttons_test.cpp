// Key buttons, key pictures and hot spots from compiled sources: a click acts as the named key.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <fstream>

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
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const KeyAreaCase& c, std::ostream* os) { *os << c.name; }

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
                {"type Al", "click 65,29", "key ENTER"}, {"Al"}},
    // A key picture acts as its key too; a removed one no longer answers.
    KeyAreaCase{"PICTURE", "TRAP F3 GOTO OUT\nPICTURE AT 60,20 LEN 3 WDT 6 KEY \"F3\" NUM H\nENTER NAME\n"
                           "NAME = \"no trap\"\nOUT:\n",
                {"type Jo", "click 62,21"}, {"Jo"}},
    KeyAreaCase{"PICTUREGONE", "TRAP F3 GOTO OUT\nPICTURE AT 60,20 LEN 3 WDT 6 KEY \"F3\" NUM H\n"
                               "PICTURE REMOVE NUM H\nENTER NAME\nOUT:\n",
                {"type Jo", "click 62,21", "type e", "key ENTER"}, {"Joe"}}
), [](const auto& info) { return std::string(info.param.name); });

// PICTURE numbers its pictures from 1; LOAD puts an image into one by its number (a file that
// is not there loads nothing), REMOVE with an unknown number does nothing, with 0 all go;
// LOAD_PICTURE in an old-style program is PICTURE.
TEST(KeyPictures, HandlesLoadAndRemove) {
    Installation inst;
    {
        std::ofstream logo(inst.path("LOGO.BMP"), std::ios::binary);
        logo << "BM";
    }
    const std::string head = "DEFINE P1, P2, P3 TYPE I\nTRACE START \"PICT.LOG\"\n"
                             "PICTURE AT 60,2 LEN 3 WDT 6 KEY \"F3\" FILE \"logo.bmp\" NUM P1\n"
                             "PICTURE AT 60,6 LEN 2 WDT 4 KEY \"@F4\" NO_BORDER NUM P2\n"
                             "PICTURE AT 60,9 LEN 2 WDT 4 FILE \"NONE.BMP\" NUM P3\n"
                             "TRACE WRITE P1\nTRACE WRITE P2\nTRACE WRITE P3\nTRACE STOP\n";
    const ScreenRun loaded = screenOf(inst, "PICTLOAD", head + "P3 = 9\nPICTURE REMOVE NUM P3\n"
                                                               "PICTURE LOAD NUM P2 FILE \"LOGO.BMP\"\nQUIT\n");
    ASSERT_EQ(loaded.result.exitCode, 0) << loaded.describe();
    EXPECT_EQ(inst.logLines("PICT.LOG"), (std::vector<std::string>{"1", "2", "3"})) << loaded.describe();
    EXPECT_EQ(loaded.drawn, (std::vector<std::string>{"picture 60,2 3x6 key 3 image LOGO.BMP",
                                                      "picture 60,6 2x4 key 34 no border image LOGO.BMP",
                                                      "picture 60,9 2x4 key 0"}))
        << loaded.describe();

    const ScreenRun removed = screenOf(inst, "PICTGONE", head + "PICTURE REMOVE NUM P1\nQUIT\n");
    ASSERT_EQ(removed.result.exitCode, 0) << removed.describe();
    EXPECT_EQ(removed.drawn, (std::vector<std::string>{"picture 60,6 2x4 key 34 no border",
                                                       "picture 60,9 2x4 key 0"}))
        << removed.describe();
    const ScreenRun all = screenOf(inst, "PICTALL", head + "P1 = 0\nPICTURE REMOVE NUM P1\n"
                                                           "LOAD_PICTURE \"LOGO\" FILE \"LOGO.BMP\"\nQUIT\n");
    ASSERT_EQ(all.result.exitCode, 0) << all.describe();
    ASSERT_EQ(all.drawn.size(), 1u) << all.describe();
    EXPECT_EQ(all.drawn[0].rfind("picture ", 0), 0u) << all.describe();
}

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
    ASSERT_EQ(run.result.exitCode, 3) << run.describe();  // the warnings it shows are part of the test
    EXPECT_EQ(run.drawn, (std::vector<std::string>{"button 1,28 1x6 key 2 \"Old\""})) << run.describe();
    EXPECT_NE(run.result.err.find("holds no saved set of buttons"), std::string::npos) << run.describe();
}

}  // namespace
}  // namespace qv::test


namespace qv::test {
namespace {

// CLOCK shows the time at its cell from the start: 8 characters with MIL, else 10 with the
// first letter of the AM/PM marker (the 12-hour text is one longer than its cells); a second
// CLOCK replaces the first, and OFF takes it away.
TEST(Clock, ShowsTheTimeAtItsCellAndIsReplacedOrRemoved) {
    struct Case {
        const char* name;
        std::string body;
        std::string clockLine;   // 9 a digit, x A or P; empty: no clock
    };
    const Case cases[] = {
        {"CLKMIL", "CLOCK AT 60,1 MIL\n", "clock 60,1 \"99:99:99\""},
        {"CLKAMPM", "CLOCK ON AT 5,2\n", "clock 5,2 \"99:99:99 x\""},
        {"CLKTWICE", "CLOCK AT 5,2\nCLOCK AT 9,3 MIL\n", "clock 9,3 \"99:99:99\""},
        {"CLKOFF", "CLOCK AT 5,2\nCLOCK OFF\n", ""},
    };
    for (const Case& c : cases) {
        Installation inst;
        const ScreenRun run = screenOf(inst, c.name, "WINDOW AT 1,1 LEN 5 WDT 20\n" + c.body + "QUIT\n");
        ASSERT_EQ(run.result.exitCode, 0) << c.name << run.describe();
        std::vector<std::string> clocks;
        for (const auto& l : run.drawn)
            if (l.rfind("clock ", 0) == 0) clocks.push_back(l);
        if (c.clockLine.empty()) {
            EXPECT_TRUE(clocks.empty()) << c.name << run.describe();
            continue;
        }
        ASSERT_EQ(clocks.size(), 1u) << c.name << run.describe();
        bool matches = clocks[0].size() == c.clockLine.size();
        for (std::size_t i = 0; matches && i < c.clockLine.size(); ++i) {
            const char want = c.clockLine[i], got = clocks[0][i];
            matches = want == '9' ? std::isdigit(static_cast<unsigned char>(got)) != 0
                      : want == 'x' ? (got == 'A' || got == 'P' || got == 'a' || got == 'p')
                                    : got == want;
        }
        EXPECT_TRUE(matches) << c.name << ": " << clocks[0];
    }
}

}  // namespace
}  // namespace qv::test
