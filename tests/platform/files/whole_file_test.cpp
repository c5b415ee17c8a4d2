/*
 * Checks that a whole file is read unchanged, whatever bytes it holds, and that an empty file can
 * be told from one that cannot be read.
 */
#include "platform/files/whole_file.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(WholeFile, ReadsEveryByteOfARegularFile) {
    test::TempDir dir;
    std::string bytes(40000, '\0');  // more than one read's worth, with zeros in it
    // 7 and 256 share no factor, so each run of 256 bytes holds every value once.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    EXPECT_EQ(readWholeFile(dir.write("BIG.BIN", bytes)), bytes);
    EXPECT_EQ(readWholeFile(dir.write("EMPTY.TXT", "")), std::string());
}

TEST(WholeFile, MissingFileAndDirectoryAreNotEmptyFiles) {
    test::TempDir dir;
    EXPECT_EQ(readWholeFile(dir.path() / "NONE.TXT"), std::nullopt);
    std::filesystem::create_directory(dir.path() / "SUB.SRC");
    // A directory can be opened for reading on Linux, so a successful open proves too little.
    EXPECT_EQ(readWholeFile(dir.path() / "SUB.SRC"), std::nullopt);
}

}  // namespace
}  // namespace qv::platform
