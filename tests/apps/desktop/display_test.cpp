// The run time on a real X display with a window manager (run under xvfb-run): the example's
// old-style customer maintenance shows its base form, takes keys sent to its window by the X
// server, and adds a customer.
#include "tests/support/background_process.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

ProcessResult x11(const std::vector<std::string>& argv, const fs::path& dir) {
    ProcessOptions o;
    o.workDir = dir;
    o.timeout = std::chrono::seconds(60);
    return runProcess(argv, o);
}

// The first line of a search: the window's id, or empty when it did not come.
std::string windowNamed(const std::string& name, const fs::path& dir) {
    const auto r = x11({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", name}, dir);
    return r.out.substr(0, r.out.find('\n'));
}

void keys(const std::string& window, const std::vector<std::string>& names, const fs::path& dir) {
    std::vector<std::string> argv = {"/usr/bin/xdotool", "key", "--window", window, "--delay", "250"};
    argv.insert(argv.end(), names.begin(), names.end());
    (void)x11({"/usr/bin/xdotool", "windowactivate", "--sync", window}, dir);
    (void)x11(argv, dir);
}

void typed(const std::string& window, const std::string& text, const fs::path& dir) {
    (void)x11({"/usr/bin/xdotool", "windowactivate", "--sync", window}, dir);
    (void)x11({"/usr/bin/xdotool", "type", "--window", window, "--delay", "120", text}, dir);
}

class OnTheDisplay : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wm_.started()); }
    BackgroundProcess wm_{{"/usr/bin/openbox", "--sm-disable"}};
};

TEST_F(OnTheDisplay, OldStyleProgramShowsItsMenuAndTakesKeysFromTheWindow) {
    TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    ProcessOptions o;
    o.workDir = app;
    o.timeout = std::chrono::seconds(180);
    // A windowed run: no batch switch, no offscreen platform, no keys file.
    o.env = {{"QT_QPA_PLATFORM", ""}, {"QV7_SCREEN_KEYS", ""}, {"QV7_SCREEN_DUMP", (dir.path() / "screens.txt").string()}};
    auto run = std::async(std::launch::async,
                          [&] { return runProcess({QV7RUNTIME_EXE, app.string(), "/runprg:OLDMAINT.RUN"}, o); });

    const std::string window = windowNamed("Customer maintenance", dir.path());
    ASSERT_FALSE(window.empty()) << "no window of the run time came";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The base form as the X server has it: a screen of cells, not a window of a few pixels.
    const fs::path shot = dir.path() / "shot.png";
    (void)x11({"/usr/bin/import", "-window", window, shot.string()}, dir.path());
    const auto size = x11({"/usr/bin/identify", "-format", "%w %h", shot.string()}, dir.path());
    int w = 0, h = 0;
    std::istringstream(size.out) >> w >> h;
    EXPECT_GE(w, 600) << size.out << size.err;
    EXPECT_GE(h, 350) << size.out << size.err;

    // Add a customer: the menu's first entry, a number, a name, a discount refused and one
    // taken, the question answered; then the menu's Quit.
    keys(window, {"Return"}, dir.path());
    typed(window, "c004", dir.path());
    keys(window, {"Return"}, dir.path());
    typed(window, "Delta Parts", dir.path());
    keys(window, {"Return"}, dir.path());
    typed(window, "75", dir.path());
    keys(window, {"Return"}, dir.path());
    typed(window, "7.5", dir.path());
    keys(window, {"Return"}, dir.path());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The question is a box of its own: the key goes to whichever window has the focus.
    (void)x11({"/usr/bin/xdotool", "key", "--delay", "250", "Return"}, dir.path());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    keys(window, {"Down", "Down", "Down", "Return"}, dir.path());

    ASSERT_EQ(run.wait_for(std::chrono::seconds(90)), std::future_status::ready) << "the run did not end";
    const auto r = run.get();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // What the screens held: the menu, drawn from the program's cells.
    const std::string screens = readFile(dir.path() / "screens.txt");
    EXPECT_NE(screens.find("Customers"), std::string::npos) << screens;
    EXPECT_NE(screens.find("Add a customer"), std::string::npos) << screens;
    EXPECT_NE(screens.find("Quit"), std::string::npos) << screens;
    const std::string log = readFile(app / "OLDMAINT.LOG");
    EXPECT_NE(log.find("Saved customer"), std::string::npos) << log << r.err;
    EXPECT_NE(readFile(app / "CUSTOMER.DBF").find("C004Delta Parts"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
