/*
 * Checks functions that look at or change the surroundings of a running program: its fields and
 * arrays, traps and labels, directories and files, dates, host dialogs, sources compiled at run
 * time and external libraries. The fixture fills a small set of fields and leaves the program
 * loaded, so a test can evaluate expressions over it or declare further labelled statements and
 * run them with runFrom. Many functions report failure through a neutral result together with a
 * message box, and the tests check both. Library calls use a derived fixture that first allows the
 * probe library's directory.
 */
#include "tests/language/functions/function_fixture.h"

#include "core/traps/trap_operations.h"
#include "library/functions/environment/environment_functions.h"
#include "library/functions/extlib/library_functions.h"
#include "language/functions/fields/field_functions.h"
#include "library/functions/paths/path_functions.h"
#include "language/functions/progstate/program_state_functions.h"
#include "library/functions/rtcompile/compile_functions.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <ifaddrs.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace qv::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

class StateFunctions : public FunctionProgram {
protected:
    void SetUp() override {
        FunctionProgram::SetUp();
        auto& d = core::dispatch();
        lang::registerFieldFunctions(d);
        lang::registerProgramStateFunctions(d);
        lang::registerEnvironmentFunctions(d);
        lang::registerPathFunctions(d);
        lang::registerCompileFunctions(d);
        lang::registerLibraryFunctions(d);
        // ARR holds 10, 20, 7, 30, 7 and an unassigned sixth element. The 7 stands at positions 3
        // and 5 so that a search for R1 can be started before and after the first match.
        declare({"DEFINE A10 TYPE A SIZE 10", "DEFINE ARR TYPE R ARRAY 6", "DEFINE R1 TYPE R", "DEFINE N1 TYPE N SIZE 10 DEC 2",
                 "DEFINE FP TYPE F", "DEFINE PP TYPE P", "DEFINE DYN TYPE A SIZE 1", "DEFINE OK TYPE L",
                 "START: A10 = \"abc\"", "ARR[1] = 10", "ARR[2] = 20", "ARR[3] = 7", "ARR[4] = 30", "ARR[5] = 7",
                 "R1 = 7", "N1 = 2.5", "QUIT"});
        runFrom("START");
    }
};

struct Case {
    const char* expression;
    // A std::string and not a char pointer, because some expected texts are a single zero
    // character, which a plain C string would lose.
    std::string text;
};

class StateTexts : public StateFunctions, public ::testing::WithParamInterface<Case> {};

// Numbers are compared without the blanks their display size puts in front.
TEST_P(StateTexts, GiveTheirText) {
    const Result r = eval(GetParam().expression);
    std::string t = r.text;
    // When the text is all blanks the search finds nothing and the whole length is erased. Alpha
    // results keep their blanks, since padding is part of what the table checks.
    if (r.typ != 'A') t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
    EXPECT_EQ(t, GetParam().text) << GetParam().expression;
}

