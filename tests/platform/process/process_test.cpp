/*
 * Starts real child processes and checks what reached them and how their end is reported. Most
 * tests launch a small probe program that writes its directory, one variable, its count of open
 * descriptors and its arguments to a report file. The test waits for the child before it reads
 * that report, since the file is complete only once the probe has ended. The last tests go through
 * host(), which reports a failed start on stderr.
 */
#include "platform/process/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace qv::platform {
namespace {

// An empty line stays as an empty item, so an empty argument still counts, while the newline that
// ends the text adds nothing.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The probe takes the report path as its first argument, so the extra ones begin at the fourth
// line of the report.
ProcessRequest probe(const std::filesystem::path& report, std::vector<std::string> extra = {}) {
    ProcessRequest request;
    request.program = QV_PROCESS_PROBE;
    request.arguments.push_back(report.string());
    for (auto& a : extra) request.arguments.push_back(std::move(a));
    return request;
}

TEST(Process, ArgumentsReachTheChildUnchanged) {
    test::TempDir dir;
    const auto report = dir.path() / "report";
    const std::vector<std::string> tricky = {
        "with spaces", "\"double quoted\"", "'single'", "$HOME", "a;b|c&d", "*", "", "back\\slash", "C:\\DATA\\X.DAT",
    };
    auto pid = spawnProcess(probe(report, tricky));
    ASSERT_TRUE(pid.ok()) << pid.error();
    const auto status = waitProcess(*pid);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_TRUE(status->success());
    const auto got = lines(test::readFile(report));
    // Three fixed lines come before the arguments: 3 + 9 gives 12. A shell in between would have
    // expanded $HOME and * or split a;b|c&d.
    ASSERT_EQ(got.size(), 3 + tricky.size());
    EXPECT_EQ(std::vector<std::string>(got.begin() + 3, got.end()), tricky);
}

TEST(Process, EnvironmentWorkingDirectoryAndNoInheritedDescriptors) {
    test::TempDir dir;
    const auto report = dir.path() / "report";
    std::filesystem::create_directory(dir.path() / "cwd");
    ::setenv("QV_PROBE", "inherited", 1);
    // A descriptor without close-on-exec, as a careless open would leave it.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);

    ProcessRequest request = probe(report);
    // The first entry must win over the value set in this process; the second makes the probe exit
    // with 7.
    request.environment = {{"QV_PROBE", "replaced value"}, {"QV_PROBE_EXIT", "7"}};
    request.workingDirectory = (dir.path() / "cwd").string();
    // The variable and the open descriptor have to be in place during this call, so both are
    // cleaned up only after it.
    auto pid = spawnProcess(request);
    ::close(leaky);
    ::unsetenv("QV_PROBE");
    ASSERT_TRUE(pid.ok()) << pid.error();
    const auto status = waitProcess(*pid);
    ASSERT_TRUE(status.ok());
    // An exit with 7 is a normal end but no success, so the two are checked apart.
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 7);
    EXPECT_FALSE(status->success());
    const auto got = lines(test::readFile(report));
    ASSERT_EQ(got.size(), 3u);
    // The child's getcwd gives a path with links resolved, so the expected one is made canonical
    // as well.
    EXPECT_EQ(std::filesystem::path(got[0]), std::filesystem::canonical(dir.path() / "cwd"));
    EXPECT_EQ(got[1], "replaced value");
    EXPECT_EQ(got[2], "0");
}

TEST(Process, FailuresToStartAreReportedByTheCaller) {
    test::TempDir dir;
    // Each request fails for a different reason, and the error must come from spawnProcess itself,
    // not from a later wait.
    struct Case { ProcessRequest request; const char* message; };
    ProcessRequest missing;
    missing.program = (dir.path() / "no-such-program").string();
    ProcessRequest notExecutable;
    notExecutable.program = dir.write("plain.txt", "text").string();
    ProcessRequest badDirectory = probe(dir.path() / "report");
    badDirectory.workingDirectory = (dir.path() / "no-such-dir").string();
    ProcessRequest badVariable = probe(dir.path() / "report");
    badVariable.environment = {{"A=B", "x"}};
    ProcessRequest empty;
    const Case cases[] = {
        {missing, "No such file or directory"},
        {notExecutable, "Permission denied"},
        {badDirectory, "no-such-dir"},
        {badVariable, "invalid environment variable"},
        {empty, "No program to start"},
    };
    for (const auto& c : cases) {
        const auto pid = spawnProcess(c.request);
        ASSERT_FALSE(pid.ok()) << c.request.program;
        EXPECT_NE(pid.error().find(c.message), std::string::npos) << pid.error();
    }
    // Two of the requests name the probe with this report, so a file here would mean that the
    // child had run after all.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "report"));
}

TEST(Process, PollWaitAndKill) {
    test::TempDir dir;
    ProcessRequest request = probe(dir.path() / "report");
    // With this set the probe pauses before it writes anything, so it is sure to be still running
    // below and ends only by a signal.
    request.environment = {{"QV_PROBE_SLEEP", "1"}};
    auto pid = spawnProcess(request);
    ASSERT_TRUE(pid.ok()) << pid.error();

    const auto running = pollProcess(*pid);
    ASSERT_TRUE(running.ok());
    // There are two layers: the outer result says whether the query worked, the inner optional
    // stays empty while the child runs.
    EXPECT_FALSE(running->has_value());
    const auto stillRunning = waitProcessFor(*pid, std::chrono::milliseconds(20));
    ASSERT_TRUE(stillRunning.ok());
    EXPECT_FALSE(stillRunning->has_value());

    ASSERT_TRUE(killProcess(*pid).ok());
    // The signal takes effect a little later, so this waits with a limit instead of polling once.
    const auto ended = waitProcessFor(*pid, std::chrono::seconds(10));
    ASSERT_TRUE(ended.ok());
    ASSERT_TRUE(ended->has_value());
    EXPECT_FALSE((*ended)->exited);
    EXPECT_EQ((*ended)->signal, SIGTERM);

    // Once reaped it is gone; and no signal goes to a whole process group by mistake.
    EXPECT_FALSE(waitProcess(*pid).ok());
    // To kill(2), 0 means the caller's own group and -1 every process it may signal, which would
    // take in more than one child.
    EXPECT_FALSE(killProcess(0).ok());
    EXPECT_FALSE(killProcess(-1).ok());
}

TEST(Process, TheHeadlessHostStartsThroughTheSameCode) {
    test::TempDir dir;
    const auto report = dir.path() / "report";
    const auto pid = host().startProcess(probe(report, {"one arg"}));
    ASSERT_TRUE(pid.has_value());
    ASSERT_TRUE(waitProcess(*pid).ok());
    EXPECT_EQ(lines(test::readFile(report)).back(), "one arg");

    ProcessRequest missing;
    missing.program = (dir.path() / "absent").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(host().startProcess(missing), std::nullopt);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot start"), std::string::npos);
}

TEST(Process, TheHeadlessHostWritesBoxesInUtf8) {
    testing::internal::CaptureStderr();
    // The bytes are CP1252: E9 is e-acute, 93 and 94 are the curly quotes and 80 is the euro sign.
    host().showMessage({"Caf\xE9", "\x93Quoted\x94 \x80", MsgButtons::Ok});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Caf\u00E9] \u201CQuoted\u201D \u20AC\n");
}

}  // namespace
}  // namespace qv::platform
