// rptforge itself on a private X server with a window manager: started with the developer's
// nine parameters, it shows its main window; the keyboard opens "New RTM" and ends it with
// "E&xit". Screenshots of both states are left in the build tree for a person to look at.
#include "tests/apps/runtime/installation.h"
#include "tests/support/background_process.h"
#include "tests/support/process_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// xdotool takes the name as a pattern: the title's brackets and dots are matched as they stand.
std::string pattern(const std::string& title) {
    std::string out = "^";
    for (char c : title) {
        if (std::string_view("[]().*+?^$\\|{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out + "$";
}

std::string windowOf(const std::string& title) {
    for (int i = 0; i < 100; ++i) {
        const auto r = runProcess({"/usr/bin/xdotool", "search", "--name", pattern(title)}, {});
        if (r.exitCode == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Typed on the keyboard into the window, which is made the active one first.
void keys(const std::string& window, const std::vector<std::string>& sequence) {
    runProcess({"/usr/bin/xdotool", "windowactivate", "--sync", window}, {});
    for (const auto& k : sequence) {
        runProcess({"/usr/bin/xdotool", "key", "--clearmodifiers", k}, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
}

void screenshot(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const auto r = runProcess({"/usr/bin/import", "-window", "root", file.string()}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::cout << "screenshot: " << file.string() << "\n";
}

TEST(ForgeOnX, OpensANewTemplateAndEndsFromTheKeyboard) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    BackgroundProcess wm({"/usr/bin/openbox"});
    ASSERT_TRUE(wm.started());
    const std::string dir = inst.dir().string() + "/";
    ProcessOptions o;
    o.env["QT_QPA_PLATFORM"] = "xcb";
    o.timeout = std::chrono::seconds(90);
    auto designer = std::async(std::launch::async, [&] {
        return runProcess({RPTFORGE_EXE, dir + "DICT/", "0", "N", dir, dir, "~~", "~~", "[]", "01696"}, o);
    });
    const std::string title = "Velmor QEL Vantage 7ix Report Designer [" + dir + "]";
    const std::string window = windowOf(title);
    ASSERT_FALSE(window.empty()) << "no window " << title;
    runProcess({"/usr/bin/xdotool", "windowactivate", "--sync", window}, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    screenshot(fs::path(QV_FORGE_SCREENS) / "rptforge-started.png");

    keys(window, {"alt+f", "Return"});
    const std::string open = windowOf(title + "-[New Report]");
    EXPECT_FALSE(open.empty()) << "New RTM did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    screenshot(fs::path(QV_FORGE_SCREENS) / "rptforge-new-report.png");

    keys(window, {"alt+f", "x"});
    const auto r = designer.get();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(r.timedOut);

    // The example's invoice template named by parameter 6, as the run time's EXEC_RB passes it.
    fs::copy_file(fs::path(QV_DEMO_APP_DIR) / "INVRPT.RTM", inst.path("INVRPT.RTM"));
    auto example = std::async(std::launch::async, [&] {
        return runProcess({RPTFORGE_EXE, dir + "DICT/", "0", "R", dir, dir, inst.path("INVRPT.RTM").string(), "~~", "[~~]", "23165"}, o);
    });
    const std::string shown = windowOf(title + "-[" + inst.path("INVRPT.RTM").string() + "]");
    ASSERT_FALSE(shown.empty()) << "the template did not open";
    runProcess({"/usr/bin/xdotool", "windowactivate", "--sync", shown}, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    screenshot(fs::path(QV_FORGE_SCREENS) / "rptforge-invoice-template.png");
    keys(shown, {"alt+f", "x"});
    const auto e = example.get();
    EXPECT_EQ(e.exitCode, 0) << e.err;
}

}  // namespace
}  // namespace qv::test
