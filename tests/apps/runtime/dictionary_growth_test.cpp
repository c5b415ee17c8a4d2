// A dictionary that grows: qvdictbuild run again with a changed description adds files and
// restructures the changed ones with every record, read back by a program compiled after;
// a change that would lose a value is refused with nothing changed, unless allowed.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// Runs qvdictbuild inside the installation's directory, so the relative FILES.TXT and DICT in the
// arguments resolve there. The program itself must stay first in argv. Nothing is asserted here: a
// refusal is a wanted result in some tests, so callers check the exit code themselves.
ProcessResult dictBuild(const Installation& inst, const std::vector<std::string>& args) {
    std::vector<std::string> argv{QVDICTBUILD_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions o;
    o.workDir = inst.dir();
    o.env = inst.environment();
    return runProcess(argv, o);
}

// Reads in binary mode so that two snapshots compare byte for byte. A file that cannot be opened
// gives an empty string, not a failure.
std::string bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ends with a newline after END, as kNotes does, so that descriptions can be joined by plain
// concatenation.
const std::string kCustomer = R"(FILE CUSTOMER KEYED BUFFER CUST
  FIELD CUSTNO A 6 UPPER
  FIELD CUSTNAME A 30
  FIELD BALANCE N 10 2
  KEY CUSTKEY 1 CUSTNO UNIQUE
END
)";
const std::string kNotes = R"(FILE NOTES XBASE BUFFER NOTE
  FIELD NOTEID A 4
  FIELD NOTETEXT A 40
  KEY NOTEKEY 1 NOTEID UNIQUE
END
)";

// An installation with two customers and two notes in the files of the first description.
class DictionaryGrowth : public ::testing::Test {
protected:
    // The order matters: the dictionary must be built before FILL is compiled, because the program
    // uses its files and fields by name. The block around the ini stream closes it, and so flushes
    // it, before any program starts.
    void SetUp() override {
        { std::ofstream(inst.path("QELPRO7.INI")) << "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n"; }
        describeAs(kCustomer + kNotes);
        const auto built = dictBuild(inst, {"--files", "FILES.TXT", "DICT"});
        ASSERT_EQ(built.exitCode, 0) << describe(built);
        // The values are chosen for the refusal cases below: both customers are called "Alpha",
        // which the first description allows because only CUSTNO is unique, and C1's balance of
        // 10.25 is too wide for a field N 4 2.
        const auto r = inst.compileAndRun("FILL", R"(DEFINE HC, HN TYPE R
OPENV "CUSTOMER" FNUM HC
CUSTNO = "C1"
CUSTNAME = "Alpha"
BALANCE = 10.25
SAVE @HC NOCNF
CLR @HC
CUSTNO = "C2"
CUSTNAME = "Alpha"
BALANCE = 20.5
SAVE @HC NOCNF
OPENV "NOTES.DBF" FNUM HN
NOTEID = "N1"
NOTETEXT = "first note"
SAVE @HN NOCNF
CLR @HN
NOTEID = "N2"
NOTETEXT = "second"
SAVE @HN NOCNF
QUIT
)");
        ASSERT_EQ(r.exitCode, 0) << describe(r);
    }
    // Replaces the whole description. The temporary stream is closed at the end of the statement,
    // so a qvdictbuild started next reads the complete text.
    void describeAs(const std::string& text) { std::ofstream(inst.path("FILES.TXT")) << text; }

    // The test framework makes a new fixture for each test, so files restructured or left as .old
    // by one test are not seen by another.
    Installation inst;
};

