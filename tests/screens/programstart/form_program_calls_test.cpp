// Routines of Windows-style programs reached through the engine, run by qv7runtime offscreen
// from compiled sources: user functions from the start routine of a form program and of a
// program without a form, from a button's routine, nested and recursive, and often enough
// that a call leaving anything on the program stack would overflow it; a file trap's routine.
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

// The routines every program below calls. Parameters are the program's own fields, so the
// recursive one counts its depth rather than multiplying by a parameter the inner calls change.
const char* const kRoutines = R"(FUNC TWICE(A, B)
RET A * 2 + B
FUNC OUTER(A)
RET TWICE(A, 1) + TWICE(A, 2)
FUNC DEPTH(K)
IF K <= 0
  RET 0
ENDIF
RET 1 + DEPTH(K - 1)
FUNC GREET(S)
RET "<" - S - ">"
)";

const char* const kDeclarations = R"(DEFINE A, B, K, N, I, SUM TYPE R
DEFINE S TYPE A SIZE 10
DEFINE T TYPE A SIZE 40
)";

// What START does in each program: each kind of call, then 300 calls in a loop (the stack
// holds 2048 bytes, so a call that left its 8-byte frame behind would overflow it).
const char* const kCalls = R"(N = TWICE(3, 4)
T = "twice " + N
TRACE WRITE T
N = OUTER(5)
T = "nested " + N
TRACE WRITE T
N = DEPTH(6)
T = "recursive " + N
TRACE WRITE T
T = GREET("there")
TRACE WRITE T
SUM = 0
I = 0
WHILE I < 300
  I = I + 1
  SUM = SUM + TWICE(I, 0)
ENDW
T = "loop " + SUM
TRACE WRITE T
)";

class FormProgramCalls : public ::testing::Test {
protected:
    fs::path app() const { return dir.path(); }
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    void makeApp(const std::map<std::string, std::string>& sources, const char* form = nullptr) {
        write("CALLS.txt", form ? form : R"(object CallsForm: TQELForm
  Caption = 'Calls'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  object B1: TButton
    Left = 8
    Top = 8
    Width = 60
    Height = 24
    Caption = 'One'
  end
end
)");
        ASSERT_EQ(test::runProcess({QVFORMCONV_EXE, "--to-binary", "CALLS.txt", "CALLS.DFM"}, app()).status, 0);
        std::string error;
        ASSERT_TRUE(test::makeApp(app(), QV_DEMO_APP_DIR, "[Setup]\r\nDataDictPath=DICT\r\n", sources, QVCOMPILE_EXE, error))
            << error;
    }
    test::ProcessRun run(const std::string& program, const std::map<std::string, std::string>& env = {}) {
        return test::runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:" + program}, app(), env);
    }
    test::TempDir dir;
};

const std::vector<std::string> kExpected = {"twice 10", "nested 23", "recursive 6", "<there>", "loop 90300"};

// Numbers joined to a text keep their display width: runs of blanks count as one.
std::vector<std::string> squeezed(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        std::string out;
        for (char c : line)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        line = out;
    }
    return lines;
}

TEST_F(FormProgramCalls, UserFunctionsRunFromTheStartRoutine) {
    struct Case {
        const char* program;
        const char* header;
    };
    for (const Case c : {Case{"WITHFORM", "#WINFORM CALLS\n"}, Case{"NOFORM", "#FORCERWN\n"}}) {
        SCOPED_TRACE(c.program);
        fs::remove_all(app() / "DICT");
        const std::string log = std::string(c.program) + ".LOG";
        makeApp({{std::string(c.program) + ".SRC", std::string(c.header) + kDeclarations + "START:\nTRACE START \"" + log +
                                                       "\"\n" + kCalls + "QUIT\nRET\n" + kRoutines}});
        const auto r = run(std::string(c.program) + ".RWN");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(squeezed(test::traceLines(app() / log)), kExpected) << r.err;
        EXPECT_EQ(r.err.find("too many pushes"), std::string::npos) << r.err;
    }
}

