// Compiled programs that open, find, save and delete records of a keyed file; the results
// are read back from the file with the bare engine calls.
#include "file_program_fixture.h"

namespace qv::test {
namespace {

// The records are saved out of order, C003 first, so a walk that returns C001, C002, C003 follows
// the key and not the order of insertion.
const std::vector<std::string> kLoad = {
    "DEFINE H, N TYPE R",
    "DEFINE R1, R2, R3, R4, R5, R6, R7, R8 TYPE A SIZE 8",
    "START: OPENV \"CUSTOMER\" FNUM H",
    "CUSTNO = \"C003\"",
    "CUSTNAME = \"CHARLIE\"",
    "SAVE @H NOCNF",
    "CUSTNO = \"C001\"",
    "CUSTNAME = \"ALICE\"",
    "SAVE @H NOCNF",
    "CUSTNO = \"C002\"",
    "CUSTNAME = \"BOB\"",
    "SAVE @H NOCNF",
};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each find starts from where the one before it stopped: first C001, next C002, last C003,
// previous C002. G looks for a key above its value, and C0025 sorts between C002 and C003, so it
// lands on C003. The update and the delete then act on the record just found.
TEST_F(FileProgram, SavesFindsByEveryLetterUpdatesAndDeletes) {
    run(with(kLoad, {
                        "FINDV F FNUM H KEY CUST",
                        "R1 = CUSTNO",
                        "FINDV N FNUM H",
                        "R2 = CUSTNAME",
                        "FINDV L FNUM H",
                        "R3 = CUSTNO",
                        "FINDV P FNUM H",
                        "R4 = CUSTNO",
                        "FINDV M FNUM H KEY CUST VAL \"C001\"",
                        "R5 = CUSTNAME",
                        "FINDV G FNUM H KEY CUST VAL \"C0025\"",
                        "R6 = CUSTNO",
                        "FINDV F FNUM H KEY CUSTNAMEKEY",
                        "R7 = CUSTNAME",
                        "FINDV R FNUM H KEY CUST VAL \"C002\"",
                        "CUSTNAME = \"ROBERT\"",
                        "SAVE @H NOCNF",
                        "FINDV M FNUM H KEY CUST VAL \"C003\"",
                        "DEL @H NOCNF",
                        "FINDV M FNUM H KEY CUST VAL \"C009\"",
                        "R8 = CUSTNO",
                        "QUIT",
                    }));
    EXPECT_EQ(text("R1"), "C001");
    EXPECT_EQ(text("R2"), "BOB");
    EXPECT_EQ(text("R3"), "C003");
    EXPECT_EQ(text("R4"), "C002");
    EXPECT_EQ(text("R5"), "ALICE");
    EXPECT_EQ(text("R6"), "C003");
    EXPECT_EQ(text("R7"), "ALICE");
    EXPECT_EQ(text("R8"), "") << "a failed equal find clears the buffer";
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
    const auto recs = keyedRecords(customerFile());
    // Three were saved and one deleted; the update of C002 must not have added another.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].substr(0, 13), "C001    ALICE");
    EXPECT_EQ(recs[1].substr(0, 14), "C002    ROBERT");
}

// N is raised once for each record read: the first find makes it 1 and two more finds make it 3.
// The fourth find runs off the end and jumps to DONE before N is raised again.
TEST_F(FileProgram, LoopsOverTheFileToItsEndThroughTheErrLabel) {
    run(with(kLoad, {
                        "N = 0",
                        "FINDV F FNUM H KEY CUST ERR DONE",
                        "LOOP1: N = N + 1",
                        "FINDV N FNUM H ERR DONE",
                        "GOTO LOOP1",
                        "DONE: QUIT",
                    }));
    EXPECT_EQ(number("N"), 3);
    // This is the end-of-file status, left by the find that ended the loop.
    EXPECT_EQ(btrv->Status(), 9);
}

// FOR passes over records that do not match, so the search skips ALICE and stops at C002. WHILE
// ends the search at the first record that fails it: C001 is not X, so the find ends as if at the
// end of the file.
TEST_F(FileProgram, WhileAndForConditionsFilterTheFind) {
    run(with(kLoad, {
                        "FINDV F FNUM H KEY CUST FOR CUSTNAME = \"BOB\"",
                        "R1 = CUSTNO",
                        "FINDV F FNUM H KEY CUST WHILE CUSTNO = \"X\"",
                        "R2 = CUSTNO",
                        "N = H",
                        "QUIT",
                    }));
    EXPECT_EQ(text("R1"), "C002");
    EXPECT_EQ(btrv->Status(), 9);
    EXPECT_FALSE(btrv->GetFileStatus(2, number("N")));
}

// The find for C777 misses, but NOCLR leaves C002 in the buffer. In the second half, P steps back
// from the first record and off the start of the file; the N after it must return C001 and not
// skip to C002.
TEST_F(FileProgram, NoClearKeepsTheBufferOnAMissAndNextAfterTheStartReadsTheFirst) {
    run(with(kLoad, {
                        "FINDV M FNUM H KEY CUST VAL \"C002\"",
                        "FINDV M FNUM H KEY CUST VAL \"C777\" NOCLR",
                        "R1 = CUSTNO",
                        "FINDV F FNUM H KEY CUST",
                        "FINDV P FNUM H",
                        "FINDV N FNUM H",
                        "R2 = CUSTNO",
                        "QUIT",
                    }));
    EXPECT_EQ(text("R1"), "C002");
    EXPECT_EQ(text("R2"), "C001");
}

// SAVE without NOCNF asks first, and the answer is queued before the run. The one box is that
// question, and the empty file shows that the cancel came before any write.
TEST_F(FileProgram, SaveAnsweredCancelGoesToItsGotoLabelAndSavesNothing) {
    host_.scriptAnswer(platform::MsgResult::Cancel);
    run({"DEFINE H TYPE R", "DEFINE R1 TYPE A SIZE 8", "START: OPENV \"CUSTOMER\" FNUM H", "CUSTNO = \"C001\"",
         "SAVE @H GOTO SKIPPED", "R1 = \"SAVED\"", "QUIT", "SKIPPED: R1 = \"CANCEL\"", "QUIT"});
    EXPECT_EQ(text("R1"), "CANCEL");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].caption, "Save Record");
    EXPECT_TRUE(keyedRecords(customerFile()).empty());
}

