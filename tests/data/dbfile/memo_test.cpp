/*
 * Checks how memo text is kept as chunks of up to 512 bytes in a separate keyed file, and what
 * stays there after saving, shortening, failing and deleting. A record holds only a 12-byte link:
 * memo number, text length and stamp. Text goes first to a cache slot, then to disk as chunks, and
 * FinishMemoSave settles whether the new text or the old one remains. The chunk counts are read
 * through a second client, so they show what is stored and not what is cached.
 */
#include "dbfile_fixture.h"

#include <cstring>
#include <tuple>

namespace qv::test {
namespace {

using namespace qv::data;

class MemoTest : public DbFileTest {
protected:
    void SetUp() override {
        DbFileTest::SetUp();
        btrv->settings().UseBtrvMemos = true;
        btrv->OpenBtrvMemoFile();
        ASSERT_TRUE(btrv->MemoFileOpen());
        prg = &loadProgram();
        ASSERT_EQ(btrv->Open(prg, named("NOTES"), h), kOpenOk) << btrv->Status();
        memo.typ = 'M';
        // A NOTES record is 16 bytes: a 4-byte key, then the 12-byte memo link.
        memo.loc = btrv->GetFileBuffLoc(h) + 4;
        memo.fileHndl = h;
        memo.dsize = 12;
    }

    // (memo number, chunk, bytes used) of every chunk record in the memo file, the control
    // record left out.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> chunks() {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> out;
        keyed::ClientId reader{};
        reader[0] = 0x99;
        KeyedBackEnd file(reader);
        EXPECT_EQ(file.open((root.path() / "dict" / "WBTRVMEMO.B").string(), "", keyed::open_mode::Normal), 0);
        std::array<std::uint8_t, kMemoRecordSize> rec{};
        std::uint32_t len = rec.size();
        for (std::int16_t s = file.call(keyed::op::GetFirst, rec.data(), len, 0); s == 0;
             s = file.call(keyed::op::GetNext, rec.data(), len, 0)) {
            const TBtrvMemo m = decodeMemo(rec.data());
            if (m.Memo_Cntr != 0) out.emplace_back(m.Memo_Cntr, m.Memo_Subc, m.Memo_Size);
            // The call returns the record's length in len, so the full buffer size is put back
            // before the next read.
            len = rec.size();
        }
        return out;
    }

    // Takes a save through its full order: slot, cached text, chunks on disk, then the outcome of
    // the record's own save. With recordSaved false the new chunks are dropped and the link goes
    // back to the old ones.
    void write(const std::string& text, bool recordSaved = true) {
        const std::int32_t slot = btrv->AddNewMemoFld(memo);
        ASSERT_GE(slot, 0);
        btrv->UpdateMemoFldValue(h, slot, text);
        ASSERT_TRUE(btrv->SaveMemoFldsToDisk(h));
        btrv->FinishMemoSave(h, recordSaved);
    }

    // The link is three little-endian 32-bit values: number at 0, length at 4, stamp at 8.
    std::uint32_t linkNumber() { return getLe32(core::addressSpace().at(memo.loc)); }
    std::uint32_t linkLength() { return getLe32(core::addressSpace().at(memo.loc) + 4); }

