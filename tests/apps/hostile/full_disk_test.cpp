// Programs that run out of disk space, at every amount of free space from none up to enough:
// no signal, the cause named, and what was there before left whole.
#include "tests/apps/runtime/installation.h"
#include "tests/support/small_filesystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string describe(const ProcessResult& r) {
    return "exit " + std::to_string(r.exitCode) + " signal " + std::to_string(r.signal) + "\n" + r.err + r.out;
}

std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != ".filler") out[e.path().filename().string()] = readFile(e.path());
    return out;
}

TEST(FullDisk, ADictionaryRebuildEitherFinishesOrLeavesTheOldOneAndSaysTheDiskIsFull) {
    Installation inst;
    SmallFilesystem disk(inst.path("DICT"), 2 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    inst.describe(Installation::exampleFiles());
    const auto before = contents(inst.path("DICT"));
    ASSERT_TRUE(before.count("FILELOC.DBF"));
    ProcessOptions o;
    o.workDir = inst.dir();
    o.env = inst.environment();
    int refused = 0, built = 0;
    for (std::uint64_t room = 0; room <= 1024 * 1024 && built == 0; room += room < 64 * 1024 ? 4096 : 16384) {
        disk.leaveFree(room);
        const auto r = runProcess({QVDICTBUILD_EXE, "--force", "DICT"}, o);
        disk.empty();
        ASSERT_EQ(r.signal, 0) << room << " bytes free\n" << describe(r);
        EXPECT_FALSE(fs::exists(inst.path("DICT/.qvdictbuild.new"))) << room << " bytes free";
        if (r.exitCode == 0) {
            ++built;
            continue;
        }
        ++refused;
        EXPECT_EQ(r.exitCode, 1) << room << " bytes free\n" << describe(r);
        EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << room << " bytes free\n" << describe(r);
        EXPECT_EQ(contents(inst.path("DICT")), before) << room << " bytes free";
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(built, 1);
}

// The first open of a keyed file and of a table makes their engines' lock files: on a full
// disk that is a refusal naming the file, not a signal.
TEST(FullDisk, OpeningFilesOnAFullDiskIsRefusedWithoutASignal) {
    Installation inst;
    SmallFilesystem disk(inst.path("DATA"), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    data::DictionaryContent c = Installation::exampleFiles();
    for (auto& f : c.files) f.location = "DATA";
    inst.describe(c);
    for (const char* file : {"CUSTOMER", "CLIENTS.DBF"}) {
        SCOPED_TRACE(file);
        for (const auto& e : fs::directory_iterator(inst.path("DATA")))
            if (e.path().string().ends_with("-lock")) fs::remove(e.path());
        const std::string name = std::string("OPEN") + file[1];
        ASSERT_EQ(inst.compile(name, std::string("DEFINE H TYPE R\nOPENV \"") + file + "\" FNUM H\nQUIT\n").exitCode, 0);
        disk.leaveFree(0);
        const auto r = inst.run(name + ".RUN");
        disk.empty();
        EXPECT_EQ(r.signal, 0) << describe(r);
        EXPECT_NE(r.exitCode, 0) << describe(r);
        EXPECT_NE(r.err.find(file), std::string::npos) << describe(r);
    }
}

}  // namespace
}  // namespace qv::test