// ALOC(R1,ARR,0) finds 7 at element 3; starting at 4 it finds the next one at 5, and 0 means not
// found. INC_MONTH limits the day to the new month: January 31 plus one month is February 29 in
// 2024, and minus two is November 30. Thirteen months from December 2024 cross into January 2026.
// The year 2000 is a leap year, but 1900 and 2100 are not, since centuries must divide by 400.
// MAKE_PATH with 0 adds a backslash unless one is there.
INSTANTIATE_TEST_SUITE_P(
    Table, StateTexts,
    ::testing::Values(
        // fields, arrays and pointers
        Case{"SIZE(A10,\"A\")", "3"}, Case{"SIZE(A10,\"D\")", "10"}, Case{"SIZE(N1)", "8"},
        Case{"FTYP(N1)", "N"}, Case{"FTYP()", "\0"s}, Case{"FARRAY(ARR)", "6"}, Case{"FARRAY(R1)", "0"},
        Case{"AEV(ARR,2)", "20"}, Case{"AEV(ARR,0)", "10"}, Case{"ALOC(R1,ARR,0)", "3"},
        Case{"ALOC(R1,ARR,4)", "5"}, Case{"ALOC(99,ARR,1)", "0"}, Case{"NULL(RTP())", ".T."},
        Case{"NULL(OFFSET3(A10))", ".F."}, Case{"FLDNME(FFLD(\"N1\",\"F\"))", "N1             "},
        Case{"FLDNME(FFLD(1,\"F\"))", "OLD            "}, Case{"FFLD(\"NOSUCH\",\"L\")", ".F."}, Case{"FFLD(\"R1\",\"L\")", ".T."},
        // program state
        Case{"ACS()", "NONE"}, Case{"CC()", "\0"s}, Case{"LBL_LNE(77)", "77"}, Case{"PRG_OFST()", "0"},
        Case{"TRAP_DO(200)", "DEFAULT"}, Case{"TRAP_DO(1)", "DEFAULT"},
        // environment and dates
        Case{"DATE_TYPE()", "M"}, Case{"DATE_SEPARATOR()", "/"}, Case{"DTOS(INC_MONTH(STOD(\"20240131\"),1))", "20240229"},
        Case{"DTOS(INC_MONTH(STOD(\"20240131\"),-2))", "20231130"}, Case{"DTOS(INC_MONTH(STOD(\"20241215\"),13))", "20260115"},
        Case{"DTOS(INC_MONTH(CTOD(\"\"),1))", "00000000"}, Case{"DAYS_IN_MONTH(STOD(\"20240215\"))", "29"},
        Case{"DAYS_IN_MONTH(STOD(\"21000215\"))", "28"}, Case{"LEAP_YEAR(STOD(\"20000101\"))", ".T."},
        Case{"LEAP_YEAR(STOD(\"19000101\"))", ".F."}, Case{"DAYS_IN_MONTH(CTOD(\"\"))", "0"},
        // paths
        Case{"PARSEFILE(\"C:\\DATA\\PAY.RUN\",1)", "C:\\DATA\\"}, Case{"PARSEFILE(\"C:\\DATA\\PAY.RUN\",2)", "PAY"},
        Case{"PARSEFILE(\"C:\\DATA\\PAY\",3)", ""}, Case{"PARSEFILE(\"C:\\DATA\\PAY.RUN\",3)", "RUN"},
        Case{"MAKE_PATH(\"C:\\DATA\",0)", "C:\\DATA\\"}, Case{"MAKE_PATH(\"C:\\DATA\\\",0)", "C:\\DATA\\"},
        Case{"MAKE_PATH(\"C:\\DATA\",7)", "C:\\DATA"}, Case{"MAKE_PATH(\"\",0)", ""},
        Case{"GET_UNC_PATH(\"C:\\DATA\")", "C:\\DATA\\"}));

TEST_F(StateFunctions, AnElementBeyondTheArrayIsWarning31AndNull) {
    // ARR has six elements, so 7 is out of range and gives a single zero character with one box.
    // R1 is no array, and its element 1 is the field itself.
    EXPECT_EQ(eval("AEV(ARR,7)").text, "\0"s);
    EXPECT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(eval("AEV(R1,1)").integer, 7);
}

TEST_F(StateFunctions, AlocComparesWithinEachElement) {
    // Only the third two-byte element is assigned. The six-character LONG matches it because the
    // comparison stops at the element's size, so AB is compared with AB.
    declare({"DEFINE SHORT TYPE A SIZE 2 ARRAY 3", "DEFINE LONG TYPE A SIZE 6", "S2: SHORT[3] = \"AB\"", "LONG = \"ABCDEF\"", "QUIT"});
    runFrom("S2");
    EXPECT_EQ(eval("ALOC(LONG,SHORT,1)").integer, 3);
    EXPECT_EQ(eval("ALOC(R1,A10,1)").integer, 0);
    EXPECT_EQ(host_.boxes.size(), 1u);  // the types differ
}

