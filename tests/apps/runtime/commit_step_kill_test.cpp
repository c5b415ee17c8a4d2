// A compiled program's transaction over two keyed files and an xBase table, the run time
// killed by SIGKILL just before each durable step of its commit (every sync, rename,
// removal, positioned write and index commit on the data files), and again over a loop of
// transactions: the next run time finds either every change or none.
#include "tests/apps/runtime/installation.h"
#include "tests/support/keyed_file_defs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const char* kOpen = R"(DEFINE HC, HO, HL TYPE R
DEFINE ST TYPE I
DEFINE I TYPE I
OPENV "CUSTOMER" FNUM HC
OPENV "ORDERS" FNUM HO
OPENV "CLIENTS.DBF" FNUM HL
)";

// Reads the three values (recovery runs at the opens), then puts "OLD" into all three.
std::string checkProgram() {
    return std::string(kOpen) + R"(TRACE START "CHECK.LOG"
FINDV F FNUM HC KEY CUSTKEY ERR NOC
TRACE WRITE CUSTNAME
GOTO ORD
NOC: TRACE WRITE "none"
CUSTNO = "C1"
ORD: FINDV F FNUM HO KEY ORDKEY ERR NOO
TRACE WRITE ORDCUST
GOTO CLI
NOO: TRACE WRITE "none"
ORDNO = "O1"
CLI: FINDV F FNUM HL KEY CLIKEY ERR NOL
TRACE WRITE CLINAME
GOTO RESET
NOL: TRACE WRITE "none"
CLINO = "K1"
RESET: TRACE STOP
CUSTNAME = "OLD"
SAVE @HC NOCNF
ORDCUST = "OLD"
SAVE @HO NOCNF
CLINAME = "OLD"
SAVE @HL NOCNF
QUIT
)";
}

// One transaction, or (loop) ten, each giving all three files one value.
std::string transactionProgram(bool loop) {
    std::string body = R"(TRANSX B ERR ST
FINDV F FNUM HC KEY CUSTKEY
CUSTNAME = V
SAVE @HC NOCNF
FINDV F FNUM HO KEY ORDKEY
ORDCUST = V
SAVE @HO NOCNF
FINDV F FNUM HL KEY CLIKEY
CLINAME = V
SAVE @HL NOCNF
TRANSX C ERR ST
)";
    std::string p = std::string(kOpen) + "DEFINE V TYPE A SIZE 12\n";
    if (!loop) return p + "V = \"NEW\"\n" + body + "QUIT\n";
    return p + "I = 0\nAGAIN: I = I + 1\nV = \"NEW\" + STR(I, 2, 0)\n" + body + "IF I < 10\n  GOTO AGAIN\nENDIF\nQUIT\n";
}

class CommitStepKill : public ::testing::Test {
protected:
    CommitStepKill() : inst({"[FileManager]", "CBTransProcActive=1"}) {
        inst.describe(commitTestFiles());
        for (const auto& [name, src] : {std::pair{"CHECK", checkProgram()}, std::pair{"TXONE", transactionProgram(false)},
                                        std::pair{"TXLOOP", transactionProgram(true)}}) {
            const auto r = inst.compile(name, src);
            EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        }
    }

    // The three values as the next run time finds them; they are "OLD" again afterwards.
    std::vector<std::string> check() {
        const auto r = inst.run("CHECK.RUN");
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        return inst.logLines("CHECK.LOG");
    }

    ProcessResult runKilledAt(const std::string& runFile, int at, const fs::path& log = {}) {
        ProcessOptions o;
        o.env["LD_PRELOAD"] = KILL_AT_CALL_LIB;
        // The sanitizer runtime is linked into the program; the preloaded library comes first.
        const char* asan = std::getenv("ASAN_OPTIONS");
        o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
        o.env["QV_KILL_DIR"] = inst.path("DATA").string();
        if (at > 0) o.env["QV_KILL_AT"] = std::to_string(at);
        if (!log.empty()) o.env["QV_KILL_LOG"] = log.string();
        return inst.run(runFile, {}, o);
    }

    // The counted steps of one whole run.
    std::vector<std::string> steps(const std::string& runFile) {
        const fs::path log = inst.path("steps.txt");
        fs::remove(log);
        const auto r = runKilledAt(runFile, 0, log);
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    Installation inst;
};

bool allAlike(const std::vector<std::string>& v) {
    return v.size() == 3 && v[0] == v[1] && v[1] == v[2];
}

TEST_F(CommitStepKill, KilledBeforeEachStepOfTheCommitKeepsAllOrNone) {
    ASSERT_EQ(check(), (std::vector<std::string>{"none", "none", "none"}));
    ASSERT_EQ(check(), (std::vector<std::string>{"OLD", "OLD", "OLD"}));
    const auto all = steps("TXONE.RUN");
    ASSERT_EQ(check(), (std::vector<std::string>{"NEW", "NEW", "NEW"}));
    // The steps from the first one on the intent journal belong to the commit.
    std::size_t first = all.size();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].find(".TX") != std::string::npos) {
            first = i;
            break;
        }
    ASSERT_LT(first, all.size()) << "no intent journal was written";
    std::size_t last = first;
    for (std::size_t i = first; i < all.size(); ++i)
        if (all[i].find(".TX") != std::string::npos) last = i;
    std::cerr << all.size() << " steps, the intent journal's from " << first << " to " << last << "\n";
    int killed = 0, sawOld = 0, sawNew = 0;
    // From a few steps before the journal (the tables' before-images) to a few after it goes.
    for (std::size_t n = first >= 6 ? first - 6 : 0; n < std::min(all.size(), last + 4); ++n) {
        const auto r = runKilledAt("TXONE.RUN", static_cast<int>(n + 1));
        if (r.signal == SIGKILL) ++killed;
        const auto v = check();
        EXPECT_TRUE(allAlike(v)) << "killed before " << all[n] << ": " << ::testing::PrintToString(v);
        if (!v.empty() && v[0] == "OLD") ++sawOld;
        if (!v.empty() && v[0] == "NEW") ++sawNew;
    }
    EXPECT_GT(killed, 0);
    EXPECT_GT(sawOld, 0);  // killed before the commit point: none
    EXPECT_GT(sawNew, 0);  // killed after it: all, completed at the next open
}

TEST_F(CommitStepKill, KilledAnywhereInALoopOfTransactionsKeepsThemWhole) {
    check();
    const auto all = steps("TXLOOP.RUN");
    ASSERT_GT(all.size(), 30u);
    ASSERT_EQ(check(), (std::vector<std::string>{"NEW10", "NEW10", "NEW10"}));
    // Every step of the first transactions, then a spread over the rest; QV_KILL_ROUNDS
    // asks for more kills spread evenly over the whole loop.
    const char* rounds = std::getenv("QV_KILL_ROUNDS");
    const std::size_t wanted = rounds ? std::strtoul(rounds, nullptr, 10) : 15;
    const std::size_t stride = std::max<std::size_t>(1, all.size() / std::max<std::size_t>(wanted, 1));
    int killed = 0;
    for (std::size_t n = 0; n < all.size(); n += stride) {
        const auto r = runKilledAt("TXLOOP.RUN", static_cast<int>(n + 1));
        if (r.signal == SIGKILL) ++killed;
        const auto v = check();
        EXPECT_TRUE(allAlike(v)) << "killed before " << all[n] << ": " << ::testing::PrintToString(v);
    }
    EXPECT_GT(killed, static_cast<int>(wanted / 2));
}

}  // namespace
}  // namespace qv::test
