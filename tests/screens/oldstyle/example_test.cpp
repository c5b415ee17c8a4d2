// The old-style customer maintenance of the example, run by qv7runtime without a user on the
// keys it ships: a customer added through the menu and the entry screen, looked up again,
// and one picked from the record list.
#include "platform/files/whole_file.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(OldStyleExample, CustomerMaintenanceAddsAndFindsACustomer) {
    TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    ProcessOptions o;
    o.workDir = app;
    o.env["QV7_SCREEN_KEYS"] = (app / "OLDMAINT.KEYS").string();
    o.env["QT_QPA_PLATFORM"] = "offscreen";
    const ProcessResult r = runProcess({QV7RUNTIME_EXE, "--batch", app.string(), "/runprg:OLDMAINT.RUN"}, o);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    std::vector<std::string> lines;
    std::istringstream log(platform::readWholeFile(app / "OLDMAINT.LOG").value_or(""));
    for (std::string l; std::getline(log, l);) {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
        if (!l.empty() && l[0] != ' ') lines.push_back(l);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Customer maintenance started", "Saved customer", "C004",
                                               "Found customer", "Delta Parts", "Picked customer", "Bolt & Co",
                                               "Customer maintenance ended"}))
        << r.err;
    // Both refusals were shown, each once.
    EXPECT_NE(r.err.find("A customer needs a number."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The discount is below 50 per cent."), std::string::npos) << r.err;
    const std::string table = platform::readWholeFile(app / "CUSTOMER.DBF").value_or("");
    EXPECT_NE(table.find("C004Delta Parts" + std::string(9, ' ') + "  7.50"), std::string::npos);
    EXPECT_EQ(table.find("75.00"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
