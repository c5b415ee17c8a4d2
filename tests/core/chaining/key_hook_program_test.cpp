// The key hook of old-style programs in qv7runtime, driven by a keys file: Tab and Shift+Tab
// leave an entry, and the arrow keys of a menu, which the hook turns into their codes and the
// base form back into arrows, still move the highlight.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const std::string kScreen = "\\S CUST\n-\nName:\nQty :\n\\FIELDS\n" + screenFieldLine("NAME", 7, 1) + "\n" +
                            screenFieldLine("QTY", 7, 2) + "\n\\\\\n";

struct HookCase {
    const char* name;
    std::string body;
    std::vector<std::string> keys;
    std::vector<std::string> log;
};

class KeyHookProgram : public ::testing::TestWithParam<HookCase> {};

TEST_P(KeyHookProgram, KeysReachTheProgramThroughTheHook) {
    const HookCase& c = GetParam();
    Installation inst;
    const ScreenRun run =
        screenOf(inst, c.name,
                 "DEFINE NAME TYPE A SIZE 8\nDEFINE QTY TYPE N SIZE 6 DEC 0\nDEFINE C TYPE I\n"
                 "TRACE START \"HOOK.LOG\"\nMOUNT CUST TYPE S\n" +
                     c.body + "TRACE STOP\nQUIT\n" + kScreen,
                 c.keys);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("HOOK.LOG"), c.log) << run.describe();
}

const std::string kEntries = "ENTER NAME\nENTER QTY\nTRACE WRITE NAME\nTRACE WRITE QTY\n";
const std::string kMenu = "NMENU \"Add\", \"Change\", \"Delete\" AT 10,5 LEN 5 WDT 12 BOX \"S\" CNTR C\nTRACE WRITE C\n";

INSTANTIATE_TEST_SUITE_P(Keys, KeyHookProgram, ::testing::Values(
    // Tab ends the entry like Enter; what follows goes to the next field.
    HookCase{"TABS", kEntries, {"type Jones", "key TAB", "type 42", "key TAB"}, {"Jones", "42"}},
    // Shift+Tab is a Tab too.
    HookCase{"BACKTAB", kEntries, {"type Ann", "key BCKTAB", "type 7", "key ENTER"}, {"Ann", "7"}},
    // In a menu the arrows travel as the hook's codes and still move the highlight.
    HookCase{"MENUARROWS", kMenu, {"key DOWN", "key DOWN", "key UP", "key ENTER"}, {"2"}},
    // Insert and Delete have codes of their own there and choose nothing.
    HookCase{"MENUINSERT", kMenu, {"key DOWN", "key INSERT", "key DELETE", "key ENTER"}, {"2"}}
), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
