// A keyed file turned into an xBase table and the table restructured after its dictionary
// changed, by programs run by qv7runtime --batch, the table read back by an outside reader;
// a restructure that the file system refuses part way loses nothing.
#include "data/xbase/table_library.h"
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

// Designated initialisers leave the rest of each definition at its defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// A keyed file of company code B01 whose dictionary rows also give it table columns.
data::DictFileDef convertible(const char* buffName, const char* fileName) {
    data::DictFileDef f;
    f.buffName = buffName;
    f.fileName = fileName;
    f.compCode = "B01";
    f.recType = 'B';
    f.xbaseColumns = true;
    return f;
}

// SHIPDUE and SHIPSENT are dates; RAWDUE and RAWSENT lie over their bytes so that a program
// can put something there that is no date.
data::DictFileDef shipments(bool changed) {
    data::DictFileDef f = convertible("SHIP", "SHIPMENT");
    f.fields = {{.name = "SHIPNO", .type = 'A', .size = 4, .shortName = "SNO"},
                {.name = "SHIPDUE", .type = 'D', .size = 10, .offset = 4, .shortName = "SDUE"},
                {.name = "RAWDUE", .type = 'A', .size = 4, .offset = 4, .shortName = "RDUE"},
                {.name = "SHIPSENT", .type = 'D', .size = 10, .offset = 8, .shortName = "SSENT"},
                {.name = "RAWSENT", .type = 'A', .size = 4, .offset = 8, .shortName = "RSENT"},
                {.name = "SHIPOK", .type = 'L', .size = 1, .offset = 12, .shortName = "SOK"},
                {.name = "SHIPTIME", .type = 'T', .size = 8, .offset = 13, .shortName = "STIME"},
                {.name = "SHIPAMT", .type = 'N', .size = 9, .dec = 2, .offset = 17, .shortName = "SAMT"}};
    if (changed)
        f.fields.push_back({.name = "SHIPNOTE", .type = 'A', .size = 6, .offset = 25, .shortName = "SNOTE"});
    else
        f.fields.push_back({.name = "SHIPQTY", .type = 'I', .size = 5, .offset = 25, .shortName = "SQTY"});
    f.segments = {{.keyName = "SH.NO", .keyNum = 1, .field = "SHIPNO", .unique = true},
                  {.keyName = "SH_AMT", .keyNum = 2, .field = "SHIPAMT", .descending = true},
                  {.keyName = "SH_SENT", .keyNum = 3, .field = "SHIPSENT"}};
    return f;
}

// Keys of every kind the dictionary has: a dotted and an underscore name, a unique one, a
// two-segment one that ignores case, a descending and an ascending number, a date.
data::DictFileDef ledger() {
    data::DictFileDef f = convertible("LEDG", "LEDGER");
    f.recSize = 40;  // room for the keyed file's date key, whose dictionary size is its text's
    f.fields = {{.name = "LEDGNO", .type = 'A', .size = 4, .shortName = "LNO"},
                {.name = "LEDGNAME", .type = 'A', .size = 8, .shortName = "LNAME"},
                {.name = "LEDGDATE", .type = 'D', .size = 10, .shortName = "LDATE"},
                {.name = "LEDGAMT", .type = 'N', .size = 9, .dec = 2, .shortName = "LAMT"}};
    f.segments = {{.keyName = "LG.NO", .keyNum = 1, .field = "LEDGNO", .unique = true},
                  {.keyName = "LG_NAME", .keyNum = 2, .field = "LEDGNAME", .ignoreCase = true},
                  {.keyName = "LG_NAME", .keyNum = 2, .field = "LEDGDATE"},
                  {.keyName = "DOWN_AMT", .keyNum = 3, .field = "LEDGAMT", .descending = true},
                  {.keyName = "BYAMT", .keyNum = 4, .field = "LEDGAMT"},
                  {.keyName = "BYDATE", .keyNum = 5, .field = "LEDGDATE"}};
    return f;
}

data::DictionaryContent content(bool changed) {
    auto c = Installation::exampleFiles();
    c.files.push_back(shipments(changed));
    c.files.push_back(ledger());
    return c;
}

class XbaseConvert : public ::testing::Test {
protected:
    XbaseConvert() { inst.describe(content(false)); }

