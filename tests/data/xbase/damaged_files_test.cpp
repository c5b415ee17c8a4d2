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

}  // namespace
}  // namespace qv::data::xbase::test
