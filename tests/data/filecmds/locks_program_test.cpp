// Record locks held by another process reach a compiled program as retries, the lock
// question and its answer; an aborted transaction leaves the file as it was.
#include "file_program_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {
namespace {

namespace k = data::keyed;

// A child process that holds a lock on one record until told to let go.
class LockHolder {
public:
    // Returns only once the child has reported, so a test can count on the lock being held from
    // the next line on. The child opens the file for itself after the fork and takes the lock
    // through its own position block.
    LockHolder(const std::filesystem::path& file, const std::string& key) {
        // The child reports through up and waits on down. Each side closes the ends it doesn't
        // use.
        int up[2], down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            k::PositionBlock pos{};
            k::ClientId client{};
            client[0] = 0x55;
            std::array<char, 255> kb{};
            const std::string p = file.string();
            std::copy(p.begin(), p.end(), kb.begin());
            std::uint32_t len = 0;
            // For Open the key buffer carries the file's path; it is then blanked and refilled
            // with the key to look up. The byte sent back tells the failures apart: N when the
            // open failed, L when the record could not be read and locked.
            char ok = k::recordManagerCall(k::op::Open, pos, nullptr, len, kb.data(), 255, 0, client) == 0 ? 'Y' : 'N';
            kb.fill(' ');
            std::copy(key.begin(), key.end(), kb.begin());
            std::array<char, 64> rec{};
            len = rec.size();
            if (ok == 'Y' &&
                k::recordManagerCall(k::op::GetEqual + k::modifier::NoWaitLock, pos, rec.data(), len, kb.data(), 255,
                                     0, client) != 0)
                ok = 'L';
            (void)!::write(up[1], &ok, 1);
            // Blocks here with the lock held. The read also ends if the parent's end of the pipe
            // closes, so the child does not outlive a parent that dies early.
            char c = 0;
            (void)!::read(down[0], &c, 1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        release_ = down[1];
        char ok = 0;
        // This read is what makes the order certain: without it the program under test could reach
        // the record before the child had locked it.
        EXPECT_EQ(::read(up[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'Y');
        ::close(up[0]);
    }
    // Waiting for the child after the release byte means that its process, and the lock with it,
    // is gone when the destructor returns.
    ~LockHolder() {
        char c = 'x';
        (void)!::write(release_, &c, 1);
        ::close(release_);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// Stores one record, C001 with the name ALICE. Its definitions of H and R1 stay in force for later
// run calls, which use both without defining them again.
const std::vector<std::string> kLoad = {"DEFINE H TYPE R", "DEFINE R1 TYPE A SIZE 8",
                                        "START: OPENV \"CUSTOMER\" LOCK R FNUM H", "CUSTNO = \"C001\"",
                                        "CUSTNAME = \"ALICE\"", "SAVE @H NOCNF"};

TEST_F(FileProgram, ALockHeldByAnotherProcessRetriesThenAsksAndNoEndsTheProgram) {
    load(Style::Old);
    btrv->settings().MultiUser = true;
    run(kLoad);  // the record exists
    LockHolder holder(customerFile(), "C001");
    // The first run may have left boxes and sleeps behind; the counts below must cover only the
    // locked read.
    host_.boxes.clear();
    host_.sleeps.clear();
    host_.scriptAnswer(platform::MsgResult::No);
    run({"START: OPENV \"CUSTOMER\" LOCK R FNUM H", "FINDV M FNUM H KEY CUST VAL \"C001\"", "R1 = \"AFTER\"",
         "QUIT"});
    EXPECT_EQ(btrv->Status(), 84);
    // Each retry is preceded by one sleep, and the question comes only after the retries are used
    // up.
    EXPECT_EQ(host_.sleeps.size(), 2u) << "NumRetries attempts after the first";
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].caption, "Confirm");
    EXPECT_NE(host_.boxes[0].text.find("CUSTOMER"), std::string::npos) << host_.boxes[0].text;
    EXPECT_NE(text("R1"), "AFTER") << "answering no ends the program";
}

// The program reads without a lock, another client updates the same record, and the program then
// saves. The save has to notice that the record is no longer the one it read.
TEST_F(FileProgram, AnUnlockedUpdateOverAnotherUsersChangeIsAConflict) {
    run(kLoad);
    run({"START: OPENV \"CUSTOMER\" FNUM H", "FINDV M FNUM H KEY CUST VAL \"C001\" NLOCK", "QUIT"});
    // Another client changes the record after this program read it.
    {
        k::PositionBlock pos{};
        k::ClientId client{};
        // A client id of its own makes these calls count as another user although they come from
        // the same process.
        client[0] = 0x66;
        std::array<char, 255> kb{};
        const std::string p = customerFile().string();
        std::copy(p.begin(), p.end(), kb.begin());
        std::uint32_t len = 0;
        ASSERT_EQ(k::recordManagerCall(k::op::Open, pos, nullptr, len, kb.data(), 255, 0, client), 0);
        kb.fill(' ');
        std::copy_n("C001", 4, kb.begin());
        std::array<char, 64> rec{};
        len = rec.size();
        ASSERT_EQ(k::recordManagerCall(k::op::GetEqual, pos, rec.data(), len, kb.data(), 255, 0, client), 0);
        // CUSTNO fills the first 8 bytes, so this overwrites the start of CUSTNAME: ALICE becomes
        // OTHER.
        std::copy_n("OTHER ", 6, rec.begin() + 8);
        ASSERT_EQ(k::recordManagerCall(k::op::Update, pos, rec.data(), len, kb.data(), 255, 0, client), 0);
        len = 0;
        k::recordManagerCall(k::op::Close, pos, nullptr, len, kb.data(), 255, 0, client);
    }
    // ERR names the label to jump to when the save fails, so R1 shows which way the program went:
    // SAVED on the straight path, CONFLICT after the jump.
    run({"START: CUSTNAME = \"MINE\"", "SAVE @H NOCNF ERR CONFLICT", "R1 = \"SAVED\"", "QUIT",
         "CONFLICT: R1 = \"CONFLICT\"", "QUIT"});
    EXPECT_EQ(text("R1"), "CONFLICT");
    EXPECT_EQ(btrv->Status(), k::status::Conflict);
    // The status alone would not prove that nothing was written; the other client's name must
    // still be in the file.
    EXPECT_EQ(keyedRecords(customerFile())[0].substr(8, 5), "OTHER");
}

// Both records are saved inside the transaction, so after TRANSX R neither may remain, not even
// the first.
TEST_F(FileProgram, AnAbortedTransactionLeavesTheFileAsBefore) {
    run({"DEFINE H TYPE R", "DEFINE ST TYPE I", "START: OPENV \"CUSTOMER\" FNUM H", "TRANSX B ERR ST",
         "CUSTNO = \"C001\"", "SAVE @H NOCNF", "CUSTNO = \"C002\"", "SAVE @H NOCNF", "TRANSX R ERR ST", "QUIT"});
    EXPECT_EQ(number("ST"), 0);
    EXPECT_TRUE(keyedRecords(customerFile()).empty());
}

}  // namespace
}  // namespace qv::test
