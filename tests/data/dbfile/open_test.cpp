/*
 * Follows Open from a name to a handle for keyed files, xbase tables, sequential files and
 * dictionary tables, along with the ways it can refuse. The company code and the retry settings
 * live in btrv's settings, so tests change them before the open they should affect. After a
 * refusal the tests look at the returned code, the handle, Status or the boxes the host recorded.
 * Handles are numbered from 1 up to kMaxFiles, and 0 stands for no file.
 */
#include "dbfile_fixture.h"

#include <sys/resource.h>

namespace qv::test {
namespace {

using namespace qv::data;

TEST_F(DbFileTest, KeyedFileOpensByDictionaryNameWithTheCompanyCode) {
    core::TPrgData& prg = loadProgram();
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, named("customer"), h), kOpenOk) << btrv->Status();
    EXPECT_EQ(h, 1);
    EXPECT_EQ(btrv->GetFileType(h), 'B');
    EXPECT_EQ(btrv->GetFileBuffSize(h), 50);
    EXPECT_EQ(rtrim(btrv->GetFileName(h, 'N')), "CUSTOMER");
    // Made of DfltPath, the dictionary's DATA folder, the file name, and 'B' plus the company
    // code.
    EXPECT_EQ(btrv->GetFileName(h, 'F'), (root.path() / "data" / "DATA" / "CUSTOMER.B01").string());
    EXPECT_NE(btrv->GetPosBlock(h), nullptr);
    EXPECT_TRUE(btrv->GetFileStatus(5, h));
    EXPECT_TRUE(host.boxes.empty());

    // The record buffer is the program's CUST buffer, and its fields point into it.
    const core::Addr buff = btrv->GetFileBuffLoc(h);
    ASSERT_NE(buff, 0u);
    // Buffer numbers count from 1, so buffer 1 is entry 0 of FileBufferList.
    EXPECT_EQ(btrv->GetFileBuffNum(h), 1);
    EXPECT_EQ(prg.FileBufferList[0].BuffPtr, buff);
    EXPECT_EQ(prg.FileBufferList[0].FileHndl, h);
    const core::TFldSpec name = prg.GetFldSpec(custName);
    EXPECT_TRUE(name.RdyToUse);
    // CUSTNAME follows the 8 bytes of CUSTNO, so its address is the buffer's plus 8.
    EXPECT_EQ(+name.Pos, buff + 8);
}

TEST_F(DbFileTest, AnotherCompanyCodeHasNoDictionaryRow) {
    core::TPrgData& prg = loadProgram();
    // The code becomes part of the name looked up, CUSTOMER.B02, which has no row, so the open is
    // refused although CUSTOMER.B01 exists on disk.
    btrv->settings().CompanyCode = "02";
    std::int32_t h = 0;
    EXPECT_EQ(btrv->Open(&prg, named("CUSTOMER"), h), kOpenNoDict);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("There is no FILELOC record for the file CUSTOMER.B02"), std::string::npos)
        << host.boxes[0].text;
    // A silent ERR label shows nothing.
    OpenRequest silent = named("CUSTOMER");
    silent.errLabel = -1;
    EXPECT_EQ(btrv->Open(&prg, silent, h), kOpenNoDict);
    EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(DbFileTest, LocationsRelativeAbsoluteAndFromThePathOperand) {
    core::TPrgData& prg = loadProgram();
    std::int32_t h = 0;
    // An absolute Linux location in FILELOC stays absolute.
    ASSERT_EQ(btrv->Open(&prg, named("ABSFILE"), h), kOpenOk);
    EXPECT_EQ(btrv->GetFileName(h, 'F'), (root.path() / "abs" / "ABSFILE.B01").string());
    // A drive in the PATH operand goes through the drive table.
    platform::PathSettings paths;
    paths.drives['Q'] = root.path() / "data";
    // This resolver is not part of the fixture, so the last line of the test puts a plain one back
    // for the tests that follow. The drive Q stands for the data folder here, which makes the
    // operand data/DATA.
    setDataPathResolver(platform::PathResolver(paths));
    OpenRequest viaDrive = named("CUSTOMER");
    viaDrive.path = "Q:\\DATA";
    std::int32_t h2 = 0;
    EXPECT_EQ(btrv->Open(&prg, viaDrive, h2), kOpenOk) << btrv->Status();
    EXPECT_EQ(btrv->GetFileName(h2, 'F'), (root.path() / "data" / "DATA" / "CUSTOMER.B01").string());
    setDataPathResolver(platform::PathResolver());
}