// A save leaves the buffer ready for a new record, so the second SAVE tries to insert C001 again
// and does not update it. CUST allows no duplicates, so the engine refuses with status 5 and the
// first record stays alone in the file.
TEST_F(FileProgram, ADuplicateKeyIsReportedThroughTheErrLabel) {
    run({"DEFINE H TYPE R", "DEFINE R1 TYPE A SIZE 8", "START: OPENV \"CUSTOMER\" FNUM H", "CUSTNO = \"C001\"",
         "SAVE @H NOCNF", "CUSTNO = \"C001\"", "SAVE @H NOCNF ERR DUP", "R1 = \"NONE\"", "QUIT",
         "DUP: R1 = \"DUP\"", "QUIT"});
    EXPECT_EQ(text("R1"), "DUP");
    EXPECT_EQ(btrv->Status(), 5);
    EXPECT_EQ(keyedRecords(customerFile()).size(), 1u);
}

// The file has two keys, so 7 names none of them. R1 stays empty because the statement after the
// find is never reached, while the host must not have been told to terminate.
TEST_F(FileProgram, AWrongKeyNumberEndsTheProgramNotTheApplication) {
    run({"DEFINE H, K TYPE R", "DEFINE R1 TYPE A SIZE 8", "START: OPENV \"CUSTOMER\" FNUM H", "K = 7",
         "FINDV F FNUM H KEY @K", "R1 = \"GOON\"", "QUIT"});
    EXPECT_EQ(text("R1"), "");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].text.find("Key setup error"), std::string::npos);
    EXPECT_FALSE(host_.terminated);
}

}  // namespace
}  // namespace qv::test
