// Tables that other programs write and read: an independent reader checks our files, and a
// fixture from an independent writer (outside/write_fixture.py) is read here.
#include <cstdio>
#include <filesystem>

#include "data/xbase/julian_date.h"
#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

using XbaseOutsideFiles = XbaseTest;

// Two lowercase digits per byte, the form in which the reader prints memos: "x" becomes 78. The
// loop variable is unsigned so that bytes from 0x80 up do not give a negative index.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Returns what the script prints. Its error output is joined in, so a Python failure shows up in
// the test's comparison instead of passing as an empty result. The single quotes keep paths with
// spaces whole.
std::string runReader(const std::string& table) {
    const std::string script = std::string(QV_SOURCE_DIR) + "/tests/data/xbase/outside/read_dbf.py";
    FILE* p = popen(("python3 '" + script + "' '" + table + "' 2>&1").c_str(), "r");
    if (!p) return "cannot run python3";
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

TEST_F(XbaseOutsideFiles, OurTableReadsRightInAnIndependentReader) {
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    DATA4* d = createCustomers();
    std::string binary;
    // As 7 is odd, the first 256 bytes take every value once, 0 and 0x1A among them; 513 is one
    // byte past a 512-byte edge.
    for (int i = 0; i < 513; ++i) binary.push_back(static_cast<char>(i * 7));
    add(d, "Smith", "Boston", 12.5, julianFromYmd(1999, 12, 31), true);
    // add leaves the new record current, so the memo and the write that follows go to it.
    f4memoAssign(d4field(d, "NOTE"), binary);
    ASSERT_EQ(d4write(d, -1), r4success);
    add(d, "Gone", "Denver", -3.25, 0, false);
    d4delete(d);
    f4memoAssign(d4field(d, "NOTE"), "x");
    ASSERT_EQ(d4write(d, -1), r4success);
    add(d, "\xC4rger", "Ulm", 0, julianFromYmd(2024, 2, 29), true);
    // Closed before the other program reads the files, so that it sees the finished table.
    d4close(d);

    // One line per record, deleted ones included, starting with the deletion mark. A due date of 0
    // is an empty date, and the single byte 0xC4 comes back from the reader as UTF-8, C3 84.
    const std::string expected =
        " |NAME=Smith|CITY=Boston|QTY=12.5|DUE=1999-12-31|OK=T|NOTE=" + hex(binary) + "\n" +
        "*|NAME=Gone|CITY=Denver|QTY=-3.25|DUE=|OK=F|NOTE=78\n" +
        " |NAME=\xC3\x84rger|CITY=Ulm|QTY=0.0|DUE=2024-02-29|OK=T|NOTE=\n";
    EXPECT_EQ(runReader(path("CUST.DBF")), expected);
}

TEST_F(XbaseOutsideFiles, TableFromAnIndependentWriterReadsRightHere) {
    const std::filesystem::path fixtures = std::filesystem::path(QV_SOURCE_DIR) / "tests/data/xbase/fixtures";
    // The test writes to the table, so it works on copies; the memo file has to lie beside the
    // table.
    for (const char* f : {"OUTSIDE.DBF", "OUTSIDE.DBT"}) std::filesystem::copy_file(fixtures / f, dir.path() / f);
    DATA4* d = d4open(lib.c4, path("OUTSIDE.DBF"));
    ASSERT_NE(d, nullptr) << code4errorCode(lib.c4);
    ASSERT_EQ(d4recCountDo(d), 4);
    // No index was copied, so the table opens without tags.
    EXPECT_EQ(d4tagDefault(d), nullptr);
    struct Row { bool deleted; const char* name; double amount; long born; bool active; std::string notes; };
    // Text is expected here as the raw bytes of the file, so 0xFC stays one byte. The 600-byte
    // memo is longer than one 512-byte block.
    const Row rows[] = {
        {false, "M\xFCller", 1234.5, julianFromYmd(1970, 1, 1), true, "first memo"},
        {true, "Deleted", -7.25, julianFromYmd(2000, 12, 31), false, ""},
        {false, "Plain", 0, 0, false, std::string(600, 'x')},
        {false, "Last", 99999.99, julianFromYmd(2024, 2, 29), true, ""},
    };
    for (long r = 1; r <= 4; ++r) {
        const Row& row = rows[r - 1];
        ASSERT_EQ(d4go(d, r), r4success);
        EXPECT_EQ(d4deleted(d) != 0, row.deleted) << r;
        EXPECT_EQ(trimmed(f4str(d4field(d, "NAME"))), row.name) << r;
        EXPECT_DOUBLE_EQ(f4double(d4field(d, "AMOUNT")), row.amount) << r;
        EXPECT_EQ(f4int(d4field(d, "BORN")), row.born) << r;
        EXPECT_EQ(f4double(d4field(d, "ACTIVE")) != 0, row.active) << r;
        EXPECT_EQ(f4memoStr(d4field(d, "NOTES")), row.notes) << r;
    }
    // Written here in its own memo layout, still read back.
    ASSERT_EQ(d4go(d, 4), r4success);
    // Record 4 had no memo until now, so this write gives it its first.
    f4memoAssign(d4field(d, "NOTES"), "added here");
    ASSERT_EQ(d4write(d, -1), r4success);
    d4close(d);
    d = d4open(lib.c4, path("OUTSIDE.DBF"));
    d4go(d, 4);
    EXPECT_EQ(f4memoStr(d4field(d, "NOTES")), "added here");
}

}  // namespace
}  // namespace qv::data::xbase::test
