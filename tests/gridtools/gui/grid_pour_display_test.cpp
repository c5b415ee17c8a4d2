// GridPour on a real X display with a window manager (run under xvfb-run): a file too large
// for the grid is refused in a box, and once the box is closed with its key the program ends
// with status 1 without showing an empty grid.
#include "tests/support/background_process.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

ProcessResult x11(const std::vector<std::string>& argv, const fs::path& dir) {
    ProcessOptions o;
    o.workDir = dir;
    o.timeout = std::chrono::seconds(120);
    return runProcess(argv, o);
}

TEST(GridPourOnTheDisplay, AFileTooLargeForTheGridIsRefusedInABoxAndEndsWithStatusOne) {
    BackgroundProcess wm{{"/usr/bin/openbox", "--sm-disable"}};
    ASSERT_TRUE(wm.started());
    TempDir dir;
    std::string lines;
    for (int i = 0; i < 1000000; ++i) lines += "x\n";
    const auto file = dir.write("many.csv", lines);
    ProcessOptions o;
    o.workDir = dir.path();
    o.timeout = std::chrono::seconds(180);
    o.env = {{"QT_QPA_PLATFORM", ""}};
    auto run = std::async(std::launch::async, [&] { return runProcess({GRIDPOUR_EXE, file.string()}, o); });

    const auto found = x11({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "Load CSV to Grid"}, dir.path());
    const std::string box = found.out.substr(0, found.out.find('\n'));
    ASSERT_FALSE(box.empty()) << "no box came";
    (void)x11({"/usr/bin/xdotool", "windowactivate", "--sync", box}, dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The box is all there is (its text is the form's own, checked in the form's tests): no
    // grid window came up behind it.
    const auto grids = x11({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "."}, dir.path());
    EXPECT_EQ(grids.out, box + "\n");
    (void)x11({"/usr/bin/xdotool", "key", "Return"}, dir.path());

    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the program did not end";
    const auto r = run.get();
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
}

}  // namespace
}  // namespace qv::test
