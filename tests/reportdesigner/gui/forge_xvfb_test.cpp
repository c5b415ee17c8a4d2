// rptforge itself on a private X server with a window manager: started with the developer's
// nine parameters, it shows its main window; the keyboard opens "New RTM" and ends it with
// "E&xit". Screenshots of both states are left in the build tree for a person to look at.
#include "tests/apps/runtime/installation.h"
#include "tests/library/functions_sql/mariadb_server.h"
#include "tests/support/background_process.h"
#include "tests/support/process_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

// A client/server installation: the developer's server and user, the password in the
// environment. The right one opens the window; a wrong one shows the message and ends.
TEST(ForgeOnX, LogsOnToTheDataServerOrEndsWithTheMessage) {
    MariaDbServer server;
    ASSERT_TRUE(server.running()) << server.error();
    Installation inst;
    inst.describe(Installation::exampleFiles());
    std::string ini = inst.settings();
    ini.insert(ini.find("[Setup]\r\n") + 9, "Data Server=MariaDB\r\n");
    inst.setSettings(ini + "[Data Server]\r\nDatabase=RFX" + std::to_string(::getpid()) + "\r\n");
    BackgroundProcess wm({"/usr/bin/openbox"});
    ASSERT_TRUE(wm.started());
    const std::string dir = inst.dir().string() + "/";
    const std::string title = "Velmor QEL Vantage 7ix Report Designer [" + dir + "]";
    const std::string at = "127.0.0.1:" + std::to_string(server.port());
    const std::vector<std::string> line = {RPTFORGE_EXE, dir + "DICT/", "0", "N", dir, dir, at, MariaDbServer::user, "[@env]", "01696"};
    ProcessOptions o;
    o.env["QT_QPA_PLATFORM"] = "xcb";
    o.timeout = std::chrono::seconds(90);
    o.env["QV7RF_PASSWORD"] = MariaDbServer::password;
    auto right = std::async(std::launch::async, [&] { return runProcess(line, o); });
    const std::string window = windowOf(title);
    ASSERT_FALSE(window.empty()) << "no window " << title;
    keys(window, {"alt+f", "x"});
    const auto r = right.get();
    EXPECT_EQ(r.exitCode, 0) << r.err;

    o.env["QV7RF_PASSWORD"] = "not-the-password";
    auto wrong = std::async(std::launch::async, [&] { return runProcess(line, o); });
    const std::string box = windowOf("Velmor QEL Vantage 7ix Report Designer");
    ASSERT_FALSE(box.empty()) << "no message";
    keys(box, {"Return"});
    const auto w = wrong.get();
    EXPECT_EQ(w.exitCode, 1) << w.err;
    EXPECT_NE(w.err.find("did not connect: Access denied"), std::string::npos) << w.err;
    EXPECT_EQ((r.err + r.out + w.err + w.out).find(MariaDbServer::password), std::string::npos);
}

}  // namespace
}  // namespace qv::test
