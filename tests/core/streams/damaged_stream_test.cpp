// Damaged and hostile streams fail with a reason; none may crash or read out of bounds.
#include "core/streams/binary_stream.h"
#include "core/streams/text_stream.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

// Builds a counted string: one length byte, then the characters. A single byte holds lengths up to
// 255, so longer input would get a wrong count.
std::string shortStr(std::string_view s) { return std::string(1, static_cast<char>(s.size())) + std::string(s); }
// Starts a stream with an object of class TX named A. The body continues with its properties; a
// zero byte ends the properties and another ends the children, so a complete body closes with two
// zeros.
std::string root(const std::string& body) { return "TPF0" + shortStr("TX") + shortStr("A") + body; }

// Each row breaks one rule of the binary form, and the reader has to refuse it with a message
// naming that rule, not merely fail.
TEST(DamagedStream, BinaryFailuresNameWhatIsWrong) {
    // Each round adds an object header and the zero that ends its empty property list, so the next
    // header is read as its child. No object is closed, so the depth check has to act before the
    // bytes run out, or the message would be "ends early".
    std::string deep = "TPF0";
    for (int i = 0; i < 200; ++i) deep += shortStr("TX") + shortStr("A") + std::string(1, '\0');
    // Byte 1 opens a list, so these are 200 lists, each the first element of the one before.
    std::string deepList = root(shortStr("P"));
    for (int i = 0; i < 200; ++i) deepList += '\x01';
    struct Case {
        const char* what;
        std::string bytes;
        // A part of the expected message; the rest of its wording is free to change.
        const char* reason;
    };
    // Zeros are appended as std::string(n, '\0') or with an explicit length, because a plain
    // literal stops at its first zero when it becomes a std::string. Literals are split after some
    // hex escapes since a following letter such as "a" would be taken as another hex digit. The
    // length rows claim far more than is there: the wide string claims 0x40000000 characters of
    // two bytes, 2147483648 bytes in all, which overflows a signed 32-bit count.
    const Case cases[] = {
        {"no signature", "TPF1" + shortStr("TX"), "does not begin with TPF0"},
        {"empty", "", "does not begin with TPF0"},
        {"ends inside the class name", "TPF0\x09TQEL", "ends early"},
        {"no class name", "TPF0" + std::string(3, '\0'), "no class name"},
        {"ends before the properties end", root(shortStr("P") + "\x02\x05"), "ends early"},
        {"unknown value kind", root(shortStr("P") + "\x40" + std::string(2, '\0')), "unknown value kind 64"},
        {"missing value", root(shortStr("P") + std::string(3, '\0')), "a value is missing"},
        {"long string past the end", root(shortStr("P") + "\x0C\xFF\xFF\xFF\x7F" "abc"), "reaches past the end"},
        {"binary past the end", root(shortStr("P") + std::string("\x0A\x00\x00\x00\x01", 5)), "reaches past the end"},
        {"wide string past the end", root(shortStr("P") + std::string("\x12\x00\x00\x00\x40" "ab", 7)), "reaches past the end"},
        {"collection item without list", root(shortStr("P") + "\x0E\x09" + std::string(3, '\0')), "does not begin with a list"},
        {"child position not an integer", "TPF0\xF2\x09" + shortStr("TX") + shortStr("A") + std::string(2, '\0'),
         "child position is not an integer"},
        {"objects nested too deeply", deep, "nested too deeply"},
        {"lists nested too deeply", deepList, "nested too deeply"},
        {"garbage after the root", root(std::string(2, '\0')) + "xyz", "bytes follow the end"},
        // Names the text form could not hold: converting such a form to text would give a text
        // that no reader takes back.
        {"class name begins with a digit", "TPF0" + shortStr("1X") + shortStr("A") + std::string(2, '\0'),
         "a class name is not a name"},
        {"object name with a blank", "TPF0" + shortStr("TX") + shortStr("Fr m") + std::string(2, '\0'),
         "an object name is not a name"},
        {"property called end", root(shortStr("end") + "\x02\x01" + std::string(2, '\0')), "a property name is not a name"},
        {"identifier with a quote", root(shortStr("P") + "\x07" + shortStr("a'b") + std::string(2, '\0')),
         "an identifier is not a name"},
        {"set element with a blank", root(shortStr("P") + "\x0B" + shortStr("fs Bold") + std::string(3, '\0')),
         "a set element is not a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = readBinaryStream(c.bytes);
        // Leaves the whole test on an unexpected success, since there would be no error text to
        // search.
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
    }
    // Padding after the root object is allowed (stores keep spare bytes).
    EXPECT_TRUE(readBinaryStream(root(std::string(2, '\0')) + std::string(10, '\0')).ok());
}

// The accented bytes sit in an object name, a property name and an identifier value, so the text
// writer and the text reader both have to accept bytes above 0x7F as letters of a name.
TEST(DamagedStream, CodePageLettersInNamesSurviveTheTextForm) {
    // "Kunden\xFCbersicht" and "Gr\xF6\xDFe" are CP1252 names a form may carry.
    const std::string bytes = "TPF0" + shortStr("TQELForm") + shortStr("Kunden\xFC" "bersicht") +
                              shortStr("Gr\xF6\xDF" "e") + "\x07" + shortStr("\xE9t\xE9") + std::string(2, '\0');
    auto tree = readBinaryStream(bytes);
    ASSERT_TRUE(tree.ok()) << tree.error();
    auto again = readTextStream(writeTextStream(*tree));
    ASSERT_TRUE(again.ok()) << again.error();
    // Comparing whole trees catches a byte changed in any of these places.
    EXPECT_TRUE(*again == *tree);
}

TEST(DamagedStream, TextFailuresNameTheLine) {
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "object A: TX\n";
    std::string deepList = "object A: TX\n  P = ";
    for (int i = 0; i < 200; ++i) deepList += "(";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Currency is a 64-bit count of ten-thousandths: 922337203685478 would need
    // 9223372036854780000, above the limit of 9223372036854775807, and -922337203685477.5809 is
    // one step below the smallest value.
    const Case cases[] = {
        {"empty", "", "object expected (line 1)"},
        {"no end", "object A: TX\n  Left = 1\n", "end expected (line 3)"},
        {"open string", "object A: TX\n  Caption = 'abc\nend\n", "string is not closed (line 2)"},
        {"no equals", "object A: TX\n  Left 1\nend\n", "'=' expected (line 2)"},
        {"odd hex", "object A: TX\n  Data = {ABC}\nend\n", "odd number of hex digits"},
        {"bad hex", "object A: TX\n  Data = {AZ}\nend\n", "not hex"},
        {"unclosed binary", "object A: TX\n  Data = {AB", "not closed"},
        {"character number too large", "object A: TX\n  C = #70000\nend\n", "too large"},
        {"number out of range", "object A: TX\n  N = 99999999999999999999\nend\n", "out of range"},
        {"item expected", "object A: TX\n  C = <\n  x\n  >\nend\n", "item expected"},
        {"objects nested too deeply", deep, "nested too deeply"},
        {"lists nested too deeply", deepList, "nested too deeply"},
        {"text after the root", "object A: TX\nend\nobject B: TX\nend\n", "text follows"},
        {"string after plus", "object A: TX\n  C = 'a' + 1\nend\n", "string expected after +"},
        {"ends inside a control character in a list", "object A:X\n  P = (^", "ends inside a control character (line 2)"},
        {"currency above the range", "object A: TX\n  V = 922337203685478c\nend\n", "currency value 922337203685478 is out of range (line 2)"},
        {"currency below the range", "object A: TX\n  V = -922337203685477.5809c\nend\n", "out of range (line 2)"},
        {"ends inside a control character after plus", "object A:X\n  P = 'a' + ^", "ends inside a control character (line 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = readTextStream(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
    }
}

// The same function takes both forms, so it has to tell them apart by content. The binary input is
// made from the tree just read, which lets the two results be compared directly.
TEST(DamagedStream, EitherFormIsRecognised) {
    auto text = readComponentStream("object A: TX\n  Left = 1\nend\n");
    ASSERT_TRUE(text.ok()) << text.error();
    auto binary = readComponentStream(writeBinaryStream(*text));
    ASSERT_TRUE(binary.ok()) << binary.error();
    EXPECT_EQ(*binary, *text);
}

}  // namespace
}  // namespace qv::core
