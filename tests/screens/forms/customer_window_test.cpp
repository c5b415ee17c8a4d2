// The example's customer form in the windowed run time on a private X server with a window
// manager, typed into by the X server's own key events: the discount entry selects its text
// when entered, so 75 replaces the old discount and the validity check refuses it.
#include "platform/files/whole_file.h"
#include "tests/screens/forms/xdotool.h"
#include "tests/support/background_process.h"
#include "tests/support/run_time_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(CustomerWindow, DiscountTypedOverIsRefusedAndTheRecordKeepsItsDiscount) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (the test runs under xvfb-run)";
    TempDir tmp;
    const fs::path app = tmp.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    BackgroundProcess wm({"/usr/bin/openbox"});
    ASSERT_TRUE(wm.started());
    const std::string before = platform::readWholeFile(app / "CUSTOMER.DBF").value_or("");
    ASSERT_NE(before.find("C001Acme Tools"), std::string::npos);
    {
        BackgroundProcess runtime({QV7RUNTIME_EXE, app.string(), "/runprg:CUSTWIN.RWN"},
                                  {{"QT_QPA_PLATFORM", "xcb"}, {"XDG_CONFIG_HOME", (tmp.path() / ".config").string()}});
        ASSERT_TRUE(runtime.started());
        const auto form = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Customers$"}, app);
        ASSERT_EQ(form.status, 0) << form.err;
        const std::string window = form.out.substr(0, form.out.find('\n'));
        xdotool({"windowactivate", "--sync", window}, app);
        // Customer no. has the focus; Name, then Discount (showing 10.00).
        xdotool({"key", "Tab"}, app);
        xdotool({"key", "Tab"}, app);
        xdotool({"type", "--delay", "100", "75"}, app);
        xdotool({"key", "Tab"}, app);
        const auto box = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Valid Error Message$"}, app);
        EXPECT_EQ(box.status, 0) << "no validity message: " << box.err;
        xdotool({"key", "Return"}, app);
    }
    const std::string log = platform::readWholeFile(app / "CUSTWIN.LOG").value_or("");
    EXPECT_EQ(log.find("Saved customer"), std::string::npos) << log;
    EXPECT_EQ(platform::readWholeFile(app / "CUSTOMER.DBF").value_or(""), before);
}

}  // namespace
}  // namespace qv::test
