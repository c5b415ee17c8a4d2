// Windowed run times on a private X server, driven by an events file: the pop-up menu of
// running programs (a program waiting for the one it chained to sends the pick on to that
// one; an item shown before its program ended warns; once the chained program has ended, its
// caller is the one that comes forward; the caller's window activated while it waits leaves
// the chained program current), and the first run time closing the others.
#include "core/chaining/handle_storage.h"
#include "platform/ipc/control_socket.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace qv::core {
namespace {

namespace fs = std::filesystem;

std::string formText(const std::string& name, const std::string& button) {
    return "object " + name + ": TQELForm\n  Caption = '" + name + "'\n  ClientHeight = 60\n  ClientWidth = 200\n"
           "  WindowState = wsNormal\n  object " + button + ": TButton\n    Left = 8\n    Top = 8\n    Width = 60\n"
           "    Height = 24\n    Caption = 'Go'\n  end\nend\n";
}

// Builds the application: forms from their text, sources compiled.
void makeWindowedApp(const fs::path& app, const std::map<std::string, std::string>& forms,
                     const std::map<std::string, std::string>& sources, const std::string& first) {
    for (const auto& [name, button] : forms) {
        std::ofstream(app / (name + ".txt"), std::ios::binary) << formText(name, button);
        ASSERT_EQ(test::runProcess({QVFORMCONV_EXE, "--to-binary", name + ".txt", name + ".DFM"}, app).status, 0);
    }
    std::string error;
    ASSERT_TRUE(test::makeApp(app, QV_DEMO_APP_DIR, "[Setup]\nDataDictPath=DICT\nDfltRunPrg=" + first + "\nMainMenu=N\n",
                              sources, QVCOMPILE_EXE, error))
        << error;
}

// With a display and not offscreen, the run time shows its windows and its main form.
test::ProcessRun runWindowed(const fs::path& app, const std::string& events) {
    std::ofstream(app / "RUN.EVENTS", std::ios::binary) << events;
    return test::runProcess({QV7RUNTIME_EXE, app.string()}, app,
                            {{"QT_QPA_PLATFORM", "xcb"}, {"QV7_FORM_EVENTS", (app / "RUN.EVENTS").string()}});
}

TEST(RunningPrograms, PopUpMenuRestoresTheWaitedForProgramAndWarnsForOneThatEnded) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    test::TempDir tmp;
    const fs::path app = tmp.path();
    makeWindowedApp(app, {{"FORMA", "DoneBtn"}, {"FORMB", "QuitBtn"}},
                    {{"A.SRC", "#WINFORM FORMA\nSTART:\nTRACE START \"RUN.LOG\"\nTRACE WRITE \"a starts\"\n"
                               "CHAIN \"B\"\nTRACE WRITE \"a goes on\"\nRET\n"
                               "DONEBTN.CLICK:\nTRACE WRITE \"a done\"\nTRACE STOP\nQUIT\nRET\n"},
                     {"B.SRC", "#WINFORM FORMB\nSTART:\nTRACE WRITE \"b starts\"\nRET\n"
                               "QUITBTN.CLICK:\nTRACE WRITE \"b quits\"\nQUIT\nRET\n"}},
                    "A.RWN");
    // Each click names a button only the program that should be current has on its form. The
    // waiting caller's window activated (as the window system may do late) takes nothing over.
    const auto r = runWindowed(app, R"(popup
running A.RWN
activate FormA
click QuitBtn
running B.RWN
answer OK
popup
running A.RWN
click DoneBtn
)");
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

// The first run time, as it closes, asks every run time registered in the storage to close:
// its old-style child, waiting in an entry, ends without a key.
TEST(RunningPrograms, TheFirstRunTimeClosesTheOthersAsItCloses) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    test::TempDir tmp;
    const fs::path app = tmp.path();
    // A screen field line: the name in 18 columns, column, row and colour in 3 each, the
    // element number in 5 from column 38.
    std::string field = "NAME";
    field.resize(18, ' ');
    field += "  7  1  0";
    field.resize(37, ' ');
    field += "    0";
    makeWindowedApp(app, {{"FORMA", "DoneBtn"}},
                    {{"A.SRC", "#WINFORM FORMA\nSTART:\nTRACE START \"FIRST.LOG\"\nCHAIN \"OLD.RUN\" NEWRUNTIME\n"
                               "TRACE WRITE \"child started\"\nRET\n"
                               "DONEBTN.CLICK:\nTRACE WRITE \"first closes\"\nTRACE STOP\nQUIT\nRET\n"},
                     {"OLD.SRC", "DEFINE NAME TYPE A SIZE 8\nTRACE START \"OLD.LOG\"\nTRACE WRITE \"old waits\"\n"
                                 "MOUNT CUST TYPE S\nENTER NAME\nTRACE WRITE \"old was given a key\"\nTRACE STOP\nQUIT\n"
                                 "\\S CUST\n-\nName:\n\\FIELDS\n" + field + "\n\\\\\n"}},
                    "A.RWN");
    auto opened = HandleStorage::open(app.string() + "/");
    ASSERT_TRUE(opened) << opened.error();
    const std::unique_ptr<HandleStorage> storage = std::move(opened).value();
    const auto r = runWindowed(app, "click DoneBtn\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app / "FIRST.LOG"), (std::vector<std::string>{"child started", "first closes"})) << r.err;
    const std::int32_t child = storage->handshake();
    ASSERT_GT(child, 0) << "the child registered its base window";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (platform::processAlive(child) && std::chrono::steady_clock::now() < deadline) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(platform::processAlive(child)) << "the child was asked to close";
    EXPECT_EQ(test::traceLines(app / "OLD.LOG"), std::vector<std::string>{"old waits"});
    EXPECT_TRUE(storage->usedSlots().empty());
}

}  // namespace
}  // namespace qv::core
