// Eight run times open one xBase table, append to it and close it, over and over: an open
// during another process's append waits out its short lock and is never refused.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// QV_XBASE_ROUNDS raises the rounds for a long run by hand; the suite's run stays short.
int rounds() {
    const char* v = std::getenv("QV_XBASE_ROUNDS");
    return v ? std::max(1, std::atoi(v)) : 40;
}

std::string writer(int w, int n) {
    return "DEFINE H TYPE R\nDEFINE I, J, REFUSED, NOTSAVED TYPE I\nTRACE START \"W" + std::to_string(w) +
           ".LOG\"\nI = 0\nREFUSED = 0\nNOTSAVED = 0\nLOOP:\nI = I + 1\nIF I > " + std::to_string(n) +
           "\n  GOTO DONE\nENDIF\nOPENV \"CLIENTS.DBF\" FNUM H ERR NOOPEN\nCLR @H\nJ = " + std::to_string(w * 1000) +
           " + I\nCLINO = STR(J,4,0)\nCLINAME = \"writer " + std::to_string(w) +
           "\"\nSAVE @H NOCNF ERR NOSAVE\nCLOSE @H\nGOTO LOOP\nNOOPEN:\nREFUSED = REFUSED + 1\nGOTO LOOP\nNOSAVE:\n"
           "NOTSAVED = NOTSAVED + 1\nCLOSE @H\nGOTO LOOP\nDONE:\nTRACE WRITE \"refused \" + REFUSED\n"
           "TRACE WRITE \"not saved \" + NOTSAVED\nTRACE STOP\nQUIT\n";
}

TEST(ConcurrentXbase, EightRunTimesAppendingNeverSeeARefusedOpen) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    const int n = std::min(rounds(), 999);
    constexpr int kWriters = 8;
    for (int w = 1; w <= kWriters; ++w) {
        const auto c = inst.compile("W" + std::to_string(w), writer(w, n));
        ASSERT_EQ(c.exitCode, 0) << describe(c);
    }
    std::vector<ProcessResult> results(kWriters);
    std::vector<std::thread> threads;
    ProcessOptions o;
    o.timeout = std::chrono::seconds(600);
    for (int w = 1; w <= kWriters; ++w)
        threads.emplace_back([&, w] { results[w - 1] = inst.run("W" + std::to_string(w) + ".RUN", {}, o); });
    for (auto& t : threads) t.join();
    for (int w = 1; w <= kWriters; ++w) {
        const auto& r = results[w - 1];
        EXPECT_EQ(r.exitCode, 0) << "writer " << w << ": " << describe(r);
        std::vector<std::string> lines;
        for (const auto& l : inst.logLines("W" + std::to_string(w) + ".LOG")) lines.push_back(squeezed(l));
        EXPECT_EQ(lines, (std::vector<std::string>{"refused 0", "not saved 0"})) << "writer " << w << ": " << r.err;
        EXPECT_EQ(r.err.find("could not be opened"), std::string::npos) << "writer " << w << ": " << r.err;
    }
    // Every append is there: the record count in the table's header.
    const std::string dbf = readFile(inst.path("CLIENTS.DBF"));
    ASSERT_GE(dbf.size(), 8u);
    const std::uint32_t count = std::uint8_t(dbf[4]) | std::uint8_t(dbf[5]) << 8 | std::uint8_t(dbf[6]) << 16 |
                                std::uint32_t(std::uint8_t(dbf[7])) << 24;
    EXPECT_EQ(count, std::uint32_t(kWriters * n));
}

}  // namespace
}  // namespace qv::test
