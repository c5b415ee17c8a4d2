// The smaller file commands from compiled sources: FIND by buffer number, the duplicate and
// no-active-record IFs, record positions, owner names, closing and re-opening.
#include "file_program_fixture.h"

#include "data/dbfile/file_program_state.h"

namespace qv::test {
namespace {

namespace k = data::keyed;

// Loads three customers, two of them named ALICE, so that the name key has a duplicate while the
// number key has none. There is no QUIT at the end: each test appends its own statements and must
// end them itself.
const std::vector<std::string> kLoad = {
    "DEFINE H, P TYPE R",
    "DEFINE R1, R2, R3, R4, R5, R6 TYPE A SIZE 8",
    "START: OPENV \"CUSTOMER\" FNUM H",
    "CUSTNO = \"C001\"", "CUSTNAME = \"ALICE\"", "SAVE @H NOCNF",
    "CUSTNO = \"C002\"", "CUSTNAME = \"ALICE\"", "SAVE @H NOCNF",
    "CUSTNO = \"C003\"", "CUSTNAME = \"BOB\"", "SAVE @H NOCNF",
};

// The first list is taken by value, so the shared kLoad stays unchanged while its copy grows.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first four finds walk C001, C002, C003 and back to C002, naming the file by buffer and by
// name in turn. FIND M has no VAL clause, so the value assigned to CUSTNO beforehand is what it
// looks for. C009 does not exist, and the ERR jump skips the line that would store FOUND.
TEST_F(FileProgram, FindNamesTheFileByItsBufferAndWalksByName) {
    run(with(kLoad, {
                        "FIND F SRCH CUST",
                        "R1 = CUSTNO",
                        "FIND N SRCH \"CUSTOMER\"",
                        "R2 = CUSTNO",
                        "FIND L SRCH CUST",
                        "R3 = CUSTNO",
                        "FIND P SRCH \"CUSTOMER\"",
                        "R4 = CUSTNO",
                        "CUSTNO = \"C003\"",
                        "FIND M SRCH CUST",
                        "R5 = CUSTNAME",
                        "CUSTNO = \"C009\"",
                        "FIND M SRCH CUST ERR MISSING",
                        "R6 = \"FOUND\"",
                        "QUIT",
                        "MISSING: R6 = \"MISSING\"",
                        "QUIT",
                    }));
    EXPECT_EQ(text("R1"), "C001");
    EXPECT_EQ(text("R2"), "C002");
    EXPECT_EQ(text("R3"), "C003");
    EXPECT_EQ(text("R4"), "C002");
    EXPECT_EQ(text("R5"), "BOB");
    EXPECT_EQ(text("R6"), "MISSING");
    // This is the status of the last find, the one that missed C009.
    EXPECT_EQ(btrv->Status(), 4);
}

// BOB belongs to C003 alone, so with C003 current there is no other record and the answer is
// UNIQUE. ALICE belongs to both C001 and C002, so with C001 current the answer is DUP. After CLR
// no record is current, and the BOB of C003 is enough.
TEST_F(FileProgram, IfDupTellsAnotherRecordWithTheKeyFromTheCurrentOne) {
    run(with(kLoad, {
                        "FINDV M FNUM H KEY CUST VAL \"C003\"",
                        "IFDUP CUSTNAMEKEY",
                        "R1 = \"DUP\"",
                        "ELSE",
                        "R1 = \"UNIQUE\"",
                        "ENDIF",
                        "FINDV M FNUM H KEY CUST VAL \"C001\"",
                        "IFDUP CUSTNAMEKEY",
                        "R2 = \"DUP\"",
                        "ELSE",
                        "R2 = \"UNIQUE\"",
                        "ENDIF",
                        // The duplicate test leaves the current record where it was.
                        "R3 = CUSTNO",
                        "FINDV N FNUM H",
                        "R4 = CUSTNO",
                        "CLR @H",
                        "CUSTNAME = \"BOB\"",
                        "IFDUP CUSTNAMEKEY",
                        "R5 = \"DUP\"",
                        "ENDIF",
                        "QUIT",
                    }));
    EXPECT_EQ(text("R1"), "UNIQUE");
    EXPECT_EQ(text("R2"), "DUP");
    EXPECT_EQ(text("R3"), "C001");
    EXPECT_EQ(text("R4"), "C002") << "the walk goes on from the record that was current, by key CUST";
    EXPECT_EQ(text("R5"), "DUP") << "a record not yet saved: any record with the value counts";
}

// Goes through three states in turn: a cleared buffer, a successful find and a find that missed.
// The last uses the GOTO form, where a jump not taken would store ACTIVE.
TEST_F(FileProgram, IfNaFollowsTheActiveRecord) {
    run(with(kLoad, {
                        "CLR @H",
                        "IFNA @H",
                        "R1 = \"NONE\"",
                        "ENDIF",
                        "FINDV F FNUM H KEY CUST",
                        "IFNA @H",
                        "R2 = \"NONE\"",
                        "ELSE",
                        "R2 = \"ACTIVE\"",
                        "ENDIF",
                        "FINDV M FNUM H KEY CUST VAL \"C404\"",
                        "IFNA @H GOTO GONE",
                        "R3 = \"ACTIVE\"",
                        "QUIT",
                        "GONE: R3 = \"NONE\"",
                        "QUIT",
                    }));
    EXPECT_EQ(text("R1"), "NONE");
    EXPECT_EQ(text("R2"), "ACTIVE");
    EXPECT_EQ(text("R3"), "NONE");
}

// The position is taken at C002, the walk then moves to C001, and SET has to bring C002 back. The
// name is changed only after that, so the save shows which record the file object regards as
// current.
TEST_F(FileProgram, RecordPositionGotAndSetReadsThatRecordAgain) {
    run(with(kLoad, {
                        "FINDV M FNUM H KEY CUST VAL \"C002\"",
                        "RCN @H RCN P GET",
                        "FINDV F FNUM H KEY CUST",
                        "R1 = CUSTNO",
                        "RCN @H RCN P SET",
                        "R2 = CUSTNO",
                        "CUSTNAME = \"CAROL\"",
                        "SAVE @H NOCNF",
                        "CLR @H",
                        "RCN @H RCN P GET",
                        "QUIT",
                    }));
    EXPECT_EQ(text("R1"), "C001");
    EXPECT_EQ(text("R2"), "C002");
    EXPECT_EQ(number("P"), 0) << "no active record, no position";
    const auto recs = keyedRecords(customerFile());
    // Still three records: the save updated one and did not insert a fourth.
    ASSERT_EQ(recs.size(), 3u);
    // Records come in key order, so index 1 is C002. The number field is 8 wide, which makes 8 + 5
    // = 13 characters up to the end of CAROL.
    EXPECT_EQ(recs[1].substr(0, 13), "C002    CAROL") << "the record read by position is the one updated";
}

// The first program closes by file number, the second with a bare CLOSE. The records saved by the
// first are still on disk for the second to find.
TEST_F(FileProgram, CloseEndsTheFileAndItsBufferBinding) {
    run(with(kLoad, {"FINDV F FNUM H KEY CUST", "CLOSE @H", "QUIT"}));
    // H still holds the old number after the run; it just no longer names an open file.
    EXPECT_FALSE(btrv->CheckHandle(number("H")));
    host_.boxes.clear();
    // The buffer entry is free again: a new open binds it afresh.
    run({"START: OPENV \"CUSTOMER\" FNUM H", "FINDV L FNUM H KEY CUST", "R1 = CUSTNO", "CLOSE", "QUIT"});
    EXPECT_EQ(text("R1"), "C003");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
}

// The later programs use H without defining it: they rely on the field and on the open file that
// the first program leaves behind. The statuses seen by the owner and by an outside client are
// checked separately after each step.
TEST_F(FileProgram, OwnerNameSetKeepsOthersOutUntilCleared) {
    // Tries to open the file straight through the engine, passing no owner name, and returns the
    // status of that open.
    auto openWithout = [&](std::int8_t mode) {
        k::PositionBlock pos{};
        k::ClientId client{};
        // This sets the client apart from the all-zero id used by createKeyed.
        client[0] = 0x44;
        std::array<char, 255> kb{};
        const std::string p = customerFile().string();
        // The array starts zeroed, so the copied path ends in a zero byte; this needs a path of at
        // most 254 characters.
        std::copy(p.begin(), p.end(), kb.begin());
        std::uint32_t len = 0;
        const std::int16_t st = k::recordManagerCall(k::op::Open, pos, nullptr, len, kb.data(), 255, mode, client);
        // A successful open is closed at once, so the probe does not hold the file during the next
        // step. The status of the close is not the one returned.
        if (st == 0) k::recordManagerCall(k::op::Close, pos, nullptr, len, kb.data(), 255, 0, client);
        return st;
    };
    run(with(kLoad, {"OWNER \"SECRET\" FILE @H SET", "QUIT"}));
    EXPECT_EQ(btrv->Status(), 0);
    EXPECT_EQ(openWithout(k::open_mode::Normal), k::status::InvalidOwner);
    run({"START: OWNER \"\" FILE @H CLEAR", "QUIT"});
    EXPECT_EQ(btrv->Status(), 0);
    EXPECT_EQ(openWithout(k::open_mode::Normal), 0);
    // RDOK: readers without the name get in.
    run({"START: OWNER \"SECRET\" FILE @H SET RDOK", "QUIT"});
    EXPECT_EQ(btrv->Status(), 0);
    EXPECT_EQ(openWithout(k::open_mode::ReadOnly), 0);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The create layout is binary and cannot be written as a source string, so these tests need a gap
// between compiling and running in which to fill the field.
class IniFileProgram : public FileProgram {
protected:
    // Compiles, puts the create layout into SPECS, runs.
    void runWithSpecs(const std::vector<std::uint8_t>& specs, const std::string& name, bool confirm) {
        // A failed assertion returns from this helper only; the calling test carries on with its
        // own checks.
        ASSERT_TRUE(compile({"DEFINE SPECS TYPE A SIZE 32",
                             "START: INIFLE \"" + name + "\" SPECS SPECS" + (confirm ? " CNF" : ""), "QUIT"}))
            << ::testing::PrintToString(messages());
        const core::TFldSpec spec = prg_->GetFldSpec(prg_->FindFldByName("SPECS"));
        // The copy has no bound of its own: specs must not be longer than the 32 bytes that SPECS
        // is defined with.
        std::copy(specs.begin(), specs.end(), core::addressSpace().at(spec.Pos));
        core::setErrorSubject(prg_.get());
        runFrom("START");
        core::setErrorSubject(nullptr);
    }
    // Uses the same arrangement as createKeyed, with 16 bytes of header and 16 for one key. The
    // record length is at 0 and the key count at 4; the key starts at position 1, counted from
    // one, and is 4 bytes long. All other bytes stay zero.
    static std::vector<std::uint8_t> layout(std::uint16_t recLen) {
        std::vector<std::uint8_t> s(32);
        data::putLe16(s.data(), recLen);
        data::putLe16(s.data() + 2, 4096);
        data::putLe16(s.data() + 4, 1);
        data::putLe16(s.data() + 16, 1);
        data::putLe16(s.data() + 18, 4);
        return s;
    }
};

TEST_F(IniFileProgram, CreatesTheFileFromTheSpecsField) {
    const auto file = dataDir() / "DATA" / "NEWFILE.B01";
    runWithSpecs(layout(20), file.string(), false);
    EXPECT_EQ(btrv->Status(), 0);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
    EXPECT_TRUE(std::filesystem::exists(file));
    // Reading through the engine shows that the result is a usable keyed file, which mere
    // existence would not.
    EXPECT_TRUE(keyedRecords(file).empty());
}

// The answer is queued before the run because the question comes up during it. Exactly one box is
// expected, the question itself; a second would mean that the cancel was also reported as an
// error.
TEST_F(IniFileProgram, ACancelledQuestionCreatesNothingAndSaysNothingMore) {
    const auto file = dataDir() / "DATA" / "NEWFILE.B01";
    host_.scriptAnswer(platform::MsgResult::Cancel);
    runWithSpecs(layout(20), file.string(), true);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].caption, "Create File");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A record length of 0 leaves no room for the 4-byte key, so the create must fail. No CNF is
// given, so the single box is the error report and not a question.
TEST_F(IniFileProgram, ABadLayoutIsReportedWithTheFileName) {
    const auto file = dataDir() / "DATA" / "BADFILE.B01";
    runWithSpecs(layout(0), file.string(), false);
    EXPECT_NE(btrv->Status(), 0);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].text.find("BADFILE"), std::string::npos) << host_.boxes[0].text;
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace qv::test
