// The sizing rules of screen-field controls.
#include "screens/oldstyle/field_layout.h"
#include "screens/oldstyle/old_screen.h"

#include <gtest/gtest.h>

namespace qv::ui::oldstyle {
namespace {

// At 96 dpi the default size -9 becomes -10 and the positive sizes gain 4, so 9 gives 13 and 10
// gives 14. The other negative sizes stay as they are, and at 120 dpi even -9 and 9 come back
// unchanged.
TEST(FieldFontSize, OnlyTheDefaultAndPositiveSizesGrow) {
    struct Case {
        int size, dpi, expected;
    };
    // -12 used to become -8: a larger setting gave a smaller font.
    const Case cases[] = {{-9, 96, -10}, {-12, 96, -12}, {-8, 96, -8}, {9, 96, 13}, {10, 96, 14}, {-9, 120, -9}, {9, 120, 9}};
    for (const auto& c : cases) EXPECT_EQ(fieldFontSize(c.size, c.dpi), c.expected) << c.size << " at " << c.dpi;
}

TEST(FieldPattern, PatternsBySizeAndKind) {
    struct Case {
        char type;
        int dsize;
        bool upper, no3d;
        std::string text;
    };
    // Without no3d a text or number pattern is wider than the field: size 4 gives six F or, in
    // upper case, eight X. With no3d, numbers and upper-case text get exactly dsize characters.
    const Case cases[] = {
        {'A', 4, false, false, "FFFFFF"},   {'A', 4, true, false, "XXXXXXXX"}, {'A', 10, true, false, "XXXXXXXXXXXXXXX"},
        {'A', 1, true, false, "XXX"},       {'A', 1, false, true, "W"},        {'A', 3, true, true, "XXX"},
        {'N', 6, false, false, "99999999"}, {'N', 6, false, true, "999999"},   {'D', 8, false, false, "99/99/99"},
        {'D', 10, false, false, "99/99/9999"}, {'T', 7, false, false, "99:99 XX"}, {'T', 11, false, false, "99:99:99.99"},
    };
    for (const auto& c : cases) {
        cells::ScreenField f;
        f.fieldType = c.type;
        f.dsize = c.dsize;
        f.upper = c.upper;
        EXPECT_EQ(fieldPattern(f, c.no3d).text, c.text) << c.type << c.dsize;
    }
}

TEST(ComponentName, TheWholeLocationKeepsFieldsApart) {
    // Cut to five digits these two would share "AF10010" and the wrong field would be shown.
    EXPECT_NE(componentName('A', 'F', 1001000, 0), componentName('A', 'F', 1001077, 0));
    // Each number is padded with underscores to five places, so location 123 gives "123__" and the
    // 0 after it "0____".
    EXPECT_EQ(componentName('A', 'F', 123, 0), "AF123__0____");
    EXPECT_EQ(componentName('N', 'Y', 12345, 7), "NY12345_7____");
    // Unpadded, both pairs would run together as "123456"; the padding gives "1234_56___" against
    // "123456____".
    EXPECT_NE(componentName('A', 'F', 1234, 56), componentName('A', 'F', 12345, 6));
}

}  // namespace
}  // namespace qv::ui::oldstyle
