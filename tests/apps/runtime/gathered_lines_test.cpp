// A program writes a text file line by line and, without closing it, hands it on: by ending,
// by chaining to a program that counts its lines (in this run time or a new one), or by
// starting a process that counts them. Whoever reads the file sees every line.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace qv::test {
namespace {

// Enough lines that some reach the file before the hand-over and the rest wait in memory.
constexpr int kLines = 12000;

std::string writer(const std::string& handOver) {
    return "DEFINE REC TYPE A SIZE 20\nDEFINE H, I, S, N TYPE R\n"
           "OPENV \"LINES.TXT\" TYPE X SIZE 20 BUFF REC FNUM H\n"
           "FOR(I;1;" + std::to_string(kLines) + ";1)\n"
           "  REC = \"line \" + TRIM(STR(I, 6, 0), \"L\")\n"
           "  SAVE @H NOCNF\n"
           "NEXT\n" + handOver + "\nQUIT\n";
}

const char* kCounter = R"(DEFINE REC TYPE A SIZE 20
DEFINE H, CNT TYPE R
DEFINE C TYPE A SIZE 10
OPENV "LINES.TXT" TYPE X SIZE 20 BUFF REC FNUM H
FINDV F FNUM H ERR DONE
MORE:
INC CNT
FINDV N FNUM H ERR DONE
GOTO MORE
DONE:
C = TRIM(STR(CNT, 8, 0), "L")
TRACE START "COUNT.LOG"
TRACE WRITE C
TRACE STOP
QUIT
)";

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct HandOver {
    const char* name;
    std::string commands;
    const char* countFile;  // where the reader left its count; none when the program just ends
};

class GatheredLines : public ::testing::TestWithParam<HandOver> {};

TEST_P(GatheredLines, WhoeverReadsTheFileNextSeesEveryLine) {
    const HandOver& c = GetParam();
    Installation inst;
    ASSERT_EQ(inst.compile("COUNT", kCounter).exitCode, 0);
    const auto script = inst.path("COUNT.SH");
    std::ofstream(script) << "#!/bin/sh\ncd \"$(dirname \"$0\")\" && wc -l < LINES.TXT > WC.OUT\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::string commands = c.commands;
    if (const auto at = commands.find("@DIR@"); at != std::string::npos) commands.replace(at, 5, inst.dir().string());
    const auto r = inst.compileAndRun("WRITER", writer(commands));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (*c.countFile) {
        // A run time started by the writer may still be on its way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fileText(inst.path(c.countFile)).find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string counted = fileText(inst.path(c.countFile));
        if (std::string(c.countFile) == "COUNT.LOG")
            EXPECT_EQ(inst.logLines("COUNT.LOG"), std::vector<std::string>{std::to_string(kLines)}) << r.err;
        else
            EXPECT_EQ(counted, std::to_string(kLines) + "\n") << r.err;
    }
    std::string expected;
    for (int i = 1; i <= kLines; ++i) expected += "line " + std::to_string(i) + "\r\n";
    const std::string written = fileText(inst.path("LINES.TXT"));
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first - written.begin();
}

// The writer of a new run time or a started process waits, so that they count while it runs.
INSTANTIATE_TEST_SUITE_P(
    Ways, GatheredLines,
    ::testing::Values(HandOver{"ProgramEnds", "", ""},
                      HandOver{"ChainInThisRunTime", "CHAIN \"COUNT.RUN\"", "COUNT.LOG"},
                      HandOver{"ChainToANewRunTime", "CHAIN \"COUNT.RUN\" NEWRUNTIME\nS = 3\nPAUSE S", "COUNT.LOG"},
                      HandOver{"StartedProcess",
                               "N = EXEC_TOP_WAIT(\"@DIR@/COUNT.SH\", -1, 0)",
                               "WC.OUT"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
