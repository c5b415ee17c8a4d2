/*
 * Checks how splitStoredPicture separates stored picture data into a counted class name and the
 * picture's bytes, and that data without a complete name gives no value.
 */
#include "core/streams/stored_picture.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

std::string named(std::string_view cls, std::string_view rest) {
    return std::string(1, static_cast<char>(cls.size())) + std::string(cls) + std::string(rest);
}

TEST(StoredPicture, SplitsTheClassNameAndTheLengthWhereTheClassCarriesOne) {
    const struct {
        std::string data;
        const char* className;
        std::string bytes;
    } cases[] = {
        {named("TBitmap", std::string("\x02\0\0\0BMxx", 8)), "TBitmap", "BM"},
        {named("TPngImage", std::string("\x03\0\0\0\x89PN", 7)), "TPngImage", "\x89PN"},
        {named("TMetafile", "raw"), "TMetafile", "raw"},
        // A length past the end leaves the rest whole rather than reading beyond it.
        {named("TJPEGImage", std::string("\xff\0\0\0ab", 6)), "TJPEGImage", std::string("\xff\0\0\0ab", 6)},
    };
    // TBitmap's length of 2 keeps "BM" and drops the trailing "xx", while TMetafile has no length
    // field and returns its three bytes whole.
    for (const auto& c : cases) {
        const auto p = splitStoredPicture(c.data);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->className, c.className);
        EXPECT_EQ(p->bytes, c.bytes);
    }
    EXPECT_FALSE(splitStoredPicture("").has_value());
    // The count promises nine characters but only four follow.
    EXPECT_FALSE(splitStoredPicture("\x09TBit").has_value());
}

}  // namespace
}  // namespace qv::core
