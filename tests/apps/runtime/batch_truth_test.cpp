// What a batch run tells and does, through qv7runtime --batch: its exit status and status line
// after warnings and fatal errors, listings without page questions, the checks of its command
// line, the compiler's dictionary from the settings file, transactions that take xBase
// tables in without being told to, and the processes it starts.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// The last line written to standard error.
std::string lastLine(const std::string& err) {
    std::string text = err;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const auto nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

TEST(ExitStatus, TellsWarningsFromFatalErrorsFromACleanRun) {
    struct Case {
        const char* name;
        const char* body;      // after the customer file is open as HC
        int status;
        const char* line;      // the status line's text after "exit status N: "; empty: none
    };
    const Case cases[] = {
        {"CLEAN", "CUSTNO = \"A1\"\nSAVE @HC NOCNF\n", 0, ""},
        {"DUPKEY", "CUSTNO = \"A1\"\nSAVE @HC NOCNF\nCLR @HC\nCUSTNO = \"A1\"\nSAVE @HC NOCNF\n", 3,
         "warnings only, first in DUPKEY.RUN line 7: duplicate key (status 5)"},
        // A duplicate the program handles at its ERR label is no warning.
        {"HANDLED", "CUSTNO = \"A1\"\nSAVE @HC NOCNF\nCLR @HC\nCUSTNO = \"A1\"\nSAVE @HC NOCNF ERR DONE\nDONE:\n", 0, ""},
        {"FATAL", "CUSTNO = \"A1\"\nSAVE @HC NOCNF\nCLR @HC\nCUSTNO = \"A1\"\nSAVE @HC NOCNF\nCLOSE @HO\n", 1,
         "a fatal error, first in FATAL.RUN line 8"},
    };
    for (const Case& c : cases) {
        Installation inst;
        inst.describe(Installation::exampleFiles());
        ASSERT_EQ(inst.compile(c.name,
                               std::string("DEFINE HC, HO TYPE R\nOPENV \"CUSTOMER\" FNUM HC\n") + c.body + "QUIT\n",
                               {"--debug"}).exitCode, 0) << c.name;
        const auto r = inst.run(std::string(c.name) + ".RUN");
        EXPECT_EQ(r.exitCode, c.status) << c.name << "\n" << describe(r);
        if (*c.line)
            EXPECT_EQ(lastLine(r.err), "qv7runtime: exit status " + std::to_string(c.status) + ": " + c.line) << describe(r);
        else
            EXPECT_EQ(r.err.find("exit status"), std::string::npos) << describe(r);
    }
    // The system's own text of the warning stays as it was.
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto r = inst.compileAndRun("DUP", "DEFINE HC TYPE R\nOPENV \"CUSTOMER\" FNUM HC\nCUSTNO = \"A1\"\nSAVE @HC NOCNF\n"
                                             "CLR @HC\nCUSTNO = \"A1\"\nSAVE @HC NOCNF\nQUIT\n");
    EXPECT_NE(r.err.find("[Warning Error] A record manager error has occurred: CUSTOMER - 5\n"), std::string::npos) << r.err;
    EXPECT_EQ(lastLine(r.err), "qv7runtime: exit status 3: warnings only, first in DUP.RUN: duplicate key (status 5)");
    // A missing program.
    const auto missing = inst.run("NOSUCH.RUN");
    EXPECT_EQ(missing.exitCode, 1) << describe(missing);
    EXPECT_EQ(lastLine(missing.err), "qv7runtime: exit status 1: the program did not start") << describe(missing);
}

// A long listing comes out whole, with no page question on standard error.
TEST(BatchListing, DoesNotPaginate) {
    Installation inst;
    const auto r = inst.compileAndRun("LIST", "DEFINE I TYPE R\nFOR(I;1;100;1)\n? I\nNEXT\nQUIT\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.err.find("Continue report?"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 100) << r.out;
}

TEST(RunTimeCommandLine, RefusesWhatItDoesNotUnderstand) {
    Installation inst;
    ASSERT_EQ(inst.compile("HELLO", "? \"hello\"\nQUIT\n").exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--batch", ".", "HELLO.RUN"}, "the argument \"HELLO.RUN\" is not understood"},
        {{"--batch", "--runprg=HELLO.RUN"}, "the argument \"--runprg=HELLO.RUN\" is not understood"},
        {{"--batch", "--verbose", "."}, "the argument \"--verbose\" is not understood"},
        {{"--batch", "NOWHERE", "/runprg:HELLO.RUN"}, "the data directory \"NOWHERE\" does not exist"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{QV7RUNTIME_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessOptions o;
        o.workDir = inst.dir();
        o.env = inst.environment();
        const auto r = runProcess(argv, o);
        EXPECT_EQ(r.exitCode, 2) << c.message << "\n" << describe(r);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << describe(r);
        EXPECT_EQ(r.out, "") << c.message;
    }
    // The settings file's message says where it looked.
    TempDir empty;
    ProcessOptions o;
    o.workDir = empty.path();
    o.env = inst.environment();
    o.env["QV7_SYSTEM_DIR"] = (empty.path() / "system").string();
    const auto r = runProcess({QV7RUNTIME_EXE, "--batch", empty.path().string(), "/runprg:HELLO.RUN"}, o);
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_NE(r.err.find("The file QELPRO7.INI could not be found.  This program will not exit. (looked in " +
                         empty.path().string() + "/, " + (empty.path() / "system").string() + "/)"),
              std::string::npos)
        << r.err;
}

// Without --dict the compiler takes the dictionary the settings beside the source name.
TEST(CompilerDictionary, ComesFromTheSettingsBesideTheSource) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    {
        std::ofstream(inst.path("USE.SRC")) << "DEFINE HC TYPE R\nOPENV \"CUSTOMER\" FNUM HC\nCUSTNO = \"X1\"\nSAVE @HC NOCNF\nQUIT\n";
    }
    ProcessOptions o;
    o.workDir = inst.dir();
    o.env = inst.environment();
    const auto compiled = runProcess({QVCOMPILE_EXE, "--verbose", "USE.SRC"}, o);
    ASSERT_EQ(compiled.exitCode, 0) << describe(compiled);
    EXPECT_NE(compiled.err.find("qvcompile: data dictionary " + (inst.dir() / "DICT").string() + " (DataDictPath of "),
              std::string::npos)
        << compiled.err;
    const auto r = inst.run("USE.RUN");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
}

// A roll back takes the table's record away with the keyed file's, and a commit keeps both,
// though the settings do not ask for the xBase log.
TEST(TransactionsOverTables, TakeTheTablesInWithoutTheSetting) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const auto r = inst.compileAndRun("TRX", R"(DEFINE HC, HL TYPE R
OPENV "CUSTOMER" FNUM HC
OPENV "CLIENTS.DBF" FNUM HL
TRANSX B
CUSTNO = "K1"
SAVE @HC NOCNF
CLINO = "T1"
CLINAME = "rolled back"
SAVE @HL NOCNF
TRANSX R
TRANSX B
CLR @HC
CUSTNO = "K2"
SAVE @HC NOCNF
CLR @HL
CLINO = "T2"
CLINAME = "committed"
SAVE @HL NOCNF
TRANSX C
TRACE START "TRX.LOG"
FINDV F FNUM HL KEY CLIKEY
TRACE WRITE CLINO
FINDV N FNUM HL ERR KEYED
TRACE WRITE CLINO
KEYED:
FINDV F FNUM HC KEY CUSTKEY
TRACE WRITE CUSTNO
FINDV N FNUM HC ERR DONE
TRACE WRITE CUSTNO
DONE:
QUIT
)");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(inst.logLines("TRX.LOG"), (std::vector<std::string>{"T2", "K2"})) << describe(r);
}

// A program started by EXEC that ends while the batch run goes on is collected at once: it
// does not stay a zombie until the run time ends.
TEST(StartedProcesses, AreReapedWhileTheBatchRunGoesOn) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    {
        std::ofstream(inst.path("CHILD.SH")) << "#!/bin/sh\necho $$ > CHILD.PID\n";
    }
    std::filesystem::permissions(inst.path("CHILD.SH"), std::filesystem::perms::owner_all);
    ASSERT_EQ(inst.compile("STARTS", "EXEC \"CHILD.SH\"\nPAUSE 6\nQUIT\n").exitCode, 0);
    auto run = std::async(std::launch::async, [&] { return inst.run("STARTS.RUN"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string pid;
    while (pid.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(inst.path("CHILD.PID"));
        std::getline(in, pid);
    }
    ASSERT_FALSE(pid.empty()) << "the program was not started";
    // The run time pauses for six seconds; a second after the child wrote its number it has
    // ended and is gone, while the run time still runs.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    std::string stat;
    {
        std::ifstream in("/proc/" + pid + "/stat");
        std::getline(in, stat);
    }
    EXPECT_EQ(stat, "") << "the ended child is still there: " << stat;
    const auto r = run.get();
    EXPECT_EQ(r.exitCode, 0) << describe(r);
}

}  // namespace
}  // namespace qv::test
