// Programs that chain, call and start each other, run by qv7runtime processes.
#include "core/chaining/handle_storage.h"
#include "platform/ipc/control_socket.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace qv::core {
namespace {

namespace fs = std::filesystem;

std::string iniFor(const std::string& program, const std::string& extra = {}) {
    return "[Setup]\nDataDictPath=DICT\nDfltRunPrg=" + program + "\nMainMenu=N\n" + extra;
}

// Waits (bounded) until the condition holds; the processes it waits for are not ours to join.
template <class F>
bool eventually(F condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Reap run times started by the ones we ran (we are their subreaper).
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A tenth of a second of silence: 8 kHz, 8-bit mono PCM.
std::string tinyWave() {
    const std::uint32_t samples = 800;
    auto le = [](std::string& s, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    std::string w = "RIFF";
    le(w, 36 + samples, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);        // PCM
    le(w, 1, 2);        // mono
    le(w, 8000, 4);
    le(w, 8000, 4);
    le(w, 1, 2);
    le(w, 8, 2);
    w += "data";
    le(w, samples, 4);
    w.append(samples, '\x80');
    return w;
}

class Chaining : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    void build(const std::map<std::string, std::string>& sources) {
        std::string error;
        ASSERT_TRUE(test::makeApp(app, QV_DEMO_APP_DIR, iniFor("NONE.RUN"), sources, QVCOMPILE_EXE, error)) << error;
    }
    test::ProcessRun run(const std::string& program, const std::string& extra = {}) {
        std::ofstream(app / "QELPRO7.INI", std::ios::binary) << iniFor(program, extra);
        return test::runProcess({QV7RUNTIME_EXE, "--batch", app.string()}, tmp.path());
    }
    std::vector<std::string> lines(const std::string& log) { return test::traceLines(app / log); }
    // The handle storage of the application, held so that it outlives the runs.
    std::unique_ptr<HandleStorage> holdStorage() {
        auto s = HandleStorage::open(app.string() + "/");
        EXPECT_TRUE(s) << s.error();
        return s ? std::move(s).value() : nullptr;
    }
    test::TempDir tmp;
    fs::path app = tmp.path() / "app";
};

const char* kChild = R"(DEFINE P1, P2 TYPE A SIZE 10
TRACE START "CHILD.LOG"
TRACE WRITE "child starts"
PARAM P1, P2
TRACE WRITE P1
TRACE WRITE P2
TRACE STOP
QUIT
)";

TEST_F(Chaining, ProgramInANewRunTimeGetsItsValuesAndTheParentGoesOn) {
    build({{"PARENT.SRC", R"(DEFINE A, B TYPE A SIZE 10
TRACE START "PARENT.LOG"
A = "apple"
B = "banana"
CHAIN "CHILD.RUN" NEWRUNTIME WITH A, B, "cherry"
TRACE WRITE "parent goes on"
TRACE STOP
QUIT
)"},
           {"CHILD.SRC", kChild}});
    auto storage = holdStorage();
    ASSERT_TRUE(storage);
    const auto r = run("PARENT.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines("PARENT.LOG"), std::vector<std::string>{"parent goes on"});
    ASSERT_TRUE(eventually([&] { return lines("CHILD.LOG").size() == 3; })) << r.err;
    // Three values into two fields: the third is not taken.
    EXPECT_EQ(lines("CHILD.LOG"), (std::vector<std::string>{"child starts", "apple", "banana"}));
    // The parent waited for its own child: the handshake names another process than the first.
    EXPECT_NE(storage->handshake(), HandleStorage::Free);
    EXPECT_NE(storage->handshake(), storage->firstProcess());
    ASSERT_TRUE(eventually([&] { return storage->usedSlots().empty(); })) << "each run time freed its slot";
}

// A site that changed its Parameter Phrase: the child reads it before the parameter string.
TEST_F(Chaining, ChildOfASiteWithItsOwnParameterPhraseGetsItsValues) {
    build({{"PARENT.SRC", R"(TRACE START "PARENT.LOG"
CHAIN "CHILD.RUN" NEWRUNTIME WITH "site", "phrase"
TRACE WRITE "parent goes on"
TRACE STOP
QUIT
)"},
           {"CHILD.SRC", kChild}});
    auto storage = holdStorage();
    ASSERT_TRUE(storage);
    const auto r = run("PARENT.RUN", "[Cipher Phrases]\nParameter Phrase=Our own site phrase 2026\n");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(eventually([&] { return lines("CHILD.LOG").size() == 3; })) << r.err;
    EXPECT_EQ(lines("CHILD.LOG"), (std::vector<std::string>{"child starts", "site", "phrase"}));
    EXPECT_EQ(lines("PARENT.LOG"), std::vector<std::string>{"parent goes on"});
    ASSERT_TRUE(eventually([&] { return storage->usedSlots().empty(); }));
}

TEST_F(Chaining, AKilledChildBlocksNoLaterStart) {
    build({{"SPINNER.SRC", R"(CHAIN "SPIN.RUN" NEWRUNTIME
QUIT
)"},
           {"SPIN.SRC", R"(AGAIN:
GOTO AGAIN
)"},
           {"PARENT.SRC", R"(TRACE START "PARENT.LOG"
CHAIN "CHILD.RUN" NEWRUNTIME WITH "one", "two"
TRACE WRITE "parent goes on"
TRACE STOP
QUIT
)"},
           {"CHILD.SRC", kChild}});
    auto storage = holdStorage();
    ASSERT_TRUE(storage);
    EXPECT_EQ(run("SPINNER.RUN").status, 0);
    const std::int32_t spinner = storage->handshake();
    ASSERT_GT(spinner, 0);
    // The child's command line carries no parameter string (nor the logon in it): that comes
    // through the environment, enciphered.
    {
        std::ifstream in("/proc/" + std::to_string(spinner) + "/cmdline", std::ios::binary);
        const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        for (std::size_t at = 0; at < cmdline.size();) {
            const std::size_t end = cmdline.find('\0', at);
            args.push_back(cmdline.substr(at, end - at));
            at = end == std::string::npos ? cmdline.size() : end + 1;
        }
        // A batch run's child is a batch run too.
        ASSERT_EQ(args.size(), 5u) << cmdline;
        EXPECT_EQ(args[1], "--batch");
        EXPECT_EQ(args[2], "@env");
        EXPECT_EQ(args[3], "''");
        EXPECT_EQ(args[4], "extra_param");
        std::ifstream env("/proc/" + std::to_string(spinner) + "/environ", std::ios::binary);
        const std::string envText((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
        const auto var = envText.find("QV7RT_PARAMSTR=");
        ASSERT_NE(var, std::string::npos);
        const std::string value = envText.substr(var, envText.find('\0', var) - var);
        EXPECT_EQ(value.find("SPIN"), std::string::npos) << "enciphered: " << value;
    }
    ASSERT_EQ(storage->usedSlots().size(), 1u) << "the spinning child holds its slot";
    ASSERT_EQ(::kill(spinner, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return !platform::processAlive(spinner); }));
    const auto r = run("PARENT.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(eventually([&] { return lines("CHILD.LOG").size() == 3; })) << r.err;
    EXPECT_EQ(lines("CHILD.LOG"), (std::vector<std::string>{"child starts", "one", "two"}));
    EXPECT_EQ(lines("PARENT.LOG"), std::vector<std::string>{"parent goes on"});
    ASSERT_TRUE(eventually([&] { return storage->usedSlots().empty(); }));
}

// Three run times: the child hands on one of its values to a grandchild of its own.
TEST_F(Chaining, ChildChainsOnToAThirdRunTime) {
    build({{"PARENT.SRC", R"(TRACE START "PARENT.LOG"
CHAIN "CHILD.RUN" NEWRUNTIME WITH "from parent"
TRACE WRITE "parent goes on"
TRACE STOP
QUIT
)"},
           {"CHILD.SRC", R"(DEFINE P1 TYPE A SIZE 12
PARAM P1
TRACE START "CHILD.LOG"
TRACE WRITE P1
CHAIN "GRAND.RUN" NEWRUNTIME WITH P1, "from child"
TRACE WRITE "child goes on"
TRACE STOP
QUIT
)"},
           {"GRAND.SRC", R"(DEFINE G1, G2 TYPE A SIZE 12
PARAM G1, G2
TRACE START "GRAND.LOG"
TRACE WRITE G1
TRACE WRITE G2
TRACE STOP
QUIT
)"}});
    auto storage = holdStorage();
    ASSERT_TRUE(storage);
    const auto r = run("PARENT.RUN");
    EXPECT_NE(r.status, 1) << r.err;  // a child that ends before its window shows is a warning, by timing
    EXPECT_EQ(lines("PARENT.LOG"), std::vector<std::string>{"parent goes on"});
    ASSERT_TRUE(eventually([&] { return lines("GRAND.LOG").size() == 2 && lines("CHILD.LOG").size() == 2; })) << r.err;
    EXPECT_EQ(lines("CHILD.LOG"), (std::vector<std::string>{"from parent", "child goes on"}));
    EXPECT_EQ(lines("GRAND.LOG"), (std::vector<std::string>{"from parent", "from child"}));
    ASSERT_TRUE(eventually([&] { return storage->usedSlots().empty(); })) << "all three freed their slots";
}

// A child given no values, or an empty one, keeps what its fields hold; a value with a comma
// is refused before any child starts, and the parent goes on.
TEST_F(Chaining, ValuesAChildDoesNotGetLeaveItsFieldsAlone) {
    build({{"PARENT.SRC", R"(TRACE START "PARENT.LOG"
CHAIN "KEEP.RUN" NEWRUNTIME
CHAIN "EMPTY.RUN" NEWRUNTIME WITH "", "given"
CHAIN "KEEP.RUN" NEWRUNTIME WITH "a,b"
TRACE WRITE "parent goes on"
TRACE STOP
QUIT
)"},
           {"KEEP.SRC", R"(DEFINE P1 TYPE A SIZE 10
P1 = "kept"
PARAM P1
TRACE START "KEEP.LOG"
TRACE WRITE P1
TRACE STOP
QUIT
)"},
           {"EMPTY.SRC", R"(DEFINE P1, P2 TYPE A SIZE 10
P1 = "kept"
PARAM P1, P2
TRACE START "EMPTY.LOG"
TRACE WRITE P1
TRACE WRITE P2
TRACE STOP
QUIT
)"}});
    auto storage = holdStorage();
    ASSERT_TRUE(storage);
    const auto r = run("PARENT.RUN");
    EXPECT_EQ(r.status, 3) << r.err;  // the refused CHAIN is a warning
    EXPECT_EQ(lines("PARENT.LOG"), (std::vector<std::string>{"parent goes on"}));
    EXPECT_NE(r.err.find("Passed value 1 may not contain a comma or a quote: \"a,b\"."), std::string::npos) << r.err;
    ASSERT_TRUE(eventually([&] { return lines("KEEP.LOG").size() == 1 && lines("EMPTY.LOG").size() == 2; })) << r.err;
    EXPECT_EQ(lines("KEEP.LOG"), std::vector<std::string>{"kept"}) << "one child only: the refused CHAIN started none";
    EXPECT_EQ(lines("EMPTY.LOG"), (std::vector<std::string>{"kept", "given"}));
    ASSERT_TRUE(eventually([&] { return storage->usedSlots().empty(); }));
}

// From a Windows-style program a name without extension chains new-style and a .RUN name
// old-style; each runs and the caller goes on after its CHAIN.
TEST_F(Chaining, RunTypesFromAWindowsStyleProgram) {
    build({{"WIN.SRC", R"(#FORCERWN
START:
TRACE START "WIN.LOG"
TRACE WRITE "win"
CHAIN "OLDSUB.RUN"
TRACE WRITE "after old"
CHAIN "NEWSUB"
TRACE WRITE "after new"
TRACE STOP
QUIT
RET
)"},
           {"OLDSUB.SRC", "TRACE WRITE \"old style\"\nQUIT\n"},
           {"NEWSUB.SRC", "#FORCERWN\nSTART:\nTRACE WRITE \"new style\"\nQUIT\nRET\n"}});
    ASSERT_TRUE(fs::exists(app / "NEWSUB.RWN"));
    ASSERT_FALSE(fs::exists(app / "NEWSUB.RUN"));
    const auto r = run("WIN.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines("WIN.LOG"), (std::vector<std::string>{"win", "old style", "after old", "new style", "after new"}))
        << r.err;
}

TEST_F(Chaining, ParentStopsWaitingForAChildThatCannotStart) {
    build({{"PARENT.SRC", R"(TRACE START "PARENT.LOG"
CHAIN "MISSING.RUN" NEWRUNTIME
TRACE WRITE "parent goes on"
TRACE STOP
QUIT
)"}});
    const auto r = run("PARENT.RUN");
    EXPECT_EQ(r.status, 3) << r.err;  // the child that could not start is a warning
    EXPECT_EQ(lines("PARENT.LOG"), std::vector<std::string>{"parent goes on"});
    EXPECT_NE(r.err.find("ended in its new run time before it opened its window"), std::string::npos) << r.err;
}

// The parent's wait for an old-style child's window is bounded: here the run time's directory
// holds a "qv7runtime" that starts and never opens one.
TEST_F(Chaining, ParentGivesUpOnAChildThatNeverOpensItsWindow) {
    build({{"PARENT.SRC", R"(TRACE START "PARENT.LOG"
CHAIN "SLOW.RUN" NEWRUNTIME
TRACE WRITE "parent goes on"
TRACE STOP
QUIT
)"}});
    const fs::path bin = tmp.path() / "bin";
    fs::create_directories(bin);
    std::error_code ec;
    fs::create_hard_link(QV7RUNTIME_EXE, bin / "qvparent", ec);
    if (ec) fs::copy_file(QV7RUNTIME_EXE, bin / "qvparent");
    std::ofstream(bin / "qv7runtime", std::ios::binary) << "#!/bin/sh\necho $$ > SLOW.PID\nexec sleep 120\n";
    fs::permissions(bin / "qv7runtime", fs::perms::owner_all);
    std::ofstream(app / "QELPRO7.INI", std::ios::binary) << iniFor("PARENT.RUN");
    const auto r = test::runProcess({(bin / "qvparent").string(), "--batch", app.string()}, tmp.path());
    std::ifstream pidFile(app / "SLOW.PID");
    int pid = 0;
    if (pidFile >> pid && pid > 0) ::kill(pid, SIGKILL);
    EXPECT_GT(pid, 0) << "the stand-in child was started in the data directory";
    EXPECT_EQ(r.status, 3) << r.err;  // giving up on the child is a warning
    EXPECT_EQ(lines("PARENT.LOG"), std::vector<std::string>{"parent goes on"});
    EXPECT_NE(r.err.find("SLOW.RUN did not open its window in its new run time within 30 seconds."), std::string::npos)
        << r.err;
}

TEST_F(Chaining, OneRunTimePerDataDirectoryWhenLimited) {
    build({{"HELLO.SRC", R"(TRACE START "HELLO.LOG"
TRACE WRITE "hello"
TRACE STOP
QUIT
)"}});
    const std::string limited = "[Runtime Options]\nLimitRuntime=1\n";
    // This test plays the run time that is there first: its process and control socket.
    auto storage = holdStorage();
    ASSERT_TRUE(storage);
    storage->setFirstProcess(ownHandle());
    for (bool minimised : {true, false}) {
        platform::ControlSocket socket;
        int fronts = 0;
        ASSERT_TRUE(socket.listen([&](const std::string& r) {
            if (r == "front") ++fronts;
            return r == "minimised" ? std::string(minimised ? "yes" : "no") : std::string("ok");
        }));
        fs::remove(app / "HELLO.LOG");
        const auto r = run("HELLO.RUN", limited);
        socket.stop();
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(app / "HELLO.LOG")) << "the program does not run";
        const bool warned = r.err.find("You already have an instance of runtime executable for this path: ") !=
                            std::string::npos;
        EXPECT_EQ(warned, minimised) << r.err;
        EXPECT_EQ(fronts, minimised ? 0 : 1);
    }
    // Without the limit a second run time starts beside the first.
    EXPECT_EQ(run("HELLO.RUN").status, 0);
    EXPECT_EQ(lines("HELLO.LOG"), std::vector<std::string>{"hello"});
}

// Commands older programs carry that do nothing here, and the sound and cursor commands,
// which a run without windows accepts without a sound device.
TEST_F(Chaining, AcceptedCommandsAndSoundsLetTheProgramGoOn) {
    build({{"QUIET.SRC", R"(DEFINE X TYPE A SIZE 4
TRACE START "QUIET.LOG"
NOP
PAINT "X" FROM 1,1 THRU 2,2
COLOR NORM 1
BKG
FRG
REV
BRKRET
FILTER 1
PRT_NUM 1
POKE 1 FLD X NCHR 1
PEEK 1 FLD X NCHR 1
MOUSE ON
COMM 1
CLIK_SRCH_LIMIT
TRACE WRITE "accepted"
BELL
SOUND X FILE "CHIME.WAV"
PLAYWAV "chime"
PLAYWAV "NOSUCH"
CURSOR WAIT
CURSOR
TRACE WRITE "sounds"
TRACE STOP
QUIT
)"}});
    std::ofstream(app / "CHIME.WAV", std::ios::binary) << tinyWave();
    const auto r = run("QUIET.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines("QUIET.LOG"), (std::vector<std::string>{"accepted", "sounds"})) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(Chaining, QuitAllEndsEveryProgramOfTheRunTime) {
    build({{"MAIN.SRC", R"(TRACE START "ALL.LOG"
TRACE WRITE "main"
CHAIN "SUB"
TRACE WRITE "main again"
TRACE STOP
QUIT
)"},
           {"SUB.SRC", R"(TRACE WRITE "sub"
QUIT_ALL
TRACE WRITE "sub again"
QUIT
)"}});
    const auto r = run("MAIN.RUN");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines("ALL.LOG"), (std::vector<std::string>{"main", "sub"})) << r.err;
}

TEST_F(Chaining, ChainRapAndParametersInOneRunTime) {
    build({{"MAIN.SRC", R"(DEFINE A, B, C TYPE A SIZE 10
TRACE START "MAIN.LOG"
A = "first"
B = "second"
C = "third"
CHAIN "SUB" WITH A, B, C
TRACE WRITE "main goes on"
RAP "SUB" NUM 0
RAP "SUB" NUM 11
CHAINR 5
RAP "SUB" NUM 2 WITH A, B
CHAINR 2
RAP "SUB.RUN" NUM 3 WITH C
CHAINR 3
EXEC "NO_SUCH_PROGRAM"
TRACE WRITE "after exec"
IF EXEC()
  TRACE WRITE "exec failed"
ENDIF
EXEC "/bin/true"
IF .NOT. EXEC()
  TRACE WRITE "exec started"
ENDIF
CHAIN "SUB" WITH A, B, C, A, B, C, A, B, C, A, B, C, A, B, C, A, B, C, A, B, C
CHAIN "SUB" WITH B, C, A, B, C, A, B, C, A, B, C, A, B, C, A, B, C, A, B, C
TRACE WRITE "done"
TRACE STOP
QUIT
)"},
           {"SUB.SRC", R"(DEFINE X, Y TYPE A SIZE 10
X = "unset"
Y = "unset"
PARAM X, Y
TRACE WRITE X
TRACE WRITE Y
QUIT
)"}});
    const auto r = run("MAIN.RUN");
    EXPECT_EQ(r.status, 3) << r.err;  // a refused CHAIN of its list is a warning
    const std::vector<std::string> expected = {
        "first", "second", "main goes on",  // CHAIN of a name without extension: old style
        "first", "second",                  // CHAINR 2: the RAP buffer with its WITH list
        "third", "unset",                   // a RAP name with its extension
        "after exec", "exec failed", "exec started",
        "unset", "unset",                   // 21 values: refused, nothing passed
        "second", "third",                  // 20 values: the most a WITH list passes
        "done"};
    EXPECT_EQ(lines("MAIN.LOG"), expected) << r.err;
    EXPECT_NE(r.err.find("The position is beyond the end of the buffer"), std::string::npos) << "RAP 0 and 11 warn: " << r.err;
}

}  // namespace
}  // namespace qv::core
