// A file's version found sound is remembered beside it; any change to the file, a copy of it
// with its stamp, or a stamp that does not read as one, and it is walked again.
#include "data/filecheck/checked_version.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qv::test {
namespace {

namespace fc = data::filecheck;

struct Change {
    const char* name;
    // Changes the file (or its stamp) after a version was remembered; the path to ask about.
    std::function<std::string(const TempDir&, const std::string& file)> apply;
    bool stillChecked;
};

class CheckedVersion : public ::testing::TestWithParam<Change> {};

TEST_P(CheckedVersion, IsTrustedOnlyForTheSameUnchangedFile) {
    TempDir dir;
    const std::string file = dir.write("DATA.B01", std::string(8192, 'x')).string();
    const auto before = fc::versionOf(file, 7);
    ASSERT_TRUE(before);
    EXPECT_FALSE(fc::checkedBefore(file, *before));
    fc::rememberChecked(file, *before);
    EXPECT_TRUE(fc::checkedBefore(file, *before));
    const std::string asked = GetParam().apply(dir, file);
    const auto now = fc::versionOf(asked, 7);
    ASSERT_TRUE(now);
    EXPECT_EQ(fc::checkedBefore(asked, *now), GetParam().stillChecked);
}

// Bytes written in place with the modification time set back afterwards.
std::string writtenInPlace(const TempDir&, const std::string& file) {
    struct stat st{};
    ::stat(file.c_str(), &st);
    const int fd = ::open(file.c_str(), O_WRONLY);
    EXPECT_EQ(::pwrite(fd, "damage", 6, 4096), 6);
    ::close(fd);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CheckedVersion,
    ::testing::Values(
        Change{"Unchanged", [](const TempDir&, const std::string& f) { return f; }, true},
        Change{"WrittenInPlaceWithItsTimeSetBack", writtenInPlace, false},
        Change{"CopiedWithItsStamp",
               [](const TempDir& d, const std::string& f) {
                   d.write("COPY.B01", readFile(f));
                   d.write("COPY.B01-checked", readFile(fc::stampPath(f)));
                   return (d.path() / "COPY.B01").string();
               },
               false},
        Change{"StampCutShort",
               [](const TempDir& d, const std::string& f) {
                   // Another process's view: its own copy of the file under a new name, whose
                   // stamp is the first one's, cut short.
                   d.write("OTHER.B01", readFile(f));
                   const std::string other = (d.path() / "OTHER.B01").string();
                   fc::rememberChecked(other, *fc::versionOf(other, 7));
                   const std::string stamp = readFile(fc::stampPath(other));
                   d.write("THIRD.B01", readFile(other));
                   d.write("THIRD.B01-checked", stamp.substr(0, stamp.size() / 2));
                   return (d.path() / "THIRD.B01").string();
               },
               false}),
    [](const auto& info) { return std::string(info.param.name); });

// The stamp is what another process reads: a version remembered by one is trusted by the next.
TEST(CheckedVersionAcrossProcesses, StampBesideTheFileIsReadByAnotherProcess) {
    TempDir dir;
    const std::string file = dir.write("DATA.B01", std::string(4096, 'y')).string();
    const auto v = fc::versionOf(file, 3);
    ASSERT_TRUE(v);
    const pid_t child = ::fork();
    if (child == 0) {
        fc::rememberChecked(file, *v);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(fc::checkedBefore(file, *v));
    auto other = *v;
    other.txnId = 4;
    EXPECT_FALSE(fc::checkedBefore(file, other)) << "a newer snapshot of the file";
}

// A version is stamped only when its files were last changed before a reading of the file
// system's clock taken before the version was read: then a write after the reading, however
// soon, always moves the change time past what the stamp holds. The reading leaves nothing.
TEST(FileSystemNow, AFileWrittenAfterTheReadingIsNeverOlderThanIt) {
    TempDir dir;
    const std::string file = dir.write("DATA.B01", std::string(64, 'x')).string();
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 200; ++i) {
        const std::int64_t now = fc::fileSystemNow(file);
        ASSERT_EQ(::pwrite(fd, "y", 1, i % 64), 1);
        struct stat after{};
        ASSERT_EQ(::fstat(fd, &after), 0);
        const std::int64_t changed = std::int64_t(after.st_ctim.tv_sec) * 1000000000 + after.st_ctim.tv_nsec;
        ASSERT_GE(changed, now) << "write " << i;
    }
    ::close(fd);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"DATA.B01"});
}

}  // namespace
}  // namespace qv::test
