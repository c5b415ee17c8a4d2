// The display settings as qv7runtime reads them at its start, seen on the screen an old-style
// program leaves: the clamps of the screen size and a colour value the user mistyped.
#include "tests/screens/oldstyle/screen_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const std::string kProgram = "WINDOW AT 2,2 LEN 3 WDT 20 BOX \"S\"\nQUIT\n";

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SettingsAtStart, ScreenSizeIsClampedAndAMistypedColourFallsBackWithOneWarning) {
    Installation plain;
    const ScreenRun usual = screenOf(plain, "SIZES", kProgram);
    ASSERT_EQ(usual.result.exitCode, 0) << usual.describe();
    EXPECT_EQ(usual.text.size(), 30u) << "30 rows unless set";

    Installation big({"[QV5WIN]", "Video Rows=60", "Video Cols=200"});
    const ScreenRun clamped = screenOf(big, "SIZES", kProgram);
    ASSERT_EQ(clamped.result.exitCode, 0) << clamped.describe();
    EXPECT_EQ(clamped.text.size(), 50u) << "at most 50 rows";

    Installation mistyped({"[QV5WIN]", "Use Default Colors=0", "NormalBkg=clPurplish", "BoxBkg=clPurplish"});
    const ScreenRun fallback = screenOf(mistyped, "SIZES", kProgram);
    ASSERT_EQ(fallback.result.exitCode, 3) << "the start goes on, with a warning: " << fallback.describe();
    EXPECT_EQ(count(fallback.result.err, "could not be read"), 1u) << "one warning for the file: " << fallback.result.err;
    EXPECT_NE(fallback.result.err.find("NormalBkg, BoxBkg"), std::string::npos) << fallback.result.err;
    EXPECT_EQ(fallback.colours, usual.colours) << "the defaults in their place";
    EXPECT_EQ(fallback.text, usual.text);
}

}  // namespace
}  // namespace qv::test
