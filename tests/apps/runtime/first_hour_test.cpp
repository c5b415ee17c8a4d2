// What a new user does first, through the real programs: output of a run without screens,
// renaming files.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// ?, PMSG, SAY and MSG write to standard output; CP1252 text comes out as UTF-8.
TEST(BatchOutput, DisplayCommandsWriteToStandardOutput) {
    Installation inst;
    const auto r = inst.compileAndRun("HELLO", "DEFINE N TYPE N SIZE 8 DEC 2\n"
                                               "DEFINE NAME TYPE A SIZE 10\n"
                                               "N = 12.5\n"
                                               "NAME = \"M\xFCller\"\n"
                                               "? \"hello world\"\n"
                                               "PMSG \"Total: \", N\n"
                                               "? \"no line end \" NOCR\n"
                                               "? \"here\"\n"
                                               "SAY NAME AT 1,1\n"
                                               "MSG \"Done \xA7 5\"\n"
                                               "QUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    // Fields show in their display width, as on a screen.
    EXPECT_EQ(r.out, "hello world\nTotal:    12.50\nno line end here\nM\xC3\xBCller    \nDone \xC2\xA7 5\n") << r.err;
}

// A Windows-style program has no cell window for ? and PMSG, yet without screens they write
// to standard output too (its texts right-trimmed, as Windows-style values read); a printer
// destination writes nothing there.
TEST(BatchOutput, WindowsStyleDisplayCommandsWriteToStandardOutput) {
    Installation inst;
    ASSERT_EQ(inst.compile("HELLOW", "#FORCERWN\n"
                                     "DEFINE N TYPE N SIZE 8 DEC 2\n"
                                     "DEFINE NAME TYPE A SIZE 10\n"
                                     "START:\n"
                                     "N = 12.5\n"
                                     "NAME = \"M\xFCller\"\n"
                                     "? \"hello world\"\n"
                                     "PMSG \"Total: \", N\n"
                                     "? \"no line end\" NOCR\n"
                                     "? \"here\"\n"
                                     "? \"printer\" PTW P\n"
                                     "? NAME, \"|\"\n"
                                     "SAY NAME AT 1,1\n"
                                     "MSG \"Done\"\n"
                                     "QUIT\n"
                                     "RET\n").exitCode, 0);
    const auto r = inst.run("HELLOW.RWN");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, "hello world\nTotal:   12.50\nno line endhere\nM\xC3\xBCller|\nM\xC3\xBCller\nDone\n") << r.err;
}

// An old-style program's PMSG keeps its place on the cell screen; standard output gets the
// same text without the positions.
TEST(BatchOutput, PmsgLandsOnTheScreenAndOnStandardOutput) {
    Installation inst;
    ASSERT_EQ(inst.compile("ONSCREEN", "PMSG \"left\" AT 3,2 NOCR\n"
                                       "PMSG \" right\"\n"
                                       "QUIT\n").exitCode, 0);
    ProcessOptions o;
    o.env["QV7_SCREEN_DUMP"] = inst.path("ONSCREEN.SCREEN").string();
    const auto r = inst.run("ONSCREEN.RUN", {}, o);
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, "left right\n");
    std::ifstream dump(inst.path("ONSCREEN.SCREEN"));
    std::string line, second;
    int row = 0;
    while (std::getline(dump, line))
        if (line.rfind("==== ", 0) == 0) row = 0;
        else if (++row == 2) second = line;
    EXPECT_EQ(second.substr(0, 12), "  left right") << second;
}

