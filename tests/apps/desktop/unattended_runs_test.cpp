// Runs of the example with nobody to answer them: each ends within seconds with a message
// and status 1 instead of waiting for ever; the files of steps and keys are found from the
// directory the run was started in.
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

struct NobodyCase {
    const char* what;
    const char* program;
    std::map<std::string, std::string> env;  // "@" in a value stands for the example's directory
    const char* removed;                      // a file of the example taken away first, or ""
    const char* message;                      // on standard error
};

std::string placed(std::string value, const fs::path& app) {
    if (const auto at = value.find('@'); at != std::string::npos) value.replace(at, 1, app.string());
    return value;
}

fs::path copyExample(const TempDir& dir) {
    const fs::path app = dir.path() / "app";
    fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
    dir.write("app/STEPS.NONE", "# nothing is done and nothing closes the form\n");
    dir.write("app/STEPS.HALF", "type FindNo c002\nclick FindBtn\n");
    // Numbers with a slip after them, which were once taken for F1 and 0.
    dir.write("app/STEPS.BADKEY", "type FindNo c002\nkey FindNo F1x\n");
    dir.write("app/STEPS.BADSLIDE", "slide Grid 3O\n");
    return app;
}

TEST(UnattendedRun, EndsWithAMessageInsteadOfWaitingForEver) {
    const std::vector<NobodyCase> cases = {
        {"a form and no events file", "CUSTWIN.RWN", {}, "", "there is nobody to use it"},
        {"an events file that cannot be read", "CUSTWIN.RWN", {{"QV7_FORM_EVENTS", "@/NO.EVENTS"}}, "",
         "cannot be read"},
        {"an events file that is a directory", "CUSTWIN.RWN", {{"QV7_FORM_EVENTS", "@/DICT"}}, "", "cannot be read"},
        {"an events file of no steps", "CUSTWIN.RWN", {{"QV7_FORM_EVENTS", "@/STEPS.NONE"}}, "",
         "the events file has ended and the program's form is still open"},
        {"an events file that ends with the form open", "CUSTWIN.RWN", {{"QV7_FORM_EVENTS", "@/STEPS.HALF"}}, "",
         "the events file has ended and the program's form is still open"},
        {"an events file naming a key that is not one", "CUSTWIN.RWN", {{"QV7_FORM_EVENTS", "@/STEPS.BADKEY"}}, "",
         "events line 2 is not understood: key FindNo F1x"},
        {"an events file sliding to a place that is not a number", "CUSTWIN.RWN",
         {{"QV7_FORM_EVENTS", "@/STEPS.BADSLIDE"}}, "", "events line 1 is not understood: slide Grid 3O"},
        {"an old-style program and no keys file", "OLDMAINT.RUN", {}, "",
         "The program waits for a key, and there is nobody to press one."},
        {"a main form that is not there", "CUSTWIN.RWN", {{"QV7_FORM_EVENTS", "@/CUSTWIN.EVENTS"}}, "CUSTFORM.DFM",
         "CUSTFORM"},
    };
    // A batch run, and a windowed run whose windows nobody sees (offscreen, no display).
    for (const bool batch : {true, false})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (batch ? " (--batch)" : " (offscreen)"));
        TempDir dir;
        const fs::path app = copyExample(dir);
        if (*c.removed) fs::remove(app / c.removed);
        ProcessOptions o;
        o.workDir = app;
        o.timeout = std::chrono::seconds(60);
        o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
        for (const auto& [k, v] : c.env) o.env[k] = placed(v, app);
        std::vector<std::string> argv{QV7RUNTIME_EXE, app.string(), std::string("/runprg:") + c.program};
        if (batch) argv.insert(argv.begin() + 1, "--batch");
        const auto started = std::chrono::steady_clock::now();
        const auto r = runProcess(argv, o);
        EXPECT_FALSE(r.timedOut);
        // Seconds, not the minute of the limit (the sanitizers' start included).
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Only --batch makes a batch run: under the offscreen platform the run has its windows (drawn
// nowhere), so an old-style program's output goes to its base form, not to standard output.
TEST(UnattendedRun, OffscreenIsAWindowedRunAndOnlyBatchIsNot) {
    struct Mode {
        bool batch;
        bool onStandardOutput;
    };
    for (const Mode m : {Mode{true, true}, Mode{false, false}}) {
        SCOPED_TRACE(m.batch ? "--batch" : "offscreen");
        TempDir dir;
        const fs::path app = copyExample(dir);
        dir.write("app/HELLO.SRC", "PMSG \"Hello from the program\"\nQUIT\n");
        ProcessOptions o;
        o.workDir = app;
        o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                 {"QV7_SCREEN_DUMP", (app / "SCREENS.TXT").string()}};
        ASSERT_EQ(runProcess({QVCOMPILE_EXE, "--dict", "DICT", "HELLO.SRC"}, o).exitCode, 0);
        std::vector<std::string> argv{QV7RUNTIME_EXE, app.string(), "/runprg:HELLO.RUN"};
        if (m.batch) argv.insert(argv.begin() + 1, "--batch");
        const auto r = runProcess(argv, o);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.find("Hello from the program") != std::string::npos, m.onStandardOutput) << r.out;
        // A batch run keeps its screen too; the windowed run shows the text only there.
        const std::string screens = fs::exists(app / "SCREENS.TXT") ? readFile(app / "SCREENS.TXT") : "";
        EXPECT_NE(screens.find("Hello from the program"), std::string::npos) << screens;
    }
}

TEST(UnattendedRun, FilesOfStepsAndKeysAreNamedFromTheStartingDirectory) {
    TempDir dir;
    const fs::path app = copyExample(dir);
    ProcessOptions o;
    o.workDir = dir.path();
    o.env = {{"QV7_FORM_EVENTS", "app/CUSTWIN.EVENTS"}, {"XDG_RUNTIME_DIR", ""}};
    const auto form = runProcess({QV7RUNTIME_EXE, "--batch", "app", "/runprg:CUSTWIN.RWN"}, o);
    EXPECT_EQ(form.exitCode, 0) << form.err;
    EXPECT_TRUE(fs::exists(app / "CUSTWIN.LOG"));
    // Qt's note about the run-time directory is not the user's business.
    EXPECT_EQ(form.err.find("XDG_RUNTIME_DIR"), std::string::npos) << form.err;

    o.env = {{"QV7_SCREEN_KEYS", "app/OLDMAINT.KEYS"}};
    const auto old = runProcess({QV7RUNTIME_EXE, "--batch", "app", "/runprg:OLDMAINT.RUN"}, o);
    EXPECT_EQ(old.exitCode, 0) << old.err;
    EXPECT_NE(readFile(app / "CUSTOMER.DBF").find("C004Delta Parts"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