    // status: 3 for a run whose warnings are part of what it shows.
    void runWell(const std::string& name, const std::string& source, int status = 0) {
        const auto r = inst.compileAndRun(name, source);
        ASSERT_EQ(r.exitCode, status) << describe(r);
        last = r;
    }
    std::string table() const {
        ProcessOptions o;
        o.workDir = inst.dir();
        const auto r = runProcess({"/usr/bin/python3", READ_DBF_PY, inst.path("SHIPMENT.DBF").string()}, o);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    // The lines of the run's messages that tell of dates.
    std::vector<std::string> dateWarnings() const {
        std::vector<std::string> out;
        std::istringstream in(last.err + last.out);
        for (std::string l; std::getline(in, l);)
            if (l.find("Error converting date") != std::string::npos) out.push_back(l.substr(l.find("Error converting date")));
        return out;
    }

    Installation inst;
    ProcessResult last;
};

const char* kWrite = R"(DEFINE H TYPE R
OPENV "SHIPMENT" FNUM H
CLR @H
SHIPNO = "A1"
SHIPDUE = "03/01/2024"
SHIPSENT = "12/31/1899"
SHIPOK = .T.
SHIPTIME = "10:30:15"
SHIPAMT = -12.5
SHIPQTY = 3
SAVE @H NOCNF
CLR @H
SHIPNO = "B2"
RAWDUE = "zzzz"
SHIPSENT = "07/04/2100"
SHIPOK = .F.
SHIPTIME = "00:00:01"
SHIPAMT = 100
SHIPQTY = 7
SAVE @H NOCNF
CLR @H
SHIPNO = "C3"
RAWDUE = "zzzz"
RAWSENT = "zzzz"
SHIPOK = .T.
SHIPTIME = "23:59:59"
SHIPAMT = 0.25
SHIPQTY = 0
SAVE @H NOCNF
CLOSE @H
QUIT
)";

TEST_F(XbaseConvert, ConvertThenRestructureKeepsEveryValueAndTellsOfBadDatesOncePerColumn) {
    runWell("WRITE", kWrite);
    runWell("CONV", R"(DEFINE OK TYPE L
TRACE START "CONV.LOG"
OK = CONVERT_TO_DBF("SHIPMENT", "B01", .T., .F.)
TRACE WRITE "converted " + OK
QUIT
)", 3);
    ASSERT_FALSE(inst.logLines("CONV.LOG").empty());
    EXPECT_EQ(inst.logLines("CONV.LOG").back(), "converted .T.");
    // Two records without a due date and one without a sent date: one line per column.
    EXPECT_EQ(dateWarnings(), (std::vector<std::string>{"Error converting date, will be set to 0: column SDUE, 2 records",
                                                        "Error converting date, will be set to 0: column SSENT, 1 record"}))
        << describe(last);
    const std::string converted = table();
    EXPECT_NE(converted.find("SNO|SDUE|RDUE|SSENT|RSENT|SOK|STIME|SAMT|SQTY\n"), std::string::npos) << converted;
    EXPECT_NE(converted.find("'A1'|2024-03-01|"), std::string::npos) << converted;
    EXPECT_NE(converted.find("|1899-12-31|"), std::string::npos) << converted;
    EXPECT_NE(converted.find("|True|37815|-12.5|3\n"), std::string::npos) << converted;
    EXPECT_NE(converted.find("|False|1|100.0|7\n"), std::string::npos) << converted;
    EXPECT_NE(converted.find("|True|86399|0.25|0\n"), std::string::npos) << converted;

    // The dictionary drops the quantity and adds a note; the table follows it.
    ASSERT_TRUE(data::buildDictionary(inst.path("DICT"), content(true)).ok());
    runWell("RESTR", R"(DEFINE OK TYPE L
TRACE START "RESTR.LOG"
OK = RESTRUCTURE_DBF("SHIPMENT", "B01")
TRACE WRITE "restructured " + OK
QUIT
)");
    EXPECT_EQ(inst.logLines("RESTR.LOG"), std::vector<std::string>{"restructured .T."});
    const std::string restructured = table();
    EXPECT_NE(restructured.find("SNO|SDUE|RDUE|SSENT|RSENT|SOK|STIME|SAMT|SNOTE\n"), std::string::npos) << restructured;
    EXPECT_NE(restructured.find("'A1'|2024-03-01|"), std::string::npos) << restructured;
    EXPECT_NE(restructured.find("|True|37815|-12.5|''\n"), std::string::npos) << restructured;
    EXPECT_NE(restructured.find("|True|86399|0.25|''\n"), std::string::npos) << restructured;
    // Nothing of the restructure is left beside the table.
    for (const auto& e : fs::directory_iterator(inst.dir()))
        EXPECT_NE(e.path().filename().string().rfind("$", 0), 0u) << e.path();
    // The tags order as a user expects, read by a program: amounts descending through zero
    // to a negative one, dates across three centuries with the one set to 0 first.
    runWell("WALK", R"(DEFINE H TYPE R
TRACE START "WALK.LOG"
OPENV "SHIPMENT.C01" FNUM H
FINDV F FNUM H KEY SH_AMT ERR BYDATE
LOOP:
TRACE WRITE SHIPNO
FINDV N FNUM H ERR BYDATE
GOTO LOOP
BYDATE:
FINDV F FNUM H KEY SH_SENT ERR DONE
LOOP2:
TRACE WRITE SHIPNO
FINDV N FNUM H ERR DONE
GOTO LOOP2
DONE:
QUIT
)");
    EXPECT_EQ(inst.logLines("WALK.LOG"), (std::vector<std::string>{"B2", "C3", "A1", "C3", "A1", "B2"}));
}