// RENF never replaces a file that has the new name; with a free name it renames.
TEST(RenameFile, RefusesAnExistingTargetAndRenamesOtherwise) {
    Installation inst;
    {
        std::ofstream(inst.path("OLD.TXT")) << "old";
        std::ofstream(inst.path("taken.txt")) << "keep me";
    }
    const auto r = inst.compileAndRun("RENAME", "RENF \"OLD.TXT\" TO \"TAKEN.TXT\"\n"
                                                "RENF \"OLD.TXT\" TO \"NEW.TXT\"\n"
                                                "QUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    std::ifstream taken(inst.path("taken.txt")), renamed(inst.path("NEW.TXT"));
    std::string a, b;
    std::getline(taken, a);
    std::getline(renamed, b);
    EXPECT_EQ(a, "keep me");
    EXPECT_EQ(b, "old");
    EXPECT_FALSE(std::filesystem::exists(inst.path("OLD.TXT")));
    EXPECT_FALSE(std::filesystem::exists(inst.path("TAKEN.TXT")));
}

ProcessResult dictBuild(const Installation& inst, const std::vector<std::string>& args) {
    std::vector<std::string> argv{QVDICTBUILD_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions o;
    o.workDir = inst.dir();
    o.env = inst.environment();
    return runProcess(argv, o);
}

constexpr const char* kDescription = R"(# The application's files
FILE CUSTOMER KEYED BUFFER CUST DESCRIPTION "Customers"
  FIELD CUSTNO A 6 UPPER
  FIELD CUSTNAME A 30
  FIELD BALANCE N 10 2
  KEY CUSTKEY 1 CUSTNO UNIQUE
  KEY NAMEKEY 2 CUSTNAME NOCASE
END
file notes xbase buffer NOTE
  field NOTEID A 4
  field NOTETEXT A 40
  key NOTEKEY 1 NOTEID unique
end
)";

// A dictionary described in text: built, used by a compiled program that saves and finds
// records in both files (the keyed one under the default company code, as NAME.B), a second
// build of the same description that changes nothing, and a forced one that keeps copies.
TEST(DictionaryFromText, BuiltUsedAndNotOverwritten) {
    Installation inst;
    { std::ofstream(inst.path("QELPRO7.INI")) << "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n"; }
    { std::ofstream(inst.path("FILES.TXT")) << kDescription; }
    const auto built = dictBuild(inst, {"--files", "FILES.TXT", "DICT"});
    ASSERT_EQ(built.exitCode, 0) << describe(built);
    EXPECT_TRUE(std::filesystem::exists(inst.path("CUSTOMER.B")));
    EXPECT_TRUE(std::filesystem::exists(inst.path("NOTES.DBF")));

    const auto r = inst.compileAndRun("USEDICT", R"(DEFINE HC, HN TYPE R
TRACE START "USEDICT.LOG"
OPENV "CUSTOMER" FNUM HC
CUSTNO = "c2"
CUSTNAME = "zeta"
BALANCE = 20.5
SAVE @HC NOCNF
CUSTNO = "c1"
CUSTNAME = "Alpha"
BALANCE = 10.25
SAVE @HC NOCNF
FINDV F FNUM HC KEY NAMEKEY
TRACE WRITE CUSTNO
TRACE WRITE CUSTNAME
TRACE WRITE BALANCE
FINDV N FNUM HC KEY NAMEKEY
TRACE WRITE CUSTNO
TRACE WRITE CUSTNAME
TRACE WRITE BALANCE
OPENV "NOTES.DBF" FNUM HN
NOTEID = "N1"
NOTETEXT = "first note"
SAVE @HN NOCNF
NOTEID = "N1"
FINDV M FNUM HN KEY NOTEKEY
TRACE WRITE NOTETEXT
TRACE STOP
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("USEDICT.LOG"),
              (std::vector<std::string>{"C1", "Alpha", "10.25", "C2", "zeta", "20.50", "first note"}))
        << r.err;

    // The same description again changes nothing; without one the dictionary is not replaced.
    const auto again = dictBuild(inst, {"--files", "FILES.TXT", "DICT"});
    EXPECT_EQ(again.exitCode, 0) << describe(again);
    EXPECT_NE(again.out.find("Unchanged " + inst.path("CUSTOMER.B").string()), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Unchanged " + inst.path("NOTES.DBF").string()), std::string::npos) << again.out;
    EXPECT_FALSE(std::filesystem::exists(inst.path("CUSTOMER.B.old")));
    const auto bare = dictBuild(inst, {"DICT"});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_NE(bare.err.find("already holds a dictionary (--files DESCRIPTION takes a new description, --force replaces it)"),
              std::string::npos)
        << bare.err;
    // The files and their records are untouched.
    const auto reread = inst.compileAndRun("REREAD", "DEFINE HC TYPE R\nTRACE START \"REREAD.LOG\"\n"
                                                     "OPENV \"CUSTOMER\" FNUM HC\nFINDV F FNUM HC KEY CUSTKEY\n"
                                                     "TRACE WRITE CUSTNAME\nTRACE STOP\nQUIT\n");
    EXPECT_EQ(inst.logLines("REREAD.LOG"), std::vector<std::string>{"Alpha"}) << describe(reread);

    // An existing data file is refused too, before the dictionary is written.
    std::filesystem::remove_all(inst.path("DICT"));
    const auto fileThere = dictBuild(inst, {"--files", "FILES.TXT", "DICT"});
    EXPECT_EQ(fileThere.exitCode, 1);
    EXPECT_NE(fileThere.err.find("CUSTOMER.B exists (--force replaces it)"), std::string::npos) << fileThere.err;
    EXPECT_FALSE(std::filesystem::exists(inst.path("DICT/FILELOC.DBF")));
    // --force makes the files anew, and keeps the ones that held records beside.
    const auto forced = dictBuild(inst, {"--force", "--files", "FILES.TXT", "DICT"});
    EXPECT_EQ(forced.exitCode, 0) << describe(forced);
    EXPECT_NE(forced.out.find("Replaced " + inst.path("CUSTOMER.B").string() + ", which held 2 records: the old file is kept as " +
                              inst.path("CUSTOMER.B.old").string()),
              std::string::npos)
        << forced.out;
    EXPECT_TRUE(std::filesystem::exists(inst.path("CUSTOMER.B.old")));
    EXPECT_TRUE(std::filesystem::exists(inst.path("NOTES.DBF.old")));
}

TEST(DictionaryFromText, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"FILE A KEYED\nFIELD X Q 3\nEND\n", "line 2: the type Q is not one of"},
        {"FILE A KEYED\nFIELD X A 3\nKEY K 1 Y\nEND\n", "line 3: the key field Y is not a field of A"},
        {"FILE A SEQUENTIAL\n", "line 1: the kind SEQUENTIAL is neither KEYED nor XBASE"},
        {"FILE A KEYED\nFIELD X A 3\n", "line 2: the file A has no END"},
        {"FILE A KEYED\nFIELD X A 3\nEND\nFILE B KEYED\nFIELD X A 3\nEND\n", "line 5: the field X is already in A"},
    };
    for (const Case& c : cases) {
        Installation inst;
        { std::ofstream(inst.path("BAD.TXT")) << c.text; }
        const auto r = dictBuild(inst, {"--files", "BAD.TXT", "DICT"});
        EXPECT_EQ(r.exitCode, 1) << c.text;
        EXPECT_NE(r.err.find(std::string("BAD.TXT: ") + c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(inst.path("DICT")));
    }
}

// --help and --version of each program come first, go to standard output, and write
// nothing under the home directory.
TEST(ProgramOptions, HelpAndVersionWriteNothing) {
    for (const char* exe : {QV7RUNTIME_EXE, QVCOMPILE_EXE, QVDICTBUILD_EXE}) {
        for (const char* option : {"--help", "--version"}) {
            TempDir home;
            ProcessOptions o;
            o.workDir = home.path();
            o.env = {{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", ""}};
            const auto r = runProcess({exe, option}, o);
            EXPECT_EQ(r.exitCode, 0) << exe << option << r.err;
            if (std::string(option) == "--version")
                EXPECT_NE(r.out.find(" 0.1.0\n"), std::string::npos) << r.out;
            else
                EXPECT_NE(r.out.find("sage"), std::string::npos) << exe << r.out;
            EXPECT_TRUE(std::filesystem::is_empty(home.path())) << exe << option;
        }
    }
}

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text file read record by record: a bare LF ends a line as CR LF does; a line read and
// saved again keeps its place and its own line end; a new line gets CR LF, after the last
// line's own when that had none.
TEST(TextFiles, LinesEndAtLfOrCrLf) {
    Installation inst;
    { std::ofstream(inst.path("LINES.TXT"), std::ios::binary) << "alpha\nbeta\r\ngamma\nlast"; }
    const auto r = inst.compileAndRun("LFREAD", R"(DEFINE REC TYPE A SIZE 20
DEFINE H TYPE R
TRACE START "LFREAD.LOG"
OPENV "LINES.TXT" TYPE X SIZE 20 BUFF REC FNUM H
FINDV F FNUM H ERR DONE
REC = "ALPHA"
SAVE @H NOCNF NOCLR
NEXT:
TRACE WRITE REC
FINDV N FNUM H ERR DONE
GOTO NEXT
DONE:
REC = "added"
SAVE @H NOCNF
CLOSE @H
TRACE STOP
QUIT
)");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("LFREAD.LOG"), (std::vector<std::string>{"ALPHA", "beta", "gamma", "last"})) << r.err;
    EXPECT_EQ(fileText(inst.path("LINES.TXT")), "ALPHA\nbeta\r\ngamma\nlast\r\nadded\r\n");
}

// A directory with settings and no dictionary: a program that opens no file compiles from a
// lower-case name and runs, sequential files included; the first open that needs the
// dictionary ends the program saying which file is missing, with a failed exit status.
TEST(NoDictionary, ProgramsWithoutFilesRunAndTheFirstOpenSaysWhy) {
    TempDir dir;
    dir.write("QELPRO7.INI", "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n");
    dir.write("notes.txt", "one\ntwo\n");
    dir.write("hello.src", "DEFINE REC TYPE A SIZE 10\n"
                           "DEFINE H, HC TYPE R\n"
                           "? \"hello world\"\n"
                           "OPENV \"NOTES.TXT\" TYPE X SIZE 10 BUFF REC FNUM H\n"
                           "FINDV F FNUM H\n"
                           "? REC\n"
                           "OPENV \"CUSTOMER\" FNUM HC\n"
                           "? \"not reached\"\n"
                           "QUIT\n");
    ProcessOptions o;
    o.workDir = dir.path();
    o.env = {{"HOME", dir.path().string()}, {"XDG_CONFIG_HOME", (dir.path() / ".config").string()}};
    const auto compiled = runProcess({QVCOMPILE_EXE, "hello.src"}, o);
    ASSERT_EQ(compiled.exitCode, 0) << describe(compiled);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "hello.RUN"));
    const auto r = runProcess({QV7RUNTIME_EXE, "--batch", dir.path().string(), "/runprg:hello.RUN"}, o);
    EXPECT_EQ(r.out, "hello world\none       \n") << describe(r);
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_NE(r.err.find("Data dictionary file could not be opened: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FILELOC.DBF"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not available in this build"), std::string::npos) << r.err;
}

// A data directory whose name holds a run file's extension is only a directory: the program
// in it is read as the plain run file its own name says it is.
TEST(NoDictionary, DataDirectoryNamedLikeARunFileHoldsPlainPrograms) {
    for (const char* sub : {"APPS.RWN", "v2.RWN.d", "OLD.RUN"}) {
        SCOPED_TRACE(sub);
        TempDir tmp;
        const std::filesystem::path dir = tmp.path() / sub;
        tmp.write(std::string(sub) + "/QELPRO7.INI", "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n");
        tmp.write(std::string(sub) + "/HELLO.SRC", "? \"hello\"\nQUIT\n");
        ProcessOptions o;
        o.workDir = dir;
        o.env = {{"HOME", tmp.path().string()}, {"XDG_CONFIG_HOME", (tmp.path() / ".config").string()}};
        ASSERT_EQ(runProcess({QVCOMPILE_EXE, "HELLO.SRC"}, o).exitCode, 0);
        const auto r = runProcess({QV7RUNTIME_EXE, "--batch", dir.string(), "/runprg:HELLO.RUN"}, o);
        EXPECT_EQ(r.out, "hello\n") << describe(r);
        EXPECT_EQ(r.exitCode, 0) << describe(r);
    }
}

// Without a dictionary the numbered messages read the texts the dictionary builder installs.
TEST(NoDictionary, NumberedMessagesShowTheirTexts) {
    TempDir dir;
    dir.write("QELPRO7.INI", "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n");
    dir.write("MSGS.SRC", "DEFINE ARR TYPE R ARRAY 3\n"
                          "DEFINE X TYPE R\n"
                          "RAP \"SUB\" NUM 11\n"
                          "X = AEV(ARR, 9)\n"
                          "? \"after the warnings\"\n"
                          "QUIT\n");
    ProcessOptions o;
    o.workDir = dir.path();
    o.env = {{"HOME", dir.path().string()}, {"XDG_CONFIG_HOME", (dir.path() / ".config").string()}};
    ASSERT_EQ(runProcess({QVCOMPILE_EXE, "MSGS.SRC"}, o).exitCode, 0);
    const auto r = runProcess({QV7RUNTIME_EXE, "--batch", dir.path().string(), "/runprg:MSGS.RUN"}, o);
    EXPECT_EQ(r.out, "after the warnings\n") << describe(r);
    EXPECT_EQ(r.exitCode, 3) << describe(r);
    EXPECT_NE(r.err.find("[Warning Error] The position is beyond the end of the buffer."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[Warning Error] The array element number is out of range."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERRMSG.DBF"), std::string::npos) << r.err;
}

// A UTF-8 source is read as CP1252: its text upper-cases and is stored as CP1252; a character
// CP1252 lacks is an error on its line, in the one-line form editors jump to.
TEST(SourceEncoding, Utf8SourcesBecomeCp1252) {
    Installation inst;
    const auto r = inst.compileAndRun("UTF8", "DEFINE REC TYPE A SIZE 10\n"
                                              "DEFINE H TYPE R\n"
                                              "REC = UP(\"M\xC3\xBCller \xE2\x82\xAC\")\n"
                                              "? REC\n"
                                              "OPENV \"OUT.TXT\" TYPE X SIZE 10 BUFF REC FNUM H\n"
                                              "SAVE @H NOCNF\n"
                                              "CLOSE @H\n"
                                              "QUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, "M\xC3\x9CLLER \xE2\x82\xAC  \n");
    EXPECT_EQ(fileText(inst.path("OUT.TXT")), "M\xDCLLER \x80\r\n");

    // A byte-order mark is dropped; a check mark has no CP1252 character.
    const auto bad = inst.compile("BADCHAR", "\xEF\xBB\xBF" "DEFINE REC TYPE A SIZE 10\n"
                                             "REC = \"ok\"\n"
                                             "REC = \"\xE2\x9C\x93\"\n"
                                             "QUIT\n", {"--gnu-errors"});
    EXPECT_EQ(bad.exitCode, 1) << describe(bad);
    EXPECT_NE(bad.err.find("BADCHAR.SRC:3: error: "), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("U+2713"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(inst.path("BADCHAR.RUN")));

    // Other compile errors come the same way, one line each.
    const auto typo = inst.compile("TYPO", "DEFINE REC TYPE A SIZE 10\nNOSUCHCOMMAND REC\nQUIT\n", {"--gnu-errors"});
    EXPECT_EQ(typo.exitCode, 1);
    EXPECT_NE(typo.err.find("TYPO.SRC:2: error: "), std::string::npos) << typo.err;
}

}  // namespace
}  // namespace qv::test
