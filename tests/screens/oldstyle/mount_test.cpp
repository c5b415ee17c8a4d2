// MOUNT of screen formats compiled with the project's compiler: text sections, fields shown
// at their cells, the box-character settings, SAVES marks and mounting again.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const std::string kFormat = "\\S CUST\n-\nName:\nQty :\n\\FIELDS\n" + screenFieldLine("NAME", 7, 1) + "\n" +
                            screenFieldLine("QTY", 7, 2) + "\n" + screenFieldLine("NAME", 7, 3) + "\n\\\\\n";
const std::string kFields = "DEFINE NAME TYPE A SIZE 8\nDEFINE QTY TYPE N SIZE 6 DEC 2\nNAME = \"Smith\"\nQTY = 12.5\n";

TEST(MountScreen, TextAndFieldsAppearOnTheActiveWindow) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "MOUNT1", kFields + "WINDOW AT 2,2 LEN 6 WDT 20 BOX \"S\"\nMOUNT CUST TYPE S\nQUIT\n" + kFormat);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    // The same field placed twice on one window is shown once; numbers stand to the right.
    EXPECT_EQ(rows(run, 2, 7), (std::vector<std::string>{" ┌──────────────────┐", " │Name: Smith       │",
                                                          " │Qty :  12.50      │", " │                  │",
                                                          " │                  │", " └──────────────────┘"}))
        << run.describe();
}

// Under #FMT the fields stand where the format's "&" markers are, taken in order by the
// names of the field lines; the markers themselves show as blanks.
TEST(MountScreen, MarkerFormatPlacesFieldsAtTheMarkers) {
    Installation inst;
    const std::string format = "\\S MARK\n-\nName:&          Qty:&\nCode:&\n\\FIELDS\nname QTY\nCODE\n\\\\\n";
    const std::string code = "DEFINE CODE TYPE A SIZE 4\nCODE = \"C9\"\n";
    const ScreenRun run = screenOf(inst, "MARK1", "#FMT\n" + kFields + code + "MOUNT MARK TYPE S\nQUIT\n" + format);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(rows(run, 1, 3), (std::vector<std::string>{"Name:Smith      Qty: 12.50", "Code:C9", ""})) << run.describe();
}

TEST(MountScreen, FieldsFollowTheirValuesAndAMountReplacesTheFields) {
    Installation inst;
    const std::string other = "\\S PLAIN\n-\nOnly text\n\\\\\n";
    const ScreenRun run = screenOf(inst, "MOUNT2", kFields + "MOUNT CUST TYPE S\nNAME = \"Jones\"\nMOUNT CUST TYPE S\n"
                                                             "MOUNT PLAIN TYPE S\nNAME = \"Brown\"\nQUIT\n" + kFormat + other);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    // Fewer text lines than the window has rows: the others are blank again.
    EXPECT_EQ(rows(run, 1, 3), (std::vector<std::string>{"Only text", "", ""}));
    Installation inst2;
    const ScreenRun again = screenOf(inst2, "MOUNT3", kFields + "MOUNT CUST TYPE S\nNAME = \"Jones\"\nQUIT\n" + kFormat);
    ASSERT_EQ(again.result.exitCode, 0) << again.describe();
    EXPECT_EQ(rows(again, 1, 2), (std::vector<std::string>{"Name: Jones", "Qty :  12.50"}));
}

TEST(MountScreen, UnderASavesMarkTheScreenGoesIntoADuplicateThatRedspRemoves) {
    Installation inst;
    const std::string base = "\\S BASE\n-\nBASE TEXT\n\\\\\n";
    const ScreenRun mounted = screenOf(inst, "DUP1", kFields + "MOUNT BASE TYPE S\nSAVES\nMOUNT CUST TYPE S\nQUIT\n" + kFormat + base);
    ASSERT_EQ(mounted.result.exitCode, 0) << mounted.describe();
    EXPECT_EQ(rows(mounted, 1, 2), (std::vector<std::string>{"Name: Smith", "Qty :  12.50"}));
    const ScreenRun removed = screenOf(inst, "DUP2", kFields + "MOUNT BASE TYPE S\nSAVES\nMOUNT CUST TYPE S\nREDSP\nQUIT\n" + kFormat + base);
    ASSERT_EQ(removed.result.exitCode, 0) << removed.describe();
    EXPECT_EQ(rows(removed, 1, 2), (std::vector<std::string>{"BASE TEXT", ""}));
}

TEST(MountScreen, BoxCharacterSettingsChangeTheMountedText) {
    // Double lines and a mixed corner, then the settings that change them.
    const std::string format = "\\S BOX\n-\n\xC9\xCD\xCD\xBB\xDA\xC4\n\xBA  \xBA\xB3x\n\\\\\n";
    struct Case {
        std::vector<std::string> settings;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {"╔══╗┌─", "║  ║│x"}},
        {{"[QV5WIN]", "Convert Box Chr=1"}, {"┌──┐┌─", "│  ││x"}},
        {{"[QV5WIN]", "Remove Vert Box Chr=1"}, {"╔══╗┌─", "     x"}},
        {{"[QV5WIN]", "Remove Box Corners=1"}, {" ══  ─", "    │x"}},
        {{"[QV5WIN]", "Remove All Box Chr=1"}, {"", "     x"}},
    };
    for (const auto& c : cases) {
        Installation inst(c.settings);
        const ScreenRun run = screenOf(inst, "BOXCHR", "MOUNT BOX TYPE S\nQUIT\n" + format);
        ASSERT_EQ(run.result.exitCode, 0) << run.describe();
        EXPECT_EQ(rows(run, 1, 2), c.expected) << run.describe();
    }
}

}  // namespace
}  // namespace qv::test
