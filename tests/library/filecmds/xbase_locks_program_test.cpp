// xBase record locks held by another process reach a compiled program as retries, the lock
// question and its answer; a rolled-back transaction over a keyed file and an xBase table
// leaves both as they were; a program that ends inside a transaction rolls it back.
#include "file_program_fixture.h"

#include "core/program/program_seams.h"
#include "data/dbfile/file_seams.h"
#include "data/xbase/table_library.h"
#include "tests/support/lock_holder.h"

namespace qv::test {
namespace {

namespace xb = data::xbase;

// A child process with its own table handle that locks one record until told to let go.
class TableLockHolder : public ChildLockHolder {
public:
    // The callback reports the lock through held() only when the open, the positioning and the
    // lock have all succeeded, the chain stopping at the first failure. Nothing unlocks or closes
    // the table before held() is called, so the lock is in force while it runs.
    TableLockHolder(const std::filesystem::path& table, long recNo)
        : ChildLockHolder([&](const std::function<void()>& held) {
              xb::CODE4* c4 = xb::code4init();
              // One attempt makes a failed lock return at once instead of waiting for the record.
              xb::code4lockAttempts(c4, 1);
              xb::DATA4* d = xb::d4open(c4, table.string());
              if (d && xb::d4go(d, recNo) == 0 && xb::d4lock(d, recNo) == 0) held();
          }) {}
};

class XbaseLockProgram : public FileProgram {
protected:
    // Three attempts at a locked record leave two pauses between them, which is the number the
    // lock tests count.
    void adjust(data::TBtrvSettings& s) override {
        s.CBTransProcActive = true;
        s.NumRetries = 3;
    }
    // Builds an empty INVOICE table with 14 columns, INVNO, DUE and AMT01 to AMT12, and the tag
    // INVKEY over INVNO. The base set-up comes first because it supplies btrv and the data
    // directory used here.
    void SetUp() override {
        FileProgram::SetUp();
        std::vector<xb::FIELD4INFO> cols{{"INVNO", 'C', 6, 0}, {"DUE", 'D', 8, 0}};
        for (int i = 1; i <= 12; ++i) cols.push_back({std::string("AMT") + (i < 10 ? "0" : "") + std::to_string(i), 'N', 9, 2});
        const std::vector<xb::TAG4INFO> tags{{"INVKEY", "INVNO", "", 0, 0}};
        xb::DATA4* d = xb::d4create(btrv->codeBase(), table().string(), cols, tags);
        ASSERT_NE(d, nullptr);
        // Closed again so that each program opens the table through its own OPENV.
        xb::d4close(d);
    }
    std::filesystem::path table() const { return dataDir() / "INVOICE.DBF"; }

    // INVNO of every record not marked deleted, in record order, read through a handle of its own.
    std::vector<std::string> rows() {
        // Without a tag selected the walk follows record numbers. A table that cannot be opened
        // gives an empty list, the same as one without live records.
        std::vector<std::string> out;
        xb::CODE4* c4 = xb::code4init();
        xb::DATA4* d = xb::d4open(c4, table().string());
        if (d) {
            for (int rc = xb::d4top(d); rc == 0 && !xb::d4eof(d); rc = xb::d4skip(d, 1))
                if (!xb::d4deleted(d)) out.push_back(xb::f4str(xb::d4field(d, "INVNO")));
            xb::d4close(d);
        }
        // Runs whether or not the open succeeded, since the CODE4 exists in both cases.
        xb::code4initUndo(c4);
        return out;
    }
};

// The first program closes its handle before the child process starts, so the only lock in the way
// of the second program is the child's.
TEST_F(XbaseLockProgram, ARecordLockedByAnotherProcessRetriesAsksAndNoEndsTheProgram) {
    load(Style::Old);
    btrv->settings().MultiUser = true;
    run({"DEFINE H TYPE R", "DEFINE R1 TYPE A SIZE 8", "START: OPENV \"INVOICE.DBF\" LOCK R FNUM H",
         "INVNO = \"A00001\"", "SAVE @H NOCNF", "CLOSE @H", "QUIT"});
    // Proves that A00001 is the sole record and thus record 1, the number the holder locks next.
    ASSERT_EQ(rows(), std::vector<std::string>{"A00001"});
    TableLockHolder holder(table(), 1);
    host_.boxes.clear();
    host_.sleeps.clear();
    host_.scriptAnswer(platform::MsgResult::No);
    run({"START: OPENV \"INVOICE.DBF\" LOCK R FNUM H", "FINDV M FNUM H KEY INVKEY VAL \"A00001\"",
         "R1 = \"AFTER\"", "QUIT"});
    EXPECT_EQ(btrv->Status(), 84);
    EXPECT_EQ(host_.sleeps.size(), 2u) << "three attempts, one pause between each";
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].caption, "Confirm");
    EXPECT_NE(host_.boxes[0].text.find("INVOICE"), std::string::npos) << host_.boxes[0].text;
    // R1 is assigned right after the find, so any other value means the program never got past it.
    EXPECT_NE(text("R1"), "AFTER") << "answering no ends the program";
}