    core::TPrgData* prg = nullptr;
    std::int32_t h = 0;
    core::TGetFldInfo memo;
};

std::string text(std::size_t n) {
    std::string s(n, ' ');
    // Since 512 is not a multiple of 26, the chunks of a long text begin at different letters
    // ('a', 's', 'k'), and chunks joined in the wrong order would show.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST_F(MemoTest, RoundTripsInChunksOf512) {
    struct Case {
        std::size_t size;
        std::vector<std::uint32_t> chunkSizes;
    };
    const Case cases[] = {{0, {0}}, {511, {511}}, {512, {512}}, {1024, {512, 512}}, {1500, {512, 512, 476}}};
    for (const Case& c : cases) {
        // A zeroed link makes each case start a new memo. Chunks of earlier cases stay in the
        // file, so the totals below count on from them.
        std::memset(core::addressSpace().at(memo.loc), 0, 12);
        // An empty memo that stays empty writes nothing; emptying one writes a chunk of 0.
        if (c.size == 0) write("seed");
        const auto seeded = chunks().size();
        // The seed's chunk is replaced, not kept: the file has 1 chunk after seeding, so before is
        // 0, and the emptied memo's single chunk of 0 brings the total back to 1.
        const auto before = c.size == 0 ? seeded - 1 : seeded;
        write(text(c.size));
        EXPECT_EQ(linkLength(), c.size);
        EXPECT_EQ(btrv->GetMemoFldValue(memo), text(c.size)) << c.size;
        auto after = chunks();
        std::vector<std::uint32_t> sizes;
        for (const auto& [n, chunk, used] : after)
            if (n == linkNumber()) sizes.push_back(used);
        EXPECT_EQ(sizes, c.chunkSizes) << c.size;
        EXPECT_EQ(after.size(), before + c.chunkSizes.size()) << c.size;
    }
}

TEST_F(MemoTest, FirstMemoGetsNumberTwo) {
    write("first");
    EXPECT_EQ(linkNumber(), 2u);
    // Written again, the record's memo keeps its number.
    write("second");
    EXPECT_EQ(linkNumber(), 2u);
}

TEST_F(MemoTest, ShorteningLeavesOnlyTheNewChunks) {
    write(text(1500));
    ASSERT_EQ(chunks().size(), 3u);
    write(text(100));
    const auto left = chunks();
    // Chunks 2 and 3 of the longer text are gone; chunk numbers start at 1.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::get<0>(left[0]), linkNumber());
    EXPECT_EQ(std::get<1>(left[0]), 1u);
    EXPECT_EQ(std::get<2>(left[0]), 100u);
    EXPECT_EQ(btrv->GetMemoFldValue(memo), text(100));
}

TEST_F(MemoTest, FailedRecordSaveKeepsTheOldText) {
    write("old text");
    const std::uint32_t oldNumber = linkNumber();
    // The new text reaches the disk before the record's save is reported as failed, so this checks
    // that its chunks are taken out again.
    write("new text that was never saved", false);
    EXPECT_EQ(linkNumber(), oldNumber);
    EXPECT_EQ(btrv->GetMemoFldValue(memo), "old text");
    const auto left = chunks();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::get<0>(left[0]), oldNumber);
}

TEST_F(MemoTest, CachedTextIsReadUntilTheCacheIsCleared) {
    write("stored");
    const std::int32_t slot = btrv->AddNewMemoFld(memo);
    btrv->UpdateMemoFldValue(h, slot, "edited");
    EXPECT_TRUE(btrv->control(h)->FModified);
    EXPECT_EQ(btrv->GetMemoFldValue(memo), "edited");
    // Drops the cached text unsaved, so the next read goes back to the memo file.
    btrv->ClearMemoFlds(h);
    EXPECT_EQ(btrv->GetMemoFldValue(memo), "stored");
}

TEST_F(MemoTest, ChunkWithAnotherStampIsNotThisMemo) {
    write("stamped");
    std::uint8_t* link = core::addressSpace().at(memo.loc);
    // Number and chunk still match; only the stamp is one off. The mismatch gives an empty text,
    // not the text of a chunk that belongs to another memo.
    putLe32(link + 8, getLe32(link + 8) + 1);
    EXPECT_EQ(btrv->GetMemoFldValue(memo), "");
}

TEST_F(DbFileTest, MemosAreOffWithoutTheSetting) {
    core::TPrgData& p = loadProgram();
    std::int32_t h = 0;
    ASSERT_EQ(btrv->Open(&p, named("NOTES"), h), kOpenOk);
    core::TGetFldInfo memo;
    memo.typ = 'M';
    memo.loc = btrv->GetFileBuffLoc(h) + 4;
    memo.fileHndl = h;
    EXPECT_EQ(btrv->AddNewMemoFld(memo), -1);
    EXPECT_EQ(btrv->GetMemoFldValue(memo), "");
}

TEST_F(DbFileTest, MissingMemoFileSwitchesMemosOff) {
    std::filesystem::remove_all(root.path() / "dict" / "WBTRVMEMO.B");
    btrv->settings().UseBtrvMemos = true;
    btrv->OpenBtrvMemoFile();
    EXPECT_FALSE(btrv->settings().UseBtrvMemos);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "The Btrieve Memo file (WBTRVMEMO.B) could not be opened and Btrieve Memos will not be available.");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

using namespace qv::data;