TEST_F(DictionaryGrowth, AddsFilesAndFieldsKeepingEveryRecord) {
    // PHONE and NOTEPRI are put between existing fields, and CUSTNAME, BALANCE and NOTETEXT get
    // wider, so old values come back right only if they are carried over field by field; copying
    // the record's bytes would shift them. NAMEKEY is not unique, since both customers share a
    // name.
    describeAs(R"(FILE CUSTOMER KEYED BUFFER CUST
  FIELD CUSTNO A 6 UPPER
  FIELD CUSTNAME A 40
  FIELD PHONE A 15
  FIELD BALANCE N 12 2
  KEY CUSTKEY 1 CUSTNO UNIQUE
  KEY NAMEKEY 2 CUSTNAME
END
FILE NOTES XBASE BUFFER NOTE
  FIELD NOTEID A 4
  FIELD NOTEPRI N 3
  FIELD NOTETEXT A 60
  KEY NOTEKEY 1 NOTEID UNIQUE
END
FILE PRODUCT KEYED BUFFER PROD
  FIELD PRODNO A 6
  KEY PRODKEY 1 PRODNO UNIQUE
END
)");
    const auto grown = dictBuild(inst, {"--files", "FILES.TXT", "DICT"});
    ASSERT_EQ(grown.exitCode, 0) << describe(grown);
    EXPECT_NE(grown.out.find("Restructured " + inst.path("CUSTOMER.B").string() + ": 2 records kept; the old file is kept as " +
                             inst.path("CUSTOMER.B.old").string()),
              std::string::npos)
        << grown.out;
    EXPECT_NE(grown.out.find("Restructured " + inst.path("NOTES.DBF").string() + ": 2 records kept"), std::string::npos)
        << grown.out;
    EXPECT_NE(grown.out.find("Created " + inst.path("PRODUCT.B").string()), std::string::npos) << grown.out;
    EXPECT_TRUE(std::filesystem::exists(inst.path("CUSTOMER.B.old")));
    EXPECT_TRUE(std::filesystem::exists(inst.path("NOTES.DBF.old")));

    // Compiled only after the rebuild, as it names PHONE, NOTEPRI and PRODUCT, which the first
    // dictionary did not have. It also saves a phone number for C1 and finds that record again
    // through the new NAMEKEY, so the restructured file is tested for writing as well as reading.
    const auto r = inst.compileAndRun("READ", R"(DEFINE HC, HN, HP TYPE R
TRACE START "READ.LOG"
OPENV "CUSTOMER" FNUM HC
FINDV F FNUM HC KEY CUSTKEY
TRACE WRITE CUSTNO + "|" + CUSTNAME + "|" + PHONE + "|" + BALANCE
PHONE = "555-0100"
SAVE @HC NOCNF NOCLR
FINDV N FNUM HC KEY CUSTKEY
TRACE WRITE CUSTNO + "|" + CUSTNAME + "|" + PHONE + "|" + BALANCE
FINDV F FNUM HC KEY NAMEKEY
TRACE WRITE CUSTNO + "|" + PHONE
OPENV "NOTES.DBF" FNUM HN
NOTEID = "N2"
FINDV M FNUM HN KEY NOTEKEY
TRACE WRITE NOTEID + "|" + NOTETEXT + "|" + NOTEPRI
OPENV "PRODUCT" FNUM HP
PRODNO = "P1"
SAVE @HP NOCNF
QUIT
)");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    // The lines are squeezed before comparing, so the expected text does not depend on the padding
    // of the field sizes. Added fields show as blank for PHONE and 0 for NOTEPRI.
    std::vector<std::string> lines;
    for (const auto& l : inst.logLines("READ.LOG")) lines.push_back(squeezed(l));
    EXPECT_EQ(lines, (std::vector<std::string>{"C1 |Alpha | | 10.25", "C2 |Alpha | | 20.50", "C1 |555-0100", "N2 |second | 0"}))
        << describe(r);
}

