// Component streams: each value kind as hand-made bytes, the 80-bit reals, and a fixture
// holding every kind carried binary <-> tree <-> text.
#include "core/streams/binary_stream.h"
#include "core/streams/extended_float.h"
#include "core/streams/text_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace qv::core {
namespace {

// Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened gives an empty
// string, which then fails the test when a reader refuses it.
std::string fileBytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One length byte followed by the characters, so at most 255 of them.
std::string shortStr(std::string_view s) { return std::string(1, static_cast<char>(s.size())) + std::string(s); }

// A root object of class TX named A with one property P of the given value bytes.
std::string streamWithValue(const std::string& valueBytes) {
    // The two closing zeros end the property list and the list of children.
    return "TPF0" + shortStr("TX") + shortStr("A") + shortStr("P") + valueBytes + std::string(2, '\0');
}

// Lets a value contain zero bytes, which a string literal converted to std::string would cut off.
std::string bytesOf(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s += static_cast<char>(x);
    return s;
}

// One value in both forms, with the binary bytes and the text expected for them.
struct KindCase {
    const char* what;
    std::string value;      // the value's bytes, kind first
    const char* text;       // the property line's value in the text form
    // False where the text form writes two kinds alike: a double 1.5 and an extended 1.5 are both
    // "1.5", and the reader has to settle on one.
    bool textKeepsKind;     // reading the text back gives the same kind
};

TEST(ComponentStream, EachValueKindReadsWritesAndConverts) {
    // Numbers are little-endian: 40 9C is 0x9C40, or 40000, which as a signed 16-bit value is
    // -25536. Currency counts ten-thousandths, so 2E 16 is 5678 and prints as 0.5678c. In the
    // collection, 02 05 before the first item is its order, 01 opens each item, and the final
    // zeros close the second item and then the collection.
    const KindCase cases[] = {
        {"int8", bytesOf({2, 0xFB}), "-5", true},
        {"int16", bytesOf({3, 0x40, 0x9C}), "-25536", true},
        {"int32", bytesOf({4, 0xA0, 0x86, 0x01, 0x00}), "100000", true},
        {"int64", bytesOf({19, 0, 0, 0, 0, 1, 0, 0, 0}), "4294967296", true},
        {"extended", bytesOf({5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}), "1.5", true},
        {"single", bytesOf({15, 0, 0, 0x20, 0x40}), "2.5s", true},
        {"currency", bytesOf({16, 0x2E, 0x16, 0, 0, 0, 0, 0, 0}), "0.5678c", true},
        {"largest currency", bytesOf({16, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), "922337203685477.5807c", true},
        {"smallest currency", bytesOf({16, 0, 0, 0, 0, 0, 0, 0, 0x80}), "-922337203685477.5808c", true},
        {"date", bytesOf({17, 0, 0, 0, 0, 0, 0x40, 0xE5, 0x40}), "43520.0d", true},
        {"double becomes extended in text", bytesOf({21, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), "1.5", false},
        {"string", "\x06\x04it's", "'it'#39's'", true},
        {"string with controls and accents", "\x06\x04" "a\r\n\xE9", "'a'#13#10#233", true},
        {"long string", "\x0C" + bytesOf({3, 0, 0, 0}) + "abc", "'abc'", false},
        {"wide string", bytesOf({18, 2, 0, 0, 0, 0x41, 0, 0xAC, 0x20}), "'A'#8364", true},
        {"utf-8 string", bytesOf({20, 3, 0, 0, 0, 0x41, 0xC3, 0xA9}), "'A'#233", false},
        {"identifier", "\x07\x09" "clBtnFace", "clBtnFace", true},
        {"false", bytesOf({8}), "False", true},
        {"true", bytesOf({9}), "True", true},
        {"nil", bytesOf({13}), "nil", true},
        {"binary", bytesOf({10, 3, 0, 0, 0, 0x00, 0x7F, 0xFF}), "{\r\n    007FFF}", true},
        {"set", "\x0B\x06" "akLeft\x05" "akTop" + bytesOf({0}), "[akLeft, akTop]", true},
        {"empty set", bytesOf({11, 0}), "[]", true},
        {"list", "\x01\x06\x01x\x02\x07" + bytesOf({0}), "(\r\n    'x'\r\n    7)", true},
        {"collection with order", "\x0E\x02\x05\x01\x01W\x02\x09" + bytesOf({0, 1, 0, 0}),
         "<\r\n    item [5]\r\n      W = 9\r\n    end\r\n    item\r\n    end>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = streamWithValue(c.value);
        auto tree = readBinaryStream(bytes);
        ASSERT_TRUE(tree.ok()) << tree.error();
        ASSERT_EQ(tree->root.properties.size(), 1u);
        // The enumerators carry the same numbers as the kind bytes in the stream.
        EXPECT_EQ(static_cast<int>(tree->root.properties[0].value.kind), static_cast<unsigned char>(c.value[0]));
        // The writer has to keep the kind it was given, even where a shorter one would hold the
        // value.
        EXPECT_EQ(writeBinaryStream(*tree), bytes);
        const std::string text = writeTextStream(*tree);
        // The line end is part of the search, so a longer value that merely starts with the
        // expected text does not match.
        EXPECT_NE(text.find(std::string("P = ") + c.text + "\r\n"), std::string::npos) << text;
        auto back = readTextStream(text);
        ASSERT_TRUE(back.ok()) << back.error();
        // Where the kind is lost, the binary bytes differ by design and only the text can be
        // compared.
        if (c.textKeepsKind) {
            EXPECT_EQ(writeBinaryStream(*back), bytes);
        }
        // Holds for each row: even after a change of kind, a second trip gives the same text.
        EXPECT_EQ(writeTextStream(*back), text);
    }
}

// Checks the converted values, where the test above compares only kinds and written forms.
TEST(ComponentStream, ValuesReadAsTheyWereStored) {
    auto tree = readBinaryStream(streamWithValue(bytesOf({16, 0x2E, 0x16, 0, 0, 0, 0, 0, 0})));
    ASSERT_TRUE(tree.ok());
    EXPECT_DOUBLE_EQ(tree->root.properties[0].value.number(), 0.5678);
    auto wide = readBinaryStream(streamWithValue(bytesOf({18, 2, 0, 0, 0, 0x41, 0, 0xAC, 0x20})));
    ASSERT_TRUE(wide.ok());
    // The stored unit 0x20AC becomes the single byte 0x80, so a wide string reads like any other
    // string here.
    EXPECT_EQ(wide->root.properties[0].value.bytes(), "A\x80");  // the euro sign in code page 1252
}

// An extended has a 64-bit mantissa with its leading one stored, then 15 exponent bits with bias
// 16383 and the sign in the top bit.
TEST(ExtendedFloat, ConvertsBothWays) {
    struct Case {
        double value;
        std::array<std::uint8_t, 10> bytes;
    };
    // For -2.5, which is -1.25 times 2, the exponent field is 16384 and the sign makes it 0xC000,
    // while the mantissa 1.25 starts with 0xA0. For 0.1 the low eleven mantissa bits are zero
    // because a double supplies only 53.
    const Case cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {0.1, {0, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
        {INFINITY, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(doubleToExtended(c.value), c.bytes);
        EXPECT_EQ(extendedToDouble(c.bytes), c.value);
    }
    // Beyond a double's range and precision: rounded into it.
    EXPECT_TRUE(std::isinf(extendedToDouble({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F})));
    // Exponent field 1 lies far below the smallest subnormal double, so the result is zero.
    EXPECT_EQ(extendedToDouble({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}), 0.0);
    // A mantissa bit below the leading one separates NaN from infinity. The check uses isnan
    // because NaN does not equal itself.
    EXPECT_TRUE(std::isnan(extendedToDouble({0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F})));
    const double tiny = 4.9406564584124654e-324;  // the smallest subnormal double
    // This value is 2 to the power -1074, which an extended holds as a normal number with exponent
    // field 15309; the way back has to produce a subnormal again instead of flushing to zero.
    EXPECT_EQ(extendedToDouble(doubleToExtended(tiny)), tiny);
}

// The build supplies both paths. The two files describe the same form, so either reader has to
// arrive at the same tree.
TEST(ComponentStream, FixtureWithEveryKindRoundTrips) {
    const std::string text = fileBytes(QV_STREAM_FIXTURE_TEXT);
    const std::string built = fileBytes(QV_STREAM_FIXTURE_BIN);
    auto fromText = readTextStream(text);
    ASSERT_TRUE(fromText.ok()) << fromText.error();
    auto fromBinary = readBinaryStream(built);
    ASSERT_TRUE(fromBinary.ok()) << fromBinary.error();
    EXPECT_EQ(*fromText, *fromBinary);
    // Byte equality also covers what a tree comparison might not notice, such as the order of
    // properties.
    EXPECT_EQ(writeBinaryStream(*fromBinary), built);
    // Text written by us reads back to the same tree, and writes the same text again.
    const std::string ours = writeTextStream(*fromBinary);
    auto again = readTextStream(ours);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, *fromBinary);
    EXPECT_EQ(writeTextStream(*again), ours);

    const StreamObject& root = fromBinary->root;
    EXPECT_EQ(root.className, "TQELForm");
    EXPECT_EQ(root.name, "KindForm");
    // Found here as "caption" and below as "Caption", so the lookup ignores case.
    ASSERT_NE(root.property("caption"), nullptr);
    EXPECT_EQ(root.property("Caption")->value.text, "Customer's form");
    EXPECT_EQ(root.property("Height")->value.kind, StreamValueKind::Int64);
    EXPECT_EQ(root.property("Width")->value.kind, StreamValueKind::Int32);
    EXPECT_EQ(root.property("Top")->value.kind, StreamValueKind::Int8);
    EXPECT_EQ(root.property("LongText")->value.kind, StreamValueKind::LString);
    // That is 260 characters, more than the 255 a one-byte length can count, hence the long string
    // kind.
    EXPECT_EQ(root.property("LongText")->value.text.size(), 4 * 64 + 4u);
    EXPECT_EQ(root.property("WideText")->value.kind, StreamValueKind::WString);
    EXPECT_EQ(root.property("Hint")->value.text, "Line one\r\nLine two with \xE9 and \x80");
    EXPECT_EQ(root.property("Price")->value.integer, 12345678);
    EXPECT_EQ(root.property("Discount")->value.integer, -5000);
    EXPECT_EQ(root.property("Huge")->value.real, 1.0e300);
    EXPECT_EQ(root.property("Scale")->value.kind, StreamValueKind::Single);
    EXPECT_EQ(root.property("OtherForm")->value.text, "CustForm.Edit1");
    EXPECT_EQ(root.property("Picture.Data")->value.text.size(), 43u);
    const auto& panels = root.property("Panels")->value.items;
    // Stops here on a wrong count, before the items are indexed.
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_TRUE(panels[1].hasOrder);
    EXPECT_EQ(panels[1].order.integer, 3);
    EXPECT_TRUE(panels[2].properties.empty());
    ASSERT_EQ(root.children.size(), 4u);
    // The flags combine as bits, and childPos below goes with kStreamChildPos.
    EXPECT_EQ(root.children[1].flags, kStreamInherited | kStreamChildPos);
    EXPECT_EQ(root.children[1].childPos, 2);
    EXPECT_EQ(root.children[1].children[0].name, "Label1");
    EXPECT_EQ(root.children[2].flags, kStreamInline);
    // An object without a name is valid and keeps its class.
    EXPECT_EQ(root.children[3].name, "");
    EXPECT_EQ(root.children[3].className, "TTimer");
}

}  // namespace
}  // namespace qv::core
