// A program that loops with its trace on fills the log only up to [Runtime Options] Max Log
// Size: then one warning line ends the log and the program runs on without it.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::test {
namespace {

std::string describe(const ProcessResult& r) { return "exit " + std::to_string(r.exitCode) + "\n" + r.err + r.out; }

constexpr const char* kLoop = "DEFINE I TYPE R\n"
                              "TRACE START \"LOOP.LOG\"\n"
                              "I = 0\n"
                              "WHILE I < 3000\n"
                              "  I = I + 1\n"
                              "ENDW\n"
                              "TRACE WRITE \"after the loop\"\n"
                              "? \"done\"\n"
                              "QUIT\n";

TEST(LogSizeCap, TraceStopsAtTheCapWithOneWarningLine) {
    struct Case {
        std::vector<std::string> settings;
        std::uintmax_t cap;  // 0: the default, far above what the loop writes
    };
    const Case cases[] = {{{"[Runtime Options]", "Max Log Size=4096"}, 4096}, {{}, 0}};
    const std::string warning = "The log has reached its size limit of 4096 bytes ([Runtime Options] Max Log Size); "
                                "nothing more is written to it.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        Installation inst(c.settings);
        const auto r = inst.compileAndRun("LOOP", kLoop);
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, "done\n");
        const auto size = std::filesystem::file_size(inst.path("LOOP.LOG"));
        const auto lines = inst.logLines("LOOP.LOG");
        ASSERT_FALSE(lines.empty());
        if (c.cap) {
            EXPECT_LE(size, c.cap + warning.size() + 2);
            EXPECT_GT(size, c.cap - 200);
            EXPECT_EQ(lines.back(), warning);
        } else {
            EXPECT_GT(size, 3000u * 2 * 20);
            EXPECT_EQ(lines.back(), "after the loop");
        }
    }
}

}  // namespace
}  // namespace qv::test
