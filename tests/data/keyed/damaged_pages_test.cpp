// Keyed files cut short or with damaged pages: every open gives a status or a file whose walks
// end, never a signal or a loop, and a refused file is left as it was.
#include "data/keyed/file_state.h"
#include "tests/data/keyed/keyed_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test::keyed {
namespace {

namespace op = rm::op;
namespace st = rm::status;
constexpr int kRecords = 200;
constexpr std::size_t kPage = 4096;

std::filesystem::path filledFile(TempDir& dir) {
    const auto file = dir.path() / "FULL.B01";
    EXPECT_EQ(createFile(file, sampleSpec()), st::Success);
    Opened f;
    EXPECT_EQ(f.open(file), st::Success);
    EXPECT_EQ(f.call(op::BeginTransaction, "").status, st::Success);
    for (int i = 1; i <= kRecords; ++i)
        EXPECT_EQ(f.call(op::Insert, sampleRecord(i, "name" + std::to_string(i % 97), i * 7 % 1000)).status,
                  st::Success);
    EXPECT_EQ(f.call(op::EndTransaction, "").status, st::Success);
    f.close();
    return file;
}

// Walks every key both ways; false when a walk does not end within the record count.
bool walksEnd(Opened& f) {
    for (std::int8_t key = 0; key < 4; ++key) {
        using Walk = std::pair<std::uint16_t, std::uint16_t>;
        for (auto [first, next] : {Walk{op::GetFirst, op::GetNext}, Walk{op::GetLast, op::GetPrevious}}) {
            Result r = f.call(first, recordBuffer(), std::string(255, '\0'), key);
            for (int steps = 0; r.status == st::Success; ++steps) {
                if (steps > kRecords + 5) return false;
                r = f.call(next, recordBuffer(), r.key, key);
            }
        }
    }
    return true;
}

TEST(DamagedKeyedFiles, CutShortFilesAreRefusedAndLeftAlone) {
    TempDir dir;
    const auto file = filledFile(dir);
    const std::string whole = readFile(file);
    ASSERT_GT(whole.size(), 8 * kPage);
    for (std::size_t pages : {std::size_t(1), std::size_t(2), std::size_t(3), whole.size() / kPage / 2,
                              whole.size() / kPage - 1}) {
        const std::string cut = whole.substr(0, pages * kPage);
        dir.write("CUT.B01", cut);
        std::filesystem::remove(dir.path() / "CUT.B01-lock");
        Opened f;
        EXPECT_EQ(f.open(dir.path() / "CUT.B01"), st::IoError) << pages << " pages";
        EXPECT_EQ(readFile(dir.path() / "CUT.B01"), cut) << pages << " pages";
    }
}

TEST(DamagedKeyedFiles, DamagedPagesGiveAStatusOrWalksThatEnd) {
    TempDir dir;
    const auto file = filledFile(dir);
    const std::string whole = readFile(file);
    std::mt19937 random(42);
    int refused = 0;
    for (std::size_t page = 2; page < whole.size() / kPage; ++page) {
        for (std::size_t at : {std::size_t(16), std::size_t(40), kPage / 2, kPage - 60}) {
            std::string bytes = whole;
            for (std::size_t i = 0; i < 27; ++i) bytes[page * kPage + at + i] = char(random());
            dir.write("HURT.B01", bytes);
            std::filesystem::remove(dir.path() / "HURT.B01-lock");
            Opened f;
            const std::int16_t s = f.open(dir.path() / "HURT.B01");
            if (s != st::Success) {
                EXPECT_EQ(s, st::IoError);
                EXPECT_EQ(readFile(dir.path() / "HURT.B01"), bytes);
                ++refused;
                continue;
            }
            EXPECT_TRUE(walksEnd(f)) << "page " << page << " at " << at;
            f.close();
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(DamagedKeyedFiles, CheckOnRequestWalksAnyFile) {
    TempDir dir;
    const auto file = filledFile(dir);
    std::string why;
    EXPECT_TRUE(data::keyed::checkDataFile(file.string(), why)) << why;
    const std::string whole = readFile(file);
    int found = 0;
    for (std::size_t page = 2; page < whole.size() / kPage; ++page) {
        std::string bytes = whole;
        bytes[page * kPage + 10] ^= 0x03;  // a branch page reads as a leaf and the other way round
        dir.write("FULL.B01", bytes);
        why.clear();
        if (!data::keyed::checkDataFile(file.string(), why)) {
            EXPECT_FALSE(why.empty());
            ++found;
        }
    }
    EXPECT_GT(found, 0);
}


// A file found sound is not walked again by the next process while it is unchanged; damage
// written into it afterwards, even with its modification time set back, is found by the next
// open (in a process of its own, as a new program would open it).
TEST(DamagedKeyedFiles, DamageAfterASoundOpenIsFoundByTheNextProcess) {
    TempDir dir;
    const auto file = filledFile(dir);
    {
        Opened f;
        ASSERT_EQ(f.open(file), st::Success);
        f.close();
    }
    auto openInChild = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            Opened g(clientId(9));
            const std::int16_t s = g.open(file);
            ::_exit(s == st::Success ? 0 : s == st::IoError ? 1 : 2);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    };
    EXPECT_EQ(openInChild(), 0);
    struct stat before{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    std::string bytes = readFile(file);
    for (std::size_t i = 2 * kPage; i < bytes.size(); ++i) bytes[i] = char(0xA5);
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data() + 2 * kPage, bytes.size() - 2 * kPage, 2 * kPage),
              ssize_t(bytes.size() - 2 * kPage));
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(openInChild(), 1);
}

}  // namespace
}  // namespace qv::test::keyed
