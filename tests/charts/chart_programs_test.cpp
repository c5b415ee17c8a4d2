// The chart functions through a program compiled by qvcompile and run by qv7runtime, and the
// chart gallery on the example's saved invoices.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

// Runs a program in dir and waits for it. Returns its exit code, or -1 when it cannot be started,
// is ended by a signal or takes too long. argv[0] must be a path, because posix_spawn does not
// search PATH.
int run(const std::vector<std::string>& argv, const fs::path& dir, std::string* out = nullptr) {
    std::vector<std::string> env;
    // Drops an inherited setting, the 16 characters including the equals sign, so that the
    // offscreen one added below is the only one and no display is needed.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 16) != "QT_QPA_PLATFORM=") env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    // These arrays only point into the strings of argv and env, so env must be complete before
    // they are filled. Both end in a null pointer, as posix_spawn requires.
    std::vector<char*> a, v;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);
    const fs::path outFile = dir / "stdout.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child opens this file itself, after the working directory has changed, so dir has to be
    // an absolute path. Each run in the same directory overwrites the last output.
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const fs::path before = fs::current_path();
    // The child inherits the working directory at the moment it is spawned. It belongs to the
    // whole process, so it is put back right after the call.
    fs::current_path(dir);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), v.data());
    fs::current_path(before);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    for (;;) {
        // Polls instead of blocking, so that a program that hangs can be stopped at the deadline.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits once more after the kill so that the ended child does not stay behind as a
            // zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (out) *out = test::readFile(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test its own copy of the demo application, because the tests write sources, settings
// and logs into it.
class ChartPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(QV_DEMO_APP_DIR, tmp.path() / "app", fs::copy_options::recursive);
        app = tmp.path() / "app";
    }
    test::TempDir tmp;
    fs::path app;
};

// No form holds the chart in a run without windows: every setter reports it missing, the
// blank function stores nothing, and an image without a name ends without a result.
TEST_F(ChartPrograms, ChartFunctionsAnswerThroughTheFormsObjects) {
    {
        // The inner block closes the file, so the whole source is on disk before the compiler
        // reads it.
        std::ofstream src(app / "CHARTS.SRC");
        // Each of the five calls passes its logical result through the text variable OUT and
        // writes it to the log, which makes five lines to compare.
        src << "DEFINE OK TYPE L\n"
               "DEFINE OUT TYPE A SIZE 60\n"
               "TRACE START \"CHARTS.LOG\"\n"
               "OK = SET_CHARTCOLOR(\"SALESCHART\", 1, 255)\n"
               "OUT = OK\n"
               "TRACE WRITE OUT\n"
               "OK = SET_CHARTDATA(\"SALESCHART\", 1, 2, 99.5)\n"
               "OUT = OK\n"
               "TRACE WRITE OUT\n"
               "OK = SET_CHARTSERIESLABEL(\"SALESCHART\", 1, \"North\")\n"
               "OUT = OK\n"
               "TRACE WRITE OUT\n"
               "OK = SET_CHARTPOINTLABEL(\"SALESCHART\", 1, \"Q1\")\n"
               "OUT = OK\n"
               "TRACE WRITE OUT\n"
               "OK = SET_CHARTIMAGE(\"SALESCHART\", \"SALES.BMP\", 1, 0, 0, 0)\n"
               "OUT = OK\n"
               "TRACE WRITE OUT\n"
               "QUIT\n";
    }
    ASSERT_EQ(run({QVCOMPILE_EXE, "--dict", "DICT", "CHARTS.SRC"}, app), 0);
    std::string ini = test::readFile(app / "QELPRO7.INI");
    // 19 is the length of the text being replaced. If the settings lacked that entry, find would
    // give npos and replace would throw, so the test cannot go on to run the wrong program.
    ini.replace(ini.find("DfltRunPrg=DEMO.RUN"), 19, "DfltRunPrg=CHARTS.RUN");
    // The temporary stream closes at the end of this statement, before the runtime reads the
    // settings.
    std::ofstream(app / "QELPRO7.INI") << ini;
    ASSERT_EQ(run({QV7RUNTIME_EXE, "--batch", app.string()}, tmp.path()), 0);
    std::vector<std::string> lines;
    std::istringstream in(test::readFile(app / "CHARTS.LOG"));
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
        // Keeps only lines that start with something other than a blank. The padding and carriage
        // return at the end were cut off before.
        if (!l.empty() && l.front() != ' ') lines.push_back(l);
    }
    EXPECT_EQ(lines, std::vector<std::string>(5, ".F."));
    // Not one of them is the frame's "not available" stand-in.
    EXPECT_EQ(test::readFile(app / "CHARTS.LOG").find("not available"), std::string::npos);
}

TEST_F(ChartPrograms, GalleryDrawsTheExamplesSales) {
    // The demo has to run first, as it saves the invoices that the gallery then draws.
    ASSERT_EQ(run({QV7RUNTIME_EXE, "--batch", app.string()}, tmp.path()), 0);
    std::string out;
    ASSERT_EQ(run({QVCHARTGALLERY_EXE, app.string(), (tmp.path() / "gallery").string()}, tmp.path(), &out), 0);
    for (const char* f : {"sales-bar-flat.png", "sales-bar-3d.png", "sales-pie-flat.png", "sales-pie-3d.png", "sales-line-flat.png",
                          "sales-line-3d.png", "sales-radar-flat.png", "base-empty.png", "primitives.png"}) {
        EXPECT_NE(out.find(f), std::string::npos) << f;
        const QImage img(QString::fromStdString((tmp.path() / "gallery" / f).string()));
        EXPECT_FALSE(img.isNull()) << f;
    }
    const QImage bar(QString::fromStdString((tmp.path() / "gallery" / "sales-bar-flat.png").string()));
    EXPECT_EQ(bar.size(), QSize(480, 300));
    // Three invoices: three blue bars on the flat chart, one for each slot.
    int blueRows = 0;
    // Walks down one column a quarter of the way in from the left, where it crosses the horizontal
    // bars. The limits on all three channels keep walls, grid and text from counting as blue, and
    // more than 30 rows cannot come from a thin line.
    for (int y = 0; y < bar.height(); ++y) {
        const QRgb p = bar.pixel(bar.width() / 4, y);
        if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60) ++blueRows;
    }
    EXPECT_GT(blueRows, 30);
}

}  // namespace
}  // namespace qv::ui
