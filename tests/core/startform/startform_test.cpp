/*
 * Tests three parts of the start that normally need a screen: the start-up form, the logon form
 * and the message that closes itself. Each is driven by direct calls in place of user events, with
 * hooks, a connect callback or a timer supplied by the test. Message boxes land in a
 * RecordingHost, so the tests can check both their text and how many were shown.
 */
#include "core/startform/logon.h"
#include "core/startform/startup_form.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv::core {
namespace {

// The host is declared before the ScopedHost that refers to it, so it is destroyed after it.
// RunFirstPrg starts as true so that a test can see it drop during the start-up run and come back.
class StartUpForm : public ::testing::Test {
protected:
    StartUpForm() {
        s.ExePath = exe.path().string() + "/";
        s.IniPath = ini.path().string() + "/";
        s.RunFirstPrg = true;
    }
    test::TempDir exe, ini;
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    RunTimeSettings s;
};

TEST_F(StartUpForm, RunsTheStartUpProgramThenReadsTheTitle) {
    // Written in lower case on purpose: the program is found whatever the case of its name, and
    // the hook gets the name as it is on disk.
    exe.write("dided7.rwn", "x");
    ini.write("QELPRO7.INI", "[Setup]\nTitlebar=Accounts\nHelpFileName=HELP.HTML\nHideMainForm=1\n");
    std::vector<std::string> calls;
    StartUpFormHooks hooks;
    hooks.runStartUpProgram = [&](const std::filesystem::path& p) {
        calls.push_back("run " + p.filename().string());
        EXPECT_TRUE(s.DuringStartUpRun);
        EXPECT_FALSE(s.RunFirstPrg) << "the start-up program is not the first program";
    };
    hooks.freeStartUpProgram = [&] { calls.push_back("free"); };
    const StepResult r = StartUpFormCreate(s, hooks);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(calls, (std::vector<std::string>{"run dided7.rwn", "free"}));
    // The caption adds the settings directory in brackets, while the application title stays bare.
    EXPECT_EQ(s.MainFormCaption, "Accounts [" + s.IniPath + "]");
    EXPECT_EQ(s.ApplicationTitle, "Accounts");
    EXPECT_EQ(s.GloHelpFileName, "HELP.HTML");
    EXPECT_TRUE(s.HideMainForm);
    EXPECT_FALSE(s.DuringStartUpRun);
    EXPECT_TRUE(s.RunFirstPrg) << "restored";
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(StartUpForm, WithoutAStartUpProgramOnlyTheSettingsAreRead) {
    ini.write("QELPRO7.INI", "[Setup]\n");
    bool ran = false;
    StartUpFormHooks hooks;
    hooks.runStartUpProgram = [&](const std::filesystem::path&) { ran = true; };
    EXPECT_TRUE(StartUpFormCreate(s, hooks).ok);
    EXPECT_FALSE(ran);
    // Without a Titlebar entry the caption stays empty; the bracketed directory is not shown on
    // its own.
    EXPECT_EQ(s.MainFormCaption, "");
}

// An exception from the hook does not leave StartUpFormCreate. It becomes a result with ok false,
// one message box and TerminateApp set. The reported flag goes with the box already shown, and the
// free hook is not called after a run that threw.
TEST_F(StartUpForm, AFailureInTheGuardedBlockEndsWithThePathingMessage) {
    exe.write("DIDED7.RWN", "x");
    StartUpFormHooks hooks;
    hooks.runStartUpProgram = [](const std::filesystem::path&) { throw std::runtime_error("broken"); };
    bool freed = false;
    hooks.freeStartUpProgram = [&] { freed = true; };
    const StepResult r = StartUpFormCreate(s, hooks);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.reported);
    EXPECT_TRUE(s.TerminateApp);
    EXPECT_FALSE(freed);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, kPathingProblem);
}

TEST(Logon, FormRules) {
    test::RecordingHost host;
    platform::ScopedHost scoped(host);
    RunTimeSettings s;
    std::vector<ServerLogon> tries;
    bool answer = false;
    // The callback stands in for the server. It captures answer by reference, so changing the
    // variable between steps decides whether the next connection succeeds.
    LogonController logon(s, [&](const ServerLogon& l) {
        tries.push_back(l);
        return answer;
    });
    EXPECT_EQ(logon.onActivate().server, "") << "a value nobody gave shows empty";
    EXPECT_EQ(logon.onShow(), LogonController::Outcome::Pending);
    // An empty server name is refused before any connection is tried, and the form stays open for
    // another attempt.
    EXPECT_EQ(logon.onLogon({"", "ann", SecretText("pw")}), LogonController::Outcome::Pending);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, kNeedServerName);
    EXPECT_TRUE(tries.empty());
    // A refused connection, unlike a missing name, ends the form with Cancel.
    EXPECT_EQ(logon.onLogon({"db1", "ann", SecretText("pw")}), LogonController::Outcome::Cancel);
    ASSERT_EQ(tries.size(), 1u);
    EXPECT_EQ(tries[0].server, "db1");
    // No port was entered, so this one is filled in by the controller.
    EXPECT_EQ(tries[0].port, "23165");
    EXPECT_EQ(tries[0].password.reveal(), "pw");
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].text, "The server: db1 didn't connect.");
    answer = true;
    EXPECT_EQ(logon.onLogon({"db1", "ann", SecretText("pw")}), LogonController::Outcome::Ok);
    // Silent: server, user and the flag given connect at once.
    s.sSilentLogon = true;
    answer = false;
    host.boxes.clear();
    // The same call gave Pending earlier. With the silent flag it tries to connect by itself,
    // using the server and user left by the logons above, so this step depends on their order.
    EXPECT_EQ(logon.onShow(), LogonController::Outcome::Cancel);
    EXPECT_EQ(host.boxes.size(), 1u) << "a silent logon that fails warns once";
}

// Keeps no time: it records the delays asked for, and the test calls onTimer itself, so nothing
// waits.
class RecordingTimer final : public AutoCloseTimer {
public:
    void start(std::chrono::milliseconds i) override { started.push_back(i); running = true; }
    void stop() override { running = false; }
    std::vector<std::chrono::milliseconds> started;
    bool running = false;
};

TEST(MsgAuto, DelayTable) {
    const struct {
        int seconds;
        std::int64_t ms;
        // Seconds become milliseconds up to a ceiling of 30000, so 45 gives the same delay as 30.
        // Zero and negative values start no timer at all, and the message then waits for OK.
        bool timer;
    } cases[] = {{0, 0, false}, {-4, 0, false}, {1, 1000, true}, {10, 10000, true}, {30, 30000, true}, {45, 30000, true}};
    for (const auto& c : cases) {
        RecordingTimer t;
        MsgAutoController m(t);
        m.onActivate(c.seconds);
        EXPECT_EQ(MsgAutoController::delayFor(c.seconds).count(), c.ms) << c.seconds;
        EXPECT_EQ(t.running, c.timer) << c.seconds;
        if (c.timer) {
            // Expiry has to stop the timer as well as close the message; both are checked.
            m.onTimer();
            EXPECT_TRUE(m.closed());
            EXPECT_FALSE(t.running);
        } else {
            EXPECT_FALSE(m.closed()) << "stays until OK";
            m.onOk();
            EXPECT_TRUE(m.closed());
        }
    }
    RecordingTimer t;
    MsgAutoController m(t);
    m.onActivate(5);
    m.onActivate(5);   // back from another application: the full delay again
    EXPECT_EQ(t.started, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(5), std::chrono::seconds(5)}));
}

}  // namespace
}  // namespace qv::core