TEST_F(StateFunctions, AllocatedStorageForAFieldAndAnArray) {
    // DYN is declared with size 1 and grows to 20, enough for the 19 characters stored below.
    EXPECT_EQ(eval("ALC_FLD(DYN,20)").integer, 20);
    EXPECT_EQ(eval("SIZE(DYN,\"D\")").integer, 20);
    declare({"S3: DYN = \"twenty characters!!\"", "QUIT"});
    runFrom("S3");
    EXPECT_EQ(text("DYN"), "twenty characters!!");
    EXPECT_EQ(eval("ALC_FLD(DYN,0)").integer, 0);
    // One element is accepted, but FARRAY still reports 0, so the field does not count as an array
    // until it has more.
    EXPECT_EQ(eval("ALOCARY(R1,1)").integer, 1);
    EXPECT_EQ(eval("FARRAY(R1)").integer, 0);
    EXPECT_EQ(eval("ALOCARY(R1,4)").integer, 4);
    EXPECT_EQ(eval("FARRAY(R1)").integer, 4);
    EXPECT_EQ(eval("AEV(R1,4)").integer, 0);  // zero-filled
    EXPECT_EQ(eval("ALC_FLD(N1,5)").integer, 0);
    EXPECT_EQ(host_.boxes.size(), 1u);  // not alpha
}

TEST_F(StateFunctions, FieldCountsAndPointers) {
    // The loaded program has one field; the ones declared here were added while it runs.
    EXPECT_EQ(eval("NUMFLDS(\"M\")").integer, 1);
    // The eight fields declared in SetUp and the one of the loaded program make nine.
    EXPECT_GE(eval("NUMFLDS()").integer, 9);
    const Result fp = eval("FFLD(2,\"F\")");
    EXPECT_EQ(fp.typ, 'F');
    const Result p = eval("FFLD(\"A10\",\"P\")");
    ASSERT_EQ(p.typ, 'P');
    // The pointer value carries a description of the field: its type letter in byte 4 and its
    // display size in byte 10.
    EXPECT_EQ(p.bytes[4], 'A');
    EXPECT_EQ(p.bytes[10], 10);  // display size
    // With "L" the call only asks whether the field exists, so a missing one is false without a
    // box. With "F" a reference is wanted, so the same number gives a logical result and one box.
    EXPECT_EQ(eval("FFLD(99,\"L\")").integer, 0);
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(eval("FFLD(99,\"F\")").typ, 'L');
    EXPECT_EQ(host_.boxes.size(), 1u);
}

TEST_F(StateFunctions, ProgramStateReadsTheProgram) {
    prg_->LastErrorNum = 62;
    // Reading the error number also clears it, so the second call gives 0.
    EXPECT_EQ(eval("PERR()").integer, 62);
    EXPECT_EQ(eval("PERR()").integer, 0);
    EXPECT_EQ(eval("NUMLBLS()").integer, prg_->NumLbls());
    // Traps are written straight into the program, and TRAP_DO and TRAP_LABEL must read back the
    // action and the target label's name.
    core::PutTrap(*prg_, 5, core::TTrap{prg_->GetLabelNumByName("START"), core::TTrapStatus::tsGoto});
    EXPECT_EQ(eval("TRAP_DO(5)").text, "GOTO");
    EXPECT_EQ(eval("TRAP_LABEL(5)").text, prg_->GetLabelName(prg_->GetLabelNumByName("START")));
    core::PutTrap(*prg_, 6, core::TTrap{0, core::TTrapStatus::tsRetTrue});
    EXPECT_EQ(eval("TRAP_DO(6)").text, "");
    prg_->ExecPrgOk = true;
    EXPECT_EQ(eval("EXEC()").integer, 1);
    prg_->CurrentPrgName = "PAYROLL";
    EXPECT_EQ(eval("CUR_PRG()").text, "PAYROLL");
    // CLNUM runs in the very statement that S4 labels, so the position it stores must equal the
    // one the label resolves to.
    declare({"DEFINE POS TYPE R", "S4: POS = CLNUM()", "QUIT"});
    runFrom("S4");
    EXPECT_EQ(number("POS"), prg_->FixupLabel(prg_->GetLabelNumByName("S4")));
}

