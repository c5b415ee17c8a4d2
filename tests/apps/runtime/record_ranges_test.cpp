// Programs that walk record ranges (RDA, WRTA, REPL, DALL, SCAN) and follow relations,
// compiled by qvcompile and run by qv7runtime --batch on a keyed file and on an xBase table.
#include "data/xbase/server_tables.h"
#include "data/xbase/table_library.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <algorithm>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {
namespace {

using data::DictFieldDef;
using data::DictFileDef;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// The same file on both back ends: ten records A01..A05, B01..B05 with quantities 1..10.
struct Backend {
    const char* label;
    const char* file;   // as OPENV names it
    const char* prefix; // of its field and key names
};
const Backend kKeyed{"Keyed", "ITEMS", "ITM"};
const Backend kXbase{"Xbase", "STOCK.DBF", "STK"};

const std::vector<std::string> kKeys{"A01", "A02", "A03", "A04", "A05", "B01", "B02", "B03", "B04", "B05"};

data::DictionaryContent rangeFiles() {
    data::DictionaryContent c;
    DictFileDef items;
    items.buffName = "ITM";
    items.fileName = "ITEMS";
    items.compCode = "B01";
    items.recType = 'B';
    items.fields = {{.name = "ITMNO", .type = 'A', .size = 4},
                    {.name = "ITMNAME", .type = 'A', .size = 12},
                    {.name = "ITMQTY", .type = 'R', .size = 10}};
    items.segments = {{.keyName = "ITMKEY", .keyNum = 1, .field = "ITMNO", .unique = true}};
    c.files.push_back(items);
    DictFileDef stock;
    stock.buffName = "STK";
    stock.fileName = "STOCK";
    stock.compCode = "C  ";
    stock.recType = 'C';
    stock.fields = {{.name = "STKNO", .type = 'A', .size = 4},
                    {.name = "STKNAME", .type = 'A', .size = 12},
                    {.name = "STKQTY", .type = 'N', .size = 6}};
    stock.segments = {{.keyName = "STKKEY", .keyNum = 1, .field = "STKNO", .unique = true}};
    c.files.push_back(stock);
    // Master and slave for the relations: orders point at items by number.
    DictFileDef lines;
    lines.buffName = "LIN";
    lines.fileName = "LINES";
    lines.compCode = "B01";
    lines.recType = 'B';
    lines.fields = {{.name = "LINNO", .type = 'A', .size = 4}, {.name = "LINITEM", .type = 'A', .size = 4}};
    lines.segments = {{.keyName = "LINKEY", .keyNum = 1, .field = "LINNO", .unique = true}};
    c.files.push_back(lines);
    return c;
}

// $F file, $K key, $NO, $NAME, $QTY fields of the back end.
std::string forBackend(std::string text, const Backend& b) {
    const std::string p = b.prefix;
    const std::pair<std::string, std::string> subs[] = {
        {"$NAME", p + "NAME"}, {"$QTY", p + "QTY"}, {"$NO", p + "NO"}, {"$K", p + "KEY"}, {"$F", b.file}};
    for (const auto& [from, to] : subs)
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

class RangeRun : public ::testing::TestWithParam<Backend> {
protected:
    RangeRun() {
        inst.describe(rangeFiles());
        std::string fill = "DEFINE H TYPE R\nOPENV \"$F\" FNUM H\n";
        for (std::size_t i = 0; i < kKeys.size(); ++i)
            fill += "$NO = \"" + kKeys[i] + "\"\n$NAME = \"Item " + kKeys[i] + "\"\n$QTY = " + std::to_string(i + 1) +
                    "\nSAVE @H NOCNF\n";
        fill += "CLOSE @H\nQUIT\n";
        const auto r = inst.compileAndRun("FILL", forBackend(fill, GetParam()));
        EXPECT_EQ(r.exitCode, 0) << describe(r);
    }
    // status: 3 for a run whose warnings are part of what it shows.
    std::vector<std::string> runLog(const std::string& name, const std::string& body, int status = 0) {
        const std::string source = "DEFINE H, I, CNT TYPE R\nDEFINE NO TYPE A SIZE 4 ARRAY 12\n"
                                   "DEFINE QT TYPE R ARRAY 12\nTRACE START \"" +
                                   name + ".LOG\"\nOPENV \"$F\" FNUM H\n" + body + "TRACE STOP\nQUIT\n";
        const auto r = inst.compileAndRun(name, forBackend(source, GetParam()));
        EXPECT_EQ(r.exitCode, status) << describe(r);
        lastErr = r.err + r.out;
        return inst.logLines(name + ".LOG");
    }
    Installation inst;
    std::string lastErr;
};

const char* kShowArrays =
    "TRACE WRITE CNT\nI = 1\nWHILE I <= CNT\n  TRACE WRITE NO[I]\n  TRACE WRITE QT[I]\n  INC I\nENDW\n";

// The lines of each case, cut at the "--" marks.
std::vector<std::vector<std::string>> byCase(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> cases;
    for (const auto& l : lines) {
        if (l == "--") cases.emplace_back();
        else if (!cases.empty()) cases.back().push_back(l);
    }
    return cases;
}

// Expected: the count, then each record's number and quantity.
std::vector<std::string> countAndRecords(const std::vector<std::string>& keys) {
    std::vector<std::string> out{std::to_string(keys.size())};
    for (const auto& k : keys) {
        out.push_back(k);
        out.push_back(std::to_string(std::find(kKeys.begin(), kKeys.end(), k) - kKeys.begin() + 1));
    }
    return out;
}

struct ScopeCase {
    const char* before;   // a find that makes a record current first
    const char* options;  // RDA options after KEY
    std::vector<std::string> keys;
};

TEST_P(RangeRun, RdaTakesTheRangeItsOptionsName) {
    const std::string findA04 = "$NO = \"A04\"\nFINDV M FNUM H KEY $K\n";
    const std::vector<ScopeCase> cases{
        {"", "", kKeys},
        {"", "SCOPE F 3", {"A01", "A02", "A03"}},
        {"", "START \"B\"", {"B01", "B02", "B03", "B04", "B05"}},
        {"", "START \"A03\" SCOPE F 2", {"A03", "A04"}},
        {"", "START \"A035\"", {"A04", "A05", "B01", "B02", "B03", "B04", "B05"}},
        {"", "START \"Z\"", {}},
        {"", "FOR $QTY > 7", {"B03", "B04", "B05"}},
        {"", "WHILE $QTY < 4", {"A01", "A02", "A03"}},
        {"", "START \"A02\" WHILE $QTY < 5 FOR $QTY <> 3", {"A02", "A04"}},
        {findA04.c_str(), "SCOPE R", {"A04", "A05", "B01", "B02", "B03", "B04", "B05"}},
        {findA04.c_str(), "SCOPE N 3", {"A04", "A05", "B01"}},
        {"", "SCOPE N 2", {"A01", "A02"}},
        {"", "SCOPE F 0", kKeys},
    };
    // One program runs every case on the file opened afresh, each case's lines after a mark.
    std::string body;
    for (const ScopeCase& c : cases)
        body += "CLOSE @H\nOPENV \"$F\" FNUM H\nTRACE WRITE \"--\"\n" + std::string(c.before) +
                "RDA $NO,$QTY TO NO,QT FILE @H KEY $K " + c.options + " CNTR CNT\n" + kShowArrays;
    const auto got = byCase(runLog("RDA", body));
    ASSERT_EQ(got.size(), cases.size()) << lastErr;
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(got[i], countAndRecords(cases[i].keys)) << cases[i].before << cases[i].options << "\n" << lastErr;
}

// More records than elements: the array is filled, the walk stops with a warning.
TEST_P(RangeRun, RdaStopsAtTheEndOfTheArray) {
    const auto lines = runLog("RDAFULL", "DEFINE FEW TYPE A SIZE 4 ARRAY 3\nRDA $NO TO FEW FILE @H KEY $K CNTR CNT\n"
                                         "TRACE WRITE CNT\nTRACE WRITE FEW[3]\n", 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"*** ERROR *** The array element number is out of range: FEW", "3",
                                                "A03"}))
        << lastErr;
}

