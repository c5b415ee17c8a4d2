// The file-manager store through the real programs: with it in use, run files, the sources a
// program compiles at run time and their include files come from the store, never the disk.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// The settings say UseFileMgr=Y, as people write them.
TEST(FileManagerStore, RunFilesAndCompiledSourcesComeFromTheStoreOnly) {
    Installation inst({"[FileManager]", "UseFileMgr=Y"});
    ASSERT_EQ(inst.compile("MAIN", "DEFINE OK TYPE L\n"
                                   "DEFINE N TYPE R\n"
                                   "OK = COMPILE_SRC(1, \"PART.SRC\")\n"
                                   "? \"stored part \", OK\n"
                                   "OK = COMPILE_SRC(1, \"DISKONLY.SRC\")\n"
                                   "? \"disk part \", OK\n"
                                   "OK = COMPILE_SRC(1, \"NOINC.SRC\")\n"
                                   "QUIT\n").exitCode,
              0);
    const std::string runFile = [&] {
        std::ifstream in(inst.path("MAIN.RUN"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_FALSE(runFile.empty());
    fs::remove(inst.path("MAIN.RUN"));
    fs::remove_all(inst.path("DICT"));
    data::DictionaryContent content;
    content.storeFiles = {{"MAIN", "RUN", runFile},
                          {"PART", "SRC", "#INC PIECE\r\nPARTA: N = 1\r\n"},
                          {"PIECE", "SRC", "PIECEA: N = 2\r\n"},
                          {"NOINC", "SRC", "#INC ABSENT\r\nNOINCA: N = 3\r\n"}};
    inst.describe(content);
    // Disk copies that must not be read: one with a fault the compiler would name.
    std::ofstream(inst.path("PART.SRC")) << "GOTO NOWHERE_ON_DISK\r\n";
    std::ofstream(inst.path("PIECE.SRC")) << "GOTO NOWHERE_ON_DISK\r\n";
    std::ofstream(inst.path("DISKONLY.SRC")) << "DISKA: N = 4\r\n";
    std::ofstream(inst.path("ABSENT.SRC")) << "ABSENTA: N = 5\r\n";

    // The source missing from the store is a compile error, so the run fails.
    const auto r = inst.run("MAIN.RUN");
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(squeezed(r.out), "stored part .T.\ndisk part .F.\n") << describe(r);
    EXPECT_EQ(r.err.find("NOWHERE_ON_DISK"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The file: ABSENT.SRC could not be found in WQELFMGR"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::test
