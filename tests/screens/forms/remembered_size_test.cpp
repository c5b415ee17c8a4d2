// A form with RememberSize in the windowed run time on a private X server with a window
// manager: the size the user drags it to is stored when the program ends, and the next run
// shows the form at that size; a redesigned form (another stamp) starts at its own size.
#include "platform/files/whole_file.h"
#include "tests/screens/forms/xdotool.h"
#include "tests/support/background_process.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string formText(const char* stamp) {
    return std::string("object SizeForm: TQELForm\n  Left = 30\n  Top = 40\n  Caption = 'Sized'\n  ClientHeight = 120\n"
                       "  ClientWidth = 240\n  RememberSize = True\n  RememberSizeDate = ") +
           stamp +
           "\n  OnStart = 'START'\n  object DoneBtn: TButton\n    Left = 8\n    Top = 8\n    Width = 60\n    Height = 24\n"
           "    Caption = 'Done'\n    TabOrder = 0\n  end\nend\n";
}

const char* kSource = R"(#WINFORM SIZES
DEFINE T TYPE A SIZE 20
START:
TRACE START "SIZES.LOG"
RET
DONEBTN.CLICK:
T = GET_OBJ_PROP("SIZEFORM", "Width")
T = TRIM(T, "L")
TRACE WRITE "width " + T
QUIT
RET
)";

class RememberedSize : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
        fs::copy(QV_DEMO_APP_DIR, app(), fs::copy_options::recursive);
        std::ofstream(app() / "SIZES.SRC") << kSource;
    }
    fs::path app() const { return tmp.path() / "app"; }
    void design(const char* stamp) {
        std::ofstream(app() / "SIZES.txt") << formText(stamp);
        ASSERT_EQ(runProcess({QVFORMCONV_EXE, "--to-binary", "SIZES.txt", "SIZES.DFM"}, app()).status, 0);
        // The compiler reads the form the program names.
        const auto compiled = runProcess({QVCOMPILE_EXE, "--dict", "DICT", "SIZES.SRC"}, app());
        ASSERT_EQ(compiled.status, 0) << compiled.err << compiled.out;
    }
    // One run: the form found on the screen, optionally dragged to a size, then Done pressed;
    // the form's size as it first showed.
    std::string runOnce(const std::string& dragTo = {}) {
        ProcessRun run;
        std::thread runtime([&] {
            run = runProcess({QV7RUNTIME_EXE, app().string(), "/runprg:SIZES.RWN"}, app(),
                             {{"QT_QPA_PLATFORM", "xcb"}, {"XDG_CONFIG_HOME", (tmp.path() / ".config").string()}}, 60);
        });
        const auto found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Sized$"}, app());
        EXPECT_EQ(found.status, 0) << found.err;
        const std::string window = found.out.substr(0, found.out.find('\n'));
        const auto geometry = xdotool({"getwindowgeometry", window}, app());
        std::smatch m;
        std::string size;
        if (std::regex_search(geometry.out, m, std::regex("Geometry: (\\d+x\\d+)"))) size = m[1];
        if (!dragTo.empty()) {
            const auto x = dragTo.find('x');
            xdotool({"windowsize", "--sync", window, dragTo.substr(0, x), dragTo.substr(x + 1)}, app());
        }
        xdotool({"windowactivate", "--sync", window}, app());
        xdotool({"key", "space"}, app());
        runtime.join();
        EXPECT_EQ(run.status, 0) << run.err;
        return size;
    }
    std::string log() const { return platform::readWholeFile(app() / "SIZES.LOG").value_or(""); }
    TempDir tmp;
};

TEST_F(RememberedSize, TheSizeLeftLastTimeIsTheSizeShownNextTime) {
    BackgroundProcess wm({"/usr/bin/openbox"});
    ASSERT_TRUE(wm.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    design("45000.5");
    // First run: nothing stored, the designed size; the user drags it larger.
    EXPECT_EQ(runOnce("400x300"), "240x120");
    EXPECT_NE(log().find("width 400"), std::string::npos) << log();
    // Second run: shown as left, and the program reads that size.
    EXPECT_EQ(runOnce(), "400x300");
    EXPECT_NE(log().find("width 400"), std::string::npos) << log();
    // The form redesigned (a new stamp): its own size again.
    design("45001.25");
    EXPECT_EQ(runOnce(), "240x120");
    EXPECT_NE(log().find("width 240"), std::string::npos) << log();
}

}  // namespace
}  // namespace qv::test