const char* kRestructure = R"(DEFINE OK TYPE L
TRACE START "RESTR.LOG"
OK = RESTRUCTURE_DBF("SHIPMENT", "B01")
TRACE WRITE "restructured " + OK
QUIT
)";

// The stamps of the checks at open go with the files they name: converted, restructured
// (its temporary table too), packed, renamed and deleted by a program, a table leaves none.
TEST_F(XbaseConvert, NoStampOutlivesTheFilesItNames) {
    const std::string read = "DEFINE H TYPE R\nOPENV \"SHIPMENT.C01\" FNUM H\nFINDV F FNUM H KEY SH_AMT\nQUIT\n";
    auto stampedByARead = [&] {
        runWell("READ", read);
        EXPECT_TRUE(fs::exists(inst.path("SHIPMENT.DBF-checked")));
        EXPECT_TRUE(fs::exists(inst.path("SHIPMENT.MDX-checked")));
        EXPECT_EQ(strayStamps(inst.dir()), std::vector<std::string>{});
    };
    runWell("WRITE", kWrite);
    runWell("CONV", "DEFINE OK TYPE L\nOK = CONVERT_TO_DBF(\"SHIPMENT\", \"B01\", .T., .F.)\nQUIT\n", 3);
    EXPECT_EQ(strayStamps(inst.dir()), std::vector<std::string>{});
    stampedByARead();

    ASSERT_TRUE(data::buildDictionary(inst.path("DICT"), content(true)).ok());
    runWell("RESTR", kRestructure);
    EXPECT_EQ(inst.logLines("RESTR.LOG"), std::vector<std::string>{"restructured .T."});
    EXPECT_EQ(strayStamps(inst.dir()), std::vector<std::string>{});
    stampedByARead();

    runWell("PACK", R"(DEFINE H TYPE R
DEFINE OK TYPE L
OPENV "SHIPMENT.C01" FNUM H
FINDV F FNUM H KEY SH_AMT
DEL @H NOCNF
OK = PACK_DBF(H)
TRACE START "PACK.LOG"
TRACE WRITE "packed " + OK
QUIT
)");
    EXPECT_EQ(inst.logLines("PACK.LOG"), std::vector<std::string>{"packed .T."});
    EXPECT_EQ(strayStamps(inst.dir()), std::vector<std::string>{});
    stampedByARead();

    runWell("MOVE", "RENF \"SHIPMENT.DBF\" TO \"SHIPOLD.DBF\"\nDELF \"SHIPMENT.MDX\"\nQUIT\n");
    EXPECT_TRUE(fs::exists(inst.path("SHIPOLD.DBF")));
    EXPECT_FALSE(fs::exists(inst.path("SHIPMENT.MDX")));
    EXPECT_EQ(strayStamps(inst.dir()), std::vector<std::string>{});
}

