// File commands of programs compiled and run by the real programs on keyed files and xBase
// tables of a dictionary.
#include "data/keyed/record_manager.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

class FileRun : public ::testing::Test {
protected:
    explicit FileRun(const std::vector<std::string>& settings = {}) : inst(settings) {
        inst.describe(Installation::exampleFiles());
    }
    // Runs a program and expects it to end well.
    std::vector<std::string> runLog(const std::string& name, const std::string& source) {
        const auto r = inst.compileAndRun(name, source);
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        lastErr = r.err;
        return inst.logLines(name + ".LOG");
    }
    Installation inst;
    std::string lastErr;
};

// An old-style program numbers its buffer entries from one less: with CUSTOMER and then
// ORDERS open, FIND SRCH and IFDUP must address CUSTOMER.
TEST_F(FileRun, OldStyleFindAndIfdupAddressTheKeysFile) {
    const auto lines = runLog("OLDFIND", R"(DEFINE HC, HO TYPE R
TRACE START "OLDFIND.LOG"
OPENV "CUSTOMER" FNUM HC
CUSTNO = "C001"
CUSTNAME = "First customer"
SAVE @HC NOCNF
CUSTNO = "C001"
IFDUP CUSTKEY
  TRACE WRITE "one file: C001 is there"
ENDIF
OPENV "ORDERS" FNUM HO
ORDNO = "000001"
ORDCUST = "C001"
SAVE @HO NOCNF
CUSTNO = "C001"
FIND M SRCH CUSTKEY ERR NOT_FOUND
TRACE WRITE CUSTNAME
GOTO FOUND
NOT_FOUND:
TRACE WRITE "not found"
FOUND:
CUSTNO = "C001"
IFDUP CUSTKEY
  TRACE WRITE "two files: C001 is there"
ENDIF
CUSTNO = "C999"
IFDUP CUSTKEY
  TRACE WRITE "C999 is there"
ELSE
  TRACE WRITE "C999 is not"
ENDIF
TRACE STOP
QUIT
)");
    const std::vector<std::string> expected{"one file: C001 is there", "First customer", "two files: C001 is there",
                                            "C999 is not"};
    EXPECT_EQ(lines, expected) << lastErr;
}

// The open's UPDATE condition saves the changed record before the find leaves it, when the
// condition holds, on a keyed file and on an xBase table.
struct UpdateCase {
    const char* file;  // as the program opens it
    const char* key;
    const char* keyField;
    const char* nameField;
    const char* keyA;
    const char* keyB;
};

