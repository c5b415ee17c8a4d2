/*
 * Drives the launcher's form without a user: tests type a directory, click buttons or trigger menu
 * entries, and then look at what came out. Programs are not started, because a recording host
 * keeps each request with its program and arguments. Settings go to a registry file below a
 * temporary directory, which the tests open again to see what was saved. The fixture prepares the
 * host and the environment first, so the form has to be created inside the test.
 */
#include "launcher/devloc/dev_location.h"
#include "launcher/gui/execute_form.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cstdlib>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using ui::launcher::LaunchButton;
using ui::launcher::TExecute;
namespace devloc = ui::devloc;

class LauncherTest : public ::testing::Test {
protected:
    // The application object must exist before applicationDirPath is asked for. XDG_CONFIG_HOME
    // has to be set before a form is started, or the launcher would work on the settings of
    // whoever runs the tests.
    LauncherTest() : scoped_(host) {
        fixedGuiApp();
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        setenv("VISUAL", "/usr/bin/vi -R", 1);
        launcherDir = QCoreApplication::applicationDirPath().toStdString() + "/";
    }
    ~LauncherTest() override { unsetenv("VISUAL"); }

    platform::RegistryStore registry() const {
        // Opens the file again on each call, so a test sees what the launcher has written to disk
        // and not what it holds in memory. The result is dereferenced unchecked, so the file must
        // be one that can be opened.
        return std::move(*platform::RegistryStore::openFile(dir.path() / "config" / "qelpro7" / "registry.ini"));
    }

    TempDir dir;
    RecordingHost host;
    std::string launcherDir;

private:
    // Declared after host, so it is destroyed first and the host is still there when it is
    // uninstalled.
    platform::ScopedHost scoped_;
};

TEST_F(LauncherTest, ButtonsStartTheirProgramsWithArgumentVectors) {
    // The blanks in both names check that a directory is passed as one argument and is not split.
    const auto work = dir.path() / "My Apps" / "Order Book";
    dir.write("My Apps/Order Book/QELPRO7.INI", "[Setup]\n");
    dir.write("My Apps/Order Book/qv7runtime", "");
    auto form = ui::launcher::startLauncher();
    form->directoryEdit()->setText(QString::fromStdString(work.string()));   // typed without a separator
    const std::string d = work.string() + "/";
    struct Case {
        LaunchButton button;
        std::string program;
        std::vector<std::string> arguments;
    };
    // The forced runtime is the one in the chosen directory, while the other programs come from
    // the launcher's own directory. For the settings file, VISUAL is split at the blank: "vi"
    // becomes the program and "-R" its first argument.
    const std::vector<Case> cases = {
        {LaunchButton::Developer, launcherDir + "qelpro7", {d}},
        {LaunchButton::RuntimeForced, d + "qv7runtime", {d}},
        {LaunchButton::RuntimeNotForced, launcherDir + "qv7runtime", {d}},
        {LaunchButton::Setup, launcherDir + "qv7setup", {d}},
        {LaunchButton::ViewIni, "/usr/bin/vi", {"-R", d + "QELPRO7.INI"}},
    };
    for (const auto& c : cases) {
        // Emptied before each click, so that the count of one below belongs to this button alone.
        host.processes.clear();
        form->button(c.button)->click();
        ASSERT_EQ(host.processes.size(), 1u);
        EXPECT_EQ(host.processes[0].program, c.program);
        EXPECT_EQ(host.processes[0].arguments, c.arguments);
    }
    // The start buttons remember the directory as typed; View INI does not add it again.
    EXPECT_EQ(form->recentPaths(), std::vector<std::string>{work.string()});
    EXPECT_EQ(devloc::readPrevPaths(registry()), std::vector<std::string>{work.string()});
}

TEST_F(LauncherTest, ButtonsFollowTheSettingsFileInAnyCase) {
    auto form = ui::launcher::startLauncher();
    for (const char* name : {"qelpro7.ini", "QELPRO7.INI", "QelPro7.Ini"}) {
        // A fresh directory for each spelling, so that a file from an earlier round cannot enable
        // the buttons.
        TempDir work;
        form->directoryEdit()->setText(QString::fromStdString(work.path().string()));
        for (auto b : {LaunchButton::Developer, LaunchButton::ViewIni}) EXPECT_FALSE(form->button(b)->isEnabled()) << name;
        work.write(name, "");
        // The separator makes this a different text. Setting the same text again would send no
        // textChanged signal, and the buttons would not look for the new file.
        form->directoryEdit()->setText(QString::fromStdString(work.path().string() + "/"));
        for (auto b : {LaunchButton::Developer, LaunchButton::RuntimeForced, LaunchButton::RuntimeNotForced,
                       LaunchButton::Setup, LaunchButton::ViewIni})
            EXPECT_TRUE(form->button(b)->isEnabled()) << name;
    }
}