TEST_F(DbFileTest, MissingKeyedFileWarnsOldStyleProgramsOnly) {
    std::filesystem::remove(root.path() / "data" / "DATA" / "CUSTOMER.B01");
    std::int32_t h = 0;
    core::TPrgData& win = loadProgram(true);
    // The Windows-style program gets only the return code and Status; the old style also gets a
    // box naming the file and status 12.
    EXPECT_EQ(btrv->Open(&win, named("CUSTOMER"), h), kOpenFailed);
    EXPECT_EQ(btrv->Status(), keyed::status::FileNotFound);
    EXPECT_TRUE(host.boxes.empty());
    core::TPrgData& old = loadProgram(false);
    EXPECT_EQ(btrv->Open(&old, named("CUSTOMER"), h), kOpenFailed);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("CUSTOMER.B01 - 12"), std::string::npos) << host.boxes[0].text;
    EXPECT_EQ(btrv->OpenCount(), 0);
}

TEST_F(DbFileTest, LockedFileRetriesThenAsksTheUser) {
    // Another client holds the file exclusively.
    keyed::ClientId other{};
    other[0] = 0x77;
    KeyedBackEnd holder(other);
    ASSERT_EQ(holder.open((root.path() / "data" / "DATA" / "CUSTOMER.B01").string(), "", keyed::open_mode::Exclusive),
              0);
    // Two waits, then a question; Yes buys two more waits, and No ends it: 2 + 2 = 4 sleeps and 2
    // boxes. Each recorded sleep is 4 seconds while TimeBtwnRetry is 10.
    btrv->settings().NumRetries = 2;
    btrv->settings().TimeBtwnRetry = 10;
    core::TPrgData& prg = loadProgram(false);
    host.scriptAnswer(platform::MsgResult::Yes);  // retry twice more
    host.scriptAnswer(platform::MsgResult::No);
    std::int32_t h = 0;
    EXPECT_EQ(btrv->Open(&prg, named("CUSTOMER"), h), kOpenFailed);
    EXPECT_EQ(btrv->Status(), keyed::status::FileLocked);
    ASSERT_EQ(host.sleeps.size(), 4u);
    for (auto s : host.sleeps) EXPECT_EQ(s, std::chrono::seconds(4));
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].caption, "Confirm");
    EXPECT_EQ(host.boxes[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(host.boxes[0].text, "The record or file CUSTOMER is locked by another user.  Do you want to try again?");
    // Answering No also ends the program, not just the open.
    EXPECT_TRUE(prg.QuitPrg);
}

TEST_F(DbFileTest, LockedFileWithTheLockTrapRunsItAndFails) {
    keyed::ClientId other{};
    other[0] = 0x78;
    KeyedBackEnd holder(other);
    ASSERT_EQ(holder.open((root.path() / "data" / "DATA" / "CUSTOMER.B01").string(), "", keyed::open_mode::Exclusive),
              0);
    std::vector<int> traps;
    // Returning true says the program's own trap dealt with the lock, so the open gives up at
    // once: no sleep and no question, only kOpenFailed.
    btrv->hooks().runTrap = [&](core::TPrgData&, int trap) {
        traps.push_back(trap);
        return trap == kTrapRLCK;
    };
    core::TPrgData& prg = loadProgram(true);
    std::int32_t h = 0;
    EXPECT_EQ(btrv->Open(&prg, named("CUSTOMER"), h), kOpenFailed);
    EXPECT_EQ(traps, std::vector<int>{kTrapRLCK});
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(host.sleeps.empty());
    // Released: the next open goes through.
    holder.close();
    EXPECT_EQ(btrv->Open(&prg, named("CUSTOMER"), h), kOpenOk);
}

TEST_F(DbFileTest, XbaseTableOpensUnderCompanyCodeC) {
    {
        xbase::CODE4* c4 = btrv->codeBase();
        const std::vector<xbase::FIELD4INFO> cols{{"INVNO", 'C', 6, 0}, {"DUE", 'D', 8, 0}, {"AMT01", 'N', 9, 2}};
        xbase::DATA4* d = xbase::d4create(c4, (root.path() / "data" / "INVOICE.DBF").string(), cols, {});
        ASSERT_NE(d, nullptr);
        xbase::d4close(d);
    }
    core::TPrgData& prg = loadProgram();
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, named("INVOICE.DBF"), h), kOpenOk) << btrv->Status();
    EXPECT_EQ(btrv->GetFileType(h), 'C');
    // One byte for the deletion mark, then the columns: 1 + 6 + 8 + 9 = 24.
    EXPECT_EQ(btrv->GetFileBuffSize(h), 1 + 6 + 8 + 9);
    EXPECT_EQ(btrv->GetFileBuffLoc(h), 0u);
    std::int32_t h2 = 0;
    OpenRequest byExt = named("INVOICE");
    byExt.ext = "dbf";
    EXPECT_EQ(btrv->Open(&prg, byExt, h2), kOpenOk);
    // The C01 form of the name has no dictionary row, while both DBF forms above open.
    EXPECT_EQ(btrv->Open(&prg, named("INVOICE.C01"), h2), kOpenNoDict);
}

