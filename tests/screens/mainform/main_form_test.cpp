/*
 * Drives the main window through its menus, its close handling and its custom window messages,
 * with no real program started and no real dialog shown. A fixture supplies a temporary directory
 * with an INI file, a settings object, a fake program runner and a host that records message boxes
 * and file dialogs. Each test builds a form over these, triggers an action or sends an event, then
 * checks what the runner, host, settings or INI file received. The form works on the fixture's own
 * settings and runner, so tests can change them after the form exists and still see an effect.
 */
#include "screens/mainform/main_form.h"

#include "core/startup/run_time_settings.h"
#include "platform/qt/window_registry.h"
#include "screens/mainform/about_form.h"
#include "screens/programstart/program_runner.h"
#include "tests/platform/qt/qt_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using platform::MsgResult;

// Records calls instead of launching anything. The "old:" and "new:" prefixes let one vector prove
// both which route the form chose and in what order. The programs vector is input: a test fills it
// to decide what running() reports.
class FakeRunner final : public ui::ProgramRunner {
public:
    void RunOldPrg(const std::string& f) override { started.push_back("old:" + f); }
    void RunNewPrg(const std::string& f) override { started.push_back("new:" + f); }
    std::vector<ui::RunningProgram> running() const override { return programs; }
    void freeAll() override { ++freed; }
    void restore(const void* id) override { restored.push_back(id); }
    std::vector<std::string> started;
    std::vector<const void*> restored;
    std::vector<ui::RunningProgram> programs;
    int freed = 0;
};

class MainFormTest : public ::testing::Test {
protected:
    MainFormTest() : scoped_(host) {
        // The QApplication has to exist before any widget is constructed, so this precedes every
        // makeForm call.
        qtApp();
        settings.DfltPath = dir.path().string() + "/";
        settings.IniPath = settings.DfltPath;
        ini = dir.write("QELPRO7.INI", "[Setup]\nDfltRunPrg=ORDERS\n");
    }
    std::unique_ptr<ui::TForm1> makeForm() { return std::make_unique<ui::TForm1>(settings, runner, ini); }

    // Separators are dropped here but still count in actions(), so a position in this list need
    // not match an index into the menu's actions.
    static QStringList captions(QMenu* menu) {
        QStringList out;
        for (auto* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }

    TempDir dir;
    std::filesystem::path ini;
    RecordingHost host;
    core::RunTimeSettings settings;
    FakeRunner runner;

private:
    // Declared after host so that it is constructed once host exists and destroyed while host is
    // still alive.
    platform::ScopedHost scoped_;
};

TEST_F(MainFormTest, MenusHaveTheSystemsItems) {
    auto form = makeForm();
    EXPECT_EQ(captions(form->fileMenu()),
              (QStringList{"&Run Program", "Run Prgs Active", "Reopen", "File Mgr In Use", "E&xit"}));
    EXPECT_EQ(captions(form->viewMenu()),
              (QStringList{"A - 640 x 480 small", "B - 1024 x 768 medium", "C - 1280 x 1024 large"}));
    EXPECT_EQ(captions(form->helpMenu()), QStringList{"&About"});
    EXPECT_EQ(captions(form->reopenMenu()), (QStringList{"&Clear MRU List", "&Remove Obsolete"}));
    EXPECT_FALSE(form->runningMenu()->isEnabled());  // nothing running

    // Only the addresses matter: they give two distinct ids to look for in runner.restored.
    const int orders = 0, stock = 0;
    runner.programs = {{"ORDERS.RWN", false, &orders}, {"STOCK.RUN", true, &stock}};
    // Stands in for opening the menu, after which the form must reflect the runner's current
    // programs.
    emit form->fileMenu()->aboutToShow();
    EXPECT_TRUE(form->runningMenu()->isEnabled());
    EXPECT_EQ(captions(form->runningMenu()), (QStringList{"ORDERS.RWN", "STOCK.RUN"}));
    // Picking a running program asks the runner to bring that one forward.
    form->runningMenu()->actions().at(1)->trigger();
    EXPECT_EQ(runner.restored, std::vector<const void*>{&stock});

    form->fileMgrAction()->trigger();
    EXPECT_TRUE(settings.FileMgrInUse);
    EXPECT_EQ(form->windowTitle(), "Velmor QEL Vantage 7i");
}

TEST_F(MainFormTest, AboutBoxOpensModally) {
    auto form = makeForm();
    form->show();
    QString seen;
    // Queued before the trigger because a modal dialog blocks in its own event loop, and the timer
    // fires inside that loop. Closing the dialog there lets trigger() return. If no modal opens,
    // seen stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        if (auto* w = QApplication::activeModalWidget()) {
            seen = w->objectName();
            w->close();
        }
    });
    form->helpMenu()->actions().front()->trigger();
    EXPECT_EQ(seen, "AboutForm");
}

