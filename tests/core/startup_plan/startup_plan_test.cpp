/*
 * Runs the start-up plan from command line to outcome against a temporary directory tree. Each
 * test writes the files it needs, replaces some of the pieces with lambdas, calls run and then
 * reads the outcome, the settings and the message boxes recorded by the host. The plan chooses a
 * working directory, finds the settings file, applies a child's parameter string over it, and then
 * goes through steps such as the shared block, the server logon and the dictionary. Since run
 * resets the settings but not the recorded boxes, the registry file or the pieces, these carry
 * over between runs within one test.
 */
#include "tests/core/startup_plan/startup_fixture.h"

#include "core/cipher/param_cipher.h"
#include "core/startup/startup_texts.h"
#include "platform/settings/registry_store.h"

#include <gmock/gmock.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using core::StepState;
using ::testing::HasSubstr;
using ::testing::Not;

// Directory settings end in a slash while the paths from dir() do not, so expected values pass
// through here.
std::string slash(const fs::path& p) { return p.string() + "/"; }

// Gives an empty string both when the store cannot be opened and when the value is absent, so a
// test comparing with a directory fails in either case.
std::string registryPath(const fs::path& file) {
    auto store = platform::RegistryStore::openFile(file);
    return store ? store->readString(core::startup_text::kDevLocKey, "Path", "") : "";
}

// Start-up cannot go on without a settings file: it shows one message, sets a non-zero exit code
// and leaves the later steps unrun. The location is still recorded in the registry, which
// therefore happens even in a run that fails.
TEST_F(StartUpTest, NoSettingsFileAnywhereShowsItsMessageAndEndsCleanly) {
    const auto out = run(input());
    EXPECT_TRUE(out.ended);
    EXPECT_NE(out.exitCode, 0);
    EXPECT_TRUE(settings.TerminateApp);
    EXPECT_TRUE(settings.IniPath.empty());
    ASSERT_EQ(host.boxes.size(), 1u);
    // The message names where it looked: the current directory, then the system directory.
    EXPECT_EQ(host.boxes[0].text, "The file QELPRO7.INI could not be found.  This program will not exit. (looked in " +
                                      slash(dir("cwd")) + ", " + slash(dir("sys")) + ")");
    // Nothing after the settings file ran.
    EXPECT_EQ(out.find("dictionary"), nullptr);
    EXPECT_FALSE(host.terminated);  // the caller ends the process by returning
    // The first run without a registry value records this directory as the developer location.
    EXPECT_EQ(registryPath(dir("registry.ini")), slash(dir("cwd")));
}

// The first run finds a mixed-case name in the current directory and reports it as spelled on
// disk. After that file is removed, the one in the system directory is taken.
TEST_F(StartUpTest, SettingsFileIsFoundInAnyCaseAndInTheSystemDirectoryLast) {
    root.write("cwd/QelPro7.Ini", "[Setup]\nDfltCompanyCode=B01\n");
    auto out = run(input());
    ASSERT_FALSE(out.ended);
    EXPECT_EQ(out.settingsFile, dir("cwd") / "QelPro7.Ini");
    EXPECT_EQ(settings.IniPath, slash(dir("cwd")));
    EXPECT_EQ(settings.CompanyCode, "01");

    fs::remove(dir("cwd") / "QelPro7.Ini");
    root.write("sys/qelpro7.ini", "[Setup]\n");
    out = run(input());
    ASSERT_FALSE(out.ended);
    EXPECT_EQ(settings.IniPath, slash(dir("sys")));
    // Finding the file in the system directory moves only IniPath; the data path stays the current
    // directory.
    EXPECT_EQ(settings.DfltPath, slash(dir("cwd")));
}

// Puts a settings file in three directories, so start-up succeeds wherever it lands and the
// outcome shows which one was picked. The empty directory has none and stands for a parameter that
// cannot be used.
TEST_F(StartUpTest, WorkingDirectoryByParameterCount) {
    root.write("data/QELPRO7.INI", "[Setup]\n");
    root.write("dev/QELPRO7.INI", "[Setup]\n");
    root.write("cwd/QELPRO7.INI", "[Setup]\n");
    fs::create_directories(dir("empty"));
    {
        auto reg = platform::RegistryStore::openFile(dir("registry.ini"));
        ASSERT_TRUE(reg);
        // The registry value must point at a directory holding a settings file, or it would be
        // treated as empty and overwritten.
        reg->writeString(core::startup_text::kDevLocKey, "Path", slash(dir("dev")));
        ASSERT_TRUE(reg->save());
    }
    struct Case {
        std::vector<std::string> args;
        fs::path expected;
    };
    // The same unusable directory leads to different places: alone it falls back to the developer
    // location, but with a second parameter the run stays in the current directory. With four or
    // five parameters the current directory is kept as well.
    const std::vector<Case> cases = {
        {{}, dir("dev")},                                        // the developer location
        {{dir("data").string()}, dir("data")},                   // a data directory
        {{dir("empty").string()}, dir("dev")},                   // one without settings: developer location
        {{dir("DATA").string(), "/runprg:payroll"}, dir("data")},// found in any case
        {{dir("empty").string(), "/runprg:x"}, dir("cwd")},      // two without settings: stay
        {{"a", "b", "c", "d"}, dir("cwd")},                      // four: stay
        {{"a", "b", "c", "d", "e"}, dir("cwd")},
    };
    for (const auto& c : cases) {
        const auto out = run(input(c.args));
        EXPECT_FALSE(out.ended) << c.args.size();
        EXPECT_EQ(out.workingDirectory, c.expected) << c.args.size();
        EXPECT_EQ(settings.DfltPath, slash(c.expected)) << c.args.size();
    }
}

