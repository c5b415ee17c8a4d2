// The file-manager store through the real programs: with it in use, run files, the sources a
// program compiles at run time and their include files come from the store, never the disk;
// GET_RUN_PRG picks a stored program in the store's chooser.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// The settings say UseFileMgr=Y, as people write them.
TEST(FileManagerStore, RunFilesAndCompiledSourcesComeFromTheStoreOnly) {
    Installation inst({"[FileManager]", "UseFileMgr=Y"});
    ASSERT_EQ(inst.compile("MAIN", "DEFINE OK TYPE L\n"
                                   "DEFINE N TYPE R\n"
                                   "OK = COMPILE_SRC(1, \"PART.SRC\")\n"
                                   "? \"stored part \", OK\n"
                                   "OK = COMPILE_SRC(1, \"DISKONLY.SRC\")\n"
                                   "? \"disk part \", OK\n"
                                   "OK = COMPILE_SRC(1, \"NOINC.SRC\")\n"
                                   "QUIT\n").exitCode,
              0);
    const std::string runFile = [&] {
        std::ifstream in(inst.path("MAIN.RUN"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_FALSE(runFile.empty());
    fs::remove(inst.path("MAIN.RUN"));
    fs::remove_all(inst.path("DICT"));
    data::DictionaryContent content;
    content.storeFiles = {{"MAIN", "RUN", runFile},
                          {"PART", "SRC", "#INC PIECE\r\nPARTA: N = 1\r\n"},
                          {"PIECE", "SRC", "PIECEA: N = 2\r\n"},
                          {"NOINC", "SRC", "#INC ABSENT\r\nNOINCA: N = 3\r\n"}};
    inst.describe(content);
    // Disk copies that must not be read: one with a fault the compiler would name.
    std::ofstream(inst.path("PART.SRC")) << "GOTO NOWHERE_ON_DISK\r\n";
    std::ofstream(inst.path("PIECE.SRC")) << "GOTO NOWHERE_ON_DISK\r\n";
    std::ofstream(inst.path("DISKONLY.SRC")) << "DISKA: N = 4\r\n";
    std::ofstream(inst.path("ABSENT.SRC")) << "ABSENTA: N = 5\r\n";

    // The source missing from the store is a compile error, so the run fails.
    const auto r = inst.run("MAIN.RUN");
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(squeezed(r.out), "stored part .T.\ndisk part .F.\n") << describe(r);
    EXPECT_EQ(r.err.find("NOWHERE_ON_DISK"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The file: ABSENT.SRC could not be found in WQELFMGR"), std::string::npos) << r.err;
}

const char* kPickForm = R"(object PickForm: TQELForm
  Caption = 'Pick'
  ClientHeight = 80
  ClientWidth = 200
  WindowState = wsNormal
  object B1: TButton
    Left = 8
    Top = 8
    Width = 80
    Height = 24
    Caption = 'Choose'
  end
end
)";

const char* kPicker = R"(#WINFORM PICKER
DEFINE T TYPE A SIZE 40
START:
TRACE START "PICK.LOG"
RET
B1.CLICK:
T = GET_RUN_PRG("", "")
T = "[" - T - "]"
TRACE WRITE T
RET
)";

// The program, its form and the programs to choose from all live in the store; a form-event
// script answers the chooser as a user would, in a run without a display.
TEST(FileManagerStore, GetRunPrgPicksAStoredProgramInTheChooser) {
    Installation inst({"[FileManager]", "UseFileMgr=Y"});
    inst.describe(data::DictionaryContent{});
    std::ofstream(inst.path("PICKER.TXT"), std::ios::binary) << kPickForm;
    ProcessOptions here;
    here.workDir = inst.dir();
    const auto conv = runProcess({QVFORMCONV_EXE, "--to-binary", "PICKER.TXT", "PICKER.DFM"}, here);
    ASSERT_EQ(conv.exitCode, 0) << describe(conv);
    const auto c = inst.compile("PICKER", kPicker);
    ASSERT_EQ(c.exitCode, 0) << describe(c);
    data::DictionaryContent content;
    content.storeFiles = {{"PICKER", "RWN", readFile(inst.path("PICKER.RWN"))},
                          {"PICKER", "DFM", readFile(inst.path("PICKER.DFM"))},
                          {"PAYROLL", "RWN", "p"},
                          {"LEDGER", "RUN", "l"},
                          {"PICKER", "SRC", "s"}};
    fs::remove_all(inst.path("DICT"));
    inst.describe(content);
    // Nothing of the run may come from the disk.
    for (const char* f : {"PICKER.RWN", "PICKER.DFM", "PICKER.TXT", "PICKER.SRC"}) fs::remove(inst.path(f));
    struct Case {
        const char* events;
        const char* chosen;
        const char* said;  // on stderr, where the script's step found nothing to act on
    };
    const Case cases[] = {
        {"click B1\nselect ListBox1 LEDGER.RUN\nclick btnOk\nclose\n", "[LEDGER.RUN]", ""},
        {"click B1\nselect ListBox1 PAYROLL.RWN\nclick btnOk\nclose\n", "[PAYROLL.RWN]", ""},
        {"click B1\nselect ListBox1 PICKER.SRC\nclick btnCancel\nclose\n", "[]", "ListBox1 has no item PICKER.SRC"},
        {"click B1\nclick btnCancel\nclose\n", "[]", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.events);
        std::ofstream(inst.path("PICK.EVENTS"), std::ios::binary | std::ios::trunc) << k.events;
        ProcessOptions o;
        o.env = {{"QV7_FORM_EVENTS", inst.path("PICK.EVENTS").string()}};
        const auto r = inst.run("PICKER.RWN", {}, o);
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(inst.logLines("PICK.LOG"), std::vector<std::string>{k.chosen}) << describe(r);
        if (*k.said) {
            EXPECT_NE(r.err.find(k.said), std::string::npos) << describe(r);
        }
    }
}

}  // namespace
}  // namespace qv::test
