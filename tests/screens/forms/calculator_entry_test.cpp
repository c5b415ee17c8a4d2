// The numeric entry's calculator in qv7runtime: its key (Alt+Down) opens it on the entry's
// value, typed keys work it while the entry keeps the focus, Enter puts the result into the
// entry and so into the program's field, Esc leaves the entry as it was; without a button
// there is no calculator.
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

std::string formText(int buttonWidth) {
    return "object CalcForm: TQELForm\n  Caption = 'Amounts'\n  ClientHeight = 200\n  ClientWidth = 300\n"
           "  WindowState = wsNormal\n  OnStart = 'START'\n"
           "  object Amount: TQELNumEnter\n    Left = 8\n    Top = 8\n    Width = 120\n    Height = 22\n    TabOrder = 0\n"
           "    FieldName = 'AMT'\n    ButtonWidthNum = " + std::to_string(buttonWidth) + "\n  end\n"
           "  object DoneBtn: TButton\n    Left = 8\n    Top = 160\n    Width = 60\n    Height = 24\n    TabOrder = 1\n"
           "    Caption = 'Done'\n  end\nend\n";
}

class CalculatorEntry : public test::FormApp {
protected:
    void SetUp() override { copyExample(); }
};

TEST_F(CalculatorEntry, KeysWorkItAndEnterPutsTheResultIntoTheField) {
    struct Case {
        const char* name;
        int buttonWidth;
        const char* steps;
        const char* field;   // the field's value as the Done button traces it
    };
    const Case cases[] = {
        {"enter", 18, "key Amount Alt+Down\ntype Amount +5*2\nkey Amount Return\n", "30.00"},
        {"fresh", 18, "key Amount Alt+Down\ntype Amount 7.5\nkey Amount Backspace\nkey Amount Return\n", "7.00"},
        {"escape", 18, "key Amount Alt+Down\ntype Amount 99\nkey Amount Escape\n", "10.00"},
        // No button: Alt+Down is no calculator key, and the digits replace the selected text.
        {"nobutton", 0, "key Amount Alt+Down\ntype Amount 5*2\n", "52.00"},
    };
    write("CALC.SRC", R"(#WINFORM CALCFORM
DEFINE AMT TYPE N SIZE 10 DEC 2
DEFINE T TYPE A SIZE 20
START:
TRACE START "CALC.LOG"
AMT = 10
RET
DONEBTN.CLICK:
T = STR(AMT, 10, 2)
TRACE WRITE "amount " + TRIM(T, "L")
QUIT
RET
)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form("CALCFORM", formText(c.buttonWidth));
        ASSERT_EQ(compile("CALC.SRC"), 0);
        write("CALC.EVENTS", std::string(c.steps) + "text Amount\nkey Amount Tab\nclick DoneBtn\n");
        std::filesystem::remove(app() / "CALC.LOG");
        const auto r = runWithEvents("CALC.RWN", "CALC.EVENTS");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(test::traceLines(app() / "CALC.LOG"), std::vector<std::string>{std::string("amount ") + c.field}) << r.err;
    }
}

}  // namespace
}  // namespace qv::ui
