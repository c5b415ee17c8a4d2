// Record locks held by another process reach a compiled program as retries, the lock
// question and its answer; an aborted transaction leaves the file as it was.
#include "file_program_fixture.h"
#include "tests/support/keyed_client.h"

namespace qv::test {
namespace {

namespace k = data::keyed;

// Creates the one CUSTOMER record, C001 with the name ALICE, that the first two tests start from.
// The DEFINE lines serve the later programs of a test too: those use H and R1 without defining
// them again.
const std::vector<std::string> kLoad = {"DEFINE H TYPE R", "DEFINE R1 TYPE A SIZE 8",
                                        "START: OPENV \"CUSTOMER\" LOCK R FNUM H", "CUSTNO = \"C001\"",
                                        "CUSTNAME = \"ALICE\"", "SAVE @H NOCNF"};

// MultiUser is set before the first program runs. The find carries no ERR label, so a lock that
// outlasts the retries ends in the question instead of a jump.
TEST_F(FileProgram, ALockHeldByAnotherProcessRetriesThenAsksAndNoEndsTheProgram) {
    load(Style::Old);
    btrv->settings().MultiUser = true;
    run(kLoad);  // the record exists
    KeyedLockHolder holder(customerFile(), "C001", 0x55);
    // The loading program shares these records of boxes and pauses, so they are emptied to count
    // just what the locked find causes.
    host_.boxes.clear();
    host_.sleeps.clear();
    host_.scriptAnswer(platform::MsgResult::No);
    run({"START: OPENV \"CUSTOMER\" LOCK R FNUM H", "FINDV M FNUM H KEY CUST VAL \"C001\"", "R1 = \"AFTER\"",
         "QUIT"});
    EXPECT_EQ(btrv->Status(), 84);
    EXPECT_EQ(host_.sleeps.size(), 2u) << "NumRetries attempts after the first";
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].caption, "Confirm");
    EXPECT_NE(host_.boxes[0].text.find("CUSTOMER"), std::string::npos) << host_.boxes[0].text;
    EXPECT_NE(text("R1"), "AFTER") << "answering no ends the program";
}

// NLOCK keeps the record free, so the other client can update it between the program's read and
// its save.
TEST_F(FileProgram, AnUnlockedUpdateOverAnotherUsersChangeIsAConflict) {
    run(kLoad);
    run({"START: OPENV \"CUSTOMER\" FNUM H", "FINDV M FNUM H KEY CUST VAL \"C001\" NLOCK", "QUIT"});
    // Another client changes the record after this program read it.
    {
        KeyedClient other(customerFile(), 0x66);
        ASSERT_EQ(other.openStatus(), 0);
        std::array<char, 64> rec{};
        std::uint32_t len = rec.size();
        ASSERT_EQ(other.call(k::op::GetEqual, rec.data(), len, "C001"), 0);
        // Overwrites bytes 8 to 13 of the record just read. The update that follows relies on the
        // position the equal find left.
        std::copy_n("OTHER ", 6, rec.begin() + 8);
        ASSERT_EQ(other.call(k::op::Update, rec.data(), len), 0);
    }
    // Neither opens nor finds: it saves through the handle and the record position the program
    // before it left behind.
    run({"START: CUSTNAME = \"MINE\"", "SAVE @H NOCNF ERR CONFLICT", "R1 = \"SAVED\"", "QUIT",
         "CONFLICT: R1 = \"CONFLICT\"", "QUIT"});
    EXPECT_EQ(text("R1"), "CONFLICT");
    EXPECT_EQ(btrv->Status(), k::status::Conflict);
    EXPECT_EQ(keyedRecords(customerFile())[0].substr(8, 5), "OTHER");
}

// Two inserts lie between the begin and the rollback, so the empty file shows that both were
// undone.
TEST_F(FileProgram, AnAbortedTransactionLeavesTheFileAsBefore) {
    run({"DEFINE H TYPE R", "DEFINE ST TYPE I", "START: OPENV \"CUSTOMER\" FNUM H", "TRANSX B ERR ST",
         "CUSTNO = \"C001\"", "SAVE @H NOCNF", "CUSTNO = \"C002\"", "SAVE @H NOCNF", "TRANSX R ERR ST", "QUIT"});
    EXPECT_EQ(number("ST"), 0);
    EXPECT_TRUE(keyedRecords(customerFile()).empty());
}

}  // namespace
}  // namespace qv::test
