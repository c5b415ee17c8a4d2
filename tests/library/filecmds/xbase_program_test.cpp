// Compiled programs over an xBase table: fields bound to the table's columns, finds by
// letter through its tag, saves that append and update, deletes; checked in the DBF itself.
#include "file_program_fixture.h"

#include "data/xbase/table_library.h"

namespace qv::test {
namespace {

namespace xb = data::xbase;

// Gives each test an empty INVOICE table with one tag, INVKEY over INVNO, and reads the result
// back through a separate handle. Programs write and find through btrv, while rows() shows what
// reached the DBF, deleted records included.
class XbaseProgram : public FileProgram {
protected:
    void SetUp() override {
        FileProgram::SetUp();
        std::vector<xb::FIELD4INFO> cols{{"INVNO", 'C', 6, 0}, {"DUE", 'D', 8, 0}};
        // Makes AMT01 to AMT12, with a zero in front of the single digits.
        for (int i = 1; i <= 12; ++i) cols.push_back({fmt("AMT", i), 'N', 9, 2});
        const std::vector<xb::TAG4INFO> tags{{"INVKEY", "INVNO", "", 0, 0}};
        xb::DATA4* d = xb::d4create(btrv->codeBase(), table().string(), cols, tags);
        ASSERT_NE(d, nullptr);
        xb::d4close(d);
    }
    static std::string fmt(const char* p, int i) { return std::string(p) + (i < 10 ? "0" : "") + std::to_string(i); }
    std::filesystem::path table() const { return dataDir() / "INVOICE.DBF"; }