// The file system refuses a rename or a removal, through a library preloaded into the run time.
TEST_F(XbaseConvert, RestructureRefusedByTheFileSystemLosesNothing) {
    runWell("WRITE", kWrite);
    runWell("CONV", "DEFINE OK TYPE L\nOK = CONVERT_TO_DBF(\"SHIPMENT\", \"B01\", .T., .F.)\nQUIT\n", 3);
    const std::string before = table();
    ASSERT_NE(before.find("SNO|SDUE|RDUE|SSENT|RSENT|SOK|STIME|SAMT|SQTY\n"), std::string::npos) << before;
    ASSERT_TRUE(data::buildDictionary(inst.path("DICT"), content(true)).ok());
    ASSERT_EQ(inst.compile("RESTR", kRestructure).exitCode, 0);
    auto restructureRefusing = [&](const char* variable, const char* name) {
        ProcessOptions o;
        o.env["LD_PRELOAD"] = FAIL_FILE_OPS_LIB;
        // The sanitizer runtime is linked into the program; the preloaded library comes first.
        const char* asan = std::getenv("ASAN_OPTIONS");
        o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
        o.env[variable] = name;
        const auto r = inst.run("RESTR.RUN", {}, o);
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        return inst.logLines("RESTR.LOG");
    };
    auto leftovers = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(inst.dir()))
            if (e.path().filename().string().rfind("$", 0) == 0) out.push_back(e.path().extension().string());
        std::sort(out.begin(), out.end());
        return out;
    };

    // The index cannot be moved aside: the table stays as it was, nothing is left beside it.
    EXPECT_EQ(restructureRefusing("QV_FAIL_RENAME_FROM", "SHIPMENT.MDX"), std::vector<std::string>{"restructured .F."});
    EXPECT_EQ(table(), before);
    EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());

    // The moved-aside copies cannot be removed: the new table is whole, the copies stay.
    EXPECT_EQ(restructureRefusing("QV_FAIL_REMOVE_PREFIX", "$"), std::vector<std::string>{"restructured .T."});
    const std::string after = table();
    EXPECT_NE(after.find("SNO|SDUE|RDUE|SSENT|RSENT|SOK|STIME|SAMT|SNOTE\n"), std::string::npos) << after;
    EXPECT_NE(after.find("|True|37815|-12.5|''\n"), std::string::npos) << after;
    const auto kept = leftovers();
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ".DBF"), 1) << testing::PrintToString(kept);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ".MDX"), 1) << testing::PrintToString(kept);

    // Another restructure beside those copies takes names of its own and leaves them alone.
    runWell("RESTR", kRestructure);
    EXPECT_EQ(inst.logLines("RESTR.LOG"), std::vector<std::string>{"restructured .T."});
    EXPECT_EQ(table(), after);
    EXPECT_EQ(leftovers(), kept);
}

// A walk along a tag, one trace line per record, after a line naming the walk.
std::string walk(const std::string& key, const std::string& tag) {
    return "TRACE WRITE \"by " + key + "\"\nFINDV F FNUM H KEY " + key + " ERR " + tag + "E\n" + tag + "L: TRACE WRITE LEDGNO\nFINDV N FNUM H ERR " + tag +
           "E\nGOTO " + tag + "L\n" + tag + "E:\n";
}

// A seek on a key: the record it lands on, or "none".
std::string seek(const std::string& mode, const std::string& key, const std::string& value, const std::string& tag) {
    std::string shown = mode + " " + key + " ";
    for (char c : value)
        if (c != '"') shown += c;
    return "CLR @H\nFINDV " + mode + " FNUM H KEY " + key + " VAL " + value + " ERR " + tag + "N\nTRACE WRITE \"" + shown +
           ": \" + LEDGNO\nGOTO " + tag + "E\n" + tag + "N: TRACE WRITE \"" + shown + ": none\"\n" + tag + "E:\n";
}

