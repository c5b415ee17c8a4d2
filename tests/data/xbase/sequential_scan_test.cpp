#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

// A scan in record order is read from the table's mapping: what other handles write must show
// at the next step, not after some read-ahead runs out.
class XbaseScan : public XbaseTest {
protected:
    DATA4* a = nullptr;
    DATA4* b = nullptr;
    void SetUp() override {
        a = createCustomers();
        for (const char* n : {"r1", "r2", "r3"}) add(a, n, n, 1, 0, true);
        b = d4open(lib.c4, path("CUST.DBF"));
        ASSERT_NE(b, nullptr);
        d4tagSelectP(a, nullptr);
        d4tagSelectP(b, nullptr);
    }
};

TEST_F(XbaseScan, SeesWritesDeletionsAndAppendsOfOthersAtTheNextStep) {
    ASSERT_EQ(d4top(a), r4success);
    ASSERT_EQ(d4skip(a, 1), r4success);
    EXPECT_EQ(name(a), "r2");
    ASSERT_EQ(d4go(b, 3), r4success);
    f4assign(d4field(b, "NAME"), "fresh");
    d4delete(b);
    ASSERT_EQ(d4write(b, -1), r4success);
    ASSERT_EQ(add(b, "r4", "c4", 1, 0, true), r4success);
    ASSERT_EQ(add(b, "r5", "c5", 1, 0, true), r4success);

    ASSERT_EQ(d4skip(a, 1), r4success);
    EXPECT_EQ(name(a), "fresh");
    EXPECT_EQ(d4deleted(a), 1);
    ASSERT_EQ(d4skip(a, 1), r4success);
    EXPECT_EQ(name(a), "r4");
    EXPECT_EQ(d4deleted(a), 0);
    ASSERT_EQ(d4skip(a, 1), r4success);
    EXPECT_EQ(d4recNoLow(a), 5);
    EXPECT_EQ(d4skip(a, 1), r4eof);
    EXPECT_EQ(d4eof(a), 1);
}

TEST_F(XbaseScan, StepFromAChangedRecordWritesItFirst) {
    ASSERT_EQ(d4top(a), r4success);
    f4assign(d4field(a, "NAME"), "edited");
    ASSERT_EQ(d4skip(a, 1), r4success);
    EXPECT_EQ(name(a), "r2");
    EXPECT_EQ(d4changed(a, -1), 0);
    ASSERT_EQ(d4go(b, 1), r4success);
    EXPECT_EQ(name(b), "edited");
    // Back and forth again reads what is in the file, not a stale copy.
    ASSERT_EQ(d4skip(a, -1), r4success);
    EXPECT_EQ(name(a), "edited");
    ASSERT_EQ(d4skip(a, 1), r4success);
    EXPECT_EQ(d4bof(a), 0);
    EXPECT_EQ(name(a), "r2");
}

// Another program appending far past what the table had when it was opened: every record must
// still come from the file, however much it grew between two reads.
TEST_F(XbaseScan, TableThatGrewPastItsMappingIsReadWhole) {
    const std::vector<FIELD4INFO> fields = {{"TEXT", 'C', 250, 0}, {"NUM", 'N', 9, 0}};
    DATA4* t = d4create(lib.c4, path("WIDE.DBF"), fields, {});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(d4appendBlank(t), r4success);
    const int width = d4recWidthLow(t);
    const int fd = ::open(path("WIDE.DBF").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    std::uint8_t head[12];
    ASSERT_EQ(::pread(fd, head, sizeof head, 0), static_cast<ssize_t>(sizeof head));
    const long headerLength = head[8] | (head[9] << 8);
    long count = 1;
    // Grows the file by writing records and the count straight into it, as an outside writer.
    auto growTo = [&](long records) {
        std::string rows;
        for (long r = count + 1; r <= records; ++r) {
            char rec[512];
            std::snprintf(rec, sizeof rec, " %-250s%9ld", ("row" + std::to_string(r)).c_str(), r);
            rows.append(rec, static_cast<std::size_t>(width));
        }
        rows.push_back('\x1A');
        ASSERT_EQ(::pwrite(fd, rows.data(), rows.size(), headerLength + count * width), static_cast<ssize_t>(rows.size()));
        const std::uint8_t n[4] = {static_cast<std::uint8_t>(records), static_cast<std::uint8_t>(records >> 8),
                                   static_cast<std::uint8_t>(records >> 16), static_cast<std::uint8_t>(records >> 24)};
        ASSERT_EQ(::pwrite(fd, n, 4, 4), 4);
        count = records;
    };
    auto numAt = [&](long r) {
        EXPECT_EQ(d4go(t, r), r4success) << r;
        return static_cast<long>(f4double(d4field(t, "NUM")));
    };
    const long mb = (1 << 20) / width;
    growTo(3 * mb);
    EXPECT_EQ(numAt(3 * mb), 3 * mb);
    growTo(6 * mb);
    EXPECT_EQ(numAt(3 * mb + 100), 3 * mb + 100);
    EXPECT_EQ(numAt(5 * mb), 5 * mb);
    EXPECT_EQ(numAt(6 * mb), 6 * mb);
    growTo(13 * mb);
    long expect = 2, bad = 0;
    ASSERT_EQ(d4go(t, 1), r4success);
    for (int rc = d4skip(t, 1); rc == r4success; rc = d4skip(t, 1), ++expect) bad += static_cast<long>(f4double(d4field(t, "NUM"))) != expect;
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(expect, 13 * mb + 1);
    ::close(fd);
}

}  // namespace
}  // namespace qv::data::xbase::test
