/*
 * The constructor blocks until the install ends and only records a failure, so a test must check
 * ok() first.
 */
#include "tests/apps/desktop/installed_tree.h"

#include "tests/support/process_run.h"

namespace qv::test {

InstalledPrefix::InstalledPrefix() {
    ProcessOptions o;
    o.workDir = dir_.path();
    o.timeout = std::chrono::seconds(240);
    const auto r = runProcess({QV_CMAKE_EXE, "--install", QV_BUILD_DIR, "--prefix", prefix().string()}, o);
    ok_ = r.exitCode == 0;
    log_ = r.out + r.err;
}

}  // namespace qv::test
