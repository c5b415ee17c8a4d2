// qv7runtime itself on Windows-style programs: a form program run headless until its timer
// quits it, and the stream conversions called from a compiled program.
#include "platform/files/whole_file.h"
#include "tests/screens/forms/forms_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

class RuntimeForms : public ::testing::Test {
protected:
    void SetUp() override { fs::copy(QV_DEMO_APP_DIR, app(), fs::copy_options::recursive); }
    fs::path app() const { return dir.path() / "app"; }
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    int compile(const std::string& source) { return test::runTool({QVCOMPILE_EXE, "--dict", "DICT", source}, app()); }
    int run(const std::string& program) {
        return test::runTool({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:" + program}, app());
    }
    std::string file(const std::string& name) const { return platform::readWholeFile(app() / name).value_or(""); }
    test::TempDir dir;
};

TEST_F(RuntimeForms, FormProgramRunsUntilItsTimerQuitsIt) {
    write("TIMED.txt", R"(object TimedForm: TQELForm
  Caption = 'Timed'
  ClientHeight = 60
  ClientWidth = 200
  OnClose = 'CLOSING'
  object Note: TLabel
    Left = 8
    Top = 8
    Width = 100
    Height = 14
    Caption = 'Closing soon'
  end
  object Ticker: TRtnTimer
    Interval = 20
  end
end
)");
    ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-binary", "TIMED.txt", "TIMED.DFM"}, app()), 0);
    write("TIMED.SRC", R"(#WINFORM TIMED
DEFINE N TYPE R
START:
TRACE START "TIMED.LOG"
TRACE WRITE "started"
RET
TICKER.CALL:
N = N + 1
IF N = 3
  TRACE WRITE "third tick"
  QUIT
ENDIF
RET
CLOSING:
TRACE WRITE "closing"
RET
)");
    ASSERT_EQ(compile("TIMED.SRC"), 0);
    EXPECT_EQ(run("TIMED.RWN"), 0);
    std::string log;
    for (const auto& line : {std::string("started"), std::string("third tick"), std::string("closing")}) {
        const auto at = file("TIMED.LOG").find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << file("TIMED.LOG");
        log += line + " ";
    }
    const std::string text = file("TIMED.LOG");
    EXPECT_LT(text.find("started"), text.find("third tick"));
    EXPECT_LT(text.find("third tick"), text.find("closing"));
}

TEST_F(RuntimeForms, StreamConversionsFromACompiledProgram) {
    write("CONVERT.SRC", R"(DEFINE OK TYPE L
OK = DFM_TO_TXT("CUSTFORM.XYZ", "CUSTTEXT")
OK = TXT_TO_DFM("CUSTTEXT", "BACK.ANY")
QUIT
)");
    ASSERT_EQ(compile("CONVERT.SRC"), 0);
    EXPECT_EQ(run("CONVERT.RUN"), 0);
    // The text form as we write it for people, and the binary made back from it.
    const std::string text = file("CUSTTEXT.txt");
    EXPECT_EQ(text.rfind("object CustForm: TQELForm\r\n", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("  object MainMenu1: TMainMenu\r\n"), std::string::npos);
    EXPECT_NE(text.find("    Caption = '&Find'\r\n"), std::string::npos);
    EXPECT_EQ(file("BACK.dfm"), file("CUSTFORM.DFM"));
}

}  // namespace
}  // namespace qv::ui
