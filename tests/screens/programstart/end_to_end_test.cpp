// The example as the build made it (compiled sources, built dictionary, settings), run by
// qv7runtime the way a user starts it without a display; its results checked in its files.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

// Runs the program with its arguments and QT_QPA_PLATFORM=offscreen; its exit status, or -1.
int runProgram(const std::vector<std::string>& argv, const fs::path& workDir) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 16) != "QT_QPA_PLATFORM=") env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> a, v;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);
    const fs::path before = fs::current_path();
    fs::current_path(workDir);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), v.data());
    fs::current_path(before);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lines the program wrote to its log, without the per-command trace lines and the
// fields' trailing blanks.
std::vector<std::string> resultLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line.front() != ' ') lines.push_back(line);
    }
    return lines;
}

// "a   b  c" -> "a b c": the columns' widths are the layout's business, not the test's.
std::string squeezed(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ' || (!r.empty() && r.back() != ' ')) r += c;
    return r;
}

class ExampleRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(QV_DEMO_APP_DIR, tmp.path() / "app", fs::copy_options::recursive);
        app = tmp.path() / "app";
    }
    test::TempDir tmp;
    fs::path app;
};

TEST_F(ExampleRun, OrderBookIsPricedAndInvoiced) {
    ASSERT_EQ(runProgram({QV7RUNTIME_EXE, app.string()}, tmp.path()), 0);
    const auto lines = resultLines(test::readFile(app / "DEMO.LOG"));
    std::vector<std::string> got;
    for (const auto& l : lines) got.push_back(squeezed(l));
    const std::vector<std::string> expected = {
        "QEL example order book",
        "Loaded 3 customers, 4 products, 3 orders, 8 order lines",
        "Invoice 1001 ACME TOOLS 2 lines subtotal 92.50 discount 9.25",
        "Invoice 1001 tax 16.65 total 99.90",
        "Invoice 1002 BOLT & CO 2 lines subtotal 158.80 discount 0.00",
        "Invoice 1002 tax 31.76 total 190.56",
        "Invoice 1003 CRANE SUPPLY 4 lines subtotal 170.15 discount 8.51",
        "Invoice 1003 tax 32.33 total 193.97",
        "Invoices: 3 Grand total: 484.43",
        // Written by the chained program from the values passed to it, then the caller goes on.
        "Summary: average invoice 161.48",
        "Order book closed",
    };
    EXPECT_EQ(got, expected);
}

TEST_F(ExampleRun, MissingProgramIsReportedAndTheRunEnds) {
    fs::remove(app / "DEMO.RUN");
    EXPECT_EQ(runProgram({QV7RUNTIME_EXE, app.string()}, tmp.path()), 0);
    EXPECT_FALSE(fs::exists(app / "DEMO.LOG"));
}

}  // namespace
}  // namespace qv::ui
