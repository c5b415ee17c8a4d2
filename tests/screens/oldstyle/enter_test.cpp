// ENTER from compiled sources, driven by a keys file: the order fields are taken in, how
// they are left (Enter, Up, trap keys, Esc), validity and its message, defaults, the mask,
// Ctrl+R, clicks on other fields, help, and a run whose keys run out.
#include "tests/screens/oldstyle/screen_fixture.h"

#include "core/chaining/handle_storage.h"
#include "core/startup/command_line.h"
#include "platform/ipc/control_socket.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <fstream>

namespace qv::test {
namespace {

const std::string kScreen = "\\S CUST\n-\nName:\nQty :\n\\FIELDS\n" + screenFieldLine("NAME", 7, 1) + "\n" +
                            screenFieldLine("QTY", 7, 2) + "\n\\\\\n";
const std::string kHead = "DEFINE NAME TYPE A SIZE 8\nDEFINE QTY TYPE N SIZE 6 DEC 0\nDEFINE STEP TYPE A SIZE 20\n"
                          "TRACE START \"ENTER.LOG\"\nMOUNT CUST TYPE S\n";
const std::string kTail = "TRACE WRITE NAME\nTRACE WRITE QTY\nTRACE STOP\nQUIT\n";

struct EnterRun {
    ScreenRun run;
    std::vector<std::string> log;
};

EnterRun enterRun(const Installation& inst, const std::string& name, const std::string& body,
                  const std::vector<std::string>& keys, const std::string& extra = "") {
    EnterRun r;
    r.run = screenOf(inst, name, kHead + body + kTail + extra + kScreen, keys);
    r.log = inst.logLines("ENTER.LOG");
    return r;
}

EnterRun enterRun(const std::string& name, const std::string& body, const std::vector<std::string>& keys,
                  const std::string& extra = "") {
    Installation inst;
    return enterRun(inst, name, body, keys, extra);
}

struct EnterCase {
    const char* name;
    std::string body;
    std::vector<std::string> keys;
    std::vector<std::string> log;
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class EnterKeys : public ::testing::TestWithParam<EnterCase> {};

// A name typed, a click on the quantity field, then a digit.
const std::vector<std::string> kClickKeys = {"type Ann", "click 8,2", "type 5", "key ENTER", "type 3", "key ENTER"};

TEST_P(EnterKeys, LeaveTheFieldsAsTyped) {
    const EnterCase& c = GetParam();
    const EnterRun r = enterRun(c.name, c.body, c.keys);
    ASSERT_EQ(r.run.result.exitCode, 0) << r.run.describe();
    EXPECT_EQ(r.log, c.log) << r.run.describe();
}

INSTANTIATE_TEST_SUITE_P(Entry, EnterKeys, ::testing::Values(
    // Fields in program order; the typed text replaces the selected old one.
    EnterCase{"ORDER", "NAME = \"Old\"\nENTER NAME\nENTER QTY\n", {"type Jones", "key ENTER", "type 42", "key ENTER"},
              {"Jones", "42"}},
    // The run time's key hook: Tab leaves the field as Enter does.
    EnterCase{"TAB", "ENTER NAME\nENTER QTY\n", {"type Tab", "key TAB", "type 6", "key TAB"}, {"Tab", "6"}},
    // Editing keys work on the text; Ctrl+R puts back what the field had.
    EnterCase{"EDITING", "NAME = \"Smith\"\nENTER NAME\nENTER QTY\n",
              {"key END", "key BKSP", "type y", "key ^R", "key HOME", "key DELETE", "type Z", "key ENTER", "type 7",
               "key ENTER"},
              {"Zmith", "7"}},
    // Up goes back to the ENTER before; Up in the first ENTER just leaves it.
    EnterCase{"UPARROW", "ENTER NAME\nENTER QTY\n",
              {"type A", "key UP", "type 1", "key UP", "type C", "key ENTER", "type 2", "key ENTER"},
              {"C", "2"}},
    // An UPAR label takes the Up instead.
    EnterCase{"UPARLABEL", "ENTER NAME\nENTER QTY UPAR BACK\nGOTO DONE\nBACK:\nNAME = \"label\"\nDONE:\n",
              {"type A", "key ENTER", "type 5", "key UP"}, {"label", "5"}},
    // A default fills the empty field; a field with a value keeps it.
    EnterCase{"DEFAULT", "QTY = 3\nENTER NAME DFLT \"Anon\"\nENTER QTY DFLT 9\n", {"key ENTER", "key ENTER"},
              {"Anon", "3"}},
    // Only the mask's characters are taken, wherever they are typed.
    EnterCase{"MASK", "ENTER NAME MASK \"0123456789-\"\nENTER QTY\n", {"type 12a3-x4", "key ENTER", "key ENTER"},
              {"123-4", "0"}},
    // A paste is taken whole or not at all: the mask and the field's size hold for all of it.
    EnterCase{"PASTE", "ENTER NAME MASK \"0123456789-\"\nENTER QTY\n",
              {"paste 12-3", "paste 4x", "paste 456789", "paste 4", "key ENTER", "key ENTER"}, {"12-34", "0"}},
    // A click moves to a clicked field's ENTER only within its GROUP, never while the current
    // ENTER has NOCLICKOFF, and never to an ENTER with NOCLICKON: otherwise typing goes on.
    EnterCase{"CLICKGROUP", "ENTER NAME GROUP 1\nENTER QTY GROUP 1\n", kClickKeys, {"Ann", "5"}},
    EnterCase{"CLICKOTHERGROUP", "ENTER NAME GROUP 1\nENTER QTY GROUP 2\n", kClickKeys, {"Ann5", "3"}},
    EnterCase{"NOCLICKOFF", "ENTER NAME NOCLICKOFF\nENTER QTY\n", kClickKeys, {"Ann5", "3"}},
    EnterCase{"NOCLICKON", "ENTER NAME\nENTER QTY NOCLICKON\n", kClickKeys, {"Ann5", "3"}},
    // PRE false: the ENTER is passed over.
    EnterCase{"PRE", "NAME = \"none\"\nENTER NAME PRE (QTY > 0)\nENTER QTY\n", {"type 8", "key ENTER"}, {"none", "8"}},
    // A full field with ACR leaves by itself.
    EnterCase{"ACR", "DEFINE CODE TYPE A SIZE 3\nENTER CODE AT 20,5 ACR\nNAME = CODE\nENTER QTY\n",
              {"type abc", "type 5", "key ENTER"}, {"abc", "5"}},
    // Upper-case entry.
    EnterCase{"UPPER", "ENTER NAME UP\nENTER QTY\n", {"type mixed", "key ENTER", "key ENTER"}, {"MIXED", "0"}}
), [](const auto& info) { return std::string(info.param.name); });

// A failed validity keeps the user in the field with its message; a trap key leaves the
// field without the check, and the trap's label runs.
TEST(EnterValidity, InvalidStaysWithTheMessageAndATrapKeySkipsTheCheck) {
    const EnterRun r = enterRun("VALID",
                                "TRAP F2 GOTO SKIP\nENTER QTY VLD (QTY > 10) VLDM \"Too small\"\nNAME = \"valid\"\n"
                                "ENTER QTY VLD (QTY > 100)\nNAME = \"not skipped\"\nSKIP:\n",
                                {"type 5", "key ENTER", "type 20", "key ENTER", "type 1", "key F2"});
    ASSERT_EQ(r.run.result.exitCode, 0) << r.run.describe();
    EXPECT_EQ(r.log, (std::vector<std::string>{"valid", "1"})) << r.run.describe();
    EXPECT_NE(r.run.result.err.find("[Invalid Entry Message] Too small"), std::string::npos) << r.run.describe();
    EXPECT_EQ(r.run.result.err.find("Invalid Entry Message", r.run.result.err.find("Too small") + 1),
              std::string::npos)
        << "one message only\n" << r.run.describe();
}

// Esc with its trap set runs the trap at once; the value typed is kept.
TEST(EnterTraps, EscRunsItsTrapAndFunctionKeysSetLastChr) {
    const EnterRun r = enterRun("ESC",
                                "DEFINE K TYPE I\nTRAP ESC GOTO OUT\nTRAP F3 GOSUB F3KEY\nENTER NAME\nNAME = \"no\"\n"
                                "OUT:\nENTER QTY\nGOTO DONE\nF3KEY:\nK = LSTCHR()\nTRACE WRITE K\nRET\n"
                                "DONE:\n",
                                {"type Esc", "key ESC", "type 4", "key F3", "key ENTER"});
    ASSERT_EQ(r.run.result.exitCode, 0) << r.run.describe();
    EXPECT_EQ(r.log, (std::vector<std::string>{"317", "Esc", "4"})) << r.run.describe();
}

// VARREAD names the field ENTER is entering, from a trap run inside the entry; blanks after.
TEST(EnterTraps, VarreadNamesTheFieldBeingEntered) {
    const EnterRun r = enterRun("VARREAD",
                                "DEFINE V TYPE A SIZE 20\nTRAP F3 GOSUB F3KEY\nENTER QTY\nV = \"[\" + VARREAD() + \"]\"\n"
                                "TRACE WRITE V\nGOTO DONE\nF3KEY:\nV = \"[\" + VARREAD() + \"]\"\nTRACE WRITE V\nRET\n"
                                "DONE:\n",
                                {"type 4", "key F3", "key ENTER"});
    ASSERT_EQ(r.run.result.exitCode, 0) << r.run.describe();
    EXPECT_EQ(r.log, (std::vector<std::string>{"[QTY            ]", "[               ]", "4"})) << r.run.describe();
}

// Up inside a FOR loop enters the field again for the loop's previous round.
TEST(EnterLoops, UpInAForLoopWalksTheCounterBack) {
    Installation inst;
    const std::string format = "\\S ARR\n-\n\\FIELDS\n" + screenFieldLine("A", 1, 1, 1) + "\n" +
                               screenFieldLine("A", 1, 2, 2) + "\n" + screenFieldLine("A", 1, 3, 3) + "\n\\\\\n";
    const ScreenRun run = screenOf(inst, "FORUP", R"(DEFINE A TYPE A SIZE 4 ARRAY 3
DEFINE I TYPE I
TRACE START "FORUP.LOG"
MOUNT ARR TYPE S
FOR (I; 1; 3; 1)
ENTER A[I]
NEXT
TRACE WRITE A[1]
TRACE WRITE A[2]
TRACE WRITE A[3]
TRACE STOP
QUIT
)" + format, {"type a", "key ENTER", "type b", "key UP", "type x", "key ENTER", "type y", "key ENTER", "type z", "key ENTER"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("FORUP.LOG"), (std::vector<std::string>{"x", "y", "z"})) << run.describe();
    EXPECT_EQ(rows(run, 1, 3), (std::vector<std::string>{"x", "y", "z"})) << run.describe();
}

// A click on another field moves to that field's ENTER; the current one is stored first.
TEST(EnterClicks, AClickOnAnotherFieldMovesToItsEnter) {
    const EnterRun r = enterRun("CLICK", "ENTER NAME\nSTEP = \"after name\"\nTRACE WRITE STEP\nENTER QTY\n",
                                {"type Ann", "click 8,2", "type 3", "key ENTER"});
    ASSERT_EQ(r.run.result.exitCode, 0) << r.run.describe();
    EXPECT_EQ(r.log, (std::vector<std::string>{"Ann", "3"})) << r.run.describe();
    // The screen shows both values once the entries are over.
    EXPECT_EQ(rows(r.run, 1, 2), (std::vector<std::string>{"Name: Ann", "Qty :      3"})) << r.run.describe();
}

// GET_ELEM_NUM and CLICKED_ON tell an entry's PRE and the code after it which element is
// entered and whether a click led there; the click search asks each PRE about the field it
// tries, and an ENTER reached in sequence never sees an earlier click.
struct ClickedElementCase {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> log;
};
void PrintTo(const ClickedElementCase& c, std::ostream* os) { *os << c.name; }
class ClickedElements : public ::testing::TestWithParam<ClickedElementCase> {};

TEST_P(ClickedElements, PreSeesTheFieldBeingTried) {
    const ClickedElementCase& c = GetParam();
    Installation inst;
    const std::string screen = "\\S ARR\n-\nA:\nB:\nC:\n\\FIELDS\n" + screenFieldLine("NM", 4, 1, 1) + "\n" +
                               screenFieldLine("NM", 4, 2, 2) + "\n" + screenFieldLine("NM", 4, 3, 3) + "\n\\\\\n";
    const ScreenRun run = screenOf(inst, "ELEMS", R"(DEFINE NM TYPE A SIZE 6 ARRAY 3
DEFINE E TYPE I
DEFINE L TYPE L
NM[2] = "-"
NM[3] = "-"
TRACE START "ELEMS.LOG"
MOUNT ARR TYPE S
ENTER NM[1]
GOSUB SHOW
ENTER NM[2] PRE CLICKED_ON()
GOSUB SHOW
ENTER NM[3] PRE (GET_ELEM_NUM() = 3)
GOSUB SHOW
TRACE WRITE NM[1]
TRACE WRITE NM[2]
TRACE WRITE NM[3]
TRACE STOP
QUIT
SHOW:
E = GET_ELEM_NUM()
L = CLICKED_ON()
TRACE WRITE E
TRACE WRITE L
RET
)" + screen, c.keys);
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("ELEMS.LOG"), c.log) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(Entry, ClickedElements, ::testing::Values(
    // In sequence: the second PRE sees no click, the third sees element 1 still.
    ClickedElementCase{"SEQUENCE", {"type a", "key ENTER"}, {"1", ".F.", "1", ".F.", "1", ".F.", "a", "-", "-"}},
    // A click on the third field: its PRE sees element 3 and the entry runs there.
    ClickedElementCase{"CLICKTHIRD", {"type a", "click 5,3", "type c", "key ENTER"}, {"3", ".T.", "a", "-", "c"}},
    // A click on the second: its PRE sees the click; the third ENTER, reached in sequence,
    // sees none and element 2, so it is passed over.
    ClickedElementCase{"CLICKSECOND", {"type a", "click 5,2", "type b", "key ENTER"},
                       {"2", ".T.", "2", ".F.", "a", "b", "-"}}
), [](const auto& info) { return std::string(info.param.name); });

// F1 shows the help text; a password entry shows no value after it.
TEST(EnterHelp, HelpTextAndPasswords) {
    const EnterRun r = enterRun("HELP",
                                "DEFINE PW TYPE A SIZE 6\nENTER NAME HELP @\"Type the name\"\nENTER PW AT 1,5 PSWD\n"
                                "NAME = PW\n",
                                {"key F1", "type N", "key ENTER", "type secret", "key ENTER"});
    ASSERT_EQ(r.run.result.exitCode, 0) << r.run.describe();
    EXPECT_NE(r.run.result.err.find("[Help] Type the name"), std::string::npos) << r.run.describe();
    EXPECT_EQ(r.log.front(), "secret") << r.run.describe();
    EXPECT_EQ(rows(r.run, 5, 5), (std::vector<std::string>{""})) << r.run.describe();
}

// Without keys left and nobody to press one, the program stops instead of waiting.
TEST(EnterKeysRunOut, TheProgramStopsWithAMessage) {
    const EnterRun r = enterRun("RUNOUT", "ENTER NAME\nENTER QTY\n", {"type Kim", "key ENTER"});
    EXPECT_NE(r.run.result.err.find("nobody to press one"), std::string::npos) << r.run.describe();
    // The trace has the error and no values: nothing after the waiting ENTER ran.
    EXPECT_EQ(r.log, (std::vector<std::string>{
                         "*** ERROR *** The program waits for a key, and there is nobody to press one."}))
        << r.run.describe();
    EXPECT_NE(r.run.result.exitCode, 0);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// PMSG with ENTER takes the field at the position its text ends; WAIT waits for a key.
TEST(PmsgInput, EnterAtTheOutputPositionAndWaitForAKey) {
    const EnterRun r = enterRun("PMSGIN", "? \"Name: \" ENTER NAME AT 1,10\n? \"Press a key\" AT 1,12 WAIT\n",
                                {"type Lee", "key ENTER", "key F5"});
    ASSERT_EQ(r.run.result.exitCode, 0) << r.run.describe();
    EXPECT_EQ(r.log.front(), "Lee") << r.run.describe();
    EXPECT_EQ(rows(r.run, 10, 12), (std::vector<std::string>{"Name: Lee", "", "Press a key"})) << r.run.describe();
}

// The functions that read the screen, the keys and the print settings.
TEST(ScreenFunctions, ReadTheCursorCellsKeysAndPageSettings) {
    Installation inst;
    const ScreenRun run = screenOf(inst, "SCRFN", R"(DEFINE C TYPE A SIZE 1
DEFINE K TYPE I
DEFINE W TYPE A SIZE 1
TRACE START "SCRFN.LOG"
WINDOW AT 5,3 LEN 5 WDT 12 BOX "S"
? "Hi" AT 2,2 NOCR
K = COL()
TRACE WRITE K
K = ROW()
TRACE WRITE K
C = GSCHR("X", 3, 3)
TRACE WRITE C
K = PSET("W", "S")
TRACE WRITE K
K = PSET("M", "P")
TRACE WRITE K
W = PWHR()
TRACE WRITE W
K = INKEY("W")
TRACE WRITE K
K = INKEY("W")
TRACE WRITE K
K = INKEY()
TRACE WRITE K
TRACE STOP
QUIT
)", {"key F5", "type a"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("SCRFN.LOG"),
              (std::vector<std::string>{"4", "2", "H", "10", "66", "S", "319", "97", "0"}))
        << run.describe();
}

// The rest of the state readers: constant answers, the print state, the last character and
// mouse cell, the result of an entry's POST, a report format line, and what the running
// record list tells its ENTER routine (line, action, typed text).
TEST(ScreenFunctions, ReadTheEntryListMouseAndPrintState) {
    Installation inst;
    std::string field = "QTY";
    field.resize(18, ' ');
    field += "  8  1";
    field.resize(36, ' ');
    const std::string report = "\\R RPT\n-\nTotal: \nSecond\n\\FIELDS\n" + field + "    0\n\\\\\n";
    const ScreenRun run = screenOf(inst, "SCRFN2", R"(DEFINE NAME TYPE A SIZE 8
DEFINE QTY TYPE N SIZE 6 DEC 0
DEFINE L TYPE L
DEFINE K, C, A TYPE I
DEFINE T TYPE A SIZE 30
DEFINE NM TYPE A SIZE 8 ARRAY 8
TRACE START "SCRFN2.LOG"
L = ENTER()
TRACE WRITE L
L = ISCLR() .AND. MOUSE_ON() .AND. WINDOWS() .AND. .NOT. MOUSE_ACT() .AND. .NOT. PRINT_CANCEL()
TRACE WRITE L
K = CRSU() + PSTAT()
TRACE WRITE K
MOUNT CUST TYPE S
ENTER NAME POST (1 = 2)
L = ENTER()
TRACE WRITE L
K = MOUSE_COL()
TRACE WRITE K
K = MOUSE_ROW()
TRACE WRITE K
K = LSTCHR()
TRACE WRITE K
L = ESC()
TRACE WRITE L
QTY = 42
MOUNT RPT TYPE R PTO D PFN "OUT.TXT"
T = GFL(1)
TRACE WRITE T
* A line beyond the format gives null: "unset" does not stay.
T = "unset"
T = GFL(9)
TRACE WRITE T
PFMT 2
K = PCOL()
TRACE WRITE K
K = PROW()
TRACE WRITE K
NM[1] = "apple"
NM[2] = "banana"
NM[3] = "cherry"
NM[4] = "date"
A = 4
WINDOW AT 1,10 LEN 3 WDT 20
LISTM NM CNTR C ACTV A ENTER CHG(1)
T = "[" + ETYP() + "][" + LISTF_CHRS() + "]"
TRACE WRITE T
TRACE STOP
QUIT
FUNC CHG(C)
T = ETYP() + LISTF_CHRS()
TRACE WRITE T
K = LROW()
TRACE WRITE K
RET (1 = 2)
)" + kScreen + report,
                                   {"click 30,3", "key ENTER", "type b", "key DOWN", "key ENTER", "key ESC"});
    ASSERT_EQ(run.result.exitCode, 0) << run.describe();
    EXPECT_EQ(inst.logLines("SCRFN2.LOG"),
              (std::vector<std::string>{".T.", ".T.", "0", ".F.", "236", "42", "13", ".F.", "Total:     42", "1", "2",
                                        "Cb", "2", "[ ][]"}))
        << run.describe();
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// F5 to F9 at their default find on the file of the field being entered (not on the file
// the program used last), refresh the screen, and run the ENTER again; a failed find shows
// the key's message, and an ignored key does nothing.
TEST(EnterNavigationKeys, DefaultF5ToF9FindOnTheEnteredFieldsFile) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const std::string format = "\\S CUSTS\n-\nNo  :\nName:\n\\FIELDS\n" + screenFieldLine("CUSTNO", 7, 1) + "\n" +
                               screenFieldLine("CUSTNAME", 7, 2) + "\n\\\\\n";
    const ScreenRun run = screenOf(inst, "NAVKEYS", R"(DEFINE H, G TYPE R
TRACE START "NAV.LOG"
OPENV "CUSTOMER" FNUM H
OPENV "ORDERS" FNUM G
CUSTNO = "C001"
CUSTNAME = "ALICE"
SAVE @H NOCNF
CUSTNO = "C002"
CUSTNAME = "BOB"
SAVE @H NOCNF
CUSTNO = "C003"
CUSTNAME = "CHARLIE"
SAVE @H NOCNF
ORDNO = "O1"
ORDCUST = "C001"
SAVE @G NOCNF
FINDV F FNUM G KEY ORDKEY
MOUNT CUSTS TYPE S
ENTER CUSTNO
TRACE WRITE CUSTNAME
ENTER CUSTNO
TRACE WRITE CUSTNAME
ENTER CUSTNO
TRACE WRITE CUSTNAME
TRAP F8 IGNR
ENTER CUSTNO
TRACE WRITE CUSTNAME
TRACE WRITE ORDNO
TRACE STOP
QUIT
)" + format,
                                   {"key F6", "key ENTER",                 // last: CHARLIE
                                    "key F7", "key ENTER",                 // previous: BOB
                                    "type C001", "key F9", "key F7", "key ENTER",   // ALICE, then nothing before her
                                    "key F5", "key F8", "key ENTER"});     // ALICE; F8 ignored
    ASSERT_EQ(run.result.exitCode, 3) << run.describe();  // the warnings it shows are part of the test
    // A failed find leaves the record as it was; its message goes to the trace too.
    EXPECT_EQ(inst.logLines("NAV.LOG"),
              (std::vector<std::string>{"CHARLIE", "BOB", "*** ERROR *** You are at the beginning of the file.", "ALICE",
                                        "ALICE", "O1"}))
        << "the orders file was never moved\n" << run.describe();
    EXPECT_NE(run.result.err.find("You are at the beginning of the file."), std::string::npos) << run.describe();
    EXPECT_EQ(run.result.err.find("You have reached the end of the file."), std::string::npos)
        << "F8 is ignored\n" << run.describe();
    EXPECT_EQ(rows(run, 1, 2), (std::vector<std::string>{"No  : C001", "Name: ALICE"})) << run.describe();
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Alt+3 runs RAP buffer 3 and the entry goes on with its text; Alt+F11 asks the next run time
// of the data directory (here the test, in the first slot) to come forward.
TEST(EnterBaseFormKeys, AltDigitRunsItsRapBufferAndAltF11BringsTheNextRunTime) {
    Installation inst;
    // The trace is the process's: the buffer's program shows itself on standard output.
    ASSERT_EQ(inst.compile("SUB", "? \"sub ran\"\nQUIT\n").exitCode, 0);
    auto storage = core::HandleStorage::open(inst.dir().string() + "/");
    ASSERT_TRUE(storage) << storage.error();
    ASSERT_TRUE((*storage)->registerHandle(core::ownHandle(), true));
    platform::ControlSocket socket;
    std::atomic<int> fronts = 0;
    ASSERT_TRUE(socket.listen([&](const std::string& r) {
        if (r == "front") ++fronts;
        return std::string("ok");
    }));
    const EnterRun r = enterRun(inst, "ALTKEYS", "RAP \"SUB\" NUM 3\nENTER NAME\nENTER QTY\n",
                                {"type ab", "key @3", "type c", "key ENTER", "key @F11", "key @F12", "type 9",
                                 "key ENTER"});
    socket.stop();
    ASSERT_EQ(r.run.result.exitCode, 0) << r.run.describe();
    EXPECT_EQ(r.log, (std::vector<std::string>{"abc", "9"})) << r.run.describe();
    EXPECT_NE(r.run.result.out.find("sub ran"), std::string::npos) << r.run.describe();
    // Alt+F12 names the first run time, which is the program's own: nobody else is asked.
    EXPECT_EQ(fronts, 1) << r.run.describe();
}

// A run time started as a child (its parameter string in the environment, as CHAIN NEWRUNTIME
// starts one) asks the first run time of the data directory (here the test) to come forward
// on Alt+F12, and the entry goes on.
TEST(EnterBaseFormKeys, AltF12InAChildRunTimeBringsTheFirstRunTime) {
    Installation inst;
    ASSERT_EQ(inst.compile("ALTCHILD", kHead + "ENTER NAME\nENTER QTY\n" + kTail + kScreen).exitCode, 0);
    auto storage = core::HandleStorage::open(inst.dir().string() + "/");
    ASSERT_TRUE(storage) << storage.error();
    ASSERT_TRUE((*storage)->registerHandle(core::ownHandle(), true));
    (*storage)->setFirstProcess(core::ownHandle());
    platform::ControlSocket socket;
    std::atomic<int> fronts = 0;
    ASSERT_TRUE(socket.listen([&](const std::string& r) {
        if (r == "front") ++fronts;
        return std::string("ok");
    }));
    core::ParamString params;
    params.DfltPath = inst.dir().string();
    params.DfltRunPrg = "ALTCHILD.RUN";
    params.RunFirstPrg = true;
    const auto launch = core::buildChildLaunch(params, "extra_param", "extra_param");
    ASSERT_TRUE(launch) << launch.error();
    {
        std::ofstream keys(inst.path("ALTCHILD.KEYS"), std::ios::binary);
        keys << "type ab\nkey @F12\nkey ENTER\ntype 9\nkey ENTER\n";
    }
    std::vector<std::string> argv{QV7RUNTIME_EXE, "--batch"};
    argv.insert(argv.end(), launch->arguments.begin(), launch->arguments.end());
    ProcessOptions o;
    o.workDir = inst.dir();
    o.env = inst.environment();
    for (const auto& [k, v] : launch->environment) o.env[k] = v;
    o.env["QV7_SCREEN_KEYS"] = inst.path("ALTCHILD.KEYS").string();
    const ProcessResult r = runProcess(argv, o);
    socket.stop();
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(inst.logLines("ENTER.LOG"), (std::vector<std::string>{"ab", "9"})) << r.err;
    EXPECT_EQ(fronts, 1) << r.err;
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

struct NavCase {
    const char* name;
    std::string setup;               // after both files are open
    std::string field;               // the field entered
    std::vector<std::string> keys;
    std::vector<std::string> log;    // CUSTNAME, ORDNO when the entry is over
    std::string message;             // the key's failure message; empty: none
};
void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

class NavigationKeys : public ::testing::TestWithParam<NavCase> {};

// The file a navigation key finds on: the primary file, else the entered field's file, else
// the file used last; each key's message when the find fails.
TEST_P(NavigationKeys, FindOnThePrimaryOrTheEnteredFile) {
    const NavCase& c = GetParam();
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const std::string format = "\\S NAVS\n-\nNo  :\nFree:\n\\FIELDS\n" + screenFieldLine("CUSTNO", 7, 1) + "\n" +
                               screenFieldLine("FREE", 7, 2) + "\n\\\\\n";
    const ScreenRun run = screenOf(inst, c.name,
                                   "DEFINE H, G TYPE R\nDEFINE FREE TYPE A SIZE 8\nTRACE START \"NAV.LOG\"\n"
                                   "OPENV \"CUSTOMER\" FNUM H\nOPENV \"ORDERS\" FNUM G\n" + c.setup +
                                       "MOUNT NAVS TYPE S\nENTER " + c.field +
                                       "\nTRACE WRITE CUSTNAME\nTRACE WRITE ORDNO\nTRACE STOP\nQUIT\n" + format,
                                   c.keys);
    ASSERT_NE(run.result.exitCode, 1) << run.describe();  // a failed find warns in some cases, none is fatal
    std::vector<std::string> log = inst.logLines("NAV.LOG");
    // An empty file leaves the buffer as it was made: zero bytes.
    for (std::string& l : log) l.erase(l.find_last_not_of('\0') + 1);
    // A failed find's message goes to the trace as well.
    if (!c.message.empty()) {
        ASSERT_FALSE(log.empty()) << run.describe();
        EXPECT_EQ(log.front(), "*** ERROR *** " + c.message) << run.describe();
        log.erase(log.begin());
        EXPECT_NE(run.result.err.find(c.message), std::string::npos) << run.describe();
    }
    EXPECT_EQ(log, c.log) << run.describe();
}

const std::string kTwoEach = "CUSTNO = \"C001\"\nCUSTNAME = \"ALICE\"\nSAVE @H NOCNF\nCUSTNO = \"C002\"\n"
                             "CUSTNAME = \"BOB\"\nSAVE @H NOCNF\nORDNO = \"O1\"\nSAVE @G NOCNF\nORDNO = \"O2\"\n"
                             "SAVE @G NOCNF\nFINDV F FNUM H KEY CUSTKEY\nFINDV F FNUM G KEY ORDKEY\n";

INSTANTIATE_TEST_SUITE_P(Keys, NavigationKeys, ::testing::Values(
    // The primary file goes before the entered field's.
    NavCase{"PRIMARY", kTwoEach + "SRCH @G KEY ORDKEY\n", "CUSTNO", {"key F6", "key ENTER"}, {"ALICE", "O2"}, ""},
    NavCase{"ENTERED", kTwoEach, "CUSTNO", {"key F6", "key ENTER"}, {"BOB", "O1"}, ""},
    // A field of no file, and no primary file: the file used last.
    NavCase{"DEFAULTFILE", kTwoEach, "FREE", {"key F6", "key ENTER"}, {"ALICE", "O2"}, ""},
    NavCase{"FIRSTEMPTY", "", "CUSTNO", {"key F5", "key ENTER"}, {"", ""}, "Error during FindFirst"},
    NavCase{"LASTEMPTY", "", "CUSTNO", {"key F6", "key ENTER"}, {"", ""}, "Error during FindLast"},
    NavCase{"PASTTHEEND", kTwoEach, "CUSTNO", {"key F6", "key F8", "key ENTER"}, {"BOB", "O1"},
            "You have reached the end of the file."},
    NavCase{"NOTFOUND", kTwoEach, "CUSTNO", {"type C9", "key F9", "key ENTER"}, {"ALICE", "O1"}, "Record not found"}
), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