// Covers a registry value that points to a directory without settings, and then no registry file
// at all. Both end in the current directory and write it back, without showing a message.
TEST_F(StartUpTest, RegistryValueMissingOrStaleBecomesTheCurrentDirectory) {
    root.write("cwd/QELPRO7.INI", "[Setup]\n");
    // A value naming a directory without the settings file counts as empty.
    fs::create_directories(dir("old"));
    {
        auto reg = platform::RegistryStore::openFile(dir("registry.ini"));
        reg->writeString(core::startup_text::kDevLocKey, "Path", slash(dir("old")));
        ASSERT_TRUE(reg->save());
    }
    auto out = run(input());
    EXPECT_EQ(out.workingDirectory, dir("cwd"));
    EXPECT_EQ(registryPath(dir("registry.ini")), slash(dir("cwd")));

    fs::remove(dir("registry.ini"));
    out = run(input());
    EXPECT_EQ(out.workingDirectory, dir("cwd"));
    EXPECT_EQ(registryPath(dir("registry.ini")), slash(dir("cwd")));
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(StartUpTest, FourParametersDoNotConsultTheRegistry) {
    root.write("cwd/QELPRO7.INI", "[Setup]\n");
    run(input({"a", "b", "c", "d"}));
    // The absence of the file proves the point, because a run that consults the registry without a
    // usable value would have created it.
    EXPECT_FALSE(fs::exists(dir("registry.ini")));
}

// The lower-case marker replaces the file's default program and makes it the main menu. In upper
// case it is ignored, so MENU from the file stands, and with no MainMenu key that program runs
// first instead.
TEST_F(StartUpTest, RunPrgMarkerNamesTheMainMenuProgramOnlyInLowerCase) {
    root.write("data/QELPRO7.INI", "[Setup]\nDfltRunPrg=menu\n");
    run(input({dir("data").string(), "/runprg:payroll"}));
    EXPECT_EQ(settings.DfltRunPrg, "PAYROLL");
    EXPECT_TRUE(settings.FirstPrgMainMenu);

    run(input({dir("data").string(), "/RUNPRG:payroll"}));
    EXPECT_EQ(settings.DfltRunPrg, "MENU");
    EXPECT_FALSE(settings.FirstPrgMainMenu);
    EXPECT_TRUE(settings.RunFirstPrg);
}

// Makes the input a child would receive by letting the real launch code produce the arguments and
// environment. The environment has to be copied along with the arguments, since the parameter
// string can travel there. The values must already be in wrapped form, such as ''A','B'', because
// they become the child's second parameter.
core::StartUpInput childInput(const core::StartUpInput& base, const core::ParamString& p, std::string values) {
    auto launch = core::buildChildLaunch(p, std::move(values), "extra_param");
    EXPECT_TRUE(launch);
    core::StartUpInput in = base;
    in.args = launch->arguments;
    for (const auto& [k, v] : launch->environment) in.environment[k] = v;
    return in;
}

TEST_F(StartUpTest, ChildTakesItsParameterString) {
    root.write("data/QELPRO7.INI",
               "[Setup]\nDfltRunPrg=MENU\nMainMenu=1\n[User Options]\nCS Server Name=" +
                   core::EncryptParamStr("fromini") + "\n");
    core::ParamString p;
    p.ChainNoDelete = true;
    p.CompanyCode = "07";
    // Neither the current nor the system directory holds a settings file here, so the data path
    // from the parameter string has to be applied before the file is looked for.
    p.DfltPath = dir("data").string();
    p.DfltRunPrg = "orders.rwn";
    p.RunFirstPrg = true;
    p.sServer = "db1";
    p.sUser = "clerk";
    p.sPassword = "s3cret-pw";
    p.FileMgrInUse = true;
    bool dictionaryAsked = false;
    pieces.openDictionary = [&](const core::RunTimeSettings&) {
        dictionaryAsked = true;
        return core::DictionaryResult{{}, true};
    };
    bool compilerMade = false;
    pieces.prepareCompiler = [&](const core::RunTimeSettings&) {
        compilerMade = true;
        return core::StepResult::success();
    };
    // The values arrive as ''A','B'' and are kept as 'A','B', with the outer quotes gone.
    const auto out = run(childInput(input(), p, "''A','B''"));
    ASSERT_FALSE(out.ended) << shownText();
    EXPECT_TRUE(out.child);
    EXPECT_TRUE(settings.StartUpRun);
    EXPECT_EQ(out.workingDirectory, dir("data"));
    EXPECT_EQ(settings.IniPath, slash(dir("data")));
    EXPECT_EQ(settings.sServer, "db1");  // the parameter string wins over the settings file
    EXPECT_EQ(settings.sUser, "clerk");
    EXPECT_TRUE(settings.sPassword.is("s3cret-pw"));
    EXPECT_EQ(settings.CompanyCode, "07");
    EXPECT_TRUE(settings.ChainNoDelete);
    EXPECT_FALSE(settings.ChainNoSave);
    EXPECT_EQ(settings.DfltRunPrg, "ORDERS.RWN");
    EXPECT_TRUE(settings.RunFirstPrg);
    EXPECT_TRUE(settings.NewRuntime);
    EXPECT_FALSE(settings.FirstPrgMainMenu);
    EXPECT_FALSE(out.showMainForm);
    EXPECT_EQ(settings.ParamPassStr, "'A','B'");
    EXPECT_TRUE(dictionaryAsked);
    EXPECT_TRUE(settings.FileMgrInUse);
    // The compiler piece is installed but must not be called in this start, although an ordinary
    // start without one reports that step as missing.
    EXPECT_FALSE(compilerMade);
}

// Without a company code in the parameter string, the settings file decides: X55 gives 55. The
// second parameter '' means that no values were passed, and an unset file-manager flag ends up
// false.
TEST_F(StartUpTest, ChildWithoutValuesAndWithThreeCharacterFieldKeepsSettingsCompany) {
    root.write("data/QELPRO7.INI", "[Setup]\nDfltCompanyCode=X55\n");
    core::ParamString p;
    p.DfltPath = dir("data").string();
    const auto out = run(childInput(input(), p, "''"));
    ASSERT_FALSE(out.ended);
    EXPECT_TRUE(settings.ParamPassStr.empty());
    EXPECT_EQ(settings.CompanyCode, "55");
    EXPECT_FALSE(settings.FileMgrInUse);
}

TEST_F(StartUpTest, ChildWhoseParameterStringDoesNotDecipherEndsWithAClearMessage) {
    root.write("cwd/QELPRO7.INI", "[Setup]\n");
    // The first argument @env sends the child to the environment variable for its parameter
    // string, which here holds text that cannot be decoded. A valid settings file is in place, so
    // the run does not end for lack of one.
    auto in = input({"@env", "extra_param", "extra_param"});
    in.environment[std::string(core::kParamStringVariable)] = "!!not base64!!";
    const auto out = run(in);
    EXPECT_TRUE(out.ended);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_FALSE(host.boxes[0].text.empty());
}

TEST_F(StartUpTest, SharedBlockFailureNamesTheSideThatFailed) {
    root.write("data/QELPRO7.INI", "[Setup]\n");
    // The lambda ignores its arguments and fails both times, so the two texts can differ only
    // through the kind of start: the first run is an ordinary one, the second a child.
    pieces.openSharedBlock = [](bool, const core::RunTimeSettings&) { return core::StepResult::failure("busy"); };
    auto out = run(input({dir("data").string()}));
    EXPECT_TRUE(out.ended);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Unable to open the central program memory storage needed to run this program - 101");

    // The host keeps its boxes between runs, so they are cleared to let the second run be counted
    // from zero.
    host.boxes.clear();
    core::ParamString p;
    p.DfltPath = dir("data").string();
    out = run(childInput(input(), p, "extra_param"));
    EXPECT_TRUE(out.ended);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Unable to open the central storage needed to run this program - 101");
}

// The pieces are left empty, and an absent one is a reported state rather than an error: no
// message appears and the main form is still shown. A piece that is present and fails is treated
// differently, as the tests for the shared block and the dictionary show.
TEST_F(StartUpTest, MissingPiecesAreReportedAndStartUpGoesOn) {
    root.write("cwd/QELPRO7.INI", "[Setup]\n");
    const auto out = run(input());
    ASSERT_FALSE(out.ended);
    for (const char* step : {"shared block", "system settings", "database", "dispatch tables", "dictionary", "compiler"}) {
        const auto* report = out.find(step);
        ASSERT_NE(report, nullptr) << step;
        EXPECT_EQ(report->state, StepState::Missing) << step;
    }
    EXPECT_TRUE(out.showMainForm);
    EXPECT_TRUE(host.boxes.empty());
}

// A failed open must still be followed by closeDictionary before the run ends. The text carried by
// the failure, here a file path, is appended to the message for the user.
TEST_F(StartUpTest, DictionaryFailureIsFatalAndClosesIt) {
    root.write("cwd/QELPRO7.INI", "[Setup]\n");
    bool closed = false;
    pieces.openDictionary = [](const core::RunTimeSettings&) {
        return core::DictionaryResult{core::StepResult::failure("/dict/FILELOC.B"), false};
    };
    pieces.closeDictionary = [&] { closed = true; };
    const auto out = run(input());
    EXPECT_TRUE(out.ended);
    EXPECT_TRUE(closed);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Fatal Error");
    EXPECT_EQ(host.boxes[0].text, "Data dictionary file could not be opened: /dict/FILELOC.B");
    EXPECT_EQ(host.boxes[0].icon, platform::MsgIcon::Error);
}

// Adds a server library that is present, a connection that records each logon it is given, and a
// dialog that counts its calls. The lambdas read connectOk and dialogAnswer when they are called,
// so a test may change these after SetUp and before run.
class LogonTest : public StartUpTest {
protected:
    void SetUp() override {
        pieces.serverLibrary = [] { return true; };
        pieces.connectServer = [this](const core::ServerLogon& l) {
            connects.push_back(l);
            return connectOk ? core::StepResult::success() : core::StepResult::failure("refused");
        };
        pieces.logonDialog = [this](core::RunTimeSettings&) {
            ++dialogs;
            return dialogAnswer;
        };
    }
    std::vector<core::ServerLogon> connects;
    bool connectOk = true;
    int dialogs = 0;
    bool dialogAnswer = true;
};

TEST_F(LogonTest, SilentLogonNeverSendsThePlaceholderPassword) {
    // Server and user in the per-user file, no password anywhere: the placeholder must not travel.
    // The stored password is read only while it is still the placeholder; make it stay one.
    root.write("cwd/QELPRO7.INI", "[Setup]\nSeparateConfig=1\n");
    // The name follows from the fixture's user jdoe. With SeparateConfig set, the server, the user
    // and the silent flag are taken from here.
    root.write("cwd/QVJDOE.INI", "[User Options]\nCS Server Name=" + core::EncryptParamStr("db1") +
                                     "\nCS User Name=" + core::EncryptParamStr("clerk") + "\nCS Silent=1\n");
    const auto out = run(input());
    ASSERT_FALSE(out.ended) << shownText();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].server, "db1");
    EXPECT_EQ(connects[0].user, "clerk");
    // No port is configured, so this is the default, handed over as text.
    EXPECT_EQ(connects[0].port, "23165");
    EXPECT_FALSE(connects[0].password.is("~~"));
    EXPECT_EQ(dialogs, 0);
}

