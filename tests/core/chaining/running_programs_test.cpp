// The run time's pop-up menu of running programs, in a windowed qv7runtime driven by an events
// file: a program waiting for the one it chained to sends the pick on to that one;
// an item shown before its program ended warns; once the chained program has ended, its
// caller is the one that comes forward; the caller's window activated while it waits leaves
// the chained program current.
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace qv::core {
namespace {

namespace fs = std::filesystem;

std::string formText(const std::string& name, const std::string& button) {
    return "object " + name + ": TQELForm\n  Caption = '" + name + "'\n  ClientHeight = 60\n  ClientWidth = 200\n"
           "  WindowState = wsNormal\n  object " + button + ": TButton\n    Left = 8\n    Top = 8\n    Width = 60\n"
           "    Height = 24\n    Caption = 'Go'\n  end\nend\n";
}

TEST(RunningPrograms, PopUpMenuRestoresTheWaitedForProgramAndWarnsForOneThatEnded) {
    test::TempDir tmp;
    const fs::path app = tmp.path();
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(app / name, std::ios::binary) << text;
    };
    write("FORMA.txt", formText("FormA", "DoneBtn"));
    write("FORMB.txt", formText("FormB", "QuitBtn"));
    for (const char* f : {"FORMA", "FORMB"})
        ASSERT_EQ(test::runProcess({QVFORMCONV_EXE, "--to-binary", std::string(f) + ".txt", std::string(f) + ".DFM"}, app)
                      .status,
                  0);
    std::string error;
    ASSERT_TRUE(test::makeApp(app, QV_DEMO_APP_DIR, "[Setup]\nDataDictPath=DICT\nDfltRunPrg=A.RWN\nMainMenu=N\n",
                              {{"A.SRC", "#WINFORM FORMA\nSTART:\nTRACE START \"RUN.LOG\"\nTRACE WRITE \"a starts\"\n"
                                         "CHAIN \"B\"\nTRACE WRITE \"a goes on\"\nRET\n"
                                         "DONEBTN.CLICK:\nTRACE WRITE \"a done\"\nTRACE STOP\nQUIT\nRET\n"},
                               {"B.SRC", "#WINFORM FORMB\nSTART:\nTRACE WRITE \"b starts\"\nRET\n"
                                         "QUITBTN.CLICK:\nTRACE WRITE \"b quits\"\nQUIT\nRET\n"}},
                              QVCOMPILE_EXE, error))
        << error;
    // Each click names a button only the program that should be current has on its form. The
    // waiting caller's window activated (as the window system may do late) takes nothing over.
    write("RUN.EVENTS", R"(popup
running A.RWN
activate FormA
click QuitBtn
running B.RWN
answer OK
popup
running A.RWN
click DoneBtn
)");
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    // With a display and not offscreen, the run time shows its windows and its main form.
    const auto r = test::runProcess({QV7RUNTIME_EXE, app.string()}, app,
                                    {{"QT_QPA_PLATFORM", "xcb"}, {"QV7_FORM_EVENTS", (app / "RUN.EVENTS").string()}});
    // The run ends with its first program.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app / "RUN.LOG"), (std::vector<std::string>{"a starts", "b starts", "b quits", "a goes on", "a done"}))
        << r.err;
    // The one warning, for the item of the program that had ended; every step found its part.
    EXPECT_NE(r.err.find("events line 6: the box says: Cannot find program in list during restore procedure."),
              std::string::npos)
        << r.err;
    for (const char* missing : {"has no", "there is no", "waits for an answer"})
        EXPECT_EQ(r.err.find(missing), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv::core