// The stamps of the checks at open name the files as they were: a restructure by qvdictbuild
// removes those of the files it replaces and leaves none of the files it made them from.
TEST_F(DictionaryGrowth, LeavesNoStampOfAReplacedFile) {
    const auto read = inst.compileAndRun("READ", R"(DEFINE HC, HN TYPE R
OPENV "CUSTOMER" FNUM HC
FINDV F FNUM HC KEY CUSTKEY
OPENV "NOTES.DBF" FNUM HN
FINDV F FNUM HN KEY NOTEKEY
QUIT
)");
    ASSERT_EQ(read.exitCode, 0) << describe(read);
    // The stamps must be there first, otherwise finding them gone after the rebuild would prove
    // nothing.
    for (const char* stamp : {"CUSTOMER.B-checked", "NOTES.DBF-checked", "NOTES.MDX-checked"})
        EXPECT_TRUE(std::filesystem::exists(inst.path(stamp))) << stamp;
    describeAs(R"(FILE CUSTOMER KEYED BUFFER CUST
  FIELD CUSTNO A 6 UPPER
  FIELD CUSTNAME A 40
  FIELD BALANCE N 10 2
  KEY CUSTKEY 1 CUSTNO UNIQUE
END
FILE NOTES XBASE BUFFER NOTE
  FIELD NOTEID A 4
  FIELD NOTETEXT A 60
  KEY NOTEKEY 1 NOTEID UNIQUE
END
)");
    const auto grown = dictBuild(inst, {"--files", "FILES.TXT", "DICT"});
    ASSERT_EQ(grown.exitCode, 0) << describe(grown);
    for (const char* stamp : {"CUSTOMER.B-checked", "NOTES.DBF-checked", "NOTES.MDX-checked"})
        EXPECT_FALSE(std::filesystem::exists(inst.path(stamp))) << stamp;
    EXPECT_EQ(strayStamps(inst.dir()), std::vector<std::string>{});
    // Stamped again by a read, then replaced by --force, the old files kept under other names.
    ASSERT_EQ(inst.compileAndRun("READ", R"(DEFINE HC, HN TYPE R
OPENV "CUSTOMER" FNUM HC
FINDV F FNUM HC KEY CUSTKEY
OPENV "NOTES.DBF" FNUM HN
FINDV F FNUM HN KEY NOTEKEY
QUIT
)").exitCode, 0);
    // The description is the one already built, so here the option and not a difference in the
    // files makes qvdictbuild replace them.
    const auto forced = dictBuild(inst, {"--force", "--files", "FILES.TXT", "DICT"});
    ASSERT_EQ(forced.exitCode, 0) << describe(forced);
    EXPECT_EQ(strayStamps(inst.dir()), std::vector<std::string>{});
}

// Each change would lose a stored value: refused, with the files and the dictionary as they were.
TEST_F(DictionaryGrowth, RefusesAChangeThatLosesAValue) {
    struct Case {
        std::string description;
        const char* message;
    };
    // Each case changes one file and leaves the other as it was built. "Alpha" has 5 letters
    // against a size of 3, 10.25 takes 5 characters with its point against 4, and "first note" has
    // 10 against 5. With NAMEKEY unique, record 1 takes "Alpha" and record 2 is the duplicate.
    const Case cases[] = {
        {"FILE CUSTOMER KEYED BUFFER CUST\n  FIELD CUSTNO A 6 UPPER\n  FIELD CUSTNAME A 30\n"
         "  KEY CUSTKEY 1 CUSTNO UNIQUE\nEND\n" + kNotes,
         "CUSTOMER.B: record 1: BALANCE holds"},
        {"FILE CUSTOMER KEYED BUFFER CUST\n  FIELD CUSTNO A 6 UPPER\n  FIELD CUSTNAME A 3\n  FIELD BALANCE N 10 2\n"
         "  KEY CUSTKEY 1 CUSTNO UNIQUE\nEND\n" + kNotes,
         "CUSTOMER.B: record 1: CUSTNAME holds \"Alpha\", longer than 3"},
        {"FILE CUSTOMER KEYED BUFFER CUST\n  FIELD CUSTNO A 6 UPPER\n  FIELD CUSTNAME A 30\n  FIELD BALANCE N 4 2\n"
         "  KEY CUSTKEY 1 CUSTNO UNIQUE\nEND\n" + kNotes,
         "CUSTOMER.B: record 1: BALANCE holds 10.25, which does not fit 4.2"},
        {"FILE CUSTOMER KEYED BUFFER CUST\n  FIELD CUSTNO A 6 UPPER\n  FIELD CUSTNAME A 30\n  FIELD BALANCE N 10 2\n"
         "  KEY CUSTKEY 1 CUSTNO UNIQUE\n  KEY NAMEKEY 2 CUSTNAME UNIQUE\nEND\n" + kNotes,
         "CUSTOMER.B: record 2 cannot be kept (duplicate key)"},
        {kCustomer + "FILE NOTES XBASE BUFFER NOTE\n  FIELD NOTEID A 4\n  FIELD NOTETEXT A 5\n"
                     "  KEY NOTEKEY 1 NOTEID UNIQUE\nEND\n",
         "NOTES.DBF: record 1: NOTETEXT holds \"first note\", longer than 5"},
        {kCustomer + "FILE NOTES XBASE BUFFER NOTE\n  FIELD NOTEID A 4\n  KEY NOTEKEY 1 NOTEID UNIQUE\nEND\n",
         "NOTES.DBF: record 1: NOTETEXT holds \"first note\" and would lose it"},
    };
    // Taken once, before the loop: a refusal changes nothing, so every case starts from this same
    // state and needs no reset between them.
    const std::string customers = bytes(inst.path("CUSTOMER.B")), notes = bytes(inst.path("NOTES.DBF")),
                      dict = bytes(inst.path("DICT/FILEDICT.DBF"));
    for (const Case& c : cases) {
        describeAs(c.description);
        const auto r = dictBuild(inst, {"--files", "FILES.TXT", "DICT"});
        EXPECT_EQ(r.exitCode, 1) << c.message << "\n" << describe(r);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << describe(r);
        EXPECT_NE(r.err.find("(nothing was changed)"), std::string::npos) << describe(r);
        EXPECT_EQ(bytes(inst.path("CUSTOMER.B")), customers) << c.message;
        EXPECT_EQ(bytes(inst.path("NOTES.DBF")), notes) << c.message;
        EXPECT_EQ(bytes(inst.path("DICT/FILEDICT.DBF")), dict) << c.message;
        // Equal bytes alone could also come from a file rewritten with the same content; the
        // missing .old file shows that no replacement was made.
        EXPECT_FALSE(std::filesystem::exists(inst.path("CUSTOMER.B.old"))) << c.message;
        EXPECT_FALSE(std::filesystem::exists(inst.path("NOTES.DBF.old"))) << c.message;
    }
    // Asked for, the field goes and the rest stays.
    describeAs(cases[0].description);
    // This description was refused as the first case, so the option alone makes the difference. It
    // had to be written again because the loop left the last case's text in FILES.TXT.
    const auto allowed = dictBuild(inst, {"--allow-loss", "--files", "FILES.TXT", "DICT"});
    ASSERT_EQ(allowed.exitCode, 0) << describe(allowed);
    // Names only CUSTNO and CUSTNAME, as BALANCE has left the dictionary. The last record along
    // CUSTKEY is C2.
    const auto r = inst.compileAndRun("AFTER", "DEFINE HC TYPE R\nTRACE START \"AFTER.LOG\"\nOPENV \"CUSTOMER\" FNUM HC\n"
                                               "FINDV L FNUM HC KEY CUSTKEY\nTRACE WRITE CUSTNO + \"|\" + CUSTNAME\nQUIT\n");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    // Stops the test on an empty log, since the next check indexes its first line.
    ASSERT_EQ(inst.logLines("AFTER.LOG").size(), 1u) << describe(r);
    EXPECT_EQ(squeezed(inst.logLines("AFTER.LOG")[0]), "C2 |Alpha") << describe(r);
    EXPECT_TRUE(std::filesystem::exists(inst.path("CUSTOMER.B.old")));
}

// A table's keys described out of their numbers' order: each key still finds along its own
// tag, as a keyed file's do.
TEST(DescribedKeys, ATablesKeysFollowTheirNumbersNotTheirLines) {
    Installation inst;
    { std::ofstream(inst.path("QELPRO7.INI")) << "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n"; }
    { std::ofstream(inst.path("FILES.TXT")) << R"(FILE PARTS XBASE BUFFER PART
  FIELD PARTNO A 4
  FIELD PARTNAME A 10
  KEY NAMEKEY 2 PARTNAME
  KEY PARTKEY 1 PARTNO UNIQUE
END
)"; }
    const auto built = dictBuild(inst, {"--files", "FILES.TXT", "DICT"});
    ASSERT_EQ(built.exitCode, 0) << describe(built);
    // The two keys order the records oppositely: P1 comes first by number, but P2 comes first by
    // name, as "Brass" sorts before "Zinc". Were the tags mixed up, the log would read P2, P1.
    const auto r = inst.compileAndRun("ORDER", R"(DEFINE H TYPE R
TRACE START "ORDER.LOG"
OPENV "PARTS.DBF" FNUM H
PARTNO = "P1"
PARTNAME = "Zinc"
SAVE @H NOCNF
CLR @H
PARTNO = "P2"
PARTNAME = "Brass"
SAVE @H NOCNF
FINDV F FNUM H KEY PARTKEY
TRACE WRITE PARTNO
FINDV F FNUM H KEY NAMEKEY
TRACE WRITE PARTNO
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("ORDER.LOG"), (std::vector<std::string>{"P1", "P2"})) << describe(r);
}

}  // namespace
}  // namespace qv::test
