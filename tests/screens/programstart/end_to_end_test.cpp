// The example as the build made it (compiled sources, built dictionary, settings), run by
// qv7runtime --batch as a user starts it without a display; its results checked in its files.
#include "data/xbase/table_library.h"
#include "tests/support/demo_order_book.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
    // A program that never ends must not hang the test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
    ASSERT_EQ(runProgram({QV7RUNTIME_EXE, "--batch", app.string()}, tmp.path()), 0);
    const auto lines = resultLines(test::readFile(app / "DEMO.LOG"));
    std::vector<std::string> got;
    for (const auto& l : lines) got.push_back(squeezed(l));
    EXPECT_EQ(got, test::demoOrderBookLog());
}

TEST_F(ExampleRun, InvoicesAreSavedInTheirTable) {
    ASSERT_EQ(runProgram({QV7RUNTIME_EXE, "--batch", app.string()}, tmp.path()), 0);
    namespace xb = data::xbase;
    xb::CODE4* c4 = xb::code4init();
    ASSERT_NE(c4, nullptr);
    xb::DATA4* d = xb::d4open(c4, (app / "INVOICE.DBF").string());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> rows;
    for (int rc = xb::d4top(d); rc == 0 && !xb::d4eof(d); rc = xb::d4skip(d, 1)) {
        std::string row;
        for (const char* col : {"INVNO", "INVCUST", "INVLINES", "INVSUB", "INVDISC", "INVTAX", "INVTOTAL"})
            row += " " + xb::f4str(xb::d4field(d, col));
        rows.push_back(squeezed(row));
    }
    xb::d4close(d);
    xb::code4initUndo(c4);
    const std::vector<std::string> expected = {
        "1001 C001 2 92.50 9.25 16.65 99.90",
        "1002 C002 2 158.80 0.00 31.76 190.56",
        "1003 C003 4 170.15 8.51 32.33 193.97",
    };
    EXPECT_EQ(rows, expected);
    // The tables the program only read are as the build made them.
    xb::CODE4* c4b = xb::code4init();
    xb::DATA4* cust = xb::d4open(c4b, (app / "CUSTOMER.DBF").string());
    ASSERT_NE(cust, nullptr);
    EXPECT_EQ(xb::d4recCountDo(cust), 3);
    xb::d4close(cust);
    xb::code4initUndo(c4b);
}

TEST_F(ExampleRun, MissingProgramIsReportedAndTheRunEnds) {
    fs::remove(app / "DEMO.RUN");
    EXPECT_EQ(runProgram({QV7RUNTIME_EXE, "--batch", app.string()}, tmp.path()), 1);
    EXPECT_FALSE(fs::exists(app / "DEMO.LOG"));
}

}  // namespace
}  // namespace qv::ui