TEST_F(FormProgramCalls, UserFunctionsRunFromAButtonsRoutine) {
    makeApp({{"CLICKS.SRC", std::string("#WINFORM CALLS\n") + kDeclarations +
                                "START:\nTRACE START \"CLICKS.LOG\"\nTRACE WRITE \"started\"\nRET\n"
                                "B1.CLICK:\n" +
                                kCalls + "QUIT\nRET\n" + kRoutines}});
    write("CLICKS.EVENTS", "click B1\n");
    const auto r = run("CLICKS.RWN", {{"QV7_FORM_EVENTS", (app() / "CLICKS.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected = {"started"};
    expected.insert(expected.end(), kExpected.begin(), kExpected.end());
    EXPECT_EQ(squeezed(test::traceLines(app() / "CLICKS.LOG")), expected) << r.err;
}

// A file command reaches a Windows-style program's routine too: the search trap runs after
// every record found.
TEST_F(FormProgramCalls, AFileTrapRunsItsRoutine) {
    makeApp({{"FOUND.SRC", R"(#FORCERWN
DEFINE HC, N TYPE R
DEFINE T TYPE A SIZE 40
START:
TRACE START "FOUND.LOG"
OPENV "CUSTOMER.DBF" FNUM HC
TRAP RSRCH GOSUB FOUND
FINDV F FNUM HC KEY CUSTKEY
FINDV N FNUM HC KEY CUSTKEY
T = "found " + N
TRACE WRITE T
QUIT
RET
FOUND:
N = N + 1
TRACE WRITE CUSTNAME
RET
)"}});
    for (const char* file : {"CUSTOMER.DBF", "CUSTOMER.MDX"})
        fs::copy_file(fs::path(QV_DEMO_APP_DIR) / file, app() / file, fs::copy_options::overwrite_existing);
    const auto r = run("FOUND.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(squeezed(test::traceLines(app() / "FOUND.LOG")),
              (std::vector<std::string>{"Acme Tools", "Bolt & Co", "found 2"}))
        << r.err;
}

// A command this run time does not have yet stops a Windows-style program with its name,
// not as a damaged run file.
TEST_F(FormProgramCalls, ACommandNotBuiltYetNamesItself) {
    makeApp({{"NOTYET.SRC", R"(#FORCERWN
START:
TRACE START "NOTYET.LOG"
TRACE WRITE "before"
WMOUNT "ORDERS"
TRACE WRITE "not reached"
QUIT
RET
)"}});
    const auto r = run("NOTYET.RWN");
    EXPECT_NE(r.err.find("The command WMOUNT (number 208) is not available in this run time yet"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Invalid command number"), std::string::npos) << r.err;
    EXPECT_EQ(test::traceLines(app() / "NOTYET.LOG"), (std::vector<std::string>{"before"})) << r.err;
}

// A form program's MSGAUTO, with nobody to press OK, stays its seconds before the program
// goes on (the forms keep their events meanwhile); without seconds it does not wait.
// TICKCOUNT counts seconds.
TEST_F(FormProgramCalls, MsgautoStaysItsTimeWithNobodyToPressOk) {
    makeApp({{"AUTOMSG.SRC", R"(#WINFORM CALLS
DEFINE OK TYPE L
DEFINE T1, T2 TYPE R
START:
TRACE START "AUTOMSG.LOG"
T1 = TICKCOUNT()
OK = MSGAUTO("No wait", 0, "Note")
T2 = TICKCOUNT()
IF T2 - T1 < 2
  TRACE WRITE "no wait"
ENDIF
OK = MSGAUTO("Two seconds", 2, "Note")
T1 = TICKCOUNT()
IF T1 - T2 >= 2
  TRACE WRITE "waited two"
ENDIF
QUIT
RET
)"}});
    const auto r = run("AUTOMSG.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app() / "AUTOMSG.LOG"), (std::vector<std::string>{"no wait", "waited two"})) << r.err;
    EXPECT_NE(r.err.find("[Note] Two seconds"), std::string::npos) << r.err;
}

// A program's key trap runs from a control of its form (the form sees the key first), and
// LASTTICKCOUNT follows the user's click.
TEST_F(FormProgramCalls, KeyTrapsRunFromTheFormAndClicksCountAsActivity) {
    makeApp({{"KEYS.SRC", R"(#WINFORM CALLS
DEFINE OK TYPE L
DEFINE T1, T2 TYPE R
START:
TRACE START "KEYS.LOG"
TRAP F2 GOSUB F2KEY
T1 = LASTTICKCOUNT()
OK = MSGAUTO("A while", 2, "Note")
RET
F2KEY:
TRACE WRITE "f2 trap"
RET
B1.CLICK:
T2 = LASTTICKCOUNT()
IF T2 - T1 >= 2
  TRACE WRITE "the click counts"
ENDIF
QUIT
RET
)"}});
    write("KEYS.EVENTS", "key B1 F2\nkey B1 F3\nclick B1\n");
    const auto r = run("KEYS.RWN", {{"QV7_FORM_EVENTS", (app() / "KEYS.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app() / "KEYS.LOG"), (std::vector<std::string>{"f2 trap", "the click counts"})) << r.err;
}

// MOUSE_ROW and MOUSE_COL give where the mouse trap's press was, in the form's client
// coordinates: a press on a field control counts from the form, not from the control; a
// right press runs its own trap; a press on the form itself runs the trap too.
TEST_F(FormProgramCalls, MouseTrapsKeepThePressInFormCoordinates) {
    makeApp({{"MICE.SRC", R"(#WINFORM CALLS
DEFINE N TYPE R
DEFINE T TYPE A SIZE 40
START:
TRACE START "MICE.LOG"
T = "before " + MOUSE_COL() + "," + MOUSE_ROW()
TRACE WRITE T
TRAP MOUSE_LBD GOSUB LEFT
TRAP MOUSE_RBD GOSUB RIGHT
RET
LEFT:
T = "left " + MOUSE_COL() + "," + MOUSE_ROW()
TRACE WRITE T
RET
RIGHT:
T = "right " + MOUSE_COL() + "," + MOUSE_ROW()
TRACE WRITE T
RET
B1.CLICK:
QUIT
RET
)"}},
            R"(object CallsForm: TQELForm
  Caption = 'Calls'
  ClientHeight = 120
  ClientWidth = 240
  WindowState = wsNormal
  object E1: TQELENTER
    Left = 40
    Top = 20
    Width = 100
    Height = 24
  end
  object B1: TButton
    Left = 8
    Top = 80
    Width = 60
    Height = 24
    Caption = 'Done'
  end
end
)");
    write("MICE.EVENTS", "press E1 10,4\nrelease E1\npress CallsForm 200,60\nrelease CallsForm\nclick B1\n");
    const auto r = run("MICE.RWN", {{"QV7_FORM_EVENTS", (app() / "MICE.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(squeezed(test::traceLines(app() / "MICE.LOG")),
              (std::vector<std::string>{"before 0, 0", "left 50, 24", "left 200, 60"}))
        << r.err;
}

// F1 on a form opens the settings' help file at the focused control's context, else at the
// form's, through the help viewer found on the path; once the program traps F1 itself, its
// routine runs and no viewer starts.
TEST_F(FormProgramCalls, F1ShowsTheHelpOfTheFocusedControlUntilTheProgramTrapsIt) {
    makeApp({{"HELPME.SRC", R"(#WINFORM CALLS
DEFINE N TYPE R
START:
TRACE START "HELPME.LOG"
RET
F1KEY:
TRACE WRITE "own help"
RET
B1.CLICK:
N = N + 1
IF N = 1
  TRAP F1 GOSUB F1KEY
ELSE
  QUIT
ENDIF
RET
)"}},
            R"(object CallsForm: TQELForm
  Caption = 'Calls'
  ClientHeight = 120
  ClientWidth = 240
  HelpContext = 7
  WindowState = wsNormal
  object E1: TQELENTER
    Left = 40
    Top = 20
    Width = 100
    Height = 24
    HelpContext = 42
  end
  object B1: TButton
    Left = 8
    Top = 80
    Width = 60
    Height = 24
    Caption = 'Done'
  end
end
)");
    std::ofstream(app() / "QELPRO7.INI", std::ios::app) << "HelpFileName=HELP.CHM\r\n";
    fs::create_directories(app() / "viewer");
    write("viewer/HH.EXE", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/../VIEWER.LOG\"\n");
    fs::permissions(app() / "viewer" / "HH.EXE", fs::perms::owner_all);
    write("HELPME.EVENTS", "key E1 F1\nkey B1 F1\nclick B1\nkey E1 F1\nclick B1\n");
    const auto r = run("HELPME.RWN", {{"QV7_FORM_EVENTS", (app() / "HELPME.EVENTS").string()},
                                      {"PATH", (app() / "viewer").string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app() / "HELPME.LOG"), (std::vector<std::string>{"own help"})) << r.err;
    // The viewers run on their own: wait a little for both lines.
    std::string viewed;
    for (int i = 0; i < 50; ++i) {
        std::ifstream in(app() / "VIEWER.LOG");
        viewed.assign(std::istreambuf_iterator<char>(in), {});
        if (std::count(viewed.begin(), viewed.end(), '\n') >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The two viewers may write in either order.
    std::vector<std::string> lines;
    std::istringstream in(viewed);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"-mapid 42 HELP.CHM", "-mapid 7 HELP.CHM"})) << r.err;
}

// An alarm clock rings its ".Ring" routine once the day's clock passes its AlarmTime; a clock
// whose Alarm is off stays silent, unless the program switches it on. The start routine sets
// the clocks two seconds ahead (as a text; the time a form file stores is read by the same
// rules, see the alarm times test) and keeps the form's events running past it (MSGAUTO with
// nobody to press OK), then ends the run.
TEST_F(FormProgramCalls, AnAlarmClockRingsOnceAtItsTime) {
    makeApp({{"ALARM.SRC", R"(#WINFORM CALLS
DEFINE OK TYPE L
DEFINE R, S TYPE R
DEFINE W TYPE A SIZE 8
START:
TRACE START "ALARM.LOG"
S = TIME() + 2
W = TTOC(CTOT(S), 8)
R = SET_OBJ_PROP("WAKE", "ALARMTIME", W)
R = SET_OBJ_PROP("QUIET", "ALARMTIME", W)
R = SET_OBJ_PROP("LATE", "ALARMTIME", W)
R = SET_OBJ_PROP("LATE", "ALARM", .T.)
OK = MSGAUTO("Waiting", 6, "Note")
TRACE WRITE "waited"
QUIT
RET
WAKE.RING:
TRACE WRITE "wake"
RET
QUIET.RING:
TRACE WRITE "quiet"
RET
LATE.RING:
TRACE WRITE "late"
RET
)"}},
            R"(object CallsForm: TQELForm
  Caption = 'Calls'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  object Wake: TAlarmClock
    AlarmTime = '00:00'
  end
  object Quiet: TAlarmClock
    AlarmTime = '00:00'
    Alarm = False
  end
  object Late: TAlarmClock
    AlarmTime = '00:00'
    Alarm = False
  end
end
)");
    const auto r = run("ALARM.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app() / "ALARM.LOG"), (std::vector<std::string>{"wake", "late", "waited"})) << r.err;
}

}  // namespace
}  // namespace qv::ui
