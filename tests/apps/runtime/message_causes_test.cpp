// A file command that fails says why, not only the status number: a save on a full disk, a
// memo that cannot be written, a log on a drive letter that is not mapped.
#include "tests/apps/runtime/installation.h"
#include "tests/support/small_filesystem.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

data::DictFieldDef field(const char* name, char type, int size) {
    data::DictFieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    if (type == 'M') f.hType = ' ';
    return f;
}

data::DictKeySegmentDef uniqueKey(const char* name, const char* field) {
    data::DictKeySegmentDef k;
    k.keyName = name;
    k.keyNum = 1;
    k.field = field;
    k.unique = true;
    return k;
}

data::DictionaryContent filesInData() {
    data::DictFileDef cust;
    cust.buffName = "CUST";
    cust.fileName = "CUSTOMER";
    cust.compCode = "B01";
    cust.recType = 'B';
    cust.location = "DATA";
    cust.fields = {field("CUSTNO", 'A', 8), field("CUSTNAME", 'A', 200)};
    cust.segments = {uniqueKey("CUSTKEY", "CUSTNO")};
    data::DictFileDef notes;
    notes.buffName = "NOTE";
    notes.fileName = "NOTES";
    notes.compCode = "C  ";
    notes.recType = 'C';
    notes.location = "DATA";
    notes.fields = {field("NOTENO", 'A', 4), field("NOTETEXT", 'M', 10)};
    notes.segments = {uniqueKey("NOTEKEY", "NOTENO")};
    data::DictionaryContent c;
    c.files = {cust, notes};
    return c;
}

TEST(MessageCauses, AFailedSaveOnAFullDiskNamesTheDisk) {
    struct Case {
        const char* what;
        const char* program;
        const char* message;  // the message as it was
        const char* cause;    // the line that now follows it
    };
    const Case cases[] = {
        {"a keyed file", R"(DEFINE HC, I TYPE R
OPENV "CUSTOMER" FNUM HC
FOR(I;1;2000;1)
  CLR @HC
  CUSTNO = I
  CUSTNAME = "Customer number " + CUSTNO
  SAVE @HC NOCNF
NEXT
QUIT
)",
         "A record manager error has occurred: CUSTOMER - ", "\nThe disk is full."},
        {"a table's memo", R"(DEFINE HN, I TYPE R
OPENV "NOTES.DBF" FNUM HN
FOR(I;1;300;1)
  CLR @HN
  NOTENO = I
  NOTETEXT = "Memo number " + NOTENO + " and some more text to fill the memo blocks of the file quickly"
  SAVE @HN NOCNF
NEXT
QUIT
)",
         "Status: -210", "\nThe memo file NOTES.DBT could not be written: No space left on device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        SmallFilesystem disk(inst.path("DATA"), 1 << 20);
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        inst.describe(filesInData());
        ASSERT_EQ(inst.compile("FILL", c.program).exitCode, 0);
        // Room for the open, not for the records.
        disk.leaveFree(64 * 1024);
        const auto r = inst.run("FILL.RUN");
        disk.empty();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        EXPECT_NE(r.exitCode, 0) << r.err;
    }
}

// A name on a drive letter the settings do not map is refused with the reason, never taken
// as a file name of its own (before, TRACE START wrote "Q:\T.LOG" in the current directory and
// DELF and RENF did nothing, all without a word); mapped, the same names work.
TEST(MessageCauses, AnUnmappedDriveLetterIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        const char* program;
        const char* made;  // the file the program leaves on the mapped drive
    };
    const Case cases[] = {
        {"a trace file", "TRACE START \"Q:\\T.LOG\"\nTRACE WRITE \"x\"\nTRACE STOP\n", "T.LOG"},
        {"a file deleted", "DELF \"Q:\\GONE.TXT\"\n", ""},
        {"a file renamed", "RENF \"Q:\\OLD.TXT\" TO \"NEW.TXT\"\n", "NEW.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool mapped : {false, true}) {
            TempDir drive;
            drive.write("GONE.TXT", "x");
            drive.write("OLD.TXT", "x");
            Installation inst(mapped ? std::vector<std::string>{"[Drive Roots]", "Q=" + drive.path().string()}
                                     : std::vector<std::string>{});
            inst.describe(Installation::exampleFiles());
            const auto r = inst.compileAndRun("T", std::string(c.program) + "QUIT\n");
            const bool refused = r.err.find("Drive Q: is not mapped to a directory (section [Drive Roots] of the settings file)") !=
                                 std::string::npos;
            EXPECT_EQ(refused, !mapped) << r.err;
            EXPECT_EQ(r.exitCode, mapped ? 0 : 3) << r.err;
            // Nothing is made under a name of its own beside the program.
            for (const auto& entry : std::filesystem::directory_iterator(inst.dir()))
                EXPECT_EQ(entry.path().filename().string().find("Q:"), std::string::npos) << entry.path();
            EXPECT_EQ(std::filesystem::exists(drive.path() / "GONE.TXT"), !mapped || std::string(c.what) != "a file deleted");
            if (*c.made) {
                EXPECT_EQ(std::filesystem::exists(drive.path() / c.made), mapped);
            }
        }
    }
}

}  // namespace
}  // namespace qv::test