TEST_F(MainFormTest, ClosingWithLegacyProgramsRunningAsksOnce) {
    settings.ShowLegacyWarning = true;
    // Two old-style programs and one new-style: a close attempt must produce one question, not one
    // per legacy program.
    runner.programs = {{"A.RUN", true}, {"B.RUN", true}, {"C.RWN", false}};
    auto form = makeForm();
    form->show();

    host.scriptAnswer(MsgResult::No);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(runner.freed, 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "You are running one or more legacy programs, continue closing?");
    EXPECT_EQ(host.boxes[0].caption, "Legacy warning");
    EXPECT_EQ(host.boxes[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(host.boxes[0].topmost);

    // Refusing earlier must not be remembered: the second attempt asks again, bringing the total
    // to two boxes, and only now are the programs freed.
    host.scriptAnswer(MsgResult::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(runner.freed, 1);
}

TEST_F(MainFormTest, ClosingAsksOnlyWhenTheSettingSaysAndOldStyleProgramsRun) {
    struct Case {
        bool warning;
        bool oldStyle;
        bool asks;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        // Host and runner outlive each iteration, so their records are reset to make the counts
        // below belong to one case.
        host.boxes.clear();
        runner.freed = 0;
        settings.ShowLegacyWarning = c.warning;
        runner.programs = {{"P", c.oldStyle}};
        auto form = makeForm();
        form->show();
        // No answer is scripted, so in the asking case this also relies on the host's unscripted
        // reply letting the close go on.
        EXPECT_TRUE(form->close());
        EXPECT_EQ(host.boxes.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(runner.freed, 1);
    }
}

TEST_F(MainFormTest, OtherRunTimesCanRefuseTheClose) {
    auto form = makeForm();
    form->show();
    form->setCloseOtherRuntimes([] { return false; });
    EXPECT_FALSE(form->close());
    // The other run times are consulted before anything is freed, so a refusal leaves the running
    // programs untouched.
    EXPECT_EQ(runner.freed, 0);
}

TEST_F(MainFormTest, RunProgramTriesTheOtherExtensionAndRemembersTheFile) {
    // Only the .run file exists while the dialog returns orders.rwn. The form must fall back to
    // the other extension, upper-case the file name but not the directory, and choose the old
    // runner from the extension found, giving "old:" plus sub/ORDERS.RUN.
    dir.write("sub/orders.run", "x");
    auto form = makeForm();
    host.scriptFile((dir.path() / "sub/orders.rwn").string());
    form->fileMenu()->actions().front()->trigger();
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].caption, "Find QEL Program");
    EXPECT_EQ(host.dialogs[0].filter, "QEL 7i Run Programs (RWN)|*.RWN|QEL 5.1 Run Programs (RUN)|*.RUN");
    EXPECT_EQ(host.dialogs[0].initialDirectory, settings.DfltPath);
    const std::string found = (dir.path() / "sub/ORDERS.RUN").string();
    ASSERT_EQ(runner.started, std::vector<std::string>{"old:" + found});
    EXPECT_EQ(form->recentFiles().names(), std::vector<std::string>{found});
    EXPECT_NE(readFile(ini).find("[Run File History]"), std::string::npos);
    EXPECT_NE(readFile(ini).find("DfltRunPrg=ORDERS"), std::string::npos);  // the rest is kept

    // A later form reads the list back, and a click on it runs the file again.
    auto again = makeForm();
    ASSERT_FALSE(again->reopenMenu()->actions().empty());
    // The remembered file comes ahead of the menu's fixed commands, so the first action is the one
    // that reruns it.
    again->reopenMenu()->actions().front()->trigger();
    EXPECT_EQ(runner.started.size(), 2u);
}

TEST_F(MainFormTest, RunProgramWarnsAboutAMissingFileByTheNameChosen) {
    auto form = makeForm();
    const std::string chosen = (dir.path() / "nothere.rwn").string();
    host.scriptFile(chosen);
    form->RunProgram();
    EXPECT_TRUE(runner.started.empty());
    ASSERT_EQ(host.boxes.size(), 1u);
    // The message quotes the path as chosen, not the alternative extension or an upper-cased name.
    EXPECT_EQ(host.boxes[0].text, "The file " + chosen + " does not exist.");
    EXPECT_TRUE(form->recentFiles().names().empty());

    host.scriptFile(std::nullopt);  // cancelled
    form->RunProgram();
    // Still the one box from the missing file: cancelling adds no warning.
    EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(MainFormTest, Message3025RunsTheDefaultProgramByItsExtension) {
    auto form = makeForm();
    const auto send = [&](std::uint32_t message) {
        platform::WindowMessageEvent event({form->handle(), message, 0, 0});
        // sendEvent delivers synchronously and takes no ownership, so a stack event is fine and
        // results can be checked at once.
        QCoreApplication::sendEvent(form.get(), &event);
    };
    // Three sends give two starts: a name without extension goes to the new runner, .RUN goes to
    // the old one, and an empty name starts nothing.
    settings.DfltRunPrg = "ORDERS";
    send(ui::kRunDfltPrg);
    settings.DfltRunPrg = "LEGACY.RUN";
    send(ui::kRunDfltPrg);
    settings.DfltRunPrg.clear();
    send(ui::kRunDfltPrg);
    EXPECT_EQ(runner.started, (std::vector<std::string>{"new:ORDERS", "old:LEGACY.RUN"}));
    EXPECT_EQ(platform::windowRegistry().find(form->handle()), form.get());

    form->show();
    send(ui::kExitAll);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, ViewSizeIsWrittenAndCheckedWhenTheMenuOpens) {
    auto form = makeForm();
    // Index 1 is the medium size, which must write text size 16 and row height 18 to the INI file.
    form->viewMenu()->actions()[1]->trigger();
    const std::string text = readFile(ini);
    EXPECT_NE(text.find("Font Size Text=16"), std::string::npos);
    EXPECT_NE(text.find("Row Pixels=18"), std::string::npos);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "If you have changed the view size for the application box you will have to exit the program and "
              "restart before it takes effect.");
    // The check marks are examined after this signal, as they would be when a user opens the menu.
    emit form->viewMenu()->aboutToShow();
    EXPECT_FALSE(form->viewMenu()->actions()[0]->isChecked());
    EXPECT_TRUE(form->viewMenu()->actions()[1]->isChecked());
}

}  // namespace
}  // namespace qv::test
