/*
 * Tests turning a key into its rank in an LMDB database, the number of keys sorting before it, and
 * a rank back into a key. Each test calls fill once, which writes the keys and leaves a read
 * cursor open for rank and at. The small database must be counted exactly; for the larger ones the
 * checks allow a small error or look at order and range.
 */
#include "data/keyrank/key_rank.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace qv::data::keyrank {
namespace {

class KeyRankTest : public ::testing::Test {
protected:
    // Keys must differ: a repeated one would overwrite its entry and leave entries, which both
    // lookups are given, above the true count.
    void fill(std::size_t n, const std::function<std::string(std::size_t)>& keyOf) {
        ASSERT_EQ(mdb_env_create(&env), 0);
        mdb_env_set_mapsize(env, std::size_t(1) << 30);
        ASSERT_EQ(mdb_env_open(env, dir.path().c_str(), MDB_NOSYNC, 0644), 0);
        MDB_txn* txn = nullptr;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        for (std::size_t i = 0; i < n; ++i) {
            std::string k = keyOf(i);
            MDB_val key{k.size(), k.data()}, val{0, nullptr};
            ASSERT_EQ(mdb_put(txn, dbi, &key, &val, 0), 0);
        }
        mdb_txn_commit(txn);
        mdb_txn_begin(env, nullptr, MDB_RDONLY, &read);
        mdb_cursor_open(read, dbi, &cursor);
        entries = n;
    }
    // Each handle is closed before the one it depends on. The null checks cover a fill that
    // stopped early.
    ~KeyRankTest() override {
        if (cursor) mdb_cursor_close(cursor);
        if (read) mdb_txn_abort(read);
        if (env) mdb_env_close(env);
    }
    std::uint64_t rank(const std::string& k) {
        std::uint64_t r = 0;
        EXPECT_EQ(rankOf(cursor, entries, k, r), 0);
        return r;
    }
    std::string at(std::uint64_t r) {
        MDB_val k;
        EXPECT_EQ(seekRank(cursor, entries, r, k), 0);
        return {static_cast<char*>(k.mv_data), k.mv_size};
    }

    test::TempDir dir;
    MDB_env* env = nullptr;
    MDB_txn* read = nullptr;
    MDB_cursor* cursor = nullptr;
    MDB_dbi dbi = 0;
    std::size_t entries = 0;
};

// Big-endian, so that LMDB's bytewise order is numeric order: 255 gives 00 00 00 FF and 256 gives
// 00 00 01 00, which sorts after it.
std::string be32(std::size_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return s;
}

TEST_F(KeyRankTest, SmallDatabasesAreCountedExactly) {
    // Uneven keys: exact counting does not care.
    fill(500, [](std::size_t i) { return "K" + std::to_string(i * i); });
    EXPECT_EQ(rank("K0"), 0u);
    EXPECT_EQ(rank("K1"), 1u);   // "K0" only
    EXPECT_EQ(rank("~"), 500u);
    EXPECT_EQ(at(0), "K0");
    EXPECT_EQ(at(499), at(10000));   // clamped to the last
    for (std::uint64_t r : {0u, 7u, 250u, 499u}) EXPECT_EQ(rank(at(r)), r);
}

TEST_F(KeyRankTest, LargeDatabasesOfEvenKeysAreEstimatedClosely) {
    const std::size_t n = 200000;
    fill(n, [](std::size_t i) { return be32(1 + i); });   // record numbers
    EXPECT_EQ(rank(be32(1)), 0u);
    EXPECT_EQ(rank(be32(n + 5)), n);
    // Keys start at 1, so be32(1 + want) has exactly want keys before it; both directions may miss
    // by one.
    for (std::size_t want : {1u, 1000u, 99999u, 150000u, 199999u}) {
        EXPECT_LE(std::llabs(static_cast<long long>(rank(be32(1 + want))) - static_cast<long long>(want)), 1) << want;
        const std::string k = at(want);
        ASSERT_EQ(k.size(), 4u);
        long long id = 0;
        for (char c : k) id = id << 8 | static_cast<unsigned char>(c);
        EXPECT_LE(std::llabs(id - 1 - static_cast<long long>(want)), 1) << want;
    }
    EXPECT_EQ(at(0), be32(1));
    EXPECT_EQ(at(n - 1), be32(n));
}

TEST_F(KeyRankTest, LargeTextKeysStayInOrderAndInRange) {
    const std::size_t n = 5000;
    fill(n, [](std::size_t i) {
        std::string name = "CUSTOMER ";
        name += static_cast<char>('A' + i % 26);
        name += std::to_string(100000 + i);
        return name;
    });
    std::uint64_t last = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::uint64_t r = rank(std::string("CUSTOMER ") + c);
        EXPECT_GE(r, last) << c;   // ranks follow the key order
        EXPECT_LT(r, n);
        last = r;
    }
    // Of the 5000 keys 192 have the letter Z, so the exact rank of the last prefix is 4808; the
    // check asks only for more than 2500.
    EXPECT_GT(last, n / 2);
}

}  // namespace
}  // namespace qv::data::keyrank