class UpdateCondition : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateCondition, SavesTheChangedRecordOnlyWhenItHolds) {
    const UpdateCase& c = GetParam();
    const std::string file = c.file, key = c.key, kf = c.keyField, nf = c.nameField;
    auto program = [&](const std::string& name, const std::string& flag) {
        return "DEFINE H TYPE R\nDEFINE FLAG TYPE R\nTRACE START \"" + name + ".LOG\"\n" +
               "OPENV \"" + file + "\" FNUM H\n" +
               kf + " = \"" + c.keyA + "\"\n" + nf + " = \"Original A\"\nSAVE @H NOCNF\n" +
               kf + " = \"" + c.keyB + "\"\n" + nf + " = \"Original B\"\nSAVE @H NOCNF\nCLOSE @H\n" +
               "FLAG = " + flag + "\n" +
               "OPENV \"" + file + "\" FNUM H UPDATE (FLAG = 1)\n" +
               "FINDV F FNUM H KEY " + key + "\n" + nf + " = \"Changed\"\n" +
               "FINDV N FNUM H\nCLOSE @H\n" +
               "OPENV \"" + file + "\" FNUM H\nFINDV F FNUM H KEY " + key + "\nTRACE WRITE " + nf + "\n" +
               "FINDV N FNUM H\nTRACE WRITE " + nf + "\nTRACE STOP\nQUIT\n";
    };
    for (const auto& [flag, first] : {std::pair{"1", "Changed"}, std::pair{"0", "Original A"}}) {
        Installation inst;
        inst.describe(Installation::exampleFiles());
        const auto r = inst.compileAndRun("UPDATE", program("UPDATE", flag));
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(inst.logLines("UPDATE.LOG"), (std::vector<std::string>{first, "Original B"})) << flag << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, UpdateCondition,
                         ::testing::Values(UpdateCase{"CUSTOMER", "CUSTKEY", "CUSTNO", "CUSTNAME", "C001", "C002"},
                                           UpdateCase{"CLIENTS.DBF", "CLIKEY", "CLINO", "CLINAME", "K001", "K002"}),
                         [](const auto& info) { return std::string(info.param.keyField); });

// Another process holds the keyed file: the program's lock trap runs instead of the retries.
TEST_F(FileRun, LockTrapRunsWhenAnotherProcessHoldsTheFile) {
    using namespace data::keyed;
    PositionBlock pos{};
    ClientId other{};
    other[0] = 0x51;
    std::array<char, 255> name{};
    const std::string p = inst.path("CUSTOMER.B01").string();
    std::copy(p.begin(), p.end(), name.begin());
    std::uint32_t len = 0;
    ASSERT_EQ(recordManagerCall(op::Open, pos, nullptr, len, name.data(), 255, open_mode::Exclusive, other), 0);
    const auto lines = runLog("LOCKED", R"(DEFINE HC TYPE R
TRACE START "LOCKED.LOG"
TRAP RLCK GOTO LOCKED
OPENV "CUSTOMER" FNUM HC
TRACE WRITE "opened"
GOTO DONE
LOCKED:
TRACE WRITE "lock trap"
DONE:
TRACE STOP
QUIT
)");
    EXPECT_EQ(lines, std::vector<std::string>{"lock trap"}) << lastErr;
    len = 0;
    EXPECT_EQ(recordManagerCall(op::Close, pos, nullptr, len, nullptr, 0, 0, other), 0);
}

// A memo of a keyed record written in one run reads back in the next, with its record.
TEST(MemoRun, KeyedMemoSavedInOneRunReadsBackInTheNext) {
    Installation inst({"[FileManager]", "UseBtrvMemos=1"});
    inst.describe(Installation::exampleFiles());
    auto write = inst.compileAndRun("MEMOW", R"(DEFINE HC TYPE R
OPENV "CUSTOMER" FNUM HC
CUSTNO = "C001"
CUSTNAME = "Memo customer"
CUSTMEMO = "First line of the memo"
SAVE @HC NOCNF
CUSTNO = "C002"
CUSTNAME = "Second customer"
CUSTMEMO = ""
SAVE @HC NOCNF
CUSTNO = "C001"
FINDV M FNUM HC KEY CUSTKEY
CUSTMEMO = "Edited memo"
SAVE @HC NOCNF
CLOSE @HC
QUIT
)");
    ASSERT_EQ(write.exitCode, 0) << describe(write);
    // The memo file is one of the start-up steps: every one of them is built.
    EXPECT_EQ(write.err.find("not available in this build"), std::string::npos) << write.err;
    const auto read = inst.compileAndRun("MEMOR", R"(DEFINE HC TYPE R
TRACE START "MEMOR.LOG"
OPENV "CUSTOMER" FNUM HC
FINDV F FNUM HC KEY CUSTKEY
TRACE WRITE CUSTNAME
TRACE WRITE CUSTMEMO
FINDV N FNUM HC
TRACE WRITE CUSTNAME
TRACE WRITE CUSTMEMO
TRACE STOP
QUIT
)");
    ASSERT_EQ(read.exitCode, 0) << describe(read);
    EXPECT_EQ(inst.logLines("MEMOR.LOG"),
              (std::vector<std::string>{"Memo customer", "Edited memo", "Second customer"}))
        << read.err;
}

// Shortening a memo rewrites it under its own number: the record keeps pointing at the
// same memo, and the text reads back cut.
TEST(MemoRun, AShortenedMemoKeepsItsNumber) {
    Installation inst({"[FileManager]", "UseBtrvMemos=1"});
    inst.describe(Installation::exampleFiles());
    const auto r = inst.compileAndRun("MEMOCUT", R"(DEFINE HC, N TYPE R
DEFINE T TYPE A SIZE 40
DEFINE S TYPE A SIZE 1600
TRACE START "MEMOCUT.LOG"
OPENV "CUSTOMER" FNUM HC
CUSTNO = "C001"
CUSTNAME = "Long memo"
CUSTMEMO = FILL(1500, "x")
SAVE @HC NOCNF
FINDV F FNUM HC KEY CUSTKEY
N = ASC(MID_REC(HC, 39, 1))
S = CUSTMEMO
T = "long " + N + " " + MID(S, 1500, 1)
TRACE WRITE T
CUSTMEMO = FILL(100, "y")
SAVE @HC NOCNF
CLOSE @HC
OPENV "CUSTOMER" FNUM HC
FINDV F FNUM HC KEY CUSTKEY
N = ASC(MID_REC(HC, 39, 1))
S = CUSTMEMO
T = "short " + N + " " + MID(S, 100, 1) + "[" + TRIM(MID(S, 101, 1)) + "]"
TRACE WRITE T
TRACE STOP
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    auto lines = inst.logLines("MEMOCUT.LOG");
    for (auto& l : lines) l.erase(std::unique(l.begin(), l.end(), [](char a, char b) { return a == ' ' && b == ' '; }), l.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"long 2 x", "short 2 y[]"})) << r.err;
}