struct ScanCase {
    const char* before;
    const char* options;
    std::vector<std::string> keys;
};

TEST_P(RangeRun, ScanRunsItsBlockOverTheRange) {
    const std::string findA02 = "$NO = \"A02\"\nFINDV M FNUM H KEY $K\n";
    const std::vector<ScanCase> cases{
        {"", "SCOPE F 2", {"A01", "A02", "A03"}},  // the first record is not counted
        {findA02.c_str(), "SCOPE N 2", {"A02", "A03", "A04"}},
        {"", "START \"B03\"", {"B03", "B04", "B05"}},
        {"", "REV START \"A\" WHILE $QTY <= 5", {"A05", "A04", "A03", "A02", "A01"}},
        {"", "REV SCOPE F 1", {"B05", "B04"}},
        {"", "FOR $QTY > 8", {"B04", "B05"}},
        {"", "WHILE $QTY < 3", {"A01", "A02"}},
        {"", "START \"C\"", {}},
    };
    std::string body;
    for (const ScanCase& c : cases)
        body += "CLOSE @H\nOPENV \"$F\" FNUM H\nTRACE WRITE \"--\"\n" + std::string(c.before) + "SCAN @H KEY $K " +
                c.options + "\n  TRACE WRITE $NO\nENDS\n";
    const auto got = byCase(runLog("SCAN", body));
    ASSERT_EQ(got.size(), cases.size()) << lastErr;
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(got[i], cases[i].keys) << cases[i].before << cases[i].options << "\n" << lastErr;
}

