// File, record and directory functions over real files: the keyed customer file, an xBase
// table and a sequential file of the file-command fixture, from compiled sources.
#include "tests/library/filecmds/file_program_fixture.h"

#include "core/startup/run_time_settings.h"
#include "data/dictionary/dict_globals.h"
#include "data/xbase/table_library.h"
#include "library/functions/files/file_functions.h"
#include "language/functions/frame/function_table.h"
#include "library/functions/records/record_functions.h"
#include "library/functions/strings/string_functions.h"
#include "language/functions/dates/date_functions.h"

#include <gmock/gmock.h>

#include <fstream>

namespace qv::test {
namespace {

namespace xb = data::xbase;

// Fixture for programs that work on real files. SetUp adds the function groups and an empty xBase
// table to what FileProgram prepares, and each test compiles a program, runs it and reads its
// fields back as text.
class FileFunctions : public FileProgram {
protected:
    void SetUp() override {
        FileProgram::SetUp();
        auto& d = core::dispatch();
        lang::registerFunctionFrame(d);
        lang::registerStringFunctions(d);
        lang::registerDateFunctions(d);
        lang::registerFileFunctions(d);
        lang::registerRecordFunctions(d);
        // INVOICE.DBF gets INVNO, DUE and twelve amounts, with the tag INVKEY over INVNO. It holds
        // no records, so a test finds only what its own program saves. The handle is closed again
        // below because the programs open the table themselves with OPENV.
        std::vector<xb::FIELD4INFO> cols{{"INVNO", 'C', 6, 0}, {"DUE", 'D', 8, 0}};
        // The amounts are numbered with two digits: 9 gives AMT09 and 10 gives AMT10.
        for (int i = 1; i <= 12; ++i) cols.push_back({std::string("AMT") + (i < 10 ? "0" : "") + std::to_string(i), 'N', 9, 2});
        const std::vector<xb::TAG4INFO> tags{{"INVKEY", "INVNO", "", 0, 0}};
        xb::DATA4* t = xb::d4create(btrv->codeBase(), (dataDir() / "INVOICE.DBF").string(), cols, tags);
        ASSERT_NE(t, nullptr);
        xb::d4close(t);
        // As start-up sets them: names without a directory are the data directory's.
        core::runTimeSettings().DfltPath = dataDir().string() + "/";
        platform::PathSettings ps;
        ps.base = dataDir();
        data::setDataPathResolver(platform::PathResolver(ps));
    }
    // The default path and the resolver are reached through global functions and point into this
    // test's data directory, so both are reset before the base fixture is torn down.
    void TearDown() override {
        core::runTimeSettings().DfltPath.clear();
        data::setDataPathResolver(platform::PathResolver());
        FileProgram::TearDown();
    }
    // A number stored into an alpha field, without its leading blanks.
    std::string value(const std::string& field) {
        std::string t = text(field);
        // For an all-blank field the search gives npos, which min limits to the length, so the
        // result is empty.
        t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
        return t;
    }
};

// The opening lines shared by the keyed-file tests. C002 is saved before C001, so a first-record
// search by the key CUST that lands on C001 shows key order and not the order of entry. There is
// no QUIT here; each test appends its own statements and ends the program.
const std::vector<std::string> kCustomers = {
    "DEFINE H, X, S TYPE R", "DEFINE T1, T2, T3, T4, T5, T6, T7, T8, T9, T10 TYPE A SIZE 12",
    "START: OPENV \"CUSTOMER\" FNUM H", "CUSTNO = \"C002\"", "CUSTNAME = \"BOB\"", "SAVE @H NOCNF",
    "CUSTNO = \"C001\"", "CUSTNAME = \"ALICE\"", "SAVE @H NOCNF"};

// The first list is taken by value, so the shared kCustomers stays unchanged when statements are
// appended.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FileFunctions, KeyedFileStateCountsAndBuffer) {
    // The search starts at C001, the first FINDV N reaches C002, and the second finds no further
    // record, so FLERR gives 9. REC_CHANGED is asked after CUSTNAME is assigned and before any
    // move, while the edit is still pending.
    run(with(kCustomers, {"FINDV F FNUM H KEY CUST", "T1 = TRC(H)", "T2 = RCN(H)", "T3 = ACTIVE(H)", "T4 = IFNA(H)",
                          "T5 = RSIZE(H)", "T6 = FNUM(H)", "T7 = MID_REC(H,0,5)", "T8 = GET_FILE_TYPE(H)",
                          "CUSTNAME = \"CHANGED\"", "T9 = REC_CHANGED(H)", "T10 = LCKD(H,0)", "X = EOF(H)",
                          "FINDV N FNUM H", "FINDV N FNUM H ERR ATEND", "ATEND: S = FLERR(H)", "QUIT"}));
    EXPECT_EQ(value("T1"), "2");
    EXPECT_EQ(value("T3"), ".T.");
    EXPECT_EQ(value("T4"), ".F.");
    EXPECT_EQ(value("T5"), "64");
    EXPECT_EQ(number("T6"), number("H"));
    EXPECT_EQ(value("T7"), "C001");
    EXPECT_EQ(value("T8"), "B");
    EXPECT_EQ(value("T9"), ".T.");
    EXPECT_EQ(value("T10"), ".F.");
    EXPECT_EQ(number("S"), 9);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
}

TEST_F(FileFunctions, LockTestKeepsAnUnsavedEdit) {
    // LCKD runs between the edit and QUIT without a SAVE. If the lock test read the record again
    // into the buffer, CUSTNAME would be back to BOB.
    run(with(kCustomers, {"FINDV M FNUM H KEY CUST VAL \"C002\"", "CUSTNAME = \"EDITED\"", "T1 = LCKD(H,0)", "QUIT"}));
    EXPECT_EQ(value("T1"), ".F.");
    EXPECT_EQ(text("CUSTNAME"), "EDITED");
}

TEST_F(FileFunctions, UnopenedFilesAnswerQuietlyWhereTheyMay) {
    // No file is open under 77, yet these calls answer with 0, an empty text or false and show no
    // box. EOF in the second program is stricter and reports its handle.
    run({"DEFINE T1, T2, T3, T4 TYPE A SIZE 12", "START: T1 = FNUM(77)", "T2 = GET_FILE_TYPE(77)", "T3 = REC_CHANGED(77)",
         "T4 = MID_REC(77,1,3)", "QUIT"});
    EXPECT_EQ(value("T1"), "0");
    EXPECT_EQ(value("T2"), "");
    EXPECT_EQ(value("T3"), ".F.");
    EXPECT_TRUE(host_.boxes.empty());
    run({"DEFINE T5 TYPE A SIZE 12", "START: T5 = EOF(0)", "QUIT"});
    EXPECT_EQ(host_.boxes.size(), 1u);  // the invalid handle
}

TEST_F(FileFunctions, XbaseDeletedMarksAndTheirCount) {
    // DELETED is asked before DEL, while the record is still unmarked. CBDELETED comes after it
    // and counts the one record that DEL marked.
    run({"DEFINE H, N TYPE R", "DEFINE T1, T2, T3, T4, T5 TYPE A SIZE 12", "START: OPENV \"INVOICE.DBF\" FNUM H",
         "INVNO = \"A1\"", "SAVE @H NOCNF", "INVNO = \"A2\"", "SAVE @H NOCNF", "FINDV F FNUM H KEY INVKEY",
         "T1 = DELETED(H)", "T2 = GET_FILE_TYPE(H)", "DEL @H NOCNF", "T3 = CBDELETED(H)", "T4 = TRC(H)",
         "T5 = GET_KEY_NUM(\"INVKEY\")", "QUIT"});
    EXPECT_EQ(value("T1"), ".T.") << "true for a record that is not marked deleted";
    EXPECT_EQ(value("T2"), "C");
    EXPECT_EQ(value("T3"), "1");
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
}

TEST_F(FileFunctions, SequentialFileTypeLengthAndBuffer) {
    std::ofstream(dataDir() / "SEQF.DAT", std::ios::binary) << "AAAABBBBCCCC";
    // Twelve bytes at a size of 4 make three records, and the two searches leave BBBB in the
    // buffer. MID_REC counts from 1 and stops at the record's end: start 2 with length 9 gives
    // BBB. RSIZE gives the record's 4 bytes, FLSZE the whole file's 12.
    run({"DEFINE H TYPE R", "DEFINE REC TYPE A SIZE 4", "DEFINE T1, T2, T3, T4, T5 TYPE A SIZE 12",
         "START: OPENV \"SEQF.DAT\" TYPE D SIZE 4 BUFF REC FNUM H", "FINDV F FNUM H", "FINDV N FNUM H",
         "T1 = GET_FILE_TYPE(H)", "T2 = RSIZE(H)", "T3 = MID_REC(H,2,9)", "T4 = ACTIVE(H)", "T5 = FLSZE(\"SEQF.DAT\")", "QUIT"});
    EXPECT_EQ(value("T1"), "D");
    EXPECT_EQ(value("T2"), "4");
    EXPECT_EQ(value("T3"), "BBB");
    EXPECT_EQ(value("T4"), ".T.");
    EXPECT_EQ(value("T5"), "12");
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
}

TEST_F(FileFunctions, DiskFilesBesideTheData) {
    std::ofstream(dataDir() / "A.TXT") << "12345";
    std::ofstream(dataDir() / "B.TXT") << "1";
    // "F" starts a directory search and "N" continues it, so the third call returns an empty name
    // after A.TXT and B.TXT. The renames must follow the searches. Renaming onto the existing
    // B.TXT fails and leaves A.TXT in place, which lets the next rename to C.TXT succeed.
    run({"DEFINE T1, T2, T3, T4, T5, T6, T7, T8 TYPE A SIZE 12", "START: T1 = FLSZE(\"A.TXT\")", "T2 = FFILE(\"*.TXT\",\"F\")",
         "T3 = FFILE(\"*.TXT\",\"N\")", "T4 = FFILE(\"*.TXT\",\"N\")", "T5 = RENF(\"A.TXT\",\"B.TXT\")",
         "T6 = RENF(\"A.TXT\",\"C.TXT\")", "T7 = DELF(\"B.TXT\")", "T8 = DTOS(FLDATE(\"NONE.TXT\"))", "QUIT"});
    EXPECT_EQ(value("T1"), "5");
    EXPECT_EQ(value("T2"), "A.TXT");
    EXPECT_EQ(value("T3"), "B.TXT");
    EXPECT_EQ(value("T4"), "");
    EXPECT_EQ(value("T5"), ".F.");
    EXPECT_EQ(value("T6"), ".T.");
    EXPECT_EQ(value("T7"), ".T.");
    EXPECT_EQ(value("T8"), "00000000");
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "C.TXT"));
}