// A record too short for its memo link cannot keep the text: the assignment says so.
TEST(MemoRun, MemoOutsideItsRecordIsReportedNotDropped) {
    Installation inst({"[FileManager]", "UseBtrvMemos=1"});
    auto files = Installation::exampleFiles();
    files.files[0].recSize = 42;  // CUSTMEMO's link at 38 needs 50
    inst.describe(files);
    const auto r = inst.compileAndRun("MEMOS", R"(DEFINE HC TYPE R
OPENV "CUSTOMER" FNUM HC
CUSTNO = "C001"
CUSTMEMO = "Lost text"
SAVE @HC NOCNF
QUIT
)");
    EXPECT_NE(r.err.find("A memo field lies outside the 42-byte record of CUSTOMER; its text cannot be kept."),
              std::string::npos)
        << describe(r);
}

// A called program binds the file its caller opened with ROPEN (twice is once), reads
// through it, and ends without closing it: the caller's fields see the shared record and the
// file stays open for the caller.
class ReopenRun : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ReopenRun, CalledProgramSharesTheCallersFile) {
    const UpdateCase& c = GetParam();
    const std::string file = c.file, key = c.key, kf = c.keyField, nf = c.nameField;
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto sub = inst.compile("SUB", "DEFINE H TYPE R\nPARAM H\nROPEN H\nROPEN H\nFINDV F FNUM H KEY " + key +
                                             "\nTRACE WRITE " + nf + "\nFINDV N FNUM H\nTRACE WRITE " + nf +
                                             "\nQUIT\n");
    ASSERT_EQ(sub.exitCode, 0) << describe(sub);
    const auto r = inst.compileAndRun(
        "MAIN", "DEFINE H TYPE R\nTRACE START \"MAIN.LOG\"\nOPENV \"" + file + "\" FNUM H\n" + kf + " = \"" + c.keyA +
                    "\"\n" + nf + " = \"First\"\nSAVE @H NOCNF\n" + kf + " = \"" + c.keyB + "\"\n" + nf +
                    " = \"Second\"\nSAVE @H NOCNF\nCHAIN \"SUB\" WITH H\nTRACE WRITE " + nf + "\nFINDV P FNUM H\n" +
                    "TRACE WRITE " + nf + "\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("MAIN.LOG"), (std::vector<std::string>{"First", "Second", "Second", "First"})) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Files, ReopenRun,
                         ::testing::Values(UpdateCase{"CUSTOMER", "CUSTKEY", "CUSTNO", "CUSTNAME", "C001", "C002"},
                                           UpdateCase{"CLIENTS.DBF", "CLIKEY", "CLINO", "CLINAME", "K001", "K002"}),
                         [](const auto& info) { return std::string(info.param.keyField); });

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// XFER ... REC_BUFF copies the current record of one xBase table into another of the same
// columns, which then saves it as its own.
TEST(RecordTransfer, XferRecBuffCopiesOneTablesRecordIntoAnother) {
    Installation inst;
    data::DictionaryContent content = Installation::exampleFiles();
    data::DictFileDef archive = content.files.back();
    archive.buffName = "ARC";
    archive.fileName = "ARCHIVE";
    archive.fields[0].name = "ARCNO";
    archive.fields[1].name = "ARCNAME";
    archive.segments[0].keyName = "ARCKEY";
    archive.segments[0].field = "ARCNO";
    content.files.push_back(archive);
    inst.describe(content);
    const auto r = inst.compileAndRun("XFERREC", R"(DEFINE HC, HA TYPE R
TRACE START "XFERREC.LOG"
OPENV "CLIENTS.DBF" FNUM HC
CLINO = "K001"
CLINAME = "First client"
SAVE @HC NOCNF
FINDV F FNUM HC KEY CLIKEY
OPENV "ARCHIVE.DBF" FNUM HA
XFER FROM HC TO HA REC_BUFF
TRACE WRITE ARCNAME
SAVE @HA NOCNF
CLOSE @HA
OPENV "ARCHIVE.DBF" FNUM HA
FINDV F FNUM HA KEY ARCKEY
TRACE WRITE ARCNO
TRACE WRITE ARCNAME
TRACE STOP
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("XFERREC.LOG"), (std::vector<std::string>{"First client", "K001", "First client"}))
        << describe(r);
}

}  // namespace
}  // namespace qv::test
