/*
 * Writes memos of chosen sizes to the customer table and reads them back after a reopen and after
 * compressing the memo file; the last test packs deleted records out of the table. Contents differ
 * by record or by round, so reading a neighbour's memo or an older version fails the comparison.
 */
#include <random>

#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

using XbaseMemos = XbaseTest;

// The same length and seed give the same bytes again, so a test can rebuild the expected memo
// instead of keeping it. Values run from 0 to 255, zero bytes included.
std::string binary(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

TEST_F(XbaseMemos, RoundTripsAtBlockEdgesAndLarge) {
    DATA4* d = createCustomers();
    const std::vector<std::size_t> sizes = {0, 1, 511, 512, 513, 5 * 1024 * 1024};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        d4appendStart(d, 0);
        d4blank(d);
        // Blank cities would collide in the unique city tag, so each record gets its own.
        f4assign(d4field(d, "CITY"), "C" + std::to_string(i));
        ASSERT_EQ(f4memoAssign(d4field(d, "NOTE"), binary(sizes[i], static_cast<unsigned>(i))), r4success);
        ASSERT_EQ(d4append(d), r4success) << sizes[i];
    }
    d4close(d);
    d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        ASSERT_EQ(d4go(d, static_cast<long>(i + 1)), r4success);
        EXPECT_EQ(f4memoLen(d4field(d, "NOTE")), static_cast<long>(sizes[i]));
        // Compared inside EXPECT_TRUE so that a failure prints the size, not megabytes of raw
        // bytes.
        EXPECT_TRUE(f4memoStr(d4field(d, "NOTE")) == binary(sizes[i], static_cast<unsigned>(i))) << sizes[i];
    }
}

TEST_F(XbaseMemos, ReplacingAMemoKeepsOthersAndCompressReclaimsSpace) {
    DATA4* d = createCustomers();
    for (int i = 0; i < 3; ++i) {
        d4appendStart(d, 0);
        d4blank(d);
        f4assign(d4field(d, "CITY"), "C" + std::to_string(i));
        f4memoAssign(d4field(d, "NOTE"), std::string(2000, static_cast<char>('a' + i)));
        ASSERT_EQ(d4append(d), r4success);
    }
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(d4go(d, 2), r4success);
        // Each round replaces the memo of record 2, so only the last text, 3000 times '4', may be
        // left after compressing.
        f4memoAssign(d4field(d, "NOTE"), std::string(3000, static_cast<char>('0' + round)));
        ASSERT_EQ(d4write(d, -1), r4success);
    }
    ASSERT_EQ(d4go(d, 3), r4success);
    f4memoAssign(d4field(d, "NOTE"), "");
    ASSERT_EQ(d4write(d, -1), r4success);
    const auto before = std::filesystem::file_size(path("CUST.DBT"));
    ASSERT_EQ(d4memoCompress(d), r4success);
    EXPECT_LT(std::filesystem::file_size(path("CUST.DBT")), before);
    ASSERT_EQ(d4go(d, 1), r4success);
    EXPECT_EQ(f4memoStr(d4field(d, "NOTE")), std::string(2000, 'a'));
    ASSERT_EQ(d4go(d, 2), r4success);
    EXPECT_EQ(f4memoStr(d4field(d, "NOTE")), std::string(3000, '4'));
    ASSERT_EQ(d4go(d, 3), r4success);
    EXPECT_EQ(f4memoLen(d4field(d, "NOTE")), 0);
    EXPECT_EQ(std::filesystem::exists(path("CUST.$MC")), false);
}

TEST_F(XbaseMemos, PackDropsDeletedRecordsAndNeedsExclusiveUse) {
    DATA4* d = createCustomers();
    for (const char* n : {"a", "b", "c", "d"}) add(d, n, n, 1, 0, true);
    ASSERT_EQ(d4go(d, 2), r4success);
    d4delete(d);
    ASSERT_EQ(d4go(d, 4), r4success);
    d4delete(d);
    ASSERT_EQ(d4flush(d), r4success);

    DATA4* other = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(other, nullptr);
    // Refused while a second handle has the table open, and nothing is dropped: deleted records
    // still count, so the total stays 4.
    EXPECT_EQ(d4pack(d), e4exclusive);
    EXPECT_EQ(d4recCountDo(d), 4);
    d4close(other);

    ASSERT_EQ(d4pack(d), r4success);
    EXPECT_EQ(d4recCountDo(d), 2);
    EXPECT_EQ(walk(d), (std::vector<std::string>{"a", "c"}));
    d4tagSelectP(d, tagNamed(d, "CITYU"));
    EXPECT_EQ(d4seek(d, "c"), r4success);
    // c was record 3 and moves up to 2, so the tag must hold the new number. Nothing sorts at or
    // after the dropped d, hence r4eof rather than r4after.
    EXPECT_EQ(d4recNoLow(d), 2);
    EXPECT_EQ(d4seek(d, "d"), r4eof);
    // Still usable after the file under it was replaced.
    EXPECT_EQ(add(d, "e", "e", 1, 0, true), r4success);
    EXPECT_EQ(d4recCountDo(d), 3);
}

}  // namespace
}  // namespace qv::data::xbase::test