TEST_F(LauncherTest, EmptyRegistryValueIsReplacedAndWrittenBack) {
    const auto cwd = std::filesystem::current_path();
    // With no directory stored yet, the launcher falls back to the current one, adds a separator
    // and saves it. The working directory belongs to the whole process, so it is put back before
    // the temporary directory goes away.
    std::filesystem::current_path(dir.path());
    auto form = ui::launcher::startLauncher();
    form->formActivate();
    std::filesystem::current_path(cwd);
    const std::string expected = dir.path().string() + "/";
    EXPECT_EQ(form->directoryEdit()->text().toStdString(), expected);
    EXPECT_EQ(devloc::readDevLocation(registry()), expected);
}

TEST_F(LauncherTest, MakeDefaultStoresTheDirectoryAsTypedAndActivationRestoresIt) {
    auto form = ui::launcher::startLauncher();
    const std::string typed = (dir.path() / "inst").string();
    form->directoryEdit()->setText(QString::fromStdString(typed));
    form->makeDefaultButton()->click();
    // The registry gets the text as it was typed, and the separator is added to the edit
    // afterwards. This is why a second click stores a different value.
    EXPECT_EQ(devloc::readDevLocation(registry()), typed);
    EXPECT_EQ(form->directoryEdit()->text().toStdString(), typed + "/");
    form->makeDefaultButton()->click();   // the edit's separator is stored now, and not doubled
    EXPECT_EQ(devloc::readDevLocation(registry()), typed + "/");
    EXPECT_EQ(form->directoryEdit()->text().toStdString(), typed + "/");

    form->directoryEdit()->setText("/somewhere/else");
    // Sent directly, so no visible window is needed, and handled before sendEvent returns.
    // Activation loads the stored default again, which discards the unsaved text.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
    EXPECT_EQ(form->directoryEdit()->text().toStdString(), typed + "/");
}

TEST_F(LauncherTest, RecentPathsMenuChoosesAndClears) {
    dir.write("a/qelpro7.ini", "");
    auto form = ui::launcher::startLauncher();
    // Two starts more than the list holds. The newest path comes first, so p33 leads, and 32
    // entries remain.
    for (int i = 0; i < 34; ++i) {
        form->directoryEdit()->setText(QString::fromStdString((dir.path() / ("p" + std::to_string(i))).string()));
        form->button(LaunchButton::Setup)->click();   // disabled buttons do not click
        // Called directly because the p directories have no settings file, which leaves the button
        // disabled; start still records the path.
        form->start(LaunchButton::Setup);
    }
    EXPECT_EQ(form->recentPaths().size(), 32u);
    EXPECT_EQ(form->recentPaths().front(), (dir.path() / "p33").string());
    auto actions = form->reuseMenu()->actions();
    ASSERT_GE(actions.size(), 2);
    actions[1]->trigger();   // choosing an entry does not remove it
    EXPECT_EQ(form->directoryEdit()->text().toStdString(), (dir.path() / "p32").string());
    EXPECT_EQ(form->recentPaths().size(), 32u);
    // The entry for clearing comes last, after the paths. It has to empty the list in memory and
    // the one in the registry, and it stays in the menu afterwards.
    actions.back()->trigger();   // "&Clear MRU List"
    EXPECT_EQ(form->reuseMenu()->actions().back()->text(), "&Clear MRU List");
    EXPECT_TRUE(form->recentPaths().empty());
    EXPECT_TRUE(devloc::readPrevPaths(registry()).empty());

    // A new launcher reads the list kept in the registry.
    form->directoryEdit()->setText("kept");
    form->start(LaunchButton::Developer);
    EXPECT_EQ(ui::launcher::startLauncher()->recentPaths(), std::vector<std::string>{"kept"});
}

TEST(DevLocation, TrailingSeparatorHelper) {
    // An empty text stays empty, since adding a separator would turn it into the root directory. A
    // backslash at the end counts as a separator too, but the one that gets added is a slash, even
    // for "C:\\APPS".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"C:\\APPS\\", "C:\\APPS\\"}, {"C:\\APPS", "C:\\APPS/"}, {"/my dir", "/my dir/"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(devloc::withTrailingSeparator(in), out) << in;
}

}  // namespace
}  // namespace qv::test