TEST_F(FileFunctions, FfileNextBeforeFirstIsWarning422) {
    // The program asks for the next file without a first search, so there is nothing to continue.
    // The test counts the box and does not look at its number.
    run({"DEFINE T1 TYPE A SIZE 12", "START: T1 = FFILE(\"*.TXT\",\"N\")", "QUIT"});
    EXPECT_EQ(host_.boxes.size(), 1u);
}

TEST_F(FileFunctions, FileStoreNamesWhatIsWrongWithItsField) {
    // Three ways to be refused: a name that does not exist, a table column that is not a memo, and
    // a program field that belongs to no table. Each gives false and its own message, in call
    // order, and no output file is left behind.
    run({"DEFINE H TYPE R", "DEFINE T1, T2, T3 TYPE A SIZE 12", "START: OPENV \"INVOICE.DBF\" FNUM H",
         "INVNO = \"A1\"", "T1 = FILE_STORE(\"NOSUCH\",\"X.TXT\",1)", "T2 = FILE_STORE(\"INVNO\",\"X.TXT\",1)",
         "T3 = FILE_STORE(\"T1\",\"X.TXT\",1)", "QUIT"});
    EXPECT_EQ(value("T1"), ".F.");
    EXPECT_EQ(value("T2"), ".F.");
    EXPECT_EQ(value("T3"), ".F.");
    std::vector<std::string> shown;
    for (const auto& b : host_.boxes) shown.push_back(b.text);
    EXPECT_THAT(shown, ::testing::ElementsAre("Unable to find field: NOSUCH", "Not a Memo field: INVNO",
                                              "Not a CodeBase field: T1"));
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "X.TXT"));
}

TEST_F(FileFunctions, RecLockIsTrueWithoutMultiUser) {
    // Both calls see the same found record, so the different answers come from the second argument
    // alone.
    run(with(kCustomers, {"DEFINE T1, T2 TYPE A SIZE 12", "FINDV F FNUM H KEY CUST", "T1 = REC_LOCK(H,0)", "T2 = REC_LOCK(H,2)", "QUIT"}));
    EXPECT_EQ(value("T1"), ".T.");
    EXPECT_EQ(value("T2"), ".F.");
}

}  // namespace
}  // namespace qv::test
