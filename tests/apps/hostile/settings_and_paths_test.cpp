// The settings file and file names met by the real programs: a byte-order mark, a missing
// setup section, drive letters, control characters and writes far past the end of a file.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

class SettingsAndPaths : public ::testing::Test {
protected:
    SettingsAndPaths() { inst.describe(Installation::exampleFiles()); }
    void settings(const std::string& text) { std::ofstream(inst.path("QELPRO7.INI"), std::ios::binary | std::ios::trunc) << text; }
    Installation inst;
};

const char* kSaveCustomer = "\xEF\xBB\xBF" R"(DEFINE HC TYPE R
TRACE START "SAVE.LOG"
OPENV "CUSTOMER" FNUM HC ERR NOT_OPEN
CUSTNO = "C001"
CUSTNAME = "Marked"
SAVE @HC NOCNF
TRACE WRITE "saved"
QUIT
NOT_OPEN:
TRACE WRITE "not opened"
QUIT
)";

// An editor's byte-order mark before "[Setup]" (and before the source's first line) changes
// nothing: the dictionary, the company code and the program all work.
TEST_F(SettingsAndPaths, ByteOrderMarksAreSkipped) {
    const std::string ini = readFile(inst.path("QELPRO7.INI"));
    settings("\xEF\xBB\xBF" + ini);
    const auto r = inst.compileAndRun("SAVE", kSaveCustomer);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("SAVE.LOG"), std::vector<std::string>{"saved"});
    EXPECT_TRUE(fs::exists(inst.path("CUSTOMER.B01")));
}

TEST_F(SettingsAndPaths, ASettingsFileWithoutItsSetupSectionSaysSoByName) {
    ASSERT_EQ(inst.compile("SAVE", kSaveCustomer).exitCode, 0);
    settings("[User Options]\r\nAskYesNo=1\r\n");
    const auto r = inst.run("SAVE.RUN");
    EXPECT_EQ(r.signal, 0) << describe(r);
    EXPECT_NE(r.exitCode, 0) << describe(r);
    EXPECT_NE(r.err.find("QELPRO7.INI has no [Setup] section"), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find(inst.dir().string()), std::string::npos) << describe(r);
}

TEST_F(SettingsAndPaths, AMissingDictionaryDirectoryIsNamedWithItsSeparator) {
    ASSERT_EQ(inst.compile("SAVE", kSaveCustomer).exitCode, 0);
    settings("[Setup]\r\nDataDictPath=NOSUCHDIR\r\nMainMenu=N\r\n");
    const auto r = inst.run("SAVE.RUN");
    EXPECT_NE(r.exitCode, 0) << describe(r);
    EXPECT_NE(r.err.find("NOSUCHDIR\\FILELOC"), std::string::npos) << describe(r);
    EXPECT_EQ(r.err.find("NOSUCHDIRFILELOC"), std::string::npos) << describe(r);
}

const char* kDriveOpen = R"(DEFINE HC TYPE R
TRACE START "DRIVE.LOG"
OPENV "Q:\CUSTOMER" FNUM HC ERR NOT_OPEN
TRACE WRITE "opened"
QUIT
NOT_OPEN:
TRACE WRITE "not opened"
QUIT
)";

// A drive letter reaches only the directory the site names for it.
TEST_F(SettingsAndPaths, DriveLettersMapOnlyThroughTheDriveRoots) {
    auto r = inst.compileAndRun("DRIVE", kDriveOpen);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("DRIVE.LOG"), std::vector<std::string>{"not opened"});
    const std::string bare = std::string(kDriveOpen).replace(std::string(kDriveOpen).find(" ERR NOT_OPEN"), 13, "");
    r = inst.compileAndRun("BARE", bare);
    EXPECT_NE(r.err.find("Drive Q: is not mapped"), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find("[Drive Roots]"), std::string::npos) << describe(r);

    const std::string ini = readFile(inst.path("QELPRO7.INI"));
    settings(ini + "[Drive Roots]\r\nQ=" + inst.dir().string() + "\r\n");
    r = inst.run("DRIVE.RUN");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("DRIVE.LOG"), std::vector<std::string>{"opened"});
}

// A file name read from data with a newline in it creates no such file.
TEST_F(SettingsAndPaths, NamesWithControlCharactersAreRefused) {
    const auto r = inst.compileAndRun("CTRL", R"(DEFINE HC TYPE R
DEFINE NAME TYPE A SIZE 20
TRACE START "CTRL.LOG"
NAME = "GOOD.TXT"
OPENV NAME FNUM HC TYPE F SIZE 10 BUFF NAME CREATE ERR NOT_OPEN
TRACE WRITE "opened"
CLOSE @HC
NAME = "BAD" + CHR(10) + "NAME"
OPENV NAME FNUM HC TYPE F SIZE 10 BUFF NAME CREATE ERR NOT_OPEN
TRACE WRITE "opened"
QUIT
NOT_OPEN:
TRACE WRITE "not opened"
QUIT
)");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("CTRL.LOG"), (std::vector<std::string>{"opened", "not opened"}));
    EXPECT_TRUE(fs::exists(inst.path("GOOD.TXT")));
    for (const auto& e : fs::directory_iterator(inst.dir()))
        EXPECT_EQ(e.path().filename().string().find('\n'), std::string::npos) << e.path();
}

// WRITE far past the end of a sequential file is refused with a warning; near the end it works.
TEST_F(SettingsAndPaths, WritesFarPastTheEndAreRefused) {
    const auto r = inst.compileAndRun("GAP", R"(DEFINE HS TYPE R
DEFINE LINE TYPE A SIZE 10
TRACE START "GAP.LOG"
OPENV "GAP.TXT" FNUM HS TYPE F SIZE 10 BUFF LINE CREATE ERR NOT_OPEN
LINE = "0123456789"
WRITE HS START 2000000000 FROM LINE
WRITE HS START 21 FROM LINE
CLOSE @HS
TRACE WRITE "done"
QUIT
NOT_OPEN:
TRACE WRITE "not opened"
QUIT
)");
    EXPECT_EQ(r.exitCode, 3) << describe(r);  // the refused WRITE is a warning
    const auto log = inst.logLines("GAP.LOG");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("Max Write Gap"), std::string::npos) << log[0];
    EXPECT_EQ(log[1], "done");
    EXPECT_NE(r.err.find("Max Write Gap"), std::string::npos) << describe(r);
    struct stat st{};
    ASSERT_EQ(::stat(inst.path("GAP.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 30);
}

}  // namespace
}  // namespace qv::test
