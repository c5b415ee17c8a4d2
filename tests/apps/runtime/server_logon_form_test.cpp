// The logon form of an installation whose keyed files live on a database server, in the
// windowed run time on a private X server with a window manager, typed into by the X server's
// own key events: an empty server name is refused and the form stays, a server that does not
// answer ends the start, the right one lets the program run.
#include "core/cipher/param_cipher.h"
#include "tests/apps/runtime/installation.h"
#include "tests/library/functions_sql/mariadb_server.h"
#include "tests/support/background_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

namespace qv::test {
namespace {

ProcessResult xdotool(std::vector<std::string> args, const Installation& inst) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    ProcessOptions o;
    o.workDir = inst.dir();
    o.timeout = std::chrono::seconds(30);
    const auto r = runProcess(args, o);
    // Each key settles before the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return r;
}

// Waits for a visible window of that caption and gives it the focus; false when none comes.
bool activate(const std::string& caption, const Installation& inst) {
    const auto found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + caption + "$"}, inst);
    if (found.exitCode != 0 || found.out.empty()) return false;
    xdotool({"windowactivate", "--sync", found.out.substr(0, found.out.find('\n'))}, inst);
    return true;
}

struct FormCase {
    const char* name;
    const char* server;  // typed into the form's server edit; "@" stands for the test's server
    bool typePassword;
    bool runs;           // the program runs (else the start ends after the warning)
};

class ServerLogonForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ServerLogonForm, RefusesAnEmptyServerThenConnectsOrEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    const FormCase& c = GetParam();
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto compiled = inst.compile("HELLO", "TRACE START \"HELLO.LOG\"\nTRACE WRITE \"ran\"\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    // The form comes up with the user's name only: no server, no password, no silent logon.
    std::string ini = inst.settings();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ini, m, std::regex("CS Server Name=([^\r\n]*)\r?\n")));
    const std::string serverName = core::DecryptParamStr(m[1].str());
    ini = std::regex_replace(ini, std::regex("CS (Server Name|Password|Silent)=[^\r\n]*\r?\n"), "");
    inst.setSettings(ini);

    BackgroundProcess wm({"/usr/bin/openbox"});
    ASSERT_TRUE(wm.started());
    ProcessResult run;
    std::thread runtime([&] {
        ProcessOptions o = inst.processOptions();
        o.env["QT_QPA_PLATFORM"] = "xcb";
        o.timeout = std::chrono::seconds(120);
        run = runProcess({QV7RUNTIME_EXE, inst.dir().string(), "/runprg:HELLO.RUN"}, o);
    });
    ASSERT_TRUE(activate("Log onto server", inst)) << "no logon form";
    xdotool({"key", "Return"}, inst);
    EXPECT_TRUE(activate("Warning Error", inst)) << "an empty server name was not refused";
    xdotool({"key", "Return"}, inst);
    EXPECT_TRUE(activate("Log onto server", inst)) << "the form did not stay";
    const std::string server = std::string(c.server) == "@" ? serverName : c.server;
    xdotool({"type", "--delay", "50", server}, inst);
    if (c.typePassword) {
        xdotool({"key", "Tab"}, inst);
        xdotool({"key", "Tab"}, inst);
        xdotool({"type", "--delay", "50", MariaDbServer::password}, inst);
    }
    xdotool({"key", "Return"}, inst);
    if (!c.runs) {
        EXPECT_TRUE(activate("Warning Error", inst)) << "no warning for the failed connection";
        xdotool({"key", "Return"}, inst);
    }
    runtime.join();
    EXPECT_EQ(std::filesystem::exists(inst.path("HELLO.LOG")), c.runs) << run.err;
    if (c.runs)
        EXPECT_EQ(run.exitCode, 0) << run.err;
    else
        EXPECT_NE(run.err.find("did not connect"), std::string::npos) << run.err;
    EXPECT_EQ((run.err + run.out).find(MariaDbServer::password), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Logon, ServerLogonForm,
                         ::testing::Values(FormCase{"RightServer", "@", true, true},
                                           FormCase{"NobodyListens", "127.0.0.1:1", false, false},
                                           FormCase{"WrongPassword", "@", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
