// Numbers through picture bits, and the bottom-of-screen message window.
#include "library/output/visual_control.h"
#include "core/program/prg_data.h"
#include "screens/oldstyle/cell_screen_services.h"
#include "screens/oldstyle/field_format.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_messages.h"

#include <gtest/gtest.h>

namespace qv::ui::oldstyle {
namespace {

TEST(DoFieldFormat, PictureBitsTable) {
    struct Case {
        double value;
        int dsize, bits, dec;
        const char* expected;
    } cases[] = {
        {1234.5, 10, kPicThousands | kPicParens, 2, " 1,234.50 "},
        {-1234.5, 10, kPicThousands | kPicParens, 2, "(1,234.50)"},
        {0, 10, kPicThousands | kPicParens | kPicBlankZero, 2, "          "},
        {0, 10, kPicThousands, 2, "      0.00"},
        {1234.5, 10, kPicThousands | kPicCurrency, 2, " $1,234.50"},
        {-1234.5, 10, kPicThousands | kPicCurrency, 2, "-$1,234.50"},
        {-5, 8, kPicMinusBehind, 0, "      5-"},
        {5, 8, kPicMinusBehind, 0, "      5 "},
        {-5, 8, kPicCR, 1, "   5.0CR"},
        {-5, 8, kPicAngles, 1, "   <5.0>"},
        {1234567.891, 12, kPicThousands, 2, "1,234,567.89"},
        {0.004, 6, 0, 2, "  0.00"},
        // Too long with the sign and separators: shown plain; still too long: longer.
        {12345678.9, 10, kPicThousands | kPicCurrency, 2, "12345678.90"},
        {123456.0, 8, kPicThousands | kPicCurrency, 1, "123456.0"},
        {7, 1, 0, 0, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoFieldFormat(c.value, c.dsize, c.bits, c.dec), c.expected) << c.value << " bits " << c.bits;
}

TEST(SetupMemo, WrapsAtWordsKeepsBreaksAndCutsLongWords) {
    EXPECT_EQ(SetupMemo("Record is locked", 58), std::vector<std::string>{"Record is locked"});
    EXPECT_EQ(SetupMemo("one two three four", 9), (std::vector<std::string>{"one two", "three", "four"}));
    EXPECT_EQ(SetupMemo("first\r\nsecond", 58), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(SetupMemo("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
}

TEST(DisplayErrMsg, ABoxedWindowEndsOnTheSecondLastRowAndGoesWhenTimed) {
    // The screens' services free the cells of windows the list lets go.
    core::NullScreenServices forms;
    CellScreenServices cells(forms);
    core::ScopedScreenServices scoped(cells);
    // No run file: a program instance with its window list only.
    core::TPrgData prg("", false, nullptr);
    CreateBaseWindow(prg);
    DisplayErrMsg(prg, "Record is locked", false, 0);
    std::vector<std::string> lines = baseScreen()->textLines();
    ASSERT_EQ(lines.size(), 30u);
    // 18 columns wide, centred: left column (80 - 18) / 2 = 31.
    EXPECT_EQ(lines[26], std::string(30, ' ') + "┌────────────────┐");
    EXPECT_EQ(lines[27], std::string(30, ' ') + "│Record is locked│");
    EXPECT_EQ(lines[28], std::string(30, ' ') + "└────────────────┘");
    EXPECT_EQ(lines[29], "");
    // A timed message closes its window again; the one before stays.
    const std::int32_t windows = core::programWindows(prg).GetWindowCount();
    DisplayErrMsg(prg, "Wait a moment", false, 1);
    EXPECT_EQ(core::programWindows(prg).GetWindowCount(), windows);
    EXPECT_EQ(baseScreen()->textLines()[27], std::string(30, ' ') + "│Record is locked│");
    core::programWindows(prg).Destroy(false);
    FreeBaseForm();
}

}  // namespace
}  // namespace qv::ui::oldstyle
