#include <lmdb.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

class XbaseDamaged : public XbaseTest {
protected:
    void SetUp() override {
        DATA4* d = createCustomers();
        add(d, "a", "a", 1, 0, true);
        f4memoAssign(d4field(d, "NOTE"), "memo");
        d4write(d, -1);
        d4close(d);
    }
    void patch(const std::string& file, std::streamoff at, const std::string& bytes) {
        std::fstream f(path(file), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    int openError() {
        code4errorCode(lib.c4, 0);
        DATA4* d = d4open(lib.c4, path("CUST.DBF"));
        if (d) d4close(d);
        return code4errorCode(lib.c4);
    }
    // The damaged index is refused at the open; put back as saved, it opens again.
    void expectRefusedAtOpen(const std::string& saved) {
        code4errorCode(lib.c4, 0);
        DATA4* d = d4open(lib.c4, path("CUST.DBF"));
        if (d) {
            // Unmended, the first write reaches LMDB's own check and the process ends here.
            add(d, "new", "new", 1, 0, true);
            d4close(d);
        }
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(code4errorCode(lib.c4), e4index);
        EXPECT_EQ(code4errorCause(lib.c4), "the index CUST.MDX is damaged (it can be rebuilt from the table)");
        dir.write("CUST.MDX", saved);
        EXPECT_EQ(openError(), 0);
    }
};

// An index file's bytes as LMDB lays them out: the meta page of the newer commit and its roots.
struct IndexBytes {
    static constexpr std::size_t kPage = 4096, kDbs = 16 + 24, kTxn = kDbs + 2 * 48 + 8;
    std::string bytes;
    std::uint64_t u64(std::size_t at) const {
        std::uint64_t v;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    }
    std::size_t newer() const { return u64(kTxn) > u64(kPage + kTxn) ? 0 : kPage; }
    std::uint64_t freeRoot() const { return u64(newer() + kDbs + 40); }
    std::uint64_t mainRoot() const { return u64(newer() + kDbs + 48 + 40); }
};

TEST_F(XbaseDamaged, EachFileGivesItsOwnClearError) {
    struct Case { const char* what; const char* file; std::streamoff at; std::string bytes; int error; };
    const std::vector<Case> cases = {
        {"version byte", "CUST.DBF", 0, "\x77", e4data},
        {"record count past the end", "CUST.DBF", 4, std::string("\xFF\xFF\x00\x00", 4), e4data},
        {"record length", "CUST.DBF", 10, std::string("\x05\x00", 2), e4data},
        {"memo header", "CUST.DBT", 20, std::string("\x07\x00", 2), e4memo},
        {"index meta page", "CUST.MDX", 16, std::string("\0\0\0\0", 4), e4index},
    };
    for (const auto& c : cases) {
        const std::string saved = qv::test::readFile(dir.path() / c.file);
        patch(c.file, c.at, c.bytes);
        EXPECT_EQ(openError(), c.error) << c.what;
        dir.write(c.file, saved);
        EXPECT_EQ(openError(), 0) << c.what;
    }
}

// An index whose pages are sound but which does not read as ours is refused saying why.
TEST_F(XbaseDamaged, IndexThatIsNotOursIsRefusedWithTheCause) {
    const std::string saved = qv::test::readFile(dir.path() / "CUST.MDX");
    {
        MDB_env* env = nullptr;
        ASSERT_EQ(mdb_env_create(&env), 0);
        mdb_env_set_maxdbs(env, 64);
        ASSERT_EQ(mdb_env_open(env, path("CUST.MDX").c_str(), MDB_NOSUBDIR, 0644), 0);
        MDB_txn* txn = nullptr;
        MDB_dbi meta;
        ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
        ASSERT_EQ(mdb_dbi_open(txn, "meta", 0, &meta), 0);
        MDB_val k{6, const_cast<char*>("format")};
        ASSERT_EQ(mdb_del(txn, meta, &k, nullptr), 0);
        ASSERT_EQ(mdb_txn_commit(txn), 0);
        mdb_env_close(env);
    }
    EXPECT_EQ(openError(), e4index);
    EXPECT_EQ(code4errorCause(lib.c4), "the index CUST.MDX cannot be used: not an index of this library");
    dir.write("CUST.MDX", saved);
    EXPECT_EQ(openError(), 0);
}

// A free-list entry whose commit is 0, which LMDB never writes: LMDB takes that entry's
// pages again each time it looks for free pages, hands them out twice and aborts at the
// commit. The open must refuse the index instead.
TEST_F(XbaseDamaged, FreeListEntryOfNoCommitIsRefusedAtTheOpen) {
    DATA4* d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 20; ++i) add(d, "n" + std::to_string(i), "c" + std::to_string(i), i, 0, true);
    d4close(d);
    const IndexBytes saved{qv::test::readFile(dir.path() / "CUST.MDX")};
    const std::uint64_t freeRoot = saved.freeRoot();
    ASSERT_NE(freeRoot, ~std::uint64_t{0}) << "the index has a free list";
    std::uint16_t node;
    std::memcpy(&node, saved.bytes.data() + freeRoot * IndexBytes::kPage + 16, 2);
    patch("CUST.MDX", static_cast<std::streamoff>(freeRoot * IndexBytes::kPage + node + 8), std::string(8, '\0'));
    expectRefusedAtOpen(saved.bytes);
}

// A tree page whose kind carries a bit of LMDB's own in-memory marks (here "dirty"): LMDB
// takes such a page for one of the running write's own and writes it in place, in the
// read-only map of the file. The open must refuse the index instead.
TEST_F(XbaseDamaged, TreePageWithAnInMemoryMarkIsRefusedAtTheOpen) {
    const IndexBytes saved{qv::test::readFile(dir.path() / "CUST.MDX")};
    const std::uint64_t mainRoot = saved.mainRoot();
    ASSERT_LT((mainRoot + 1) * IndexBytes::kPage, saved.bytes.size() + 1);
    std::uint16_t flags;
    std::memcpy(&flags, saved.bytes.data() + mainRoot * IndexBytes::kPage + 10, 2);
    flags |= 0x10;
    patch("CUST.MDX", static_cast<std::streamoff>(mainRoot * IndexBytes::kPage + 10),
          std::string(reinterpret_cast<char*>(&flags), 2));
    expectRefusedAtOpen(saved.bytes);
}

TEST_F(XbaseDamaged, MissingCompanionFiles) {
    std::filesystem::rename(path("CUST.DBT"), path("CUST.OLD"));
    EXPECT_EQ(openError(), e4memo);
    std::filesystem::rename(path("CUST.OLD"), path("CUST.DBT"));
    std::filesystem::remove(path("CUST.MDX"));
    EXPECT_EQ(openError(), e4index);
}

TEST_F(XbaseDamaged, DanglingMemoPointerReadsEmptyWithAnError) {
    DATA4* d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_EQ(d4go(d, 1), r4success);
    char* rec = d4recordLow(d);
    std::memcpy(rec + d4recWidthLow(d) - 10, "    999999", 10);
    EXPECT_EQ(f4memoStr(d4field(d, "NOTE")), "");
    EXPECT_EQ(code4errorCode(lib.c4), e4memo);
    d4changed(d, 0);
}

// Before-image journals a dead writer left, damaged: what does not belong to the
// transaction is not undone, and no file but the journal is removed.
TEST_F(XbaseDamaged, DamagedBeforeImageJournalTouchesOnlyWhatItJournaled) {
    DATA4* d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    add(d, "b", "b", 2, 0, true);
    add(d, "c", "c", 3, 0, true);
    const std::size_t width = static_cast<std::size_t>(d4recWidthLow(d));
    ASSERT_EQ(d4go(d, 2), r4success);
    std::string image(d4recordLow(d), width);
    image.replace(1, 1, "z");  // record 2 as it was before the dead transaction changed it
    d4close(d);
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto header = [&](std::uint32_t start) {
        return std::string("QVTBI1\0\0", 8) + u32(start) + std::string{char(width), char(width >> 8), 0, 0};
    };
    std::string noFlag = image;
    noFlag[0] = '\0';
    struct Case {
        const char* name;
        std::string journal;
        const char* second;  // record 2's name afterwards
    };
    const Case cases[] = {
        {"image undone", header(3) + "B" + u32(2) + image, "z"},
        {"tied to the memo file", header(3) + "B" + u32(2) + image + "J" + u32(std::uint32_t(path("CUST.DBT").size())) + path("CUST.DBT"), "z"},
        {"image without a deletion flag", header(3) + "B" + u32(2) + noFlag, "b"},
        {"append entry for a record it had", header(9) + "A" + u32(1) + "A" + u32(10), "b"},
    };
    for (const Case& c : cases) {
        std::ofstream(path("CUST_1.TBI"), std::ios::binary) << c.journal;
        d = d4open(lib.c4, path("CUST.DBF"));
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path("CUST_1.TBI"))) << c.name;
        EXPECT_TRUE(std::filesystem::exists(path("CUST.DBT"))) << c.name;
        EXPECT_EQ(d4recCountDo(d), 3) << c.name;
        ASSERT_EQ(d4go(d, 1), r4success);
        EXPECT_EQ(d4deleted(d), 0) << c.name;
        EXPECT_EQ(name(d), "a") << c.name;
        ASSERT_EQ(d4go(d, 2), r4success);
        EXPECT_EQ(name(d), c.second) << c.name;
        // Back as it was for the next case.
        f4assign(d4field(d, "NAME"), "b");
        ASSERT_EQ(d4write(d, -1), r4success);
        d4close(d);
    }
}

}  // namespace
}  // namespace qv::data::xbase::test