TEST_F(MemoTest, LockedChunkHeldInThisProcessAnswersAtOnce) {
    write("held elsewhere");
    const std::uint32_t number = linkNumber();
    const std::uint32_t stamp = getLe32(core::addressSpace().at(memo.loc) + 8);
    keyed::ClientId other{};
    other[0] = 0x55;
    KeyedBackEnd holder(other);
    ASSERT_EQ(holder.open((root.path() / "dict" / "WBTRVMEMO.B").string(), "", keyed::open_mode::Normal), 0);
    const auto key = memoKey(number, 1);
    std::copy(key.begin(), key.end(), holder.keyBuffer().begin());
    std::array<std::uint8_t, kMemoRecordSize> rec{};
    std::uint32_t len = rec.size();
    // The holder keeps its lock on chunk 1 for the rest of the test. It lives in the same thread,
    // so waiting for it to let go would never end; the locked read below has to return false
    // instead.
    ASSERT_EQ(holder.call(keyed::op::GetEqual + keyed::modifier::WaitLock, rec.data(), len, 0), 0);
    EXPECT_FALSE(btrv->GetBtrvMemoRec(number, 1, true, stamp));
    EXPECT_FALSE(btrv->FBtrvMemoActive);
    // Reading without a lock still works.
    EXPECT_EQ(btrv->GetMemoFldValue(memo), "held elsewhere");
}

}  // namespace
}  // namespace qv::test

#include "library/fieldbridge/memo_fields.h"

namespace qv::test {
namespace {

using namespace qv::data;

TEST_F(MemoTest, ValueLayerReachesMemosThroughTheAdapter) {
    BtrvMemoFields fields(*btrv, nullptr);
    const std::int32_t slot = fields.addNewMemoFld(memo);
    ASSERT_GE(slot, 0);
    fields.updateMemoFldValue(memo, slot, "through the value layer");
    EXPECT_EQ(fields.memoText(memo), "through the value layer");
    // The adapter has only filled the cache so far; the chunks are written through btrv. The text
    // must read the same before and after.
    ASSERT_TRUE(btrv->SaveMemoFldsToDisk(h));
    btrv->FinishMemoSave(h, true);
    EXPECT_EQ(fields.memoText(memo), "through the value layer");
    EXPECT_EQ(fields.xbaseText(memo), "");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

using namespace qv::data;

class MemoDeleteTest : public MemoTest {
protected:
    // Saves record "N001" with a memo of three chunks and leaves it current.
    void saveRecord() {
        std::memcpy(core::addressSpace().at(btrv->GetFileBuffLoc(h)), "N001", 4);
        const std::int32_t slot = btrv->AddNewMemoFld(memo);
        ASSERT_GE(slot, 0);
        btrv->UpdateMemoFldValue(h, slot, text(1500));
        // Saves the record and its memo in one call, so no separate SaveMemoFldsToDisk is needed
        // here.
        ASSERT_TRUE(btrv->SaveRec(h, true, false)) << btrv->Status();
        ASSERT_EQ(chunks().size(), 3u);
    }
};

TEST_F(MemoDeleteTest, DeletingTheRecordRemovesItsMemoChunks) {
    saveRecord();
    ASSERT_TRUE(btrv->DelRec(h)) << btrv->Status();
    EXPECT_TRUE(chunks().empty());
}

TEST_F(MemoDeleteTest, AFailedDeleteKeepsTheMemoText) {
    saveRecord();
    const std::uint32_t number = linkNumber();
    const std::uint32_t stamp = getLe32(core::addressSpace().at(memo.loc) + 8);
    // Another client holds the record, so the delete is refused.
    keyed::ClientId other{};
    other[0] = 0x56;
    KeyedBackEnd holder(other);
    ASSERT_EQ(holder.open(btrv->GetFileName(h, 'F'), "", keyed::open_mode::Normal), 0);
    std::fill(holder.keyBuffer().begin(), holder.keyBuffer().end(), 0);
    std::memcpy(holder.keyBuffer().data(), "N001", 4);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(btrv->GetFileBuffSize(h)));
    std::uint32_t len = static_cast<std::uint32_t>(rec.size());
    ASSERT_EQ(holder.call(keyed::op::GetEqual + keyed::modifier::NoWaitLock, rec.data(), len, 0), 0);
    EXPECT_FALSE(btrv->DelRec(h));
    EXPECT_NE(btrv->Status(), 0);
    EXPECT_EQ(chunks().size(), 3u);
    // The record still points at its text.
    std::memcpy(core::addressSpace().at(memo.loc), rec.data() + 4, 12);
    EXPECT_EQ(linkNumber(), number);
    // The link starts at 4 and its stamp lies 8 bytes further on, hence 12.
    EXPECT_EQ(getLe32(rec.data() + 12), stamp);
    EXPECT_EQ(btrv->GetMemoFldValue(memo), text(1500));
}

}  // namespace
}  // namespace qv::test