    // Record order: (INVNO, deleted).
    std::vector<std::pair<std::string, bool>> rows() {
        std::vector<std::pair<std::string, bool>> out;
        xb::CODE4* c4 = xb::code4init();
        xb::DATA4* d = xb::d4open(c4, table().string());
        if (!d) return out;
        // No tag is selected, so the position in the result is the record number less one, and
        // INVNO keeps its padding to six characters.
        for (int rc = xb::d4top(d); rc == 0 && !xb::d4eof(d); rc = xb::d4skip(d, 1))
            out.emplace_back(xb::f4str(xb::d4field(d, "INVNO")), xb::d4deleted(d) != 0);
        xb::d4close(d);
        xb::code4initUndo(c4);
        return out;
    }
};

// A save without a find before it appends, and a save after a find updates the record found. The
// records are appended as A00003, A00001, A00002, so tag order and record order differ and the
// finds show which one they follow.
TEST_F(XbaseProgram, AppendsFindsByTagUpdatesAndDeletes) {
    run({
        "DEFINE H TYPE R",
        "DEFINE R1, R2, R3, R4, R5 TYPE A SIZE 8",
        "START: OPENV \"INVOICE.DBF\" FNUM H",
        "INVNO = \"A00003\"",
        "SAVE @H NOCNF",
        "INVNO = \"A00001\"",
        "SAVE @H NOCNF",
        "INVNO = \"A00002\"",
        "SAVE @H NOCNF",
        "FINDV F FNUM H KEY INVKEY",
        "R1 = INVNO",
        "FINDV N FNUM H",
        "R2 = INVNO",
        "FINDV L FNUM H",
        "R3 = INVNO",
        "FINDV P FNUM H",
        "R4 = INVNO",
        "FINDV M FNUM H KEY INVKEY VAL \"A00001\"",
        "INVNO = \"A00009\"",
        "SAVE @H NOCNF",
        "FINDV M FNUM H KEY INVKEY VAL \"A00003\"",
        "DEL @H NOCNF",
        "FINDV M FNUM H KEY INVKEY VAL \"B\"",
        "R5 = INVNO",
        "QUIT",
    });
    EXPECT_EQ(text("R1"), "A00001");
    EXPECT_EQ(text("R2"), "A00002");
    EXPECT_EQ(text("R3"), "A00003");
    // The last record is A00003, and one step back along the tag gives A00002 again.
    EXPECT_EQ(text("R4"), "A00002");
    EXPECT_EQ(text("R5"), "") << "a seek past the last key clears the record";
    EXPECT_EQ(btrv->Status(), 9);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    // A delete only marks the record, which keeps its place and its value.
    EXPECT_EQ(r[0], std::make_pair(std::string("A00003"), true));
    // Record 2 was A00001. Changing its key field updates it in place instead of appending a
    // fourth record.
    EXPECT_EQ(r[1], std::make_pair(std::string("A00009"), false));
    EXPECT_EQ(r[2], std::make_pair(std::string("A00002"), false));
}

// Nothing was found or assigned before the save, so it counts as an append, and INVNO is stored as
// six spaces.
TEST_F(XbaseProgram, ASaveRightAfterOpenAppendsABlankRecord) {
    run({"DEFINE H TYPE R", "START: OPENV \"INVOICE.DBF\" FNUM H", "SAVE @H NOCNF", "QUIT"});
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first, "      ");
}

// Z is saved before A, so record order gives Z first where the tag would give A. The third read
// runs off the end and leaves status 9.
TEST_F(XbaseProgram, KeyZeroWalksInRecordOrder) {
    run({"DEFINE H TYPE R", "DEFINE R1, R2 TYPE A SIZE 8", "START: OPENV \"INVOICE.DBF\" FNUM H", "INVNO = \"Z\"",
         "SAVE @H NOCNF", "INVNO = \"A\"", "SAVE @H NOCNF", "FINDV F FNUM H KEY @0", "R1 = INVNO",
         "FINDV N FNUM H", "R2 = INVNO", "FINDV N FNUM H", "QUIT"});
    EXPECT_EQ(text("R1"), "Z");
    EXPECT_EQ(text("R2"), "A");
    EXPECT_EQ(btrv->Status(), 9);
}

// A walk with ERR over a table: the loop ends after exactly the table's records, the end it
// ran off stays (a further step the same way fails again instead of coming round to the
// other end), and the opposite letter comes back in at the record next to that end.
struct Walk {
    // The find letters for the start of the walk, for each step and for the step back in, then the
    // KEY clause that chooses tag or record order.
    const char *first, *step, *back, *key;
    const char *order, *atEnd, *backIn;  // the records met, the buffer at the end, the way back in
};

// GoogleTest finds this function by the type of its argument, so it belongs in the namespace of
// Walk. It makes a failed case readable by its letters and key.
void PrintTo(const Walk& w, std::ostream* os) { *os << w.first << "/" << w.step << " " << w.key; }

class XbaseWalk : public XbaseProgram, public ::testing::WithParamInterface<Walk> {};

TEST_P(XbaseWalk, EndsAfterTheLastRecordAndStaysAtThatEnd) {
    const Walk& w = GetParam();
    // Ends just before the label, so the loop and the further step after it can each add their
    // own.
    const std::string step = std::string("FINDV ") + w.step + " FNUM H ERR ";
    // P is the place of each INVNO in SEEN: N * 6 - 5 gives 1, 7 and 13 for the first three
    // records, six characters apart. N < 9 stops a walk that would come round to the other end and
    // never fail. AGAIN becomes 1 only when the step past the end succeeds.
    run({
        "DEFINE H, N, P, AGAIN TYPE R",
        "DEFINE SEEN TYPE A SIZE 40",
        "DEFINE ATEND, BACKIN TYPE A SIZE 8",
        "START: OPENV \"INVOICE.DBF\" FNUM H",
        "INVNO = \"A00003\"",
        "SAVE @H NOCNF",
        "INVNO = \"A00001\"",
        "SAVE @H NOCNF",
        "INVNO = \"A00002\"",
        "SAVE @H NOCNF",
        "N = 0",
        std::string("FINDV ") + w.first + " FNUM H " + w.key + " ERR DONE",
        "WHILE N < 9",
        "  INC N",
        "  P = N * 6 - 5",
        "  MID SEEN START P FLD INVNO",
        "  " + step + "DONE",
        "ENDW",
        "DONE: ATEND = INVNO",
        "AGAIN = 0",
        step + "STILL_AT_END",
        "AGAIN = 1",
        "STILL_AT_END: FINDV " + std::string(w.back) + " FNUM H ERR NOT_BACK",
        "BACKIN = INVNO",
        "NOT_BACK: QUIT",
    });
    EXPECT_EQ(number("N"), 3) << "one pass per record";
    EXPECT_EQ(text("SEEN"), w.order);
    EXPECT_EQ(text("ATEND"), w.atEnd);
    EXPECT_EQ(number("AGAIN"), 0) << "a further step past the end takes its ERR label too";
    EXPECT_EQ(text("BACKIN"), w.backIn);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
}

// Past the last record the table's buffer is blank; before the first it keeps the first record.
INSTANTIATE_TEST_SUITE_P(
    TagAndRecordOrder, XbaseWalk,
    ::testing::Values(Walk{"F", "N", "P", "KEY INVKEY", "A00001A00002A00003", "", "A00003"},
                      Walk{"F", "N", "P", "KEY @0", "A00003A00001A00002", "", "A00002"},
                      Walk{"L", "P", "N", "KEY INVKEY", "A00003A00002A00001", "A00001", "A00001"},
                      Walk{"L", "P", "N", "KEY @0", "A00002A00001A00003", "A00003", "A00003"}),
    [](const ::testing::TestParamInfo<Walk>& i) {
        // Test names allow letters, digits and underscores only, so the key clause is turned into
        // a word, as in FNTag or LPRecordOrder.
        return std::string(i.param.first) + i.param.step + (std::string(i.param.key) == "KEY @0" ? "RecordOrder" : "Tag");
    });

// A complete find statement that jumps to OFF, with the two flags expected after it.
struct OffAnEnd {
    const char* find;
    bool bof, eof;
};

void PrintTo(const OffAnEnd& o, std::ostream* os) { *os << o.find; }

class XbaseOffAnEnd : public XbaseProgram, public ::testing::WithParamInterface<OffAnEnd> {};

TEST_P(XbaseOffAnEnd, SetsThatEndsFlagAndTheEndOfFileStatus) {
    // With a single record, one step either way leaves the table. K takes a copy of the handle on
    // the OFF path, for the status calls below.
    run({"DEFINE H, K TYPE R", "DEFINE R1 TYPE A SIZE 8", "START: OPENV \"INVOICE.DBF\" FNUM H",
         "INVNO = \"A00001\"", "SAVE @H NOCNF", "FINDV F FNUM H KEY INVKEY", GetParam().find, "R1 = \"ON\"", "QUIT",
         "OFF: R1 = \"OFF\"", "K = H", "QUIT"});
    EXPECT_EQ(text("R1"), "OFF");
    EXPECT_EQ(btrv->Status(), 9);
    const std::int32_t h = number("K");
    // Status 0 asks for the beginning of the file, 1 for its end and 2 for an active record.
    EXPECT_EQ(btrv->GetFileStatus(0, h), GetParam().bof);
    EXPECT_EQ(btrv->GetFileStatus(1, h), GetParam().eof);
    EXPECT_FALSE(btrv->GetFileStatus(2, h)) << "no record is active";
}

INSTANTIATE_TEST_SUITE_P(NextAndPrevious, XbaseOffAnEnd,
                         ::testing::Values(OffAnEnd{"FINDV N FNUM H ERR OFF", false, true},
                                           OffAnEnd{"FINDV P FNUM H ERR OFF", true, false}),
                         [](const ::testing::TestParamInfo<OffAnEnd>& i) {
                             return std::string(i.param.bof ? "PreviousBeforeTheFirst" : "NextPastTheLast");
                         });

// The second find asks for A00000, just below the only record. A find for the next higher key
// would land on A00001, so taking the label shows that M with VAL wants an equal key.
TEST_F(XbaseProgram, AnEqualFindThatMissesTakesItsErrLabel) {
    run({"DEFINE H TYPE R", "DEFINE R1 TYPE A SIZE 8", "START: OPENV \"INVOICE.DBF\" FNUM H", "INVNO = \"A00001\"",
         "SAVE @H NOCNF", "FINDV M FNUM H KEY INVKEY VAL \"A00001\" ERR MISSED", "R1 = \"FOUND\"",
         "FINDV M FNUM H KEY INVKEY VAL \"A00000\" ERR MISSED", "R1 = \"FOUND2\"", "QUIT", "MISSED: QUIT"});
    EXPECT_EQ(text("R1"), "FOUND");
    // A missed key gives status 4, apart from the 9 of a walk that runs off an end.
    EXPECT_EQ(btrv->Status(), 4);
}

}  // namespace
}  // namespace qv::test