TEST_F(StateFunctions, DirectoriesAndFilesInsideATemporaryDirectory) {
    TempDir dir;
    const std::string d = dir.path().string();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before any function reads it.
    std::ofstream(dir.path() / "SRC.TXT") << "content";
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    EXPECT_EQ(eval("MAKE_DIR(" + q(d + "/SUB") + ")").integer, 1);
    EXPECT_TRUE(fs::is_directory(dir.path() / "SUB"));
    EXPECT_EQ(eval("MAKE_DIR(" + q(d + "/SUB") + ")").integer, 1);  // it exists afterwards
    // Only the last directory of a path is created; with the parent missing the call gives 0.
    EXPECT_EQ(eval("MAKE_DIR(" + q(d + "/NONE/DEEPER") + ")").integer, 0);
    EXPECT_EQ(eval("DIR_EXISTS(" + q(d + "/SUB") + ")").integer, 1);
    // A missing source must not leave an empty target behind.
    EXPECT_EQ(eval("COPY_FILE(" + q(d + "/MISSING.TXT") + "," + q(d + "/OUT.TXT") + ")").integer, 0);
    EXPECT_FALSE(fs::exists(dir.path() / "OUT.TXT"));
    // The old content is longer than the new one, so a copy that did not cut the target would
    // leave a tail behind.
    std::ofstream(dir.path() / "OUT.TXT") << "old and longer";
    // The lower-case name must find SRC.TXT, so file names are matched without regard to case even
    // where the file system tells them apart.
    EXPECT_EQ(eval("COPY_FILE(" + q(d + "/src.txt") + "," + q(d + "/OUT.TXT") + ")").integer, 1);
    EXPECT_EQ(readFile(dir.path() / "OUT.TXT"), "content");
    EXPECT_EQ(eval("FILE_EXISTS(" + q(d + "/out.txt") + ")").integer, 1);
    EXPECT_EQ(eval("FILE_EXISTS(" + q(d + "/SUB") + ")").integer, 0);
}

