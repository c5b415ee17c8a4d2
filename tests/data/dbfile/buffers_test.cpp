/*
 * Exercises the buffers behind open files: sharing one by name, spotting a changed record,
 * building a sequential record, adding dictionary fields and carrying the program's client id.
 * Files are opened through btrv for a loaded program and then reached by handle. Change detection
 * depends on order: UpdateExtraBuff takes the copy that GetFileStatus(4) later compares with, so
 * it has to come before the edit under test. The last test makes a second TBtrv from copied
 * settings to see where the transaction log lands.
 */
#include "dbfile_fixture.h"

#include <cstring>

namespace qv::test {
namespace {

using namespace qv::data;

TEST_F(DbFileTest, SecondFileWithTheSameBufferNameAdoptsAWideEnoughBuffer) {
    core::TPrgData& prg = loadProgram();
    std::int32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(btrv->Open(&prg, named("CUSTOMER"), a), kOpenOk);
    // Same buffer name, a record of 40 bytes: the 50-byte buffer is shared.
    OpenRequest same = named("LINES.TXT");
    // Lower case still finds the program's CUST buffer, so the name is matched without regard to
    // case.
    same.fd = "cust";
    same.type = 'X';
    same.size = 40;
    ASSERT_EQ(btrv->Open(&prg, same, b), kOpenOk);
    EXPECT_EQ(btrv->GetFileBuffLoc(b), btrv->GetFileBuffLoc(a));
    // Status 5 tells whether this handle owns its buffer. b only borrows it here; once a is closed
    // the answer turns true, and closing b is what frees the memory.
    EXPECT_FALSE(btrv->GetFileStatus(5, b));
    EXPECT_EQ(btrv->GetFileBuffNum(b), 1);
    // A record longer than the shared buffer keeps its own buffer instead of running past it.
    OpenRequest wider = same;
    wider.size = 120;
    ASSERT_EQ(btrv->Open(&prg, wider, c), kOpenOk);
    EXPECT_NE(btrv->GetFileBuffLoc(c), btrv->GetFileBuffLoc(a));
    EXPECT_TRUE(core::addressSpace().valid(btrv->GetFileBuffLoc(c), 120));
    // Closing the owner leaves the adopter's buffer alive.
    const core::Addr shared = btrv->GetFileBuffLoc(a);
    btrv->CloseFile(a);
    EXPECT_TRUE(core::addressSpace().valid(shared, 50));
    EXPECT_TRUE(btrv->GetFileStatus(5, b));
    btrv->CloseFile(b);
    EXPECT_FALSE(core::addressSpace().valid(shared, 50));
}

TEST_F(DbFileTest, ChangeDetectionComparesExactly) {
    core::TPrgData& prg = loadProgram();
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, named("CUSTOMER"), h), kOpenOk);
    std::uint8_t* rec = core::addressSpace().at(btrv->GetFileBuffLoc(h));
    std::memcpy(rec + 8, "smith", 5);
    EXPECT_TRUE(btrv->GetFileStatus(4, h));
    btrv->UpdateExtraBuff(h);
    EXPECT_FALSE(btrv->GetFileStatus(4, h));
    rec[8] = 'S';  // only the letter case changes
    EXPECT_TRUE(btrv->GetFileStatus(4, h));
}

TEST_F(DbFileTest, XbaseChangeDetectionSeesLetterCaseAndPendingChangesAreDiscarded) {
    {
        const std::vector<xbase::FIELD4INFO> cols{{"INVNO", 'C', 6, 0}};
        // Created and closed first, so that the Open below finds a finished table on disk.
        xbase::DATA4* d = xbase::d4create(btrv->codeBase(), (root.path() / "data" / "INVOICE.DBF").string(), cols, {});
        ASSERT_NE(d, nullptr);
        xbase::d4appendStart(d, 0);
        xbase::f4assign(xbase::d4fieldJ(d, 1), "abc");
        ASSERT_EQ(xbase::d4append(d), 0);
        xbase::d4close(d);
    }
    core::TPrgData& prg = loadProgram();
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, named("INVOICE.DBF"), h), kOpenOk);
    xbase::DATA4* table = btrv->control(h)->xbaseFile()->table();
    ASSERT_EQ(xbase::d4top(table), 0);
    btrv->UpdateExtraBuff(h);
    EXPECT_FALSE(btrv->GetFileStatus(4, h));
    xbase::f4assign(xbase::d4fieldJ(table, 1), "ABC");
    EXPECT_TRUE(btrv->GetFileStatus(4, h));
    // No update condition: the change is dropped before the record is left.
    btrv->CheckForChanges(h);
    // A negative flag only asks whether the record is changed and leaves the mark as it is.
    EXPECT_EQ(xbase::d4changed(table, -1), 0);
}

