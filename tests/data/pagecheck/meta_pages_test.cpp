// The page check against files LMDB itself wrote: every commit of every shape passes, from
// a snapshot and without one, and meta pages put together from another commit are refused.
#include "data/pagecheck/lmdb_page_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <lmdb.h>

#include <cstring>
#include <fstream>
#include <random>

namespace qv::test {
namespace {

namespace pc = data::pagecheck;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kTxnAt = 16 + 24 + 2 * 48 + 8;  // a meta page's transaction id

struct Env {
    explicit Env(const std::filesystem::path& p) : path(p) {
        mdb_env_create(&env);
        mdb_env_set_maxdbs(env, 8);
        mdb_env_set_mapsize(env, std::size_t{1} << 28);
        EXPECT_EQ(mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | MDB_NOTLS, 0644), 0);
    }
    ~Env() { mdb_env_close(env); }
    // The check as an opener makes it: inside a read snapshot.
    bool checked(std::string& why) const {
        MDB_txn* r = nullptr;
        mdb_txn_begin(env, nullptr, MDB_RDONLY, &r);
        const bool ok = pc::checkPages(path, mdb_txn_id(r), why);
        mdb_txn_abort(r);
        return ok;
    }
    std::filesystem::path path;
    MDB_env* env = nullptr;
};

// Random puts and deletes over three sub-databases, with values from a byte to several pages,
// so that pages split, merge, overflow and come back from the free list.
TEST(MetaPages, EveryCommitLmdbWritesPasses) {
    TempDir dir;
    Env e(dir.path() / "STRESS.DB");
    std::mt19937 random(7);
    MDB_txn* held = nullptr;  // an old reader now and then keeps pages from being reused
    for (int commit = 1; commit <= 400; ++commit) {
        MDB_txn* t = nullptr;
        ASSERT_EQ(mdb_txn_begin(e.env, nullptr, 0, &t), 0);
        for (int op = 0, ops = 1 + static_cast<int>(random() % 60); op < ops; ++op) {
            MDB_dbi dbi;
            const std::string name = "db" + std::to_string(random() % 3);
            ASSERT_EQ(mdb_dbi_open(t, name.c_str(), MDB_CREATE, &dbi), 0);
            const std::string key = "k" + std::to_string(random() % 500);
            MDB_val k{key.size(), const_cast<char*>(key.data())};
            if (random() % 3 == 0) {
                mdb_del(t, dbi, &k, nullptr);
            } else {
                const std::size_t size = random() % 10 == 0 ? 1 + random() % (3 * kPage) : 1 + random() % 200;
                std::string value(size, static_cast<char>('a' + random() % 26));
                MDB_val v{value.size(), value.data()};
                ASSERT_EQ(mdb_put(t, dbi, &k, &v, 0), 0);
            }
        }
        ASSERT_EQ(mdb_txn_commit(t), 0);
        if (commit % 50 == 0) {
            if (held) mdb_txn_abort(held);
            held = nullptr;
            mdb_txn_begin(e.env, nullptr, MDB_RDONLY, &held);
        }
        std::string why;
        ASSERT_TRUE(e.checked(why)) << "commit " << commit << ": " << why;
        pc::MetaInfo meta;
        ASSERT_TRUE(pc::checkMeta(e.path, meta, why)) << "commit " << commit << ": " << why;
    }
    if (held) mdb_txn_abort(held);
    std::string why;
    EXPECT_TRUE(pc::checkPages(e.path, 0, why)) << why;
}

// A file after `commits` small commits, closed.
std::string written(const std::filesystem::path& path, int commits) {
    Env e(path);
    for (int c = 0; c < commits; ++c) {
        MDB_txn* t = nullptr;
        mdb_txn_begin(e.env, nullptr, 0, &t);
        MDB_dbi dbi;
        mdb_dbi_open(t, "recs", MDB_CREATE, &dbi);
        for (int i = 0; i < 30; ++i) {
            const std::string key = "r" + std::to_string(c * 30 + i), value(40 + i, 'v');
            MDB_val k{key.size(), const_cast<char*>(key.data())}, v{value.size(), const_cast<char*>(value.data())};
            mdb_put(t, dbi, &k, &v, 0);
        }
        mdb_txn_commit(t);
    }
    return readFile(path);
}

std::uint64_t txnOf(const std::string& file, int page) {
    std::uint64_t t;
    std::memcpy(&t, file.data() + page * kPage + kTxnAt, 8);
    return t;
}
void setTxn(std::string& file, int page, std::uint64_t t) { std::memcpy(file.data() + page * kPage + kTxnAt, &t, 8); }

TEST(MetaPages, MetaPagesFromAnotherCommitAreRefused) {
    TempDir dir;
    const auto path = dir.path() / "META.DB";
    const std::string whole = written(path, 9);  // meta 1 holds commit 9, meta 0 commit 8
    ASSERT_EQ(txnOf(whole, 1), 9u);
    ASSERT_EQ(txnOf(whole, 0), 8u);
    struct Case {
        const char* what;
        int page;
        std::uint64_t txn;
    };
    const Case cases[] = {
        {"older page raised far above the newer", 0, 1000},
        {"older page raised to the next commit", 0, 10},  // commit 8's roots passed off as commit 10
        {"newer page lowered below the older", 1, 7},      // commit 9 hidden: commit 8 would be read
        {"newer page given the other page's parity", 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string hurt = whole;
        setTxn(hurt, c.page, c.txn);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << hurt;
        std::string why;
        pc::MetaInfo meta;
        const bool metaOk = pc::checkMeta(path, meta, why);
        const bool pagesOk = pc::checkPages(path, 0, why);
        EXPECT_FALSE(metaOk && pagesOk) << why;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
    std::string why;
    pc::MetaInfo meta;
    EXPECT_TRUE(pc::checkMeta(path, meta, why)) << why;
    EXPECT_TRUE(pc::checkPages(path, 0, why)) << why;
}

// A free list naming a page that a tree uses: LMDB would hand it out and write over the tree.
TEST(MetaPages, AFreePageInUseIsRefused) {
    TempDir dir;
    const auto path = dir.path() / "FREE.DB";
    const std::string whole = written(path, 12);
    // The main tree's root page, from the newer meta page.
    const int newer = txnOf(whole, 0) > txnOf(whole, 1) ? 0 : 1;
    std::uint64_t mainRoot;
    std::memcpy(&mainRoot, whole.data() + newer * kPage + 16 + 24 + 48 + 40, 8);
    // Find a free-list entry's first page number in the file and point it at the root.
    std::string hurt = whole;
    bool placed = false;
    std::uint64_t freeRoot;
    std::memcpy(&freeRoot, whole.data() + newer * kPage + 16 + 24 + 40, 8);
    ASSERT_NE(freeRoot, ~std::uint64_t{0}) << "the file has a free list";
    const char* p = hurt.data() + freeRoot * kPage;
    std::uint16_t lower;
    std::memcpy(&lower, p + 12, 2);
    if (lower > 16) {
        std::uint16_t off;
        std::memcpy(&off, p + 16, 2);
        std::uint16_t ksize;
        std::memcpy(&ksize, p + off + 6, 2);
        char* data = hurt.data() + freeRoot * kPage + off + 8 + ksize;  // count, then pages
        std::memcpy(data + 8, &mainRoot, 8);
        placed = true;
    }
    ASSERT_TRUE(placed);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << hurt;
    std::string why;
    EXPECT_FALSE(pc::checkPages(path, 0, why));
    EXPECT_NE(why.find("free"), std::string::npos) << why;
}

}  // namespace
}  // namespace qv::test
