// EXPORT and IMPORT in their five layouts, compiled by qvcompile and run by qv7runtime
// --batch; the dBASE tables written are read back by an outside reader.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <tuple>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {
namespace {

using data::DictFieldDef;
using data::DictFileDef;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

DictFileDef file(const std::string& buff, const std::string& name, bool xbase, std::vector<DictFieldDef> fields) {
    DictFileDef f;
    f.buffName = buff;
    f.fileName = name;
    f.compCode = xbase ? "C  " : "B01";
    f.recType = xbase ? 'C' : 'B';
    f.fields = std::move(fields);
    f.segments = {{.keyName = buff + "KEY", .keyNum = 1, .field = f.fields[0].name, .unique = true}};
    return f;
}

data::DictionaryContent exportFiles() {
    data::DictionaryContent c;
    // The short file: an alpha field of size 5 and a number of size 4.
    c.files.push_back(file("EXS", "SHORT", false, {{.name = "EXNAME", .type = 'A', .size = 5},
                                                    {.name = "EXNUM", .type = 'N', .size = 4}}));
    // One shape of record in a keyed file and in two xBase tables.
    for (const auto& [buff, name, xbase] :
         {std::tuple{"RTK", "RTKEYED", false}, std::tuple{"RTX", "RTTABLE", true}, std::tuple{"RTY", "RTCOPY", true}})
        c.files.push_back(file(buff, name, xbase,
                               {{.name = std::string(buff) + "NO", .type = 'A', .size = 4},
                                {.name = std::string(buff) + "NAME", .type = 'A', .size = 12},
                                {.name = std::string(buff) + "AMT", .type = 'N', .size = 9, .dec = 2},
                                {.name = std::string(buff) + "DATE", .type = 'D', .size = xbase ? 8 : 10},
                                {.name = std::string(buff) + "OK", .type = 'L', .size = 1}}));
    return c;
}

class ExportImport : public ::testing::Test {
protected:
    ExportImport() { inst.describe(exportFiles()); }
    // status: 3 for a run whose warnings are part of what it shows.
    void run(const std::string& name, const std::string& body, int status = 0) {
        const auto r = inst.compileAndRun(name, "DEFINE H, H2, CNT, I TYPE R\nDEFINE OK TYPE L\nTRACE START \"" + name + ".LOG\"\n" +
                                                    body + "TRACE STOP\nQUIT\n");
        EXPECT_EQ(r.exitCode, status) << describe(r);
        lastErr = r.err + r.out;
    }
    std::string bytes(const std::string& name) { return inst.dir().empty() ? "" : readAll(inst.path(name)); }
    static std::string readAll(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Three records AB / 12 in the short file (keys differ only after the shown width).
    std::string fillShort(int n) {
        std::string s = "OPENV \"SHORT\" FNUM H\n";
        for (int i = 0; i < n; ++i) s += "EXNAME = \"AB\"\nEXNUM = 12\nSAVE @H NOCNF\n";
        return s;
    }
    Installation inst;
    std::string lastErr;
};

std::string le16(int v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }

// The short file has one unique key on EXNAME: one record, exported three ways at once.
TEST_F(ExportImport, EachTextLayoutWritesItsBytes) {
    run("LAYOUTS", fillShort(1) + R"(FINDV F FNUM H KEY EXSKEY
EXPORT EXNAME,EXNUM TO "OUT.L" FILE @H KEY EXSKEY TYPE "L"
EXPORT EXNAME,EXNUM TO "OUT.F" FILE @H KEY EXSKEY TYPE "F"
EXPORT EXNAME,EXNUM TO "OUT.X" FILE @H KEY EXSKEY TYPE "X"
EXPORT EXNAME,EXNUM TO "OUT.S" FILE @H KEY EXSKEY TYPE "S"
EXPORT EXNAME,EXNUM TO "OUT.T" FILE @H KEY EXSKEY TYPE "L" DLM ";"
EXPORT EXNAME,EXNUM TO "OUT.Q" FILE @H KEY EXSKEY TYPE "Q"
EXPORT EXNAME,EXNUM TO "OUT.I" FILE @H KEY EXSKEY TYPE "I"
)", 3);
    EXPECT_EQ(bytes("OUT.L"), "\"AB\",12\r\n");
    EXPECT_EQ(bytes("OUT.F"), "AB     12\r\n");
    EXPECT_EQ(bytes("OUT.X"), "AB   \r\n  12\r\n");
    EXPECT_EQ(bytes("OUT.S"), "AB12\r\n");
    EXPECT_EQ(bytes("OUT.T"), "AB;12\r\n");
    EXPECT_FALSE(std::filesystem::exists(inst.path("OUT.Q")));
    EXPECT_FALSE(std::filesystem::exists(inst.path("OUT.I")));
    const auto log = inst.logLines("LAYOUTS.LOG");
    ASSERT_EQ(log.size(), 2u) << lastErr;
    EXPECT_NE(log[0].find("*** ERROR ***"), std::string::npos);
    EXPECT_NE(log[0], log[1]);  // 143 for an unknown letter, 408 for I
}

// The table's header, descriptors and records, byte for byte (the date is the day's).
TEST_F(ExportImport, TableLayoutWritesTheHeaderAndAppendsWithTheCount) {
    // Unique EXNAME: three records differ in their fourth letter, cut by nothing.
    std::string fill = "OPENV \"SHORT\" FNUM H\n";
    for (const char* n : {"AB", "AC", "AD", "AE", "AF"}) fill += std::string("EXNAME = \"") + n + "\"\nEXNUM = 12\nSAVE @H NOCNF\n";
    const std::time_t before = std::time(nullptr);
    run("TABLE", fill + R"(EXPORT EXNAME,EXNUM TO "OUT.DBF" FILE @H KEY EXSKEY TYPE "D" SCOPE F 3
EXPORT EXNAME,EXNUM TO "FIVE.DBF" FILE @H KEY EXSKEY TYPE "D"
EXPORT EXNAME,EXNUM TO "FIVE.DBF" FILE @H KEY EXSKEY TYPE "D" APND "Y" SCOPE F 3
)");
    const std::string got = bytes("OUT.DBF");
    ASSERT_EQ(got.size(), 97u + 3 * 10) << lastErr;
    std::string header(32, '\0');
    header[0] = 3;
    header.replace(4, 4, std::string{3, 0, 0, 0});
    header.replace(8, 2, le16(97));
    header.replace(10, 2, le16(10));
    std::string d1(32, '\0'), d2(32, '\0');
    d1.replace(0, 10, "EXNAME    ");
    d1[11] = 'C';
    d1.replace(12, 2, le16(1));
    d1[16] = 5;
    d2.replace(0, 10, "EXNUM     ");
    d2[11] = 'N';
    d2.replace(12, 2, le16(6));
    d2[16] = 4;
    std::string expected = header + d1 + d2 + "\r" + " AB     12" + " AC     12" + " AD     12";
    expected.replace(1, 3, got.substr(1, 3));
    EXPECT_EQ(got, expected);
    std::tm tm{};
    localtime_r(&before, &tm);
    const std::time_t after = std::time(nullptr);
    std::tm tm2{};
    localtime_r(&after, &tm2);
    const bool today = (got[1] == tm.tm_year && got[2] == tm.tm_mon + 1 && got[3] == tm.tm_mday) ||
                       (got[1] == tm2.tm_year && got[2] == tm2.tm_mon + 1 && got[3] == tm2.tm_mday);
    EXPECT_TRUE(today);
    // Five records, then three appended: the count says eight and the records follow on.
    const std::string five = bytes("FIVE.DBF");
    ASSERT_EQ(five.size(), 97u + 8 * 10) << lastErr;
    EXPECT_EQ(five.substr(4, 4), (std::string{8, 0, 0, 0}));
    EXPECT_EQ(five.substr(97 + 50, 30), " AB     12 AC     12 AD     12");
}

// Lines of delimited files into arrays: quoted commas, a TAB delimiter, empty values and a
// line that starts with its delimiter.
TEST_F(ExportImport, DelimitedLinesGiveTheirValues) {
    inst.describe(exportFiles());
    const std::map<std::string, std::string> files{
        {"COMMA.TXT", "\"A,B\",7\r\n\"\",3.5\r\n,12\r\nXY\r\n  pad  ,-1.25\r\n"},
        {"TAB.TXT", "A B\t4.25\r\n\"Q\"\t1\r\n\t2\r\n"},
        {"SEMI.TXT", ";CD;8\r\nEF;9\r\n"}};
    for (const auto& [n, text] : files) {
        std::ofstream(inst.path(n), std::ios::binary) << text;
    }
    const std::string show = "I = 1\nWHILE I <= CNT\n  TRACE WRITE \"[\" + NAMES[I] + \"]\"\n  TRACE WRITE VALS[I]\n"
                             "  INC I\nENDW\n";
    run("DELIM", "DEFINE NAMES TYPE A SIZE 6 ARRAY 9\nDEFINE VALS TYPE N SIZE 8 DEC 2 ARRAY 9\n"
                 "IMPORT NAMES,VALS FROM \"COMMA.TXT\" TYPE \"L\" MEM MAXA 9 CNTR CNT\n" + show +
                 "IMPORT NAMES,VALS FROM \"TAB.TXT\" TYPE \"L\" DLM \"\t\" MEM MAXA 9 CNTR CNT\n" + show +
                 "IMPORT NAMES,VALS FROM \"SEMI.TXT\" TYPE \"L\" DLM \";\" MEM MAXA 9 CNTR CNT\n" + show);
    const std::vector<std::string> expected{
        "[A,B   ]", "7.00", "[      ]", "3.50", "[      ]", "12.00", "[XY    ]", "0.00", "[  pad ]", "-1.25",
        "[A B   ]", "4.25", "[\"Q\"   ]", "1.00", "[      ]", "2.00",
        "[CD    ]", "8.00", "[EF    ]", "9.00"};
    EXPECT_EQ(inst.logLines("DELIM.LOG"), expected) << lastErr;
}

// Values in memory: EXPORT writes NUM elements, IMPORT fills at most the arrays' size.
TEST_F(ExportImport, ArraysInMemoryGoOutAndComeBackBoundedByTheirSize) {
    run("MEMX", R"(DEFINE NAMES TYPE A SIZE 4 ARRAY 3
DEFINE VALS TYPE N SIZE 5 DEC 1 ARRAY 3
NAMES[1] = "one"
VALS[1] = 1.5
NAMES[2] = "two"
VALS[2] = -2
NAMES[3] = "six"
VALS[3] = 6
EXPORT NAMES,VALS TO "MEM.L" TYPE "L" MEM NUM 3 FOR CNT <> 2 CNTR CNT
EXPORT NAMES,VALS TO "MEM.L" TYPE "L" MEM NUM 3 APND "Y" CNTR CNT
NAMES[1] = ""
IMPORT NAMES,VALS FROM "MEM.L" TYPE "L" MEM MAXA 9 CNTR CNT
TRACE WRITE CNT
TRACE WRITE NAMES[3]
TRACE WRITE VALS[3]
)", 3);
    EXPECT_EQ(bytes("MEM.L"), "\"one\",1.5\r\n\"six\",6.0\r\n\"one\",1.5\r\n\"two\",-2.0\r\n\"six\",6.0\r\n");
    EXPECT_EQ(inst.logLines("MEMX.LOG"),
              (std::vector<std::string>{"*** ERROR *** The array element number is out of range: NAMES", "3", "one",
                                        "1.5"}))
        << lastErr;
}

const char* kRoundTripFill = R"(OPENV "RTKEYED" FNUM H
RTKNO = "R001"
RTKNAME = "Caf)" "\xE9" R"( M)" "\xFC" R"(ller"
RTKAMT = -12.5
RTKDATE = CTOD("02/29/2024")
RTKOK = 1
SAVE @H NOCNF
RTKNO = "R002"
RTKNAME = "Plain"
RTKAMT = 1234.56
RTKDATE = CTOD("12/31/1899")
RTKOK = 0
SAVE @H NOCNF
)";

// Keyed file to a layout, into a table, from the table to the same layout again: the same
// bytes; the table then holds the values, as an outside reader sees them too.
TEST_F(ExportImport, RoundTripsThroughEveryLayoutKeepValues) {
    std::string body = kRoundTripFill;
    body += "OPENV \"RTTABLE.DBF\" FNUM H2\n";
    for (const char* t : {"D", "F", "L", "X"}) {
        const std::string l = t;
        body += "EXPORT RTKNO,RTKNAME,RTKAMT,RTKDATE,RTKOK TO \"K." + l + "\" FILE @H KEY RTKKEY TYPE \"" + l + "\"\n" +
                "DALL @H2 KEY RTXKEY\nOK = PACK_DBF(H2)\n" +
                "IMPORT RTXNO,RTXNAME,RTXAMT,RTXDATE,RTXOK FROM \"K." + l + "\" TO @H2 TYPE \"" + l + "\" CNTR CNT\n" +
                "TRACE WRITE CNT\n" +
                "EXPORT RTXNO,RTXNAME,RTXAMT,RTXDATE,RTXOK TO \"X." + l + "\" FILE @H2 KEY RTXKEY TYPE \"" + l + "\"\n";
    }
    body += "FINDV F FNUM H2 KEY RTXKEY\nTRACE WRITE RTXNAME\nTRACE WRITE RTXAMT\nTRACE WRITE DTOC(RTXDATE)\n"
            "TRACE WRITE RTXOK\nFINDV N FNUM H2\nTRACE WRITE RTXAMT\nTRACE WRITE RTXOK\n";
    run("ROUND", body);
    EXPECT_EQ(inst.logLines("ROUND.LOG"),
              (std::vector<std::string>{"2", "2", "2", "2", "Caf\xE9 M\xFCller", "-12.50", "02/29/24", ".T.", "1234.56",
                                        ".F."}))
        << lastErr;
    for (const char* t : {"F", "L", "X"}) EXPECT_EQ(bytes(std::string("K.") + t), bytes(std::string("X.") + t)) << t;
    // The tables differ in their column names only.
    const std::string k = bytes("K.D"), x = bytes("X.D");
    ASSERT_EQ(k.size(), 193u + 2 * 35);
    EXPECT_EQ(k.substr(4, 28), x.substr(4, 28));
    EXPECT_EQ(k.substr(192), x.substr(192));
    EXPECT_EQ(k.substr(193), " R001Caf\xE9 M\xFCller    -12.5020240229T R002Plain         1234.5618991231F");
    EXPECT_EQ(bytes("K.L"), "\"R001\",\"Caf\xE9 M\xFCller\",-12.50,20240229,True\r\n"
                            "\"R002\",\"Plain\",1234.56,18991231,False\r\n");
    // The outside reader.
    std::filesystem::copy_file(inst.path("K.D"), inst.path("K.DBF"));
    ProcessOptions o;
    o.workDir = inst.dir();
    const auto r = runProcess({"/usr/bin/python3", READ_DBF_PY, inst.path("K.DBF").string()}, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "RTKNO|RTKNAME|RTKAMT|RTKDATE|RTKOK\n"
                     "'R001'|'Caf\xC3\xA9 M\xC3\xBCller'|-12.5|2024-02-29|True\n"
                     "'R002'|'Plain'|1234.56|1899-12-31|False\n");
}

// An import into a file with a unique key skips the lines whose key is there already, on a
// keyed file and on a table alike; an export appended to a file in use keeps what it held.
TEST_F(ExportImport, DuplicateKeysAreSkippedOnBothBackEnds) {
    std::ofstream(inst.path("IN.TXT"), std::ios::binary) << "\"R001\",\"one\"\r\n\"R001\",\"again\"\r\n\"R002\",\"two\"\r\n";
    run("DUPS", R"(OPENV "RTKEYED" FNUM H
OPENV "RTTABLE.DBF" FNUM H2
IMPORT RTKNO,RTKNAME FROM "IN.TXT" TO @H TYPE "L" CNTR CNT
TRACE WRITE CNT
IMPORT RTXNO,RTXNAME FROM "IN.TXT" TO @H2 TYPE "L" CNTR CNT
TRACE WRITE CNT
EXPORT RTKNO,RTKNAME TO "IN.TXT" FILE @H KEY RTKKEY TYPE "L" APND "Y"
FINDV F FNUM H KEY RTKKEY
TRACE WRITE RTKNAME
FINDV N FNUM H
TRACE WRITE RTKNAME
FINDV F FNUM H2 KEY RTXKEY
TRACE WRITE RTXNAME
FINDV N FNUM H2
TRACE WRITE RTXNAME
)");
    EXPECT_EQ(inst.logLines("DUPS.LOG"), (std::vector<std::string>{"3", "3", "one", "two", "one", "two"})) << lastErr;
    EXPECT_EQ(bytes("IN.TXT"), "\"R001\",\"one\"\r\n\"R001\",\"again\"\r\n\"R002\",\"two\"\r\n"
                               "\"R001\",\"one\"\r\n\"R002\",\"two\"\r\n");
}

// A table too short for its header, or whose records have no length, is refused with the
// reading error naming the file: nothing is taken and the counter keeps its value.
TEST_F(ExportImport, DamagedTableIsRefusedWithTheReadingError) {
    std::string zeroLength(33, '\0');
    zeroLength[0] = 3;
    zeroLength.replace(4, 4, std::string{1, 0, 0, 0});
    zeroLength.replace(8, 2, le16(33));
    zeroLength[32] = '\r';
    zeroLength += " ABCDE";
    const std::map<std::string, std::string> files{{"SHORT.DBF", std::string("\x03\x7c\x05\x11", 4) + "ABCDEFGH"},
                                                   {"EMPTY.DBF", ""},
                                                   {"ZERO.DBF", zeroLength}};
    std::string body = "DEFINE NAMES TYPE A SIZE 5 ARRAY 3\nCNT = 7\n";
    for (const auto& [n, content] : files) {
        std::ofstream(inst.path(n), std::ios::binary) << content;
        body += "IMPORT NAMES FROM \"" + n + "\" TYPE \"D\" MEM MAXA 3 CNTR CNT\nTRACE WRITE CNT\n";
    }
    run("DAMAGED", body, 3);
    const auto log = inst.logLines("DAMAGED.LOG");
    ASSERT_EQ(log.size(), 6u) << lastErr;
    std::size_t i = 0;
    for (const auto& [n, content] : files) {
        EXPECT_EQ(log[i], "*** ERROR *** An error occurred while reading the import file " + n) << lastErr;
        EXPECT_EQ(log[i + 1], "7");
        i += 2;
    }
}

}  // namespace
}  // namespace qv::test
