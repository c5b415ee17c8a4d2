// The navigator's function keys in qv7runtime: on a form whose navigator has StdKeyTraps, F12
// edits (straight away in a single-user run), F8 and F6 move, F4 deletes, each through the
// program's navigator labels; a key the program traps itself is the program's.
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

// Plays scripted key presses into a compiled program and judges the navigator by the order of the
// lines its labels trace. SetUp must come first, since it puts the example and the form in place;
// steps() then builds the program around the given traps, runs it with the events file and returns
// the trace.
class NavigatorKeys : public test::FormApp {
protected:
    void SetUp() override {
        copyExample();
        form("NAVFORM", R"(object NavForm: TQELForm
  Caption = 'Navigator keys'
  ClientHeight = 80
  ClientWidth = 300
  WindowState = wsNormal
  OpenFiles = 'OPENFILES'
  OnStart = 'START'
  object CustName: TQELENTER
    Left = 8
    Top = 8
    Width = 200
    Height = 22
    TabOrder = 0
    FieldName = 'CUSTNAME'
  end
  object Nav: TQELNavigator
    Left = 8
    Top = 40
    Width = 240
    Height = 25
    VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast, nbDelete, nbEdit]
    StdKeyTraps = True
  end
end
)");
    }
    std::vector<std::string> steps(const std::string& traps) {
        // The traps go in ahead of the search that makes the first record, C001, current, which is
        // where the keys start.
        write("NAVKEYS.SRC", "#WINFORM NAVFORM\nDEFINE HC, R TYPE R\nOPENFILES:\nOPENV \"CUSTOMER.DBF\" FNUM HC\nRET\n"
                             "START:\nTRACE START \"NAVKEYS.LOG\"\n" + traps +
                             "R = SET_OBJ_PROP(\"NAV\", \"USEFILE\", HC)\nFINDV F FNUM HC KEY CUSTKEY ERR NONE\nNONE:\nRET\n"
                             "NAV.EDIT:\nTRACE WRITE \"editing\"\nTRACE WRITE CUSTNO\nRET\n"
                             "NAV.AFTERCHANGE:\nTRACE WRITE \"moved to\"\nTRACE WRITE CUSTNO\nRET\n"
                             "NAV.DELETE:\nTRACE WRITE \"deleting\"\nTRACE WRITE CUSTNO\nRET\n"
                             "OWN.F8:\nTRACE WRITE \"own F8\"\nRET\n");
        // The keys are played in this order, and the final close ends the run.
        write("NAVKEYS.EVENTS", "key CustName F12\nkey CustName F8\nkey CustName F4\nkey CustName F6\nclose\n");
        EXPECT_EQ(compile("NAVKEYS.SRC"), 0);
        const auto r = run("NAVKEYS.RWN", {{"QV7_FORM_EVENTS", (app() / "NAVKEYS.EVENTS").string()}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("another user"), std::string::npos) << r.err;
        return test::traceLines(app() / "NAVKEYS.LOG");
    }
};

// F8 steps from C001 to C002, so F4 reports C002, and F6 ends on C003.
TEST_F(NavigatorKeys, FunctionKeysPressTheNavigatorsButtons) {
    EXPECT_EQ(steps(""), (std::vector<std::string>{"editing", "C001", "moved to", "C002", "deleting", "C002", "moved to", "C003"}));
}

// With F8 taken by the program the record stays C001, so F4 reports C001. F6 then goes from C001
// straight to C003, which shows that it jumps to the last record, not the next.
TEST_F(NavigatorKeys, AKeyTheProgramTrapsIsNotTheNavigators) {
    EXPECT_EQ(steps("TRAP F8 GOSUB OWN.F8\n"), (std::vector<std::string>{"editing", "C001", "own F8", "deleting", "C001", "moved to", "C003"}));
}

}  // namespace
}  // namespace qv::ui
