// Damaged data files met by a running program: a clear error naming the file, never a signal
// or a hang, and the data that was there stays there.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

// Designated initialisers leave the rest of each definition at its defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kPage = 4096;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

class DamagedFiles : public ::testing::Test {
protected:
    DamagedFiles() {
        auto files = Installation::exampleFiles();
        data::DictFileDef notes;
        notes.buffName = "NOTE";
        notes.fileName = "NOTES";
        notes.compCode = "C  ";
        notes.recType = 'C';
        notes.fields = {{.name = "NOTENO", .type = 'A', .size = 4},
                        {.name = "NOTETEXT", .type = 'M', .size = 10, .hType = ' '}};
        notes.segments = {{.keyName = "NOTEKEY", .keyNum = 1, .field = "NOTENO", .unique = true}};
        files.files.push_back(notes);
        inst.describe(files);
    }

    // Runs a program that must end well.
    void runWell(const std::string& name, const std::string& source) {
        const auto r = inst.compileAndRun(name, source);
        ASSERT_EQ(r.exitCode, 0) << describe(r);
    }

    std::vector<std::string> squeezedLog(const std::string& name) const {
        std::vector<std::string> lines;
        for (const auto& l : inst.logLines(name)) lines.push_back(squeezed(l));
        return lines;
    }

    Installation inst;
};

const char* kFillCustomers = R"(DEFINE HC TYPE R
DEFINE I TYPE I
OPENV "CUSTOMER" FNUM HC
FOR(I;1;600;1)
  CLR @HC
  CUSTNO = I
  CUSTNAME = "Customer number " + CUSTNO
  SAVE @HC NOCNF
NEXT
CLOSE @HC
QUIT
)";

const char* kReadCustomers = R"(DEFINE HC, N TYPE R
TRACE START "READ.LOG"
OPENV "CUSTOMER" FNUM HC ERR NOT_OPEN
N = 0
FINDV F FNUM HC KEY CUSTKEY ERR DONE
LOOP:
N = N + 1
FINDV N FNUM HC ERR DONE
GOTO LOOP
DONE:
TRACE WRITE "read " + N
QUIT
NOT_OPEN:
TRACE WRITE "not opened"
QUIT
)";

// Without an ERR label the open's failure is the run time's message.
const char* kOpenCustomers = R"(DEFINE HC TYPE R
OPENV "CUSTOMER" FNUM HC
QUIT
)";

// Truncated, and with its tree pages overwritten: both refused at open with the file's name.
TEST_F(DamagedFiles, KeyedFileCutShortOrWithDamagedPagesIsRefusedByName) {
    runWell("FILL", kFillCustomers);
    const fs::path file = inst.path("CUSTOMER.B01");
    const std::string whole = readFile(file);
    ASSERT_GT(whole.size(), 4 * kPage);
    {
        const auto r = inst.compileAndRun("READ", kReadCustomers);
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(squeezedLog("READ.LOG"), std::vector<std::string>{"read 600"});
    }
    std::string damagedPages = whole;
    for (std::size_t i = 2 * kPage; i < damagedPages.size(); ++i) damagedPages[i] = char(0xA5);
    for (const std::string& hurt : {whole.substr(0, 3 * kPage), damagedPages}) {
        SCOPED_TRACE(hurt.size() == whole.size() ? "damaged pages" : "cut short");
        fs::remove(inst.path("CUSTOMER.B01-lock"));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << hurt;
        const auto r = inst.run("READ.RUN");
        EXPECT_EQ(r.signal, 0) << describe(r);
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(inst.logLines("READ.LOG"), std::vector<std::string>{"not opened"});
        const auto bare = inst.compileAndRun("OPEN", kOpenCustomers);
        EXPECT_EQ(bare.signal, 0) << describe(bare);
        EXPECT_NE(bare.err.find("CUSTOMER.B01"), std::string::npos) << describe(bare);
        EXPECT_EQ(readFile(file), hurt);
    }
    // Put back, the file reads whole again.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
    fs::remove(inst.path("CUSTOMER.B01-lock"));
    const auto r = inst.run("READ.RUN");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(squeezedLog("READ.LOG"), std::vector<std::string>{"read 600"});
}

}  // namespace
}  // namespace qv::test