TEST_F(DbFileTest, SequentialFileIsCreatedWhenMissing) {
    core::TPrgData& prg = loadProgram();
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, named("LINES.TXT"), h), kOpenOk);
    EXPECT_EQ(btrv->GetFileType(h), 'X');
    // The request gives no size, so the record length falls back to 80.
    EXPECT_EQ(btrv->GetFileBuffSize(h), 80);
    EXPECT_TRUE(std::filesystem::exists(root.path() / "data" / "LINES.TXT"));
    EXPECT_GE(btrv->control(h)->FHandleNum, 0);
}

TEST_F(DbFileTest, TheThousandthOpenIsRefusedAndNothingElseChanges) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    // Each sequential open takes a file descriptor, and 999 of them plus the test's own files can
    // pass a low soft limit. The limit is raised only where the hard limit allows it.
    if (lim.rlim_cur < 1200 && lim.rlim_max >= 1200) {
        lim.rlim_cur = 1200;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    core::TPrgData& prg = loadProgram();
    std::int32_t h = 0;
    for (int i = 1; i <= kMaxFiles; ++i) ASSERT_EQ(btrv->Open(&prg, named("LINES.TXT"), h), kOpenOk) << i;
    EXPECT_EQ(h, kMaxFiles);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(btrv->Open(&prg, named("LINES.TXT"), h), kOpenNoHandle);
    EXPECT_EQ(h, 0);
    // One box comes from CreateHandle and a second from the open that failed for lack of a handle.
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].caption, "TBtrv.CreateHandle unit 4");
    EXPECT_EQ(host.boxes[0].text, "More than 999 files are open this session.  Unable to open the requested file. ");
    EXPECT_NE(host.boxes[1].text.find("Too many files are open."), std::string::npos);
    EXPECT_EQ(btrv->OpenCount(), kMaxFiles);
    btrv->CloseFile(500);
    // Handle 500 is the one free slot, so it is given out again.
    EXPECT_EQ(btrv->Open(&prg, named("LINES.TXT"), h), kOpenOk);
    EXPECT_EQ(h, 500);
}

TEST_F(DbFileTest, FileOperandByNameMatchesOnlyTheCurrentProgramsFiles) {
    core::TPrgData& first = loadProgram();
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&first, named("LINES.TXT"), h), kOpenOk);
    EXPECT_EQ(btrv->FindFileHandle(first, 'C', lines, true, false), h);
    // The file was opened for the first program. Now the second is current, and the same name
    // finds nothing for it: result 0 and a message.
    core::TPrgData& second = loadProgram();
    EXPECT_EQ(btrv->FindFileHandle(second, 'C', lines, false, false), 0);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes.back().text.find("You have tried to access a file that has not been previously opened"),
              std::string::npos);
    // With no operand the program's default handle is used, even for a file another program
    // opened.
    second.FDfltHndl = h;
    EXPECT_EQ(btrv->FindFileHandle(second, 0, 0, true, false), h);
    // 1000 is past the last possible handle; h + 1 is in range but not open.
    EXPECT_FALSE(btrv->CheckHandle(1000));
    EXPECT_FALSE(btrv->CheckHandle(h + 1));
    EXPECT_EQ(host.boxes.back().text, "The handle value passed for this command or function is incorrect.");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

using namespace qv::data;

TEST_F(DbFileTest, DictionaryTablesOpenAsXbaseTablesWhateverTypeAndExtSay) {
    core::TPrgData& prg = loadProgram(false);
    OpenRequest r = named("FILEDICT");
    // Type and extension ask for a keyed file, but the dictionary table's name decides: it opens
    // as type 'C' from the dict folder.
    r.type = 'B';
    r.ext = "B01";
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&prg, r, h), kOpenOk) << btrv->Status();
    EXPECT_EQ(btrv->GetFileType(h), 'C');
    EXPECT_EQ(btrv->GetFileName(h, 'F'), (root.path() / "dict" / "FILEDICT.DBF").string());
    EXPECT_TRUE(btrv->control(h)->FInternal);
    EXPECT_FALSE(btrv->control(h)->FReadOnly);
    std::int32_t e = 0;
    ASSERT_EQ(btrv->Open(&prg, named("ERRMSG"), e), kOpenOk) << btrv->Status();
    EXPECT_TRUE(btrv->control(e)->FReadOnly);
}

}  // namespace
}  // namespace qv::test
