// Run files met by the real programs: damaged ones refused by name, enciphered ones under the
// site's own phrase, and a compile that cannot write keeps the old run file.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

void putLe32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

class RunFiles : public ::testing::Test {
protected:
    std::string compiled(const std::string& name, const std::string& source) {
        const auto r = inst.compile(name, source);
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        return readFile(inst.path(name + ".RUN"));
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(inst.path(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    Installation inst;
};

// A number field claiming a display size of 2^31-1, and a label whose link sends its jumps to a
// label of another name (a loop exit that would loop for ever): both refused at load.
TEST_F(RunFiles, HugeSizesAndForeignLabelLinksAreRefusedAsDamaged) {
    std::string bytes = compiled("LOOPS", R"(DEFINE BIGNUM, I TYPE N SIZE 10
TRACE START "LOOPS.LOG"
FIRST:
I = 0
AGAIN:
I = I + 1
IF I > 3
  GOTO DONE
ENDIF
GOTO AGAIN
DONE:
BIGNUM = I
TRACE WRITE BIGNUM
TRACE STOP
QUIT
)");
    {
        const auto r = inst.run("LOOPS.RUN");
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        ASSERT_EQ(inst.logLines("LOOPS.LOG").size(), 1u);
    }
    const std::size_t field = bytes.find("BIGNUM         ");
    ASSERT_NE(field, std::string::npos);
    std::string huge = bytes;
    putLe32(huge, field + 21, 0x7FFFFFFF);  // Dsize

    const std::size_t first = bytes.find("\x05" "FIRST");
    const std::size_t again = bytes.find("\x05" "AGAIN");
    const std::size_t done = bytes.find("\x04" "DONE");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(again, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    constexpr std::size_t kLabelRecord = 53;
    ASSERT_TRUE(first < again && again < done && (again - first) % kLabelRecord == 0);
    // DONE "redefined" by AGAIN: GOTO DONE would jump back into the loop for ever.
    std::string linked = bytes;
    putLe32(linked, done + 45, static_cast<std::uint32_t>((again - first) / kLabelRecord));
    for (const auto& [what, image] : {std::pair<std::string, std::string>{"display size", huge}, {"label link", linked}}) {
        SCOPED_TRACE(what);
        write("LOOPS.RUN", image);
        fs::remove(inst.path("LOOPS.LOG"));
        ProcessOptions o;
        o.timeout = std::chrono::seconds(60);
        const auto r = inst.run("LOOPS.RUN", {}, o);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, 0) << describe(r);
        EXPECT_NE(r.exitCode, 0) << describe(r);
        EXPECT_NE(r.err.find("LOOPS.RUN is damaged and cannot be loaded"), std::string::npos) << describe(r);
        EXPECT_FALSE(fs::exists(inst.path("LOOPS.LOG")));
    }
}

// A damaged run file whose field claims the program's own temporary area as storage it
// allocated: the program ends with its error, and freeing it does not abort the run time.
TEST_F(RunFiles, AFieldClaimingTheProgramsOwnSegmentDoesNotAbortTheEnd) {
    write("SEGMENT.RUN", readFile(fs::path(QV_DAMAGED_RUNS) / "frees_its_own_segment.RUN"));
    ProcessOptions o;
    o.timeout = std::chrono::seconds(60);
    const auto r = inst.run("SEGMENT.RUN", {}, o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0) << describe(r);
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_NE(r.err.find("[Fatal Error]"), std::string::npos) << describe(r);
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << describe(r);
}

// A site that changed its Run File Phrase: qvcompile reads it from the installation's
// settings file, the run time runs the result, and a run time with another phrase says so.
TEST(SitePhrases, RunFileCompiledUnderTheSitePhraseRunsThere) {
    Installation site({"[Cipher Phrases]", "Run File Phrase=Our own site phrase, not the shipped one"});
    const auto c = site.compile("WINPRG", R"(#FORCERWN
START:
TRACE START "WINPRG.LOG"
TRACE WRITE "ran under the site phrase"
TRACE STOP
QUIT
)");
    ASSERT_EQ(c.exitCode, 0) << describe(c);
    ASSERT_TRUE(fs::exists(site.path("WINPRG.RWN")));
    const std::string rwn = readFile(site.path("WINPRG.RWN"));
    auto r = site.run("WINPRG.RWN");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(site.logLines("WINPRG.LOG"), std::vector<std::string>{"ran under the site phrase"});

    // The same file at an installation with the shipped phrase.
    Installation other;
    other.describe({});
    std::ofstream(other.path("WINPRG.RWN"), std::ios::binary) << rwn;
    r = other.run("WINPRG.RWN");
    EXPECT_EQ(r.signal, 0) << describe(r);
    EXPECT_NE(r.err.find("another Run File Phrase"), std::string::npos) << describe(r);
    EXPECT_FALSE(fs::exists(other.path("WINPRG.LOG")));
}

// Runs a program with writes limited to `limit` bytes per file: a write failure injected the
// way a full disk gives one, with the system's own reason.
ProcessResult runWithFileSizeLimit(const Installation& inst, std::vector<std::string> args, rlim_t limit) {
    const fs::path errFile = inst.path("limited.err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(inst.dir().c_str()) != 0) ::_exit(120);
        const rlimit lim{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::signal(SIGXFSZ, SIG_IGN);
        FILE* err = std::freopen(errFile.c_str(), "w", stderr);
        if (!err) ::_exit(121);
        for (const auto& [k, v] : inst.environment()) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(122);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProcessResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.err = readFile(errFile);
    return r;
}

TEST_F(RunFiles, AFailedWriteKeepsTheOldRunFileAndSaysWhy) {
    const std::string old = compiled("PROG", "TRACE START \"PROG.LOG\"\nTRACE WRITE \"old\"\nTRACE STOP\nQUIT\n");
    std::string longer = "TRACE START \"PROG.LOG\"\n";
    for (int i = 0; i < 200; ++i) longer += "TRACE WRITE \"new program, line " + std::to_string(i) + "\"\n";
    longer += "TRACE STOP\nQUIT\n";
    write("PROG.SRC", longer);
    ASSERT_GT(old.size(), 1024u);
    const auto r = runWithFileSizeLimit(inst, {QVCOMPILE_EXE, "--dict", "DICT", "PROG.SRC"}, old.size() + 16);
    EXPECT_EQ(r.signal, 0) << describe(r);
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find("PROG.RUN"), std::string::npos) << describe(r);
    EXPECT_EQ(readFile(inst.path("PROG.RUN")), old);
    EXPECT_FALSE(fs::exists(inst.path("PROG.RUN.part")));
    const auto ran = inst.run("PROG.RUN");
    EXPECT_EQ(ran.exitCode, 0) << describe(ran);
    EXPECT_EQ(inst.logLines("PROG.LOG"), std::vector<std::string>{"old"});
}

// The dictionary is built beside and moved in whole: a rebuild that cannot write leaves the
// dictionary that was there.
TEST_F(RunFiles, AFailedDictionaryBuildKeepsTheOldDictionary) {
    inst.describe(Installation::exampleFiles());
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(inst.path("DICT"))) before[e.path().filename().string()] = readFile(e.path());
    ASSERT_TRUE(before.count("FILELOC.DBF"));
    const auto r = runWithFileSizeLimit(inst, {QVDICTBUILD_EXE, "--force", "DICT"}, 4096);
    EXPECT_EQ(r.signal, 0) << describe(r);
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << describe(r);
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(inst.path("DICT"))) after[e.path().filename().string()] = readFile(e.path());
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace qv::test
