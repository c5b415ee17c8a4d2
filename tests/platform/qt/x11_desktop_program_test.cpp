// The windowed run time on a private X server with a window manager: KBDUP sets the
// keyboard's Caps Lock toggle, which stays with the X server after the run; HIDEAPPBTN,
// SHOWAPPBTN and the HideMainForm setting take the run time's windows off the task bar and
// back, as the window manager records in each window's state.
#include "tests/support/background_process.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The window manager of the private server, up once it has claimed the screen.
class WindowManager {
public:
    WindowManager() : wm_({"/usr/bin/openbox", "--sm-disable"}) {
        for (int i = 0; i < 100 && !running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    static bool running() {
        return runProcess({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, fs::current_path()).out.find("window id") !=
               std::string::npos;
    }

private:
    BackgroundProcess wm_;
};

bool capsLocked() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XkbStateRec state{};
    XkbGetState(d, XkbUseCoreKbd, &state);
    XCloseDisplay(d);
    return (state.locked_mods & LockMask) != 0;
}

void unlockCaps() {
    if (Display* d = XOpenDisplay(nullptr)) {
        XkbLockModifiers(d, XkbUseCoreKbd, LockMask, 0);
        XCloseDisplay(d);
    }
}

const char* const kForm = R"(object DockForm: TQELForm
  Caption = 'DockTest'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  object Ticker: TRtnTimer
    Interval = 10
  end
end
)";

TEST(X11Desktop, KbdupSetsCapsLock) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    WindowManager wm;
    ASSERT_TRUE(WindowManager::running()) << "openbox did not start";
    unlockCaps();
    TempDir tmp;
    const fs::path app = tmp.path();
    std::ofstream(app / "DOCK.txt", std::ios::binary) << kForm;
    ASSERT_EQ(runProcess({QVFORMCONV_EXE, "--to-binary", "DOCK.txt", "DOCK.DFM"}, app).status, 0);
    std::string error;
    ASSERT_TRUE(makeApp(app, QV_DEMO_APP_DIR, "[Setup]\nDataDictPath=DICT\nDfltRunPrg=DOCKPRG.RWN\nMainMenu=N\n",
                        {{"DOCKPRG.SRC", R"(#WINFORM DOCK
DEFINE DONE TYPE L
START:
RET
TICKER.CALL:
IF DONE
  RET
ENDIF
DONE = 1
KBDUP ON
QUIT
RET
)"}},
                        QVCOMPILE_EXE, error))
        << error;
    const auto r = runProcess({QV7RUNTIME_EXE, app.string()}, app, {{"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(capsLocked()) << "KBDUP ON left Caps Lock off";
    unlockCaps();
}

// Whether the window manager keeps the window titled DockTest off the task bar; nullopt
// while there is no such window.
std::optional<bool> dockSkipsTaskbar() {
    const auto r = runProcess({"/usr/bin/xprop", "-name", "DockTest", "_NET_WM_STATE"}, fs::current_path());
    if (r.status != 0) return std::nullopt;
    return r.out.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
}

// Polls until the window is there in the state wanted (at most 20 s).
bool dockComesTo(bool skip) {
    for (int i = 0; i < 200; ++i) {
        if (dockSkipsTaskbar() == skip) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The program takes its windows off the task bar with HIDEAPPBTN (when asked to), then puts
// them back with SHOWAPPBTN once the file SHOW is there; QUIT once the file END is there.
const char* const kTaskbarProgram = R"(#WINFORM DOCK
DEFINE N TYPE R
DEFINE OK, SHOWN TYPE L
DEFINE HIDE TYPE A SIZE 1
START:
RET
TICKER.CALL:
N = N + 1
IF N = 3 .AND. HIDE = "Y"
  OK = HIDEAPPBTN()
ENDIF
IF .NOT. SHOWN .AND. FILE_EXISTS("SHOW")
  SHOWN = 1
  OK = SHOWAPPBTN()
ENDIF
IF FILE_EXISTS("END")
  QUIT
ENDIF
RET
)";

struct TaskbarCase {
    const char* what;
    const char* hideSetting;  // HideMainForm in the settings file
    const char* hideCall;     // HIDE: "Y" calls HIDEAPPBTN
};

TEST(X11Desktop, TaskbarButtonsGoAndComeBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    WindowManager wm;
    ASSERT_TRUE(WindowManager::running()) << "openbox did not start";
    const TaskbarCase cases[] = {
        {"HIDEAPPBTN, then SHOWAPPBTN", "0", "Y"},
        {"HideMainForm=1, then SHOWAPPBTN", "1", "N"},
    };
    for (const TaskbarCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path app = tmp.path();
        std::ofstream(app / "DOCK.txt", std::ios::binary) << kForm;
        ASSERT_EQ(runProcess({QVFORMCONV_EXE, "--to-binary", "DOCK.txt", "DOCK.DFM"}, app).status, 0);
        std::string program = kTaskbarProgram;
        program.replace(program.find("START:\n"), 7, std::string("START:\nHIDE = \"") + c.hideCall + "\"\n");
        std::string error;
        ASSERT_TRUE(makeApp(app, QV_DEMO_APP_DIR,
                            std::string("[Setup]\nDataDictPath=DICT\nDfltRunPrg=DOCKPRG.RWN\nMainMenu=N\nHideMainForm=") +
                                c.hideSetting + "\n",
                            {{"DOCKPRG.SRC", program}}, QVCOMPILE_EXE, error))
            << error;
        auto run = std::async(std::launch::async, [&app] {
            return runProcess({QV7RUNTIME_EXE, app.string()}, app, {{"QT_QPA_PLATFORM", "xcb"}});
        });
        const bool hidden = dockComesTo(true);
        std::ofstream(app / "SHOW") << "";
        const bool shown = dockComesTo(false);
        std::ofstream(app / "END") << "";
        const auto r = run.get();
        EXPECT_TRUE(hidden) << "the form never left the task bar";
        EXPECT_TRUE(shown) << "the form never came back to the task bar";
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

}  // namespace
}  // namespace qv::test