// A routine called from inside a SCAN runs the same SCAN: each activation keeps its own
// running scope, so the outer loop still stops after its own count.
TEST_P(RangeRun, ScanEnteredAgainFromItsBlockKeepsEachScope) {
    const auto lines = runLog("RSCAN", R"(DEFINE DEPTH TYPE R
DEPTH = 0
GOSUB WALK
TRACE WRITE "done"
TRACE STOP
QUIT
WALK:
INC DEPTH
SCAN @H KEY $K SCOPE F 1
  TRACE WRITE DEPTH
  IF DEPTH = 1
    GOSUB WALK
  ENDIF
ENDS
DEC DEPTH
RET
)");
    // Outer: two passes (its first record is free, one counted), each running the inner's two;
    // sharing one running scope, the inner's would end the outer after its first pass.
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "2", "1", "2", "2", "done"})) << lastErr;
}

TEST_P(RangeRun, ReplChangesTheRangeAndWrtaWritesTheArrays) {
    const auto lines = runLog("REPL", R"(REPL $NAME WITH "Changed" FILE @H KEY $K START "B" WHILE $QTY <= 7 CNTR CNT
TRACE WRITE CNT
DEFINE NAMES TYPE A SIZE 12 ARRAY 12
RDA $NAME TO NAMES FILE @H KEY $K CNTR CNT
TRACE WRITE NAMES[5]
TRACE WRITE NAMES[6]
TRACE WRITE NAMES[7]
TRACE WRITE NAMES[8]
NO[1] = "C01"
QT[1] = 11
NO[2] = "C02"
QT[2] = 12
NO[3] = "C03"
QT[3] = 13
WRTA NO,QT TO $NO,$QTY FILE @H MAXA 3 FOR I <> 2 CNTR I
RDA $NO,$QTY TO NO,QT FILE @H KEY $K START "C" CNTR CNT
)" + std::string(kShowArrays));
    std::vector<std::string> expected{"2", "Item A05", "Changed", "Changed", "Item B03"};
    expected.insert(expected.end(), {"2", "C01", "11", "C03", "13"});
    EXPECT_EQ(lines, expected) << lastErr;
}

TEST_P(RangeRun, ReplInMemoryFillsElements) {
    const auto lines = runLog("REPLMEM", "REPL QT WITH 7 MEM NUM 3 CNTR CNT\nTRACE WRITE CNT\nTRACE WRITE QT[3]\n"
                                         "TRACE WRITE QT[4]\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"3", "7", "0"})) << lastErr;
}

// Each deleted record's successor is found from the deleted one, on both back ends.
TEST_P(RangeRun, DallDeletesExactlyTheRange) {
    const auto lines = runLog("DALL", "DALL @H KEY $K START \"A04\" WHILE $QTY <= 7 CNTR CNT\nTRACE WRITE CNT\n"
                                      "DALL @H KEY $K START \"B05\" CNTR CNT\nTRACE WRITE CNT\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"4", "1"})) << lastErr;
    std::vector<std::string> kept;
    if (std::string(GetParam().prefix) == "STK") {
        namespace xb = data::xbase;
        xb::CODE4* c4 = xb::code4init();
        const std::string stock = inst.path("STOCK.DBF").string();
        xb::DATA4* d = xb::serverTables() ? xb::d4openServer(c4, stock) : xb::d4open(c4, stock);
        ASSERT_NE(d, nullptr);
        xb::FIELD4* no = xb::d4field(d, "STKNO");
        for (int rc = xb::d4top(d); rc == 0 && !xb::d4eof(d); rc = xb::d4skip(d, 1))
            if (!xb::d4deleted(d)) kept.push_back(std::string(xb::f4str(no)).substr(0, 3));
        xb::d4close(d);
        xb::code4initUndo(c4);
    } else {
        kept = runLog("KEPT", "RDA $NO TO NO FILE @H KEY $K CNTR CNT\nI = 1\nWHILE I <= CNT\n  TRACE WRITE NO[I]\n"
                              "  INC I\nENDW\n");
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"A01", "A02", "A03", "B03", "B04"}));
}

