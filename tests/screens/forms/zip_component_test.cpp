// The zip component on a form, driven by a program through its published settings: an
// archive made with a password and an exclusion, listed, extracted under a base directory,
// and read back by Info-ZIP's unzip; names that would leave the base directory are refused.
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

// Every test starts from its own copy of the example with ZIPFORM already written. A test that
// needs other settings writes ZIPFORM again before it compiles, since its program names that form.
// The programs report through a trace file, which log() reads back.
class ZipComponent : public test::FormApp {
protected:
    void SetUp() override {
        copyExample();
        // The list names A.TXT, B.TXT and every .DAT file, and the exclusion takes SKIP.DAT out
        // again. The suffix '.dat' has to cover C.DAT as well, whatever its case.
        form("ZIPFORM", R"(object ZipForm: TQELForm
  Caption = 'Zip'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  object Zipper: TZipMaster
    ZipFileName = 'OUT.ZIP'
    FSpecArgs.Strings = (
      'A.TXT'
      'B.TXT'
      '*.DAT')
    FSpecArgsExcl.Strings = (
      'SKIP.DAT')
    AddCompLevel = 6
    ExtAddStoreSuffixes = '.dat'
    Unattended = True
  end
end
)");
    }
    // What the program's IF steps found, one line each.
    std::vector<std::string> log(const char* name) {
        auto lines = test::traceLines(app() / name);
        // For a line of blanks find_first_not_of gives npos, and erase then empties the line
        // instead of failing.
        for (auto& l : lines) l.erase(0, l.find_first_not_of(' '));
        return lines;
    }
};

// Only standard output is returned. A caller that expects the tool to fail passes status; the
// others notice a failure by the output not matching.
std::string tool(const std::vector<std::string>& argv, const fs::path& dir, int* status = nullptr) {
    const auto r = test::runProcess(argv, dir);
    if (status) *status = r.status;
    return r.out;
}

