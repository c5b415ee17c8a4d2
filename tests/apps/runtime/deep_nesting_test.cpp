// Calls nested deeper than any expression can hold, through the real programs: qvcompile and
// a program compiling at run time both refuse them as too complex, at once and whatever the
// depth; as deep as the temporaries reach still compiles and runs.
#include "tests/apps/runtime/installation.h"

#include "language/compiler/compiler_messages.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

std::string nestedAbs(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "ABS(";
    return s + "-5" + std::string(static_cast<std::size_t>(depth), ')');
}

// 60 temporaries: one call for each is the deepest nesting that fits.
constexpr int kDeepestThatFits = 60;
constexpr int kFarTooDeep = 10000;

TEST(DeepNesting, DeveloperCompilerRefusesCallsNestedPastTheTemporaries) {
    Installation inst;
    const auto fits = inst.compileAndRun("FITS", "DEFINE X TYPE N SIZE 8\nX = " + nestedAbs(kDeepestThatFits) + "\n? X\nQUIT\n");
    ASSERT_EQ(fits.exitCode, 0) << describe(fits);
    EXPECT_EQ(squeezed(fits.out), "5\n");
    for (const int depth : {kDeepestThatFits + 1, kFarTooDeep}) {
        const auto r = inst.compile("DEEP", "DEFINE X TYPE N SIZE 8\nX = " + nestedAbs(depth) + "\nQUIT\n");
        EXPECT_NE(r.exitCode, 0) << depth;
        EXPECT_NE((r.err + r.out).find(lang::compiler_msg::TooComplex), std::string::npos) << depth << "\n" << r.err.substr(0, 400);
    }
}

TEST(DeepNesting, RunTimeCompilerRefusesCallsNestedPastTheTemporaries) {
    Installation inst;
    std::ofstream(inst.path("RTFITS.SRC")) << "RTFITSA: X = " << nestedAbs(kDeepestThatFits) << "\r\n";
    std::ofstream(inst.path("RTDEEP.SRC")) << "RTDEEPA: X = " << nestedAbs(kFarTooDeep) << "\r\n";
    const auto r = inst.compileAndRun("RTC", "DEFINE X TYPE N SIZE 8\n"
                                             "DEFINE OK TYPE L\n"
                                             "OK = COMPILE_SRC(1, \"RTFITS.SRC\")\n"
                                             "? OK\n"
                                             "OK = COMPILE_SRC(1, \"RTDEEP.SRC\")\n"
                                             "? OK\n"
                                             "QUIT\n");
    EXPECT_EQ(squeezed(r.out), ".T.\n.F.\n") << describe(r).substr(0, 400);
    EXPECT_NE(r.err.find(lang::compiler_msg::TooComplex), std::string::npos) << r.err.substr(0, 400);
}

}  // namespace
}  // namespace qv::test
