#pragma once
// The developer started as qelpro7 starts it, on a copy of the example application, with a
// recording host.

#include "developer/gui/main_form.h"
#include "platform/host.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qv::test {

namespace fs = std::filesystem;

inline QStringList column0(QTableWidget* g) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, 0) ? g->item(r, 0)->text() : QString());
    return out;
}

// Runs `fn` on the next modal dialog once it is the active window (keys go to its focus then);
// a watch that saw none stops with its scope.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget&)> fn) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, fn] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || !modal->isActiveWindow()) return;
            timer_.stop();
            fn(*modal);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// The tool bar's Open button dropped down as a person does: its entries as offered, then Down
// pressed `downs` times and Return.
inline std::vector<std::string> chooseFromOpenDropDown(ui::dev::TForm1& form, int downs) {
    QToolButton* open = nullptr;
    for (auto* b : form.findChildren<QToolButton*>())
        if (b->text() == "Open") open = b;
    if (!open) {
        ADD_FAILURE() << "no Open button";
        return {};
    }
    EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);
    std::vector<std::string> offered;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) offered.push_back(a->text().toStdString());
        for (int i = 0; i < downs; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    open->showMenu();
    return offered;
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
