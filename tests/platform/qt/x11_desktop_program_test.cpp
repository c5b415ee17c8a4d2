// The windowed run time on a private X server with a window manager: KBDUP sets the
// keyboard's Caps Lock toggle, which stays with the X server after the run.
#include "tests/support/background_process.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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

}  // namespace
}  // namespace qv::test