// Lines point at items; every find on a line reads its item.
TEST_P(RangeRun, RelationsAreReadAfterEveryFindOnTheMaster) {
    const auto lines = runLog("REL", R"(DEFINE HL TYPE R
OPENV "LINES" FNUM HL
LINNO = "L001"
LINITEM = "A02"
SAVE @HL NOCNF
LINNO = "L002"
LINITEM = "ZZZ"
SAVE @HL NOCNF
LINNO = "L003"
LINITEM = "B05"
SAVE @HL NOCNF
REL @H KEY $K MSTR @HL FLDLST LINITEM
REL @H KEY $K MSTR @HL FLDLST LINITEM
FINDV F FNUM HL KEY LINKEY
TRACE WRITE $QTY
FINDV N FNUM HL
TRACE WRITE $QTY
FINDV N FNUM HL
TRACE WRITE $QTY
LINNO = "L999"
FINDV M FNUM HL KEY LINKEY ERR MISS
MISS:
TRACE WRITE $QTY
REL @H KEY $K
FINDV F FNUM HL KEY LINKEY
TRACE WRITE $QTY
FINDV N FNUM HL
TRACE WRITE $QTY
)");
    // A02; no item ZZZ clears the item; B05; a miss on the line leaves the item; unrelated.
    EXPECT_EQ(lines, (std::vector<std::string>{"2", "0", "10", "10", "10", "10"})) << lastErr;
}

TEST_P(RangeRun, AThirtyThirdRelationEndsTheProgram) {
    inst.compile("MANYREL", forBackend(R"(DEFINE H, HL, I TYPE R
TRACE START "MANYREL.LOG"
OPENV "$F" FNUM H
OPENV "LINES" FNUM HL
FOR(I;1;33;1)
  REL @H KEY @I MSTR @HL FLDLST LINITEM
  TRACE WRITE I
NEXT
TRACE WRITE "not reached"
TRACE STOP
QUIT
)", GetParam()));
    const auto r = inst.run("MANYREL.RUN");
    const auto lines = inst.logLines("MANYREL.LOG");
    ASSERT_FALSE(lines.empty()) << describe(r);
    EXPECT_EQ(lines[31], "32");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "not reached"), 0);
    EXPECT_NE((r.err + r.out + lines.back()).find("There are too many links and relations."), std::string::npos)
        << describe(r) << lines.back();
}

// A walk goes on from where it stands after another process saved a record just after it,
// deleted the next one, or added one past the last: each next find meets the change.
TEST_P(RangeRun, WalkMeetsWhatAnotherProcessChanged) {
    const std::pair<const char*, const char*> writers[] = {
        {"WADD", "$NO = \"A025\"\n$NAME = \"between\"\n$QTY = 20\nSAVE @H NOCNF\n"},
        {"WDEL", "$NO = \"A03\"\nFINDV M FNUM H KEY $K\nDEL @H NOCNF\n"},
        {"WLAST", "$NO = \"C01\"\n$NAME = \"last\"\n$QTY = 30\nSAVE @H NOCNF\n"},
    };
    for (const auto& [name, body] : writers) {
        const auto c = inst.compile(name, forBackend("DEFINE H TYPE R\nOPENV \"$F\" FNUM H\n" + std::string(body) +
                                                         "CLOSE @H\nQUIT\n",
                                                     GetParam()));
        ASSERT_EQ(c.exitCode, 0) << describe(c);
    }
    const auto writer = [&](const char* name) {
        return "N = EXEC_TOP_WAIT(\"" + std::string(QV7RUNTIME_EXE) + " --batch " + inst.dir().string() + " /runprg:" +
               name + ".RUN\", -1, 0)\n";
    };
    // A table keeps a deleted record, marked, until it is packed: the walk meets it so.
    const bool xbase = std::string(GetParam().prefix) == "STK";
    const std::string deleted = xbase ? "T = TRIM(STR(CBDELETED(H), 4, 0), \"L\")\nTRACE WRITE T\n" : "";
    const auto lines = runLog("WALK", "DEFINE N TYPE R\nDEFINE T TYPE A SIZE 4\nFINDV F FNUM H KEY $K\nFINDV N FNUM H KEY $K\n" +
                                          writer("WADD") + "FINDV N FNUM H KEY $K\nTRACE WRITE $NO\n" + writer("WDEL") +
                                          "FINDV N FNUM H KEY $K\nTRACE WRITE $NO\n" + deleted + "FINDV L FNUM H KEY $K\n" +
                                          writer("WLAST") +
                                          "FINDV N FNUM H KEY $K ERR ATEND\nTRACE WRITE $NO\n"
                                          "FINDV N FNUM H KEY $K ERR ATEND\nTRACE WRITE \"not reached\"\n"
                                          "ATEND:\nTRACE WRITE \"end\"\n");
    const std::vector<std::string> want = xbase ? std::vector<std::string>{"A025", "A03", "1", "C01", "end"}
                                                : std::vector<std::string>{"A025", "A04", "C01", "end"};
    EXPECT_EQ(lines, want) << lastErr;
}

INSTANTIATE_TEST_SUITE_P(Files, RangeRun, ::testing::Values(kKeyed, kXbase),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qv::test