// CREATE_DBF makes the columns and tags the dictionary describes, in a table marked as Windows
// ANSI; records saved by a program walk and seek in the order a user expects: numbers by
// value through negatives and decimals, dates across three centuries, names without regard to
// case, deleted records left out, a unique key refusing its duplicate.
TEST_F(XbaseConvert, CreatedTableWalksAndSeeksInTheOrderAUserExpects) {
    std::string src = R"(DEFINE OK TYPE L
DEFINE H TYPE R
TRACE START "LEDGER.LOG"
OK = CREATE_DBF("LEDGER", "B01", .F.)
TRACE WRITE "created " + OK
OPENV "LEDGER.C01" FNUM H
)";
    const char* rows[][4] = {{"A1", "smith", "03/01/2024", "-12.5"}, {"B2", "Jones", "12/31/1899", "100"},
                             {"C3", "ADAMS", "07/04/2100", "0.25"},  {"D4", "baker", "01/01/1900", "-100.75"},
                             {"E5", "Smith", "02/29/2000", "-2"},    {"F6", "jones", "12/31/1999", "0"},
                             {"G7", "adams", "01/01/2000", "1234.56"}};
    for (const auto& r : rows)
        src += std::string("CLR @H\nLEDGNO = \"") + r[0] + "\"\nLEDGNAME = \"" + r[1] + "\"\nLEDGDATE = CTOD(\"" + r[2] +
               "\")\nLEDGAMT = " + r[3] + "\nSAVE @H NOCNF\n";
    src += "CLR @H\nLEDGNO = \"A1\"\nLEDGNAME = \"again\"\nSAVE @H NOCNF ERR DUP\nTRACE WRITE \"duplicate saved\"\nGOTO WALKS\n"
           "DUP: TRACE WRITE \"duplicate refused\"\nWALKS:\n";
    src += walk("BYAMT", "W1") + walk("DOWN_AMT", "W2") + walk("BYDATE", "W3") + walk("LG_NAME", "W4");
    src += seek("G", "BYAMT", "-3", "S1") + seek("G", "BYAMT", "0.1", "S2") + seek("M", "BYAMT", "0", "S3") +
           seek("G", "BYAMT", "5000", "S4") + seek("G", "BYDATE", "\"01/01/1950\"", "S5") +
           seek("M", "BYDATE", "\"02/29/2000\"", "S6") + seek("G", "LG_NAME", "\"JON\"", "S7");
    src += "FINDV M FNUM H KEY BYAMT VAL 0\nDEL @H NOCNF\n" + walk("BYDATE", "W5") + "CLOSE @H\nQUIT\n";
    runWell("LEDGER", src);

    // Marked as Windows ANSI for outside readers (the language-driver byte).
    const std::string dbf = readFile(inst.path("LEDGER.DBF"));
    ASSERT_GT(dbf.size(), 29u);
    EXPECT_EQ(static_cast<unsigned char>(dbf[29]), 0x03);
    // The columns and tags, as the library that made them reads them back.
    {
        namespace xb = data::xbase;
        xb::CODE4* c4 = xb::code4init();
        xb::DATA4* d = xb::d4open(c4, inst.path("LEDGER.DBF").string());
        ASSERT_NE(d, nullptr);
        std::vector<std::string> cols, tags;
        for (int j = 1; j <= xb::d4numFields(d); ++j) {
            xb::FIELD4* f = xb::d4fieldJ(d, j);
            cols.push_back(xb::f4name(f) + " " + xb::f4type(f) + std::to_string(xb::f4len(f)) + "." + std::to_string(xb::f4decimals(f)));
        }
        for (xb::TAG4* g = xb::d4tagDefault(d); g; g = xb::d4tagNext(d, g)) tags.push_back(xb::t4alias(g) + " " + xb::t4exprCB(g));
        xb::d4close(d);
        xb::code4initUndo(c4);
        EXPECT_EQ(cols, (std::vector<std::string>{"LNO C4.0", "LNAME C8.0", "LDATE D8.0", "LAMT F9.2"}));
        EXPECT_EQ(tags, (std::vector<std::string>{"NO LNO", "NAME UPPER(LNAME+DTOS(LDATE))", "AMT STR(LAMT,9,2)",
                                                  "BYAMT STR(LAMT,9,2)", "BYDATE DTOS(LDATE)"}));
    }
    EXPECT_EQ(inst.logLines("LEDGER.LOG"),
              (std::vector<std::string>{
                  "created .T.", "duplicate refused",
                  "by BYAMT", "D4", "A1", "E5", "F6", "C3", "B2", "G7",
                  "by DOWN_AMT", "G7", "B2", "C3", "F6", "E5", "A1", "D4",
                  "by BYDATE", "B2", "D4", "F6", "G7", "E5", "A1", "C3",
                  "by LG_NAME", "G7", "C3", "D4", "B2", "F6", "E5", "A1",
                  "G BYAMT -3: E5", "G BYAMT 0.1: C3", "M BYAMT 0: F6", "G BYAMT 5000: none",
                  "G BYDATE 01/01/1950: F6", "M BYDATE 02/29/2000: E5", "G LG_NAME JON: B2",
                  "by BYDATE", "B2", "D4", "G7", "E5", "A1", "C3"}))
        << describe(last);
}

}  // namespace
}  // namespace qv::test
