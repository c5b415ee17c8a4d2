// The installed layout: `cmake --install` into a prefix of its own, then the example run and a
// program compiled from there, as from a package. Every program has its man page, every
// desktop entry its icon.
#include "tests/apps/desktop/installed_tree.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tree_ = new InstalledPrefix(); }
    static void TearDownTestSuite() {
        delete tree_;
        tree_ = nullptr;
    }
    static InstalledPrefix* tree_;
};
InstalledPrefix* InstalledTree::tree_ = nullptr;

TEST_F(InstalledTree, LaysOutProgramsPartsDataAndPages) {
    ASSERT_TRUE(tree_->ok()) << tree_->log();
    const fs::path p = tree_->prefix();
    for (const char* program : {"qv7runtime", "qvcompile", "qvdictbuild", "qvformconv", "qelpro7", "GridPour",
                                "XlsIntake", "qv7execute", "qvchartgallery"
#ifdef RPTFORGE_EXE
                                ,
                                "rptforge"
#endif
         })
        EXPECT_TRUE(fs::exists(p / "bin" / program)) << program;
    EXPECT_TRUE(fs::exists(p / "lib/qv7/qv7windows.so"));
    EXPECT_FALSE(fs::exists(p / "bin/qv7windows.so"));
    EXPECT_TRUE(fs::exists(p / "share/qv7/example/DEMO.RUN"));
    EXPECT_TRUE(fs::exists(p / "share/qv7/example/DICT"));
    EXPECT_TRUE(fs::exists(p / "share/doc/qv7/installing.md"));
    // The documentation as the help opens it: the index and the reference's entries by anchor.
    EXPECT_TRUE(fs::exists(p / "share/doc/qv7/index.html"));
    std::ifstream commands(p / "share/doc/qv7/reference/commands.html");
    const std::string html((std::istreambuf_iterator<char>(commands)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("id=\"cmd-FINDV\""), std::string::npos);
    // Every installed program has its page, and groff reads each without a complaint.
    for (const auto& entry : fs::directory_iterator(p / "bin")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const fs::path page = p / "share/man/man1" / (name + ".1");
        ASSERT_TRUE(fs::exists(page));
        ProcessOptions o;
        o.workDir = p;
        const auto g = runProcess({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", page.string()}, o);
        EXPECT_EQ(g.exitCode, 0);
        EXPECT_EQ(g.err, "");
    }
}

TEST_F(InstalledTree, DesktopEntriesAreValidAndHaveTheirIcons) {
    ASSERT_TRUE(tree_->ok()) << tree_->log();
    const fs::path p = tree_->prefix();
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(p / "share/applications")) {
        const std::string name = entry.path().stem().string();
        entries.insert(name);
        SCOPED_TRACE(name);
        ProcessOptions o;
        o.workDir = p;
        const auto v = runProcess({"/usr/bin/desktop-file-validate", entry.path().string()}, o);
        EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
        EXPECT_EQ(v.out, "");
        const std::string text = readFile(entry.path());
        EXPECT_NE(text.find("Icon=" + name + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Exec=" + name), std::string::npos) << text;
        EXPECT_TRUE(fs::exists(p / "share/icons/hicolor/48x48/apps" / (name + ".png")));
        // The entry names a program that is installed (the report designer only once it is built).
        if (name != "rptforge") {
            EXPECT_TRUE(fs::exists(p / "bin" / name));
        }
    }
    std::set<std::string> expected{"GridPour", "XlsIntake", "qelpro7", "qv7execute", "qv7runtime"};
    if (fs::exists(p / "bin/rptforge")) expected.insert("rptforge");
    EXPECT_EQ(entries, expected);
}

TEST_F(InstalledTree, RunsTheExampleAndCompilesFromThePrefix) {
    ASSERT_TRUE(tree_->ok()) << tree_->log();
    const fs::path p = tree_->prefix();
    TempDir work;
    const fs::path app = work.path() / "app";
    fs::copy(p / "share/qv7/example", app, fs::copy_options::recursive);
    fs::remove(app / "DEMO.RUN");
    ProcessOptions o;
    o.workDir = app;
    const auto compiled = runProcess({(p / "bin/qvcompile").string(), "--dict", "DICT", "DEMO.SRC"}, o);
    EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
    ASSERT_TRUE(fs::exists(app / "DEMO.RUN"));
    const auto run = runProcess({(p / "bin/qv7runtime").string(), "--batch", app.string()}, o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(readFile(app / "DEMO.LOG").find("Grand total"), std::string::npos) << readFile(app / "DEMO.LOG");
    // A form program needs the windowed part, which lives in lib/qv7 now.
    o.env["QV7_FORM_EVENTS"] = (app / "CUSTWIN.EVENTS").string();
    const auto form = runProcess({(p / "bin/qv7runtime").string(), "--batch", app.string(), "/runprg:CUSTWIN.RWN"}, o);
    EXPECT_EQ(form.exitCode, 0) << form.err;
    EXPECT_TRUE(fs::exists(app / "CUSTWIN.LOG"));
}

}  // namespace
}  // namespace qv::test
