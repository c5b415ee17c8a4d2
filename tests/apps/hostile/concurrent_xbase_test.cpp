// Eight run times open one xBase table, append to it and close it, over and over: an open
// during another process's append waits out its short lock and is never refused.
#include "tests/apps/runtime/installation.h"
#include "tests/support/keyed_file_defs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

// The suite's run is one short pass. By hand, QV_XBASE_ROUNDS raises the appends per writer
// and pass, and QV_XBASE_SECONDS repeats passes on the same table until that long has gone by.
int setting(const char* name, int fallback, int most) {
    const char* v = std::getenv(name);
    return v ? std::clamp(std::atoi(v), 1, most) : fallback;
}

// A table with room in its key for every pass's appends.
data::DictionaryContent appendFiles() {
    auto files = Installation::exampleFiles();
    files.files.push_back(twoColumnFile({"APP", "APPENDS", "APPNO", 9, "APPNAME", 20, "APPKEY", true, ""}));
    return files;
}

// Writer w of pass p appends n rows keyed p w i, each through its own open and close. A
// refused open or save is logged with the file status it left (FLERR gives it as 16 bits
// unsigned; the library's codes are negative), which names the step that refused it.
std::string writer(int w, int p, int n) {
    const std::string log = "W" + std::to_string(w) + "P" + std::to_string(p) + ".LOG";
    return "DEFINE H TYPE R\nDEFINE I, J, REFUSED, NOTSAVED TYPE I\nDEFINE STATUS TYPE R\nTRACE START \"" + log +
           "\"\nI = 0\nREFUSED = 0\nNOTSAVED = 0\nLOOP:\nI = I + 1\nIF I > " + std::to_string(n) +
           "\n  GOTO DONE\nENDIF\nOPENV \"APPENDS.DBF\" FNUM H ERR NOOPEN\nCLR @H\nJ = " +
           std::to_string(p * 10000 + w * 1000) + " + I\nAPPNO = STR(J,9,0)\nAPPNAME = \"writer " + std::to_string(w) +
           "\"\nSAVE @H NOCNF ERR NOSAVE\nCLOSE @H\nGOTO LOOP\nNOOPEN:\nSTATUS = FLERR()\nIF STATUS > 32767 THEN STATUS = STATUS - 65536\n"
           "TRACE WRITE \"open \" + I + \" refused, status \" + STATUS\nREFUSED = REFUSED + 1\nGOTO LOOP\nNOSAVE:\n"
           "STATUS = FLERR(@H)\nIF STATUS > 32767 THEN STATUS = STATUS - 65536\nTRACE WRITE \"save \" + I + \" refused, status \" + STATUS\n"
           "NOTSAVED = NOTSAVED + 1\nCLOSE @H\nGOTO LOOP\nDONE:\nTRACE WRITE \"refused \" + REFUSED\n"
           "TRACE WRITE \"not saved \" + NOTSAVED\nTRACE STOP\nQUIT\n";
}

std::uint32_t headerRecordCount(const std::string& dbf) {
    if (dbf.size() < 8) return 0;
    return std::uint8_t(dbf[4]) | std::uint8_t(dbf[5]) << 8 | std::uint8_t(dbf[6]) << 16 |
           std::uint32_t(std::uint8_t(dbf[7])) << 24;
}

// The writer's log says why an open was refused: a table cut short is a damaged one.
TEST(ConcurrentXbase, ARefusedOpenIsLoggedWithItsStatus) {
    Installation inst;
    inst.describe(appendFiles());
    const auto c = inst.compile("W1", writer(1, 1, 2));
    ASSERT_EQ(c.exitCode, 0) << describe(c);
    const std::string table = readFile(inst.path("APPENDS.DBF"));
    ASSERT_GT(table.size(), 10u);
    std::ofstream(inst.path("APPENDS.DBF"), std::ios::binary | std::ios::trunc) << table.substr(0, 10);
    const auto r = inst.run("W1.RUN");
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    std::vector<std::string> lines;
    for (const auto& l : inst.logLines("W1P1.LOG")) lines.push_back(squeezed(l));
    EXPECT_EQ(lines, (std::vector<std::string>{"open 1 refused, status -200", "open 2 refused, status -200", "refused 2",
                                               "not saved 0"}));
}

TEST(ConcurrentXbase, EightRunTimesAppendingNeverSeeARefusedOpen) {
    Installation inst;
    inst.describe(appendFiles());
    const int n = setting("QV_XBASE_ROUNDS", 40, 999);
    const auto duration = std::chrono::seconds(setting("QV_XBASE_SECONDS", 0, 24 * 3600));
    constexpr int kWriters = 8;
    const auto start = std::chrono::steady_clock::now();
    int passes = 0;
    do {
        const int p = ++passes;
        ASSERT_LT(p, 100000) << "the key has no room for more passes";
        for (int w = 1; w <= kWriters; ++w) {
            const auto c = inst.compile("W" + std::to_string(w), writer(w, p, n));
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
            SCOPED_TRACE("pass " + std::to_string(p) + ", writer " + std::to_string(w));
            const auto& r = results[w - 1];
            EXPECT_EQ(r.exitCode, 0) << describe(r);
            std::vector<std::string> lines;
            for (const auto& l : inst.logLines("W" + std::to_string(w) + "P" + std::to_string(p) + ".LOG"))
                lines.push_back(squeezed(l));
            EXPECT_EQ(lines, (std::vector<std::string>{"refused 0", "not saved 0"})) << r.err;
            EXPECT_EQ(r.err.find("could not be opened"), std::string::npos) << r.err;
        }
        // Every append is there: the record count in the table's header.
        ASSERT_EQ(headerRecordCount(readFile(inst.path("APPENDS.DBF"))), std::uint32_t(passes * kWriters * n));
        if (::testing::Test::HasFailure()) break;
    } while (std::chrono::steady_clock::now() - start < duration);
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (duration.count() > 0)
        std::cout << passes << " passes, " << passes * kWriters * n << " opens and appends in " << took.count() << " s\n";
}

}  // namespace
}  // namespace qv::test