TEST_F(StateFunctions, HashfileComputesAndVerifiesDigests) {
    TempDir dir;
    std::ofstream(dir.path() / "EMPTY.BIN");
    const std::string f = "\"" + (dir.path() / "EMPTY.BIN").string() + "\"";
    // The second argument chooses the work: 0 returns the digest as text, 1 compares it with the
    // fourth argument and returns a logical. The third selects the kind of digest, and the unknown
    // kind 3 gives an error text instead.
    EXPECT_EQ(eval("HASHFILE(" + f + ",0,0)").text, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(eval("HASHFILE(" + f + ",0,1)").text, "74e6f7298a9c2d168935f58c001bad88");
    EXPECT_EQ(eval("HASHFILE(" + f + ",0,2)").text, "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
    EXPECT_EQ(eval("HASHFILE(" + f + ",0,3)").text, "Hash error");
    EXPECT_EQ(eval("HASHFILE(" + f + ",1,0,\"da39a3ee5e6b4b0d3255bfef95601890afd80709\")").integer, 1);
    // The same digest in capitals does not match, so the comparison is case-sensitive.
    EXPECT_EQ(eval("HASHFILE(" + f + ",1,0,\"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709\")").integer, 0);
}

TEST_F(StateFunctions, GetIpIsAnAddressOfThisMachine) {
    std::set<std::string> addresses;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may have no address, so the pointer is tested before its family is read;
        // only IPv4 entries are kept.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        addresses.insert(text);
    }
    // The texts were copied into the set, so the list can be released before the comparison.
    freeifaddrs(list);
    std::string ip = eval("GET_IP()").text;
    while (!ip.empty() && ip.back() == ' ') ip.pop_back();
    EXPECT_TRUE(addresses.count(ip)) << ip;
}

TEST_F(StateFunctions, GetFileAsksTheHostForAFile) {
    // The host's answer has to be queued before the call. The extension becomes the filter, the
    // directory gains its closing backslash, and an empty caption falls back to a default.
    host_.scriptFile(std::string("C:\\DATA\\PICK.TXT"));
    EXPECT_EQ(eval("GET_FILE(\"TXT\",\"C:\\DATA\",\"\",\"\")").text, "C:\\DATA\\PICK.TXT");
    ASSERT_EQ(host_.dialogs.size(), 1u);
    EXPECT_EQ(host_.dialogs[0].caption, "Select file");
    EXPECT_EQ(host_.dialogs[0].filter, "File Type: TXT|*.TXT");
    EXPECT_EQ(host_.dialogs[0].initialDirectory, "C:\\DATA\\");
    EXPECT_FALSE(host_.dialogs[0].save);
    // No file stands for a cancelled dialog and gives an empty text. The true fifth argument turns
    // the call into a save dialog.
    host_.scriptFile(std::nullopt);
    EXPECT_EQ(eval("GET_FILE(\"*\",\"\",\"Pick\",\"\",1 = 1)").text, "");
    EXPECT_EQ(host_.dialogs[1].filter, "All Files (*.*)|*.*");
    EXPECT_TRUE(host_.dialogs[1].save);
}

TEST_F(StateFunctions, IsoDateTimeReadsTheLocalDateOrder) {
    // The result carries the zone's offset, so the zone is fixed to get +00:00 on any machine;
    // tzset makes the C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(eval("ISODATETIME(\"02/29/2024 13:05:30\")").text, "2024-02-29T13:05:30.000+00:00");
    EXPECT_EQ(eval("ISODATETIME(\"not a date\")").text, "");
}

TEST_F(StateFunctions, CompileExprGivesAReference) {
    // The first byte tells what the reference points to: X for a compiled expression, F when the
    // source is just a field. An empty source gives five zero bytes.
    const Result x = eval("COMPILE_EXPR(\"R1 + 1\")");
    ASSERT_EQ(x.typ, 'F');
    EXPECT_EQ(x.bytes[0], 'X');
    const Result f = eval("COMPILE_EXPR(\"R1\")");
    EXPECT_EQ(f.bytes[0], 'F');
    EXPECT_EQ(eval("COMPILE_EXPR(\"\")").bytes, std::vector<std::uint8_t>(5, 0));
}

TEST_F(StateFunctions, CompileSrcCompilesIntoTheRunningProgramTwiceInARow) {
    // The second source is compiled only if the first succeeded, so a true OK at the end stands
    // for both. Compiling does not run them: DYN1 then sets OUT to 11, and DYN2 makes it 11 * 10 +
    // 2 = 112.
    declare({"DEFINE OUT TYPE R", "RUN1: OK = COMPILE_SRC(0,\"DYN1: OUT = 11\" + CHR(13) + CHR(10) + \"QUIT\")",
             "IF OK", "OK = COMPILE_SRC(2,\"DYN2: OUT = OUT * 10 + 2\" + CHR(13) + CHR(10) + \"QUIT\",\"MINE\")", "ENDIF",
             "QUIT"});
    runFrom("RUN1");
    EXPECT_EQ(text("OK"), ".T.");
    runFrom("DYN1");
    EXPECT_EQ(number("OUT"), 11);
    runFrom("DYN2");
    EXPECT_EQ(number("OUT"), 112);
    host_.boxes.clear();
    // The jump goes to a label that does not exist, so compiling must fail and some box must name
    // it; the texts are joined because it may be in any of them.
    declare({"RUN2: OK = COMPILE_SRC(2,\"GOTO NOWHERE\",\"MYNAME\")", "QUIT"});
    runFrom("RUN2");
    EXPECT_EQ(text("OK"), ".F.");
    ASSERT_FALSE(host_.boxes.empty());
    std::string shown;
    for (const auto& b : host_.boxes) shown += b.text + "\n";
    EXPECT_THAT(shown, ::testing::HasSubstr("NOWHERE"));
}

// Allows the probe library's directory for the length of a test. The list is set through a global
// function, so TearDown empties it again.
class LibraryCalls : public StateFunctions {
protected:
    void SetUp() override {
        StateFunctions::SetUp();
        lang::setLibraryDirectories({fs::path(QV_PROBE_LIB).parent_path()});
    }
    void TearDown() override {
        lang::setLibraryDirectories({});
        StateFunctions::TearDown();
    }
};

TEST_F(LibraryCalls, ALibraryIsLoadedCalledWithValuesAndUnloaded) {
    declare({"DEFINE SLOT, LEN TYPE R", "DEFINE TXT TYPE A SIZE 10", "DEFINE SUM TYPE N SIZE 10 DEC 2", "DEFINE MSG TYPE A SIZE 30",
             "DEFINE GONE TYPE L",
             "LIB: SLOT = LOAD_DLL(\"" + std::string(QV_PROBE_LIB) + "\")", "TXT = \"hello\"", "R1 = 21",
             "LEN = DLLFC(SLOT,\"probe_change\",\"R\",TXT,R1,N1)", "SUM = DLLFC(SLOT,\"probe_sum\",\"N\",TXT,R1,N1)",
             "MSG = DLLFC(SLOT,\"probe_text\",\"C\")", "GONE = REMOVE_DLL(SLOT)", "QUIT"});
    runFrom("LIB");
    EXPECT_EQ(number("SLOT"), 1);
    // The array has a two-byte start, then TXT in 10 bytes, R1 in 4 and N1 in 8, which is 24 in
    // all. The routines rely on this layout, with R1 at offset 12 and N1 at 16.
    EXPECT_EQ(number("LEN"), 2 + 10 + 4 + 8);
    EXPECT_EQ(text("TXT"), "HELLO");
    EXPECT_EQ(number("R1"), 42);  // doubled by the first routine and read back into the field
    // The second call sees R1 already doubled: 42 + 2.5 is 44.50.
    EXPECT_EQ(text("SUM"), "     44.50");
    EXPECT_EQ(text("MSG"), "from the library");
    EXPECT_EQ(text("GONE"), ".T.");
    // The slot was released by the program, so removing it again gives 0.
    EXPECT_EQ(eval("REMOVE_DLL(1)").integer, 0);
    EXPECT_TRUE(host_.boxes.empty()) << host_.boxes.front().text;
}

TEST_F(LibraryCalls, OnlyFieldsComeBackFromTheArray) {
    declare({"DEFINE SLOT, LEN TYPE R", "DEFINE OK TYPE L", "LIB2: SLOT = LOAD_DLL(\"" + std::string(QV_PROBE_LIB) + "\")",
             "A10 = \"abcdefghij\"", "LEN = DLLFC(SLOT,\"probe_change\",\"R\",\"abcdefghij\",R1)",
             "OK = DLLFC(SLOT,\"probe_change\",\"X\",A10,R1)", "QUIT"});
    runFrom("LIB2");
    EXPECT_EQ(number("LEN"), 2 + 10 + 4);
    EXPECT_EQ(number("R1"), 14);         // the field after the constant came back from its own place
    EXPECT_EQ(text("A10"), "abcdefghij");  // with 'X' nothing is called; the fields come back unchanged
}

TEST_F(LibraryCalls, ALibraryOutsideTheAllowedDirectoriesIsRefused) {
    TempDir dir;
    // The copy is the same loadable library, so only its directory can be the reason for the
    // refusal.
    fs::copy_file(QV_PROBE_LIB, dir.path() / "copy.so");
    EXPECT_EQ(eval("LOAD_DLL(\"" + (dir.path() / "copy.so").string() + "\")").integer, 0);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_THAT(host_.boxes[0].text, ::testing::HasSubstr("copy.so"));
    // Nothing was loaded in slot 3, so the call gives 0 and adds a box of its own after the one
    // for the refused library.
    EXPECT_EQ(eval("DLLFC(3,\"probe_text\",\"C\")").integer, 0);
    EXPECT_EQ(host_.boxes.back().text, "A DLL Handle value was not provided and the function will not be called.");
}

}  // namespace
}  // namespace qv::test