// The silent flag alone is not enough: with no server name there is nothing to connect to, so the
// dialog is asked once and no connection is tried. A false answer from it ends the run.
TEST_F(LogonTest, WithoutServerTheDialogAsksAndCancelEnds) {
    root.write("cwd/QELPRO7.INI", "[User Options]\nCS Silent=1\n");
    dialogAnswer = false;
    const auto out = run(input());
    EXPECT_TRUE(connects.empty());
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(out.ended);
}

TEST_F(LogonTest, FailedSilentLogonNamesTheServerButNeverThePassword) {
    root.write("cwd/QELPRO7.INI", "[Setup]\n[User Options]\nCS Server Name=" + core::EncryptParamStr("db1") +
                                      "\nCS User Name=" + core::EncryptParamStr("clerk") +
                                      "\nCS Password=" + core::EncryptParamStr("Hunter2-secret") +
                                      "\nCS Silent=1\n");
    connectOk = false;
    const auto out = run(input());
    EXPECT_TRUE(out.ended);
    ASSERT_EQ(connects.size(), 1u);
    // Confirms that the password did reach the connection, which gives the checks for its absence
    // below their meaning.
    EXPECT_TRUE(connects[0].password.is("Hunter2-secret"));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "qv6rtmain");
    EXPECT_EQ(host.boxes[0].text, "The server: db1 did not connect.");
    EXPECT_THAT(shownText(), Not(HasSubstr("Hunter2")));
    // Step notes are searched as well as the boxes, for the password both in clear and in its
    // enciphered form, because the notes are part of the outcome handed to the caller.
    for (const auto& step : out.steps) {
        EXPECT_THAT(step.note, Not(HasSubstr("Hunter2")));
        EXPECT_THAT(step.note, Not(HasSubstr(core::EncryptParamStr("Hunter2-secret"))));
    }
}

}  // namespace
}  // namespace qv::test
