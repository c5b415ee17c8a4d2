// qv7runtime offscreen on a main-menu program with a form: its CHAIN is handed to the form,
// which starts the program once the routine has ended; the menu does not wait for it.
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

TEST(MainMenuChain, TheFormStartsTheChainedProgramAndTheMenuRunsOn) {
    test::TempDir dir;
    const fs::path app = dir.path();
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(app / name, std::ios::binary) << text;
    };
    write("MENU.txt", R"(object MenuForm: TQELForm
  Caption = 'Menu'
  ClientHeight = 60
  ClientWidth = 200
  object Ticker: TRtnTimer
    Interval = 20
  end
end
)");
    ASSERT_EQ(test::runProcess({QVFORMCONV_EXE, "--to-binary", "MENU.txt", "MENU.DFM"}, app).status, 0);
    std::string error;
    ASSERT_TRUE(test::makeApp(app, QV_DEMO_APP_DIR, "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\n",
                              {{"MENU.SRC", "#WINFORM MENU\n#MAINMENU\n"
                                            "DEFINE N TYPE R\n"
                                            "START:\n"
                                            "TRACE START \"MENU.LOG\"\n"
                                            "TRACE WRITE \"menu started\"\n"
                                            "CHAIN \"CHILD\"\n"
                                            "TRACE WRITE \"menu waited\"\n"
                                            "RET\n"
                                            "TICKER.CALL:\n"
                                            "N = N + 1\n"
                                            "IF N = 3\n"
                                            "  TRACE WRITE \"menu runs on\"\n"
                                            "  QUIT\n"
                                            "ENDIF\n"
                                            "RET\n"},
                               {"CHILD.SRC", "#FORCERWN\nSTART:\nTRACE WRITE \"child\"\nQUIT\nRET\n"}},
                              QVCOMPILE_EXE, error))
        << error;
    const auto run = test::runProcess({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:MENU.RWN"}, app);
    EXPECT_EQ(run.status, 0) << run.err;
    // The trace is the process's: the child writes to the menu's log. The routine that
    // chained ended there, and the menu went on with its timer once the child was done.
    EXPECT_EQ(test::traceLines(app / "MENU.LOG"), (std::vector<std::string>{"menu started", "child", "menu runs on"}))
        << run.err;
}

}  // namespace
}  // namespace qv::ui