TEST_F(DbFileTest, SequentialRecordIsBuiltFieldByField) {
    core::TPrgData& prg = loadProgram();
    OpenRequest r = named("LINES.TXT");
    r.size = 16;
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, r, h), kOpenOk);
    // Sets the room left back to the full 16 bytes. The alpha field then takes its text and two
    // quotes, and each number takes a comma and its digits.
    btrv->ResetSeqBuffer(h);
    core::AddressBlock text(4), num(3);
    std::memcpy(text.data(), "ab c", 4);
    std::memcpy(num.data(), "123", 3);
    core::TGetFldInfo alpha;
    alpha.typ = 'A';
    alpha.loc = text.addr();
    alpha.dsize = 4;
    core::TGetFldInfo number;
    number.typ = 'N';
    number.loc = num.addr();
    number.dsize = 3;
    EXPECT_FALSE(btrv->AddFldToBuff(h, alpha));
    btrv->AddFldToBuff(h, number);
    btrv->AddFldToBuff(h, number);  // 6 + 4 + 4 = 14 bytes; a third number no longer fits
    btrv->AddFldToBuff(h, number);
    const std::uint8_t* rec = core::addressSpace().at(btrv->GetFileBuffLoc(h));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), 14), "\"ab c\",123,123");
    // 16 - 14: the number that did not fit takes no room and leaves no part of itself behind.
    EXPECT_EQ(btrv->control(h)->FRszeRemain, 2);
}

TEST_F(DbFileTest, AddAllFieldsAddsTheKeyedFilesDictionaryFields) {
    core::TPrgData& prg = loadProgram();
    const std::int32_t before = prg.GetNetFields();
    OpenRequest r = named("CUSTOMER");
    r.addAllFlds = true;
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, r, h), kOpenOk);
    core::TFldSpec balance{};
    ASSERT_TRUE(prg.FindFldByNameFS("BALANCE", balance));
    // CUSTNO takes 8 bytes and CUSTNAME 30, so BALANCE starts at 38. loadProgram does not define
    // it, so finding it shows that the open added it.
    EXPECT_EQ(+balance.Pos, btrv->GetFileBuffLoc(h) + 38);
    EXPECT_TRUE(balance.RdyToUse);
    EXPECT_EQ(+balance.FileHndl, h);
    EXPECT_GT(prg.GetNetFields(), before);
}

TEST_F(DbFileTest, FilesUseTheProgramsClientIdForFileOperationsAndTransactions) {
    core::TPrgData& prg = loadProgram();
    prg.LocalClientID.fill(0);
    // Set before the open, since both the file's control record and its keyed back end are
    // expected to carry this id afterwards.
    prg.LocalClientID[0] = 0x42;
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, named("CUSTOMER"), h), kOpenOk);
    EXPECT_EQ(btrv->control(h)->FClientID, prg.LocalClientID);
    EXPECT_EQ(btrv->control(h)->keyedFile()->client(), TBtrv::clientFor(&prg));
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

using namespace qv::data;

TEST_F(DbFileTest, TransactionLogGoesInTheDataDirectory) {
    TBtrvSettings settings = btrv->settings();
    settings.CBTransProcActive = true;
    {
        // The block ends this object's life before the log is looked for. The fixture's own
        // settings stay as they were, because a copy was edited.
        TBtrv withLog(settings);
        EXPECT_TRUE(withLog.FileMgrActive());
    }
    EXPECT_TRUE(std::filesystem::exists(root.path() / "data" / "QELPRO7.LOG"));
    EXPECT_TRUE(host.boxes.empty());
}

}  // namespace
}  // namespace qv::test
