#pragma once
// The developer started as qelpro7 starts it, on a copy of the example application, with a
// recording host.

#include "developer/gui/main_form.h"
#include "platform/host.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <QStringList>
#include <QTableWidget>

#include <filesystem>
#include <gtest/gtest.h>

namespace qv::test {

namespace fs = std::filesystem;

inline QStringList column0(QTableWidget* g) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, 0) ? g->item(r, 0)->text() : QString());
    return out;
}

class DeveloperTest : public ::testing::Test {
protected:
    DeveloperTest() : scoped_(host) {
        fixedGuiApp();
        cwd_ = fs::current_path();
        app = dir.path() / "app";
        fs::copy(QV_DEMO_APP_DIR, app, fs::copy_options::recursive);
        fs::remove(app / "DEMO.RUN");   // compiled again below; DEMO chains to the SUMMARY.RUN the build made
        exeDir = (dir.path() / "bin").string();
        fs::create_directories(exeDir);
        registry = dir.path() / "registry.ini";
    }
    ~DeveloperTest() override { fs::current_path(cwd_); }

    ui::dev::DeveloperApp start(std::vector<std::string> args) { return ui::dev::startDeveloper(args, exeDir, registry); }

    TempDir dir;
    RecordingHost host;
    fs::path app;
    std::string exeDir;
    fs::path registry;

private:
    fs::path cwd_;
    platform::ScopedHost scoped_;
};

}  // namespace qv::test
