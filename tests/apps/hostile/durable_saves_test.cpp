// A SAVE to an xBase table outside a transaction is on the disk when it returns, as a keyed
// one is. Counted from the system calls the real run time makes.
#include "tests/apps/runtime/installation.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qv::test {
namespace {

// The fsync and fdatasync calls of a run, from strace's summary.
long syncCalls(const Installation& inst, const std::string& runFile) {
    const auto summary = inst.path("strace.txt");
    ProcessOptions o;
    o.workDir = inst.dir();
    o.env = inst.environment();
    o.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot run under ptrace
    const auto r = runProcess({"/usr/bin/strace", "-f", "-c", "-e", "trace=fsync,fdatasync", "-o", summary.string(),
                               QV7RUNTIME_EXE, "--batch", inst.dir().string(), "/runprg:" + runFile},
                              o);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    std::istringstream in(readFile(summary));
    long calls = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        // "% time seconds usecs/call calls [errors] syscall"
        if (w.size() >= 5 && (w.back() == "fsync" || w.back() == "fdatasync")) calls += std::stol(w[3]);
    }
    return calls;
}

TEST(DurableSaves, AnXbaseSaveOutsideATransactionIsSynced) {
    Installation inst;
    inst.describe(Installation::exampleFiles());
    ASSERT_EQ(inst.compileAndRun("FILL", R"(DEFINE HL TYPE R
OPENV "CLIENTS.DBF" FNUM HL
CLR @HL
CLINO = 1
CLINAME = "First"
SAVE @HL NOCNF
QUIT
)").exitCode, 0);
    ASSERT_EQ(inst.compile("PLAIN", R"(DEFINE HL, I TYPE R
OPENV "CLIENTS.DBF" FNUM HL
FOR(I;1;200;1)
  FINDV F FNUM HL KEY CLIKEY
  CLINAME = "Update " + I
  SAVE @HL NOCNF
NEXT
CLOSE @HL
QUIT
)").exitCode, 0);
    EXPECT_GE(syncCalls(inst, "PLAIN.RUN"), 200);
}

}  // namespace
}  // namespace qv::test
