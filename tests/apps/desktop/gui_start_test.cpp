// The windowed programs on the command line: --help and --version print to standard output
// and touch nothing, and without a display each says so and ends with status 1 instead of
// aborting inside Qt.
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

struct GuiProgramCase {
    const char* name;
    const char* path;
    const char* parameters;  // what the usage line names
};

std::vector<GuiProgramCase> guiPrograms() {
    return {
        {"qelpro7", QELPRO7_EXE, "[DIRECTORY]"},
        {"GridPour", GRIDPOUR_EXE, "[FILE [COMMA|TAB [EXPORTFILE]]]"},
        {"XlsIntake", XLSINTAKE_EXE, "[WORKBOOK [XLSXCONVERT [OUTPUT]]]"},
        {"qv7execute", QV7EXECUTE_EXE, ""},
#ifdef RPTFORGE_EXE
        {"rptforge", RPTFORGE_EXE, ""},
#endif
    };
}

// Nothing for Qt to show windows on, and a home of its own to see that nothing is written.
ProcessOptions withoutDisplay(const TempDir& home) {
    ProcessOptions o;
    o.workDir = home.path();
    o.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}, {"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", (home.path() / "config").string()}, {"XDG_RUNTIME_DIR", ""}};
    o.timeout = std::chrono::seconds(30);
    return o;
}

bool emptyDirectory(const fs::path& dir) { return fs::is_empty(dir); }

TEST(GuiProgramStart, HelpAndVersionPrintAndTouchNothing) {
    for (const auto& p : guiPrograms()) {
        SCOPED_TRACE(p.name);
        TempDir home;
        const auto help = runProcess({p.path, "--help"}, withoutDisplay(home));
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.name + " [options]", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find(p.parameters), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        const auto version = runProcess({p.path, "--version"}, withoutDisplay(home));
        EXPECT_EQ(version.exitCode, 0) << version.err;
        EXPECT_EQ(version.out, std::string(p.name) + " " + QV_VERSION_TEXT + "\n");
        EXPECT_EQ(version.err, "");
        // No settings, no registry stand-in, no developer location: the home stays as it was.
        EXPECT_TRUE(emptyDirectory(home.path())) << fs::begin(fs::directory_iterator(home.path()))->path();
    }
}

TEST(GuiProgramStart, WithoutDisplaySaysSoAndEndsWithOne) {
    for (const auto& p : guiPrograms()) {
        SCOPED_TRACE(p.name);
        TempDir home;
        const auto r = runProcess({p.path}, withoutDisplay(home));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.err.rfind(std::string(p.name) + ": no display to show its windows on", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
        EXPECT_TRUE(emptyDirectory(home.path()));
    }
}

// The two tools without windows of their own answer --help and --version the same way, and
// the chart gallery draws its pictures without a display instead of aborting inside Qt.
TEST(GuiProgramStart, ToolsAnswerHelpAndVersionAndNeedNoDisplay) {
    for (const auto& [name, path] : {std::pair{"qvformconv", QVFORMCONV_EXE}, std::pair{"qvchartgallery", QVCHARTGALLERY_EXE}}) {
        SCOPED_TRACE(name);
        TempDir home;
        const auto help = runProcess({path, "--help"}, withoutDisplay(home));
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + name + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        const auto version = runProcess({path, "--version"}, withoutDisplay(home));
        EXPECT_EQ(version.exitCode, 0) << version.err;
        EXPECT_EQ(version.out, std::string(name) + " " + QV_VERSION_TEXT + "\n");
        EXPECT_TRUE(emptyDirectory(home.path()));
    }
    TempDir home;
    const auto r = runProcess({QVCHARTGALLERY_EXE, (home.path() / "nowhere").string(), (home.path() / "out").string()},
                              withoutDisplay(home));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err.rfind("qvchartgallery: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
}

// A damaged stream given to the converter ends it with status 1 and the reader's reason, at
// once and with nothing written: a stream that ends in a caret once made the reader loop for ever.
TEST(GuiProgramStart, ConverterRefusesDamagedStreamsWithTheirReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"caret as the last byte", "object A:X\n  P = (^", "line 2"},
        {"binary stream cut short", std::string("TPF0\x09TQEL", 9), "ends early"},
    };
    for (const auto& c : cases) {
        for (const char* direction : {"--to-text", "--to-binary"}) {
            SCOPED_TRACE(std::string(c.what) + " " + direction);
            TempDir home;
            const fs::path in = home.write("damaged.dfm", c.bytes);
            const fs::path out = home.path() / "out.dfm";
            auto o = withoutDisplay(home);
            o.timeout = std::chrono::seconds(20);
            const auto r = runProcess({QVFORMCONV_EXE, direction, in.string(), out.string()}, o);
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_EQ(r.err.rfind("qvformconv: " + in.string() + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(GuiProgramStart, HelpOfTheDeveloperWithADirectoryRecordsNoLocation) {
    TempDir home;
    TempDir install;
    auto o = withoutDisplay(home);
    o.workDir = install.path();
    const auto r = runProcess({QELPRO7_EXE, install.path().string(), "--help"}, o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(emptyDirectory(home.path()));
    EXPECT_TRUE(emptyDirectory(install.path()));
}

}  // namespace
}  // namespace qv::test
