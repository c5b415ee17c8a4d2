// The run time on a real X display with a window manager (run under xvfb-run): the example's
// old-style customer maintenance shows its base form, takes keys sent to its window by the X
// server, and adds a customer; the installed developer's Run starts the installed run time.
#include "tests/apps/desktop/installed_tree.h"
#include "tests/support/background_process.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Keys and text go through the X server's test extension to the window that has the focus,
// as a keyboard's would (an event sent to a window is marked as sent and proves less).
void keys(const std::vector<std::string>& names, const fs::path& dir) {
    std::vector<std::string> argv = {"/usr/bin/xdotool", "key", "--delay", "200"};
    argv.insert(argv.end(), names.begin(), names.end());
    (void)x11(argv, dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

void typed(const std::string& text, const fs::path& dir) {
    (void)x11({"/usr/bin/xdotool", "type", "--delay", "120", text}, dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void activate(const std::string& window, const fs::path& dir) {
    (void)x11({"/usr/bin/xdotool", "windowactivate", "--sync", window}, dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The children of a process that have ended and were not collected.
int zombiesOf(int parent) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state == 'Z') ++count;
    }
    return count;
}

// Quits the customer maintenance from its menu (its cursor on the first entry).
void quitMaintenance(const std::string& window, const fs::path& dir) {
    activate(window, dir);
    keys({"Down", "Down", "Down", "Return"}, dir);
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
    // The menu is up: the first key must not arrive before the program waits for it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The base form as the X server has it: a screen of cells, not a window of a few pixels.
    const fs::path shot = dir.path() / "shot.png";
    (void)x11({"/usr/bin/import", "-window", window, shot.string()}, dir.path());
    const auto size = x11({"/usr/bin/identify", "-format", "%w %h", shot.string()}, dir.path());
    int w = 0, h = 0;
    std::istringstream(size.out) >> w >> h;
    EXPECT_GE(w, 600) << size.out << size.err;
    EXPECT_GE(h, 350) << size.out << size.err;

    // Add a customer: the menu's first entry, a number, a name, a discount refused (its box
    // closed) and one taken, the question answered; then the menu's Quit.
    activate(window, dir.path());
    keys({"Return"}, dir.path());
    typed("c004", dir.path());
    keys({"Return"}, dir.path());
    typed("Delta Parts", dir.path());
    keys({"Return"}, dir.path());
    typed("75", dir.path());
    keys({"Return"}, dir.path());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    keys({"Return"}, dir.path());
    keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}, dir.path());
    typed("7.5", dir.path());
    keys({"Return"}, dir.path());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    keys({"Return"}, dir.path());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    quitMaintenance(window, dir.path());

    ASSERT_EQ(run.wait_for(std::chrono::seconds(90)), std::future_status::ready) << "the run did not end";
    const auto r = run.get();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The base form's cells as the program left them: its title line and its caption.
    const std::string screens = readFile(dir.path() / "screens.txt");
    EXPECT_NE(screens.find("QEL example order book: customers"), std::string::npos) << screens;
    EXPECT_NE(screens.find("#caption Customer maintenance"), std::string::npos) << screens;
    const std::string log = readFile(app / "OLDMAINT.LOG");
    EXPECT_NE(log.find("Saved customer"), std::string::npos) << log << r.err;
    EXPECT_NE(readFile(app / "CUSTOMER.DBF").find("C004Delta Parts"), std::string::npos);
}

TEST_F(OnTheDisplay, MainWindowIsWideEnoughForItsCaption) {
    TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    // Without a default program the main window stays up with its hint.
    dir.write("app/QELPRO7.INI", "[Setup]\nDataDictPath=DICT\nMainMenu=N\n");
    ProcessOptions o;
    o.workDir = app;
    o.timeout = std::chrono::seconds(120);
    o.env = {{"QT_QPA_PLATFORM", ""}};
    auto run = std::async(std::launch::async, [&] { return runProcess({QV7RUNTIME_EXE, app.string()}, o); });
    const std::string window = windowNamed("Velmor QEL Vantage 7i", dir.path());
    ASSERT_FALSE(window.empty()) << "the main window did not come";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto info = x11({"/usr/bin/xwininfo", "-id", window}, dir.path());
    const auto field = [&](const std::string& name) {
        const auto at = info.out.find(name);
        return at == std::string::npos ? 0 : std::atoi(info.out.c_str() + at + name.size());
    };
    EXPECT_GE(field("Width: "), 480) << info.out;
    EXPECT_GE(field("Height: "), 150) << info.out;
    activate(window, dir.path());
    keys({"alt+F4"}, dir.path());
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the run time did not end";
    EXPECT_EQ(run.get().exitCode, 0);
}

TEST_F(OnTheDisplay, InstalledDeveloperRunsTheInstalledRunTime) {
    InstalledPrefix installed;
    ASSERT_TRUE(installed.ok()) << installed.log();
    TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::copy(installed.prefix() / "share/qv7/example", app, fs::copy_options::recursive);
    ProcessOptions o;
    o.workDir = app;
    o.timeout = std::chrono::seconds(240);
    o.env = {{"QT_QPA_PLATFORM", ""}, {"QV7_SCREEN_KEYS", ""}, {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
             {"HOME", dir.path().string()}};
    auto developer = std::async(std::launch::async, [&] {
        return runProcess({(installed.prefix() / "bin/qelpro7").string(), app.string()}, o);
    });
    const std::string main = windowNamed("Velmor QEL", dir.path());
    ASSERT_FALSE(main.empty()) << "the developer showed no window";
    const auto pid = x11({"/usr/bin/xdotool", "getwindowpid", main}, dir.path());
    const int developerPid = std::atoi(pid.out.c_str());
    // Run (F10) asks for the run file, which is typed into the file dialog.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    activate(main, dir.path());
    keys({"F10"}, dir.path());
    const std::string chooser = windowNamed("Open QEL Program", dir.path());
    ASSERT_FALSE(chooser.empty()) << "Run showed no file dialog";
    activate(chooser, dir.path());
    typed((app / "OLDMAINT.RUN").string(), dir.path());
    keys({"Return"}, dir.path());
    const std::string started = windowNamed("Customer maintenance", dir.path());
    ASSERT_FALSE(started.empty()) << "Run started no run time";
    // The caption comes before the menu: keys sent before the program traced its start could
    // reach it before its menu waits for them (on a busy machine they did).
    for (int i = 0; i < 300 && readFile(app / "OLDMAINT.LOG").find("Customer maintenance started") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    quitMaintenance(started, dir.path());
    // The run time has ended; the developer collects it instead of keeping it as a zombie.
    bool collected = false;
    for (int i = 0; i < 100 && !collected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        collected = developerPid > 0 && zombiesOf(developerPid) == 0 &&
                    readFile(app / "OLDMAINT.LOG").find("Customer maintenance ended") != std::string::npos;
    }
    EXPECT_TRUE(collected) << readFile(app / "OLDMAINT.LOG");
    activate(main, dir.path());
    keys({"alt+F4"}, dir.path());
    ASSERT_EQ(developer.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the developer did not end";
    EXPECT_EQ(developer.get().exitCode, 0);
}

}  // namespace
}  // namespace qv::test