TEST_F(ZipComponent, ProgramZipsListsAndExtractsWithAPassword) {
    write("A.TXT", "alpha file\n");
    // 5000 equal bytes shrink well, so this entry is sure to gain from deflating, in contrast to
    // C.DAT, which is to be stored.
    write("B.TXT", std::string(5000, 'b'));
    write("C.DAT", "charlie data\n");
    // Matches '*.DAT' as C.DAT does, so the counts below are 3 with the exclusion working and
    // would be 4 without it.
    write("SKIP.DAT", "not wanted\n");
    // The password is set by the program, not by the form, and before BEGINADD, as EXTRBASEDIR is
    // set before BEGINEXTRACT. Each IF writes its line only when the count is right, so a wrong
    // count shows up as a line missing from the log.
    write("ZIPPER.SRC", R"(#WINFORM ZIPFORM
DEFINE R, N TYPE R
START:
TRACE START "ZIP.LOG"
R = SET_OBJ_PROP("ZIPPER", "PASSWORD", "s3cret")
R = SET_OBJ_PROP("ZIPPER", "BEGINADD", 1)
N = GET_OBJ_PROP("ZIPPER", "SUCCESSCNT")
IF N = 3
  TRACE WRITE "added three"
ENDIF
R = SET_OBJ_PROP("ZIPPER", "BEGINLIST", 1)
N = GET_OBJ_PROP("ZIPPER", "COUNT")
IF N = 3
  TRACE WRITE "listed three"
ENDIF
R = SET_OBJ_PROP("ZIPPER", "EXTRBASEDIR", "UNPACKED")
R = SET_OBJ_PROP("ZIPPER", "BEGINEXTRACT", 1)
N = GET_OBJ_PROP("ZIPPER", "SUCCESSCNT")
IF N = 3
  TRACE WRITE "extracted three"
ENDIF
QUIT
RET
)");
    ASSERT_EQ(compile("ZIPPER.SRC"), 0);
    const auto r = run("ZIPPER.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(log("ZIP.LOG"), (std::vector<std::string>{"added three", "listed three", "extracted three"})) << r.err;

    // Info-ZIP sees the three files, the data file stored, and opens them with the password only.
    const std::string listing = tool({"/usr/bin/unzip", "-Z", "-l", "OUT.ZIP"}, app());
    for (const char* name : {"A.TXT", "B.TXT", "C.DAT"}) EXPECT_NE(listing.find(name), std::string::npos) << listing;
    EXPECT_EQ(listing.find("SKIP.DAT"), std::string::npos) << listing;
    // The listing line of one file, up to the blank before its name. With the previous newline at
    // 100 and that blank at 160, substr(101, 60) ends on the blank itself. On the first line rfind
    // gives npos, and npos + 1 wraps to 0, so the line still starts right. An unlisted name gives
    // an empty string, which fails the checks below.
    auto lineOf = [&](const std::string& name) {
        const auto end = listing.find(" " + name + "\n");
        return end == std::string::npos ? std::string() : listing.substr(listing.rfind('\n', end) + 1, end - listing.rfind('\n', end));
    };
    EXPECT_NE(lineOf("C.DAT").find(" stor "), std::string::npos) << listing;
    EXPECT_NE(lineOf("B.TXT").find(" defN "), std::string::npos) << listing;
    EXPECT_NE(tool({"/usr/bin/unzip", "-l", "OUT.ZIP"}, app()).find("3 files"), std::string::npos);
    EXPECT_EQ(tool({"/usr/bin/unzip", "-P", "s3cret", "-p", "OUT.ZIP", "A.TXT"}, app()), "alpha file\n");
    int status = 0;
    // With -p the text goes to standard output, so the refusal is read from the exit status.
    tool({"/usr/bin/unzip", "-P", "wrong", "-p", "OUT.ZIP", "A.TXT"}, app(), &status);
    EXPECT_NE(status, 0);
    for (const char* name : {"A.TXT", "B.TXT", "C.DAT"}) EXPECT_EQ(file(std::string("UNPACKED/") + name), file(name)) << name;
    EXPECT_FALSE(fs::exists(app() / "UNPACKED" / "SKIP.DAT"));

    // The worker's settings went through the options file beside the settings file.
    const std::string options = file("QELZIP.TMP");
    for (const char* line : {"[ZipOptions]", "AddCompLevel=6", "ExtAddStoreSuffixes=.dat", "ExtrBaseDir=UNPACKED", "[FileList]",
                             "FileList0=A.TXT", "FileList1=B.TXT", "FileList2=*.DAT", "[FileListExcl]", "FileListExcl0=SKIP.DAT",
                             "Unattended=1", "ZipFileName=OUT.ZIP"})
        EXPECT_NE(options.find(line), std::string::npos) << line << "\n" << options;
    // The options file carries the settings but must not carry the password the program set.
    EXPECT_EQ(options.find("s3cret"), std::string::npos) << options;
}

TEST_F(ZipComponent, NamesLeavingTheBaseDirectoryAreRefused) {
    // An archive of someone else's making, with names that climb out or are absolute.
    const auto made = test::runProcess({"/usr/bin/python3", "-c",
                                        "import zipfile\n"
                                        "with zipfile.ZipFile('OUT.ZIP', 'w') as z:\n"
                                        "    z.writestr('../x', 'escaped')\n"
                                        "    z.writestr('/tmp/abs-x', 'escaped')\n"
                                        "    z.writestr('sub/../../y', 'escaped')\n"
                                        "    z.writestr('sub/ok.txt', 'inside')\n"},
                                       app());
    ASSERT_EQ(made.status, 0) << made.err;
    write("UNZIPPER.SRC", R"(#WINFORM ZIPFORM
DEFINE R, N TYPE R
START:
TRACE START "UNZIP.LOG"
R = SET_OBJ_PROP("ZIPPER", "EXTRBASEDIR", "BASE")
R = SET_OBJ_PROP("ZIPPER", "BEGINEXTRACT", 1)
N = GET_OBJ_PROP("ZIPPER", "SUCCESSCNT")
IF N = 1
  TRACE WRITE "extracted one"
ENDIF
N = GET_OBJ_PROP("ZIPPER", "ERRCODE")
IF N <> 0
  TRACE WRITE "refused some"
ENDIF
QUIT
RET
)");
    // No file list: every entry is wanted.
    form("ZIPFORM", "object ZipForm: TQELForm\n  Caption = 'Zip'\n  ClientHeight = 60\n  ClientWidth = 200\n"
                    "  WindowState = wsNormal\n  object Zipper: TZipMaster\n    ZipFileName = 'OUT.ZIP'\n"
                    "    ExtrOptions = [ExtrDirNames]\n  end\nend\n");
    ASSERT_EQ(compile("UNZIPPER.SRC"), 0);
    fs::create_directories(app() / "BASE");
    const auto r = run("UNZIPPER.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    // The good entry comes last in the archive, so finding it shows that extraction goes on past
    // the three refused names. ExtrDirNames keeps its folder "sub".
    EXPECT_EQ(file("BASE/sub/ok.txt"), "inside");
    // From BASE, '../x' would land in the application directory, and so would 'sub/../../y':
    // BASE/sub, up to BASE, up again, then y.
    EXPECT_FALSE(fs::exists(app() / "x"));
    EXPECT_FALSE(fs::exists(app() / "y"));
    EXPECT_FALSE(fs::exists("/tmp/abs-x"));
    EXPECT_EQ(log("UNZIP.LOG"), (std::vector<std::string>{"extracted one", "refused some"})) << r.err;
}

// A file list the program writes with STRINGS, added with its folders recursed into; extracted
// once with the folder names and once without them, where every file lands in the base itself.
TEST_F(ZipComponent, ProgramsFileListRecursedAndNamesKeptOrFlattened) {
    fs::create_directories(app() / "TREE" / "sub" / "deeper");
    write("TREE/top.txt", "top\n");
    write("TREE/sub/one.txt", "one\n");
    write("TREE/sub/deeper/two.txt", "two\n");
    // Lies in a folder that is recursed into but does not match "*.TXT", so it must stay out of
    // the archive. The three .txt files do match, though their case differs.
    write("TREE/sub/skip.dat", "not a text\n");
    form("ZIPFORM", R"(object ZipForm: TQELForm
  Caption = 'Zip'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  object Zipper: TZipMaster
    ZipFileName = 'TREE.ZIP'
    RootDir = 'TREE'
    FSpecArgs.Strings = (
      'placeholder.txt')
    AddOptions = [AddRecurseDirs]
    ExtrBaseDir = 'FLAT'
  end
  object Keeper: TZipMaster
    ZipFileName = 'TREE.ZIP'
    ExtrBaseDir = 'KEPT'
    ExtrOptions = [ExtrDirNames]
  end
end
)");
    // After the two STRINGS calls the list that began with 'placeholder.txt' holds one entry, and
    // the add uses it. Zipper adds and then extracts into FLAT without ExtrDirNames; Keeper reads
    // the same archive into KEPT with it, so the add has to come first.
    write("TREE.SRC", R"(#WINFORM ZIPFORM
DEFINE R, N TYPE R
DEFINE T TYPE A SIZE 10
START:
TRACE START "TREE.LOG"
N = STRINGS("ZIPPER", "FSPECARGS", 106, "", 0)
N = STRINGS("ZIPPER", "FSPECARGS", 107, "*.TXT", 0)
IF N = 1
  TRACE WRITE "one pattern"
ENDIF
R = SET_OBJ_PROP("ZIPPER", "BEGINADD", 1)
T = GET_OBJ_PROP("ZIPPER", "SUCCESSCNT")
TRACE WRITE "added " + TRIM(T, "L")
R = SET_OBJ_PROP("ZIPPER", "BEGINEXTRACT", 1)
T = GET_OBJ_PROP("ZIPPER", "SUCCESSCNT")
TRACE WRITE "flat " + TRIM(T, "L")
R = SET_OBJ_PROP("KEEPER", "BEGINEXTRACT", 1)
T = GET_OBJ_PROP("KEEPER", "SUCCESSCNT")
TRACE WRITE "kept " + TRIM(T, "L")
QUIT
RET
)");
    ASSERT_EQ(compile("TREE.SRC"), 0);
    const auto r = run("TREE.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    // One pattern in the list; three files added, three extracted each time.
    EXPECT_EQ(log("TREE.LOG"), (std::vector<std::string>{"one pattern", "added 3", "flat 3", "kept 3"})) << r.err;
    // The names are relative to RootDir, with no leading "TREE/", and the folders have no entries
    // of their own. The comparison fixes the order of the entries too.
    EXPECT_EQ(tool({"/usr/bin/unzip", "-Z1", "TREE.ZIP"}, app()), "sub/deeper/two.txt\nsub/one.txt\ntop.txt\n");
    struct Where {
        const char* path;
        const char* text;
    };
    // The three base names differ, so none overwrites another when the folders are dropped in
    // FLAT.
    const Where wanted[] = {{"FLAT/top.txt", "top\n"}, {"FLAT/one.txt", "one\n"}, {"FLAT/two.txt", "two\n"},
                            {"KEPT/top.txt", "top\n"}, {"KEPT/sub/one.txt", "one\n"}, {"KEPT/sub/deeper/two.txt", "two\n"}};
    for (const Where& w : wanted) EXPECT_EQ(file(w.path), w.text) << w.path;
    EXPECT_FALSE(fs::exists(app() / "FLAT" / "sub"));
    EXPECT_FALSE(fs::exists(app() / "KEPT" / "sub" / "skip.dat"));
}

}  // namespace
}  // namespace qv::ui
