// Sharing an open file with a called program (ROpen) and closing it per program: the
// caller's binding comes back when the called program closes the file or ends.
#include "dbfile_fixture.h"

namespace qv::test {
namespace {

using namespace qv::data;

// Two programs share one handle: the caller opens the file in SetUp, and the called program is
// loaded last, so the tests start out acting as the called program and assign core::PrgData to act
// as the caller.
class ReopenTest : public DbFileTest {
protected:
    void SetUp() override {
        DbFileTest::SetUp();
        caller = &loadProgram();
        ASSERT_EQ(btrv->Open(caller, named("CUSTOMER"), h), kOpenOk) << btrv->Status();
        // Read before any reopen, so the tests can tell whether the caller's own number is back
        // afterwards.
        callerBuffNum = btrv->GetFileBuffNum(h);
        called = &loadProgram();
        ASSERT_NE(caller->FPrgCounter, called->FPrgCounter);
    }
    // Counts the bindings waiting to be restored. It goes through the handle's control block, so
    // the tests ask only while the file is still open.
    std::size_t holders() { return btrv->control(h)->FROpenHldr.size(); }

    core::TPrgData* caller = nullptr;
    core::TPrgData* called = nullptr;
    std::int32_t h = 0;
    std::int32_t callerBuffNum = 0;
};

TEST_F(ReopenTest, ASecondReopenByTheSameProgramPushesNothing) {
    ASSERT_TRUE(btrv->ROpen(h, 0, false, 0));
    ASSERT_TRUE(btrv->ROpen(h, 0, false, 0));
    EXPECT_EQ(holders(), 1u);
    // The one entry left by two calls holds the caller's number, which is what a later close has
    // to restore.
    EXPECT_EQ(btrv->control(h)->FROpenHldr.back().Num, callerBuffNum);
}

TEST_F(ReopenTest, CloseByTheCalledProgramRestoresTheCallersBindingAndKeepsTheFileOpen) {
    ASSERT_TRUE(btrv->ROpen(h, 0, false, 0));
    btrv->CloseFile(h, false, false);
    EXPECT_TRUE(btrv->CheckHandle(h));
    EXPECT_EQ(holders(), 0u);
    EXPECT_EQ(btrv->GetFileBuffNum(h), callerBuffNum);
    // The called program's end finds nothing more to release.
    btrv->ClosePrgFiles();
    EXPECT_TRUE(btrv->CheckHandle(h));
}

TEST_F(ReopenTest, TheCalledProgramsEndPopsItsHolder) {
    ASSERT_TRUE(btrv->ROpen(h, 0, false, 0));
    btrv->ClosePrgFiles();
    EXPECT_TRUE(btrv->CheckHandle(h));
    EXPECT_EQ(holders(), 0u);
    EXPECT_EQ(btrv->GetFileBuffNum(h), callerBuffNum);
    // From here ClosePrgFiles works for the opener, whose holder is no longer covered by a reopen.
    core::PrgData = caller;
    btrv->ClosePrgFiles();
    EXPECT_FALSE(btrv->CheckHandle(h)) << "the opener's end closes it";
}

TEST_F(ReopenTest, CloseByTheOpenerClosesItForEveryProgram) {
    ASSERT_TRUE(btrv->ROpen(h, 0, false, 0));
    core::PrgData = caller;
    btrv->CloseFile(h, false, false);
    EXPECT_FALSE(btrv->CheckHandle(h));
}

TEST_F(ReopenTest, ShutdownWithTwoNestedReopensClosesTheFile) {
    ASSERT_TRUE(btrv->ROpen(h, 0, false, 0));
    // A third program becomes current, so the next ROpen adds a second entry instead of being
    // taken as a repeat.
    loadProgram();
    ASSERT_TRUE(btrv->ROpen(h, 0, false, 0));
    EXPECT_EQ(holders(), 2u);
    btrv->CloseAll();
    EXPECT_FALSE(btrv->CheckHandle(h));
    EXPECT_EQ(btrv->OpenCount(), 0);
}

}  // namespace
}  // namespace qv::test
