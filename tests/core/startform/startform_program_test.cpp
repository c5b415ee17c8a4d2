// The start of qv7runtime as an installation has it: a start-up program beside the run time,
// children that skip it, and a crash report when the process dies of a fatal signal.
#include "platform/ipc/shared_memory.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn so that the
// run time gets this process's environment.
extern char** environ;

namespace qv::core {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory tree with the run time and its start-up program in exe and the
// application's data in app. The two are kept apart because the start-up program is looked for
// beside the executable and the crash report among the data.
class Installation : public ::testing::Test {
protected:
    // The chained child outlives the run time that started it. As a subreaper this process
    // inherits such orphans, which lets the waitpid loop below collect them.
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    void SetUp() override {
        // The run time's own directory, with the start-up program beside it.
        fs::create_directories(exeDir);
        std::error_code ec;
        fs::create_hard_link(QV7RUNTIME_EXE, runtime, ec);
        // A hard link cannot cross file systems, so a copy stands in when the temporary directory
        // is on another one.
        if (ec) fs::copy_file(QV7RUNTIME_EXE, runtime);
        std::string error;
        ASSERT_TRUE(test::makeApp(exeDir, QV_DEMO_APP_DIR, "[Setup]\nDataDictPath=DICT\n",
                                  // Each run of it puts one "S" in front of memory area 1.
                                  {{"DIDED7.SRC", "#FORCERWN\nSTART:\nDEFINE K TYPE A SIZE 1\n"
                                                  "SORT3 1 FLD K SIZE 1\nK = \"S\"\nSORT3 1 DO 1\nRET\n"}},
                                  QVCOMPILE_EXE, error))
            << error;
        // An installation without a start-up program is valid and starts quietly, so its absence
        // has to be caught here.
        ASSERT_TRUE(fs::exists(exeDir / "DIDED7.RWN"));
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void makeData(const std::string& ini, const std::map<std::string, std::string>& sources) {
        std::string error;
        ASSERT_TRUE(test::makeApp(app, QV_DEMO_APP_DIR, ini, sources, QVCOMPILE_EXE, error)) << error;
    }
    // Must stay the first member: the paths below are built from it in order of declaration.
    test::TempDir tmp;
    fs::path exeDir = tmp.path() / "exe";
    fs::path runtime = exeDir / "qv7runtime";
    fs::path app = tmp.path() / "app";
};

// Shared memory serves as the counter of start-up runs. The parent run time runs DIDED7, then
// chains to CHILD.RUN in a new run time. One run leaves 'S' followed by 0; had the child run it
// too, a second 'S' would stand at d[1].
TEST_F(Installation, StartUpProgramRunsOnceAndChildrenSkipIt) {
    fs::create_directories(app);
    // Held here, so that the area outlives the run times and shows what they did.
    auto area = platform::SharedMemory::open(app.string() + "/QV7RT_EMA1", 1024);
    ASSERT_TRUE(area) << area.error();
    makeData("[Setup]\nDataDictPath=DICT\nDfltRunPrg=PARENT.RUN\nMainMenu=N\nTitlebar=Accounts\n"
             "[QEL50]\nExtra Mem Area Size=1\n",
             {{"PARENT.SRC", "TRACE START \"PARENT.LOG\"\nCHAIN \"CHILD.RUN\" NEWRUNTIME\nTRACE WRITE \"parent\"\n"
                             "TRACE STOP\nQUIT\n"},
              {"CHILD.SRC", "TRACE START \"CHILD.LOG\"\nTRACE WRITE \"child\"\nTRACE STOP\nQUIT\n"}});
    const auto r = test::runProcess({runtime.string(), "--batch", app.string()}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("start-up step"), std::string::npos) << "no step is missing: " << r.err;
    // The parent can end before the child has written anything, so the child's log is polled for
    // up to 30 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (test::traceLines(app / "CHILD.LOG").empty() && std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG the call gives 0 while children are still running and -1 when there are
        // none, and either ends the loop.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(test::traceLines(app / "CHILD.LOG"), std::vector<std::string>{"child"});
    EXPECT_EQ(test::traceLines(app / "PARENT.LOG"), std::vector<std::string>{"parent"});
    // Read only once CHILD.LOG has its line, when the child is past its own start and could no
    // longer add an 'S'.
    const std::uint8_t* d = (*area)->data();
    EXPECT_EQ(d[0], 'S') << "the start-up program ran";
    EXPECT_EQ(d[1], 0) << "once: the child skipped it";
}

TEST_F(Installation, FatalSignalWritesACrashReport) {
    makeData("[Setup]\nDataDictPath=DICT\nDfltRunPrg=SPIN.RUN\nMainMenu=N\n",
             {{"SPIN.SRC", "TRACE START \"SPIN.LOG\"\nTRACE WRITE \"spinning\"\nTRACE STOP\nAGAIN:\nGOTO AGAIN\n"}});
    std::vector<std::string> argv{runtime.string(), "--batch", app.string()};
    std::vector<char*> a;
    // posix_spawn wants a null-terminated array of writable pointers. They point into the strings
    // of argv, which must not change or go away before the call.
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), environ), 0);
    // The signal must arrive while SPIN.RUN is executing, or the report could not name it. The log
    // line shows that the program has begun, and its endless loop keeps it there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (test::traceLines(app / "SPIN.LOG").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(test::traceLines(app / "SPIN.LOG"), std::vector<std::string>{"spinning"});
    ::kill(pid, SIGSEGV);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Writing the report must not turn the crash into an ordinary exit: the parent still has to
    // see death by SIGSEGV.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The process has been waited for, so the report is as complete as it will get. Its name
    // carries the process id, which keeps reports of several run times apart.
    const std::string report = test::readFile(app / ("QV7CRASH_" + std::to_string(pid) + ".TXT"));
    ASSERT_FALSE(report.empty());
    for (const char* field : {"Program name: ", "Current program line: ", "Program date stamp: ", "Last object: ",
                              "Last object clicked: ", "AllocMemCount: ", "AllocMemSize: ", "Backtrace:"})
        EXPECT_NE(report.find(field), std::string::npos) << field << "\n" << report;
    EXPECT_NE(report.find("SPIN.RUN"), std::string::npos) << report;
}

}  // namespace
}  // namespace qv::core
