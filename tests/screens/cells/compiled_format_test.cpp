// The compiled screen-format reader over hand-made bytes: every section kind, and damaged or cut
// formats that must never be read past their bytes.
#include "screens/cells/compiled_format.h"

#include <gtest/gtest.h>

namespace qv::ui::cells {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
void field(Bytes& b, char typ, std::int32_t loc, int col, int row) {
    b.push_back(static_cast<std::uint8_t>(typ));
    put32(b, loc);
    b.push_back(static_cast<std::uint8_t>(col));
    b.push_back(static_cast<std::uint8_t>(row));
    b.push_back(7);
    put32(b, 0);
    put32(b, 0);
}
// A screen format as the compiler writes it, with its size word.
Bytes screen(bool withColours, bool pro30) {
    Bytes b{0, 0, 2, 0, 0xC2};
    for (char c : std::string("AB\rCD\r")) b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(0);
    if (withColours) {
        b.push_back(0xC3);
        if (pro30) b.push_back(9);
        for (int i = 0; i < 5; ++i) b.push_back(1);
        b.push_back(0);
    }
    b.push_back(0xC6);
    field(b, 'F', 77, 1, 2);
    field(b, 'F', 154, 3, 4);
    b.push_back(0);
    b.push_back(0);
    b[0] = static_cast<std::uint8_t>(b.size());
    b[1] = static_cast<std::uint8_t>(b.size() >> 8);
    return b;
}

TEST(ScreenFormatReader, ReadsTextFieldsAndSkipsColours) {
    for (bool pro30 : {false, true}) {
        const Bytes b = screen(true, pro30);
        const ScreenFormat f = readScreenFormat(b, 0, true, pro30);
        EXPECT_EQ(f.lines, (std::vector<std::string>{"AB", "CD"}));
        ASSERT_EQ(f.fields.size(), 2u);
        EXPECT_EQ(f.fields[1].Loc, 154);
        EXPECT_EQ(f.fields[1].Col, 3);
        EXPECT_EQ(f.fields[1].Row, 4);
        EXPECT_FALSE(f.cut);
        EXPECT_FALSE(f.sizeWordBounded);
    }
}

TEST(ScreenFormatReader, ASizeWordPastTheConstantsIsBoundedAndACutFormatStops) {
    Bytes b = screen(false, false);
    // The size word claims 60000 bytes: only what the constants hold is read.
    b[0] = 0x60;
    b[1] = 0xEA;
    const ScreenFormat big = readScreenFormat(b, 0, true, false);
    EXPECT_TRUE(big.sizeWordBounded);
    EXPECT_EQ(big.lines.size(), 2u);
    EXPECT_EQ(big.fields.size(), 2u);
    // Cut inside the second field record: the first is kept, nothing is read past the end.
    Bytes cut(b.begin(), b.end() - 10);
    cut[0] = static_cast<std::uint8_t>(cut.size());
    cut[1] = 0;
    const ScreenFormat c = readScreenFormat(cut, 0, true, false);
    EXPECT_TRUE(c.cut);
    EXPECT_EQ(c.fields.size(), 1u);
    // A size word of its own bytes only, and a location past the constants.
    EXPECT_TRUE(readScreenFormat(Bytes{2, 0}, 0, true, false).cut);
    EXPECT_TRUE(readScreenFormat(b, b.size() + 3, true, false).cut);
    // An unknown tag ends the format quietly with what it has.
    Bytes odd{0, 0, 0, 0, 0xC2, 'X', 13, 0, 0x99, 0xC2, 'Y', 13, 0, 0};
    odd[0] = static_cast<std::uint8_t>(odd.size());
    EXPECT_EQ(readScreenFormat(odd, 0, true, false).lines, std::vector<std::string>{"X"});
}

TEST(ScreenFormatReader, OldStyleFormatsHaveNoSizeWord) {
    Bytes b = screen(false, false);
    b.erase(b.begin(), b.begin() + 2);
    Bytes area{9, 9, 9};
    area.insert(area.end(), b.begin(), b.end());
    const ScreenFormat f = readScreenFormat(area, 3, false, false);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"AB", "CD"}));
    EXPECT_EQ(f.fields.size(), 2u);
}

}  // namespace
}  // namespace qv::ui::cells