// Yes starts a new round of three attempts and No ends the second. Two rounds with two pauses each
// give the 4 sleeps, and one question per round gives the 2 boxes.
TEST_F(XbaseLockProgram, AnsweringYesStartsTheRetriesAgain) {
    load(Style::Old);
    btrv->settings().MultiUser = true;
    run({"DEFINE H TYPE R", "DEFINE R1 TYPE A SIZE 8", "START: OPENV \"INVOICE.DBF\" LOCK R FNUM H",
         "INVNO = \"A00001\"", "SAVE @H NOCNF", "CLOSE @H", "QUIT"});
    TableLockHolder holder(table(), 1);
    host_.boxes.clear();
    host_.sleeps.clear();
    // The answers are queued in the order in which the questions will come.
    host_.scriptAnswer(platform::MsgResult::Yes);
    host_.scriptAnswer(platform::MsgResult::No);
    run({"START: OPENV \"INVOICE.DBF\" LOCK R FNUM H", "FINDV M FNUM H KEY INVKEY VAL \"A00001\"",
         "R1 = \"AFTER\"", "QUIT"});
    EXPECT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.sleeps.size(), 4u);
    EXPECT_EQ(btrv->Status(), 84);
    EXPECT_NE(text("R1"), "AFTER");
}

TEST_F(XbaseLockProgram, ARolledBackTransactionLeavesTheKeyedFileAndTheTableAsBefore) {
    // Sets up the state to return to, C001 in the keyed file and A00001 in the table, outside any
    // transaction. H and X stay open for the programs that follow.
    run({"DEFINE H, X TYPE R", "DEFINE ST TYPE I", "START: OPENV \"CUSTOMER\" FNUM H",
         "OPENV \"INVOICE.DBF\" FNUM X", "CUSTNO = \"C001\"", "SAVE @H NOCNF", "INVNO = \"A00001\"",
         "SAVE @X NOCNF", "QUIT"});
    // Mixes the kinds of change in one transaction: an insert and a delete in the keyed file, an
    // append and an update in the table. The rollback has to undo each of them.
    run({"START: TRANSX B ERR ST", "CUSTNO = \"C002\"", "SAVE @H NOCNF", "FINDV M FNUM H KEY CUST VAL \"C001\"",
         "DEL @H NOCNF", "INVNO = \"A00002\"", "SAVE @X NOCNF", "FINDV M FNUM X KEY INVKEY VAL \"A00001\"",
         "INVNO = \"A00009\"", "SAVE @X NOCNF", "TRANSX R ERR ST", "QUIT"});
    EXPECT_EQ(number("ST"), 0);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
    const auto recs = keyedRecords(customerFile());
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].substr(0, 4), "C001");
    // A00002 must be gone and A00009 must be A00001 again. Because rows() skips deleted records,
    // an undone append may either vanish or stay behind marked deleted.
    EXPECT_EQ(rows(), std::vector<std::string>{"A00001"});
    // A committed one stays.
    run({"START: TRANSX B ERR ST", "INVNO = \"A00003\"", "SAVE @X NOCNF", "TRANSX C ERR ST", "QUIT"});
    EXPECT_EQ(rows(), (std::vector<std::string>{"A00001", "A00003"}));
}

// The program reaches QUIT with its transaction still open and one record saved in each file. The
// rollback and the closing are expected from Destroy, not from QUIT.
TEST_F(XbaseLockProgram, AProgramThatEndsInsideATransactionRollsItBackAndClosesItsFiles) {
    data::installFileSeams();
    run({"DEFINE H, X TYPE R", "START: OPENV \"CUSTOMER\" FNUM H", "OPENV \"INVOICE.DBF\" FNUM X", "TRANSX B",
         "INVNO = \"A00005\"", "SAVE @X NOCNF", "CUSTNO = \"C005\"", "SAVE @H NOCNF", "QUIT"});
    // The handle is still valid after QUIT, so the open count of 0 further down is the work of
    // Destroy.
    ASSERT_TRUE(btrv->CheckHandle(number("X")));
    prg_->Destroy();
    EXPECT_EQ(btrv->OpenCount(), 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(keyedRecords(customerFile()).empty());
    // The next program of the run time writes outside any transaction: its record stays.
    load(Style::Windows);
    run({"DEFINE H TYPE R", "START: OPENV \"CUSTOMER\" FNUM H", "CUSTNO = \"C006\"", "SAVE @H NOCNF", "CLOSE @H",
         "QUIT"});
    data::uninstallFileSeams();
    const auto recs = keyedRecords(customerFile());
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].substr(0, 4), "C006");
}

}  // namespace
}  // namespace qv::test
