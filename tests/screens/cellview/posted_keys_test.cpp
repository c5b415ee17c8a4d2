// A compiled old-style program run through the production wiring with the Qt view offscreen,
// the user's steps posted as real Qt events while it waits.
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "core/startup/startup_pieces.h"
#include "core/startup/startup_plan.h"
#include "platform/qt/qt_host.h"
#include "screens/cellview/base_form_view.h"
#include "screens/programstart/program_runner.h"
#include "screens/oldstyle/cell_screen_services.h"
#include "screens/oldstyle/list_commands.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"
#include "screens/programstart/start_up_wiring.h"
#include "tests/apps/runtime/installation.h"
#include "tests/screens/oldstyle/screen_fixture.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/keyed_client.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QKeyEvent>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>

namespace qv::ui::cellview {
namespace {

namespace fs = std::filesystem;

// One step of the user: a key (with the text it types) or the close button.
struct UserStep {
    int key = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text{};
    bool close = false;
    QString answer{};   // a question is up: click its button of this caption
};
UserStep typed(char c) {
    if (c >= '0' && c <= '9') return {Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c))};
    if (c >= 'A' && c <= 'Z') return {Qt::Key_A + (c - 'A'), Qt::ShiftModifier, QString(QChar(c))};
    return {Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c))};
}
UserStep key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { return {k, m, {}}; }
std::deque<UserStep> typing(const std::string& text) {
    std::deque<UserStep> steps;
    for (char c : text) steps.push_back(typed(c));
    return steps;
}
std::deque<UserStep> operator+(std::deque<UserStep> a, const std::deque<UserStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Observed {
    bool viewVisibleAfterClose = false;
    QStringList controlTexts;   // the field controls' texts when the program ended
    QStringList boxButtons;     // the question's buttons, the default one marked with '*'
    bool watchdogFired = false;
};

Observed* observing = nullptr;

// Runs the program with the steps posted one at a time, each once the program waits in an
// ENTER; a watchdog ends a program that would wait for ever.
Observed runWithPostedKeys(const test::Installation& inst, const std::string& runFile, std::deque<UserStep> steps) {
    Observed seen;
    platform::QtHost qtHost;
    platform::ScopedHost scopedHost{qtHost};
    const fs::path cwd = fs::current_path();
    const core::RunTimeSettings saved = core::runTimeSettings();
    for (const auto& [k, v] : inst.environment()) ::setenv(k.c_str(), v.c_str(), 1);
    installProgramStart();
    {
        std::string exe = "qv7runtime", arg = inst.dir().string();
        char* argv[] = {exe.data(), arg.data(), nullptr};
        core::StartUpPlan plan(core::processStartUpInput(2, argv), core::runTimeSettings(), core::startUpPieces());
        EXPECT_FALSE(plan.run().ended);
    }
    // Counts the key presses that reach the application (ahead of the run time's key filter).
    struct Counter final : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++count;
            return false;
        }
    } delivered;
    int posted = 0;
    bool counting = false;
    QTimer feeder;
    feeder.setInterval(5);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        core::TPrgData* prg = core::PrgData;
        BaseFormView* view = baseFormView();
        if (!prg || !view || steps.empty()) return;
        if (!counting) {
            // Installed after the view's key filter, so it sees each key first.
            qApp->installEventFilter(&delivered);
            counting = true;
        }
        // One step at a time: the last key has reached the program and the entry has seen it.
        if (delivered.count < posted || prg->EnterExit || prg->TrapWaiting) return;
        if (steps.front().answer.isEmpty() && !oldstyle::inputState(*prg).edit.active) return;
        if (!steps.empty() && !steps.front().answer.isEmpty()) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            const QString want = steps.front().answer;
            steps.pop_front();
            QAbstractButton* click = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                seen.boxButtons << b->text() + (b == box->defaultButton() ? "*" : "");
                if (b->text() == want) click = b;
            }
            if (click) click->click();
            return;
        }
        const UserStep s = steps.front();
        steps.pop_front();
        if (s.close) {
            view->close();
            seen.viewVisibleAfterClose = view->isVisible();
            return;
        }
        ++posted;
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, s.key, s.mods, s.text));
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyRelease, s.key, s.mods, s.text));
    });
    feeder.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        seen.watchdogFired = true;
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        if (core::PrgData) core::PrgData->QuitPrg = true;
    });
    watchdog.start(60000);
    observing = &seen;
    oldstyle::setProgramScreenEndingObserver([] {
        if (BaseFormView* view = baseFormView()) {
            view->sync();
            for (QLineEdit* e : view->findChildren<QLineEdit*>()) observing->controlTexts << e->text().trimmed();
        }
    });
    programRunner().RunOldPrg(runFile);
    oldstyle::setProgramScreenEndingObserver(nullptr);
    feeder.stop();
    watchdog.stop();
    qApp->removeEventFilter(&delivered);
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps were never taken";
    closeProgramStart();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core::runTimeSettings() = saved;
    core::PrgData = nullptr;
    core::TerminateApp = false;
    fs::current_path(cwd);
    return seen;
}

// ASK with the program's captions: our own box shows them on its two buttons, the second
// the default with DFLT false, and the answer is the button clicked.
TEST(PostedKeys, AskShowsTheProgramsButtonCaptions) {
    test::fixedGuiApp();
    test::Installation inst;
    const auto compiled = inst.compile("GUIASK", R"(DEFINE R TYPE A SIZE 4
TRACE START "GUIASK.LOG"
ASK "Save the order?" LEFTBUTTON "Keep" RIGHTBUTTON "Drop" DFLT (1 = 2)
R = "drop"
IF ASK()
R = "keep"
ENDIF
TRACE WRITE R
TRACE STOP
QUIT
)");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;
    UserStep answer;
    answer.answer = "Drop";
    const Observed seen = runWithPostedKeys(inst, "GUIASK.RUN", {answer});
    EXPECT_FALSE(seen.watchdogFired);
    EXPECT_EQ(seen.boxButtons, (QStringList{"Keep", "Drop*"}));
    EXPECT_EQ(inst.logLines("GUIASK.LOG"), std::vector<std::string>{"drop"});
}

const std::string kEntryScreen = "\\S CUST\n-\nName:\nQty :\n\\FIELDS\n" + test::screenFieldLine("NAME", 7, 1) + "\n" +
                                 test::screenFieldLine("QTY", 7, 2) + "\n\\\\\n";

// Keys typed on the base form go into the field being entered, Enter moves to the next
// ENTER, Up goes back to the one before (its text selected, End keeps it), and both values
// reach the program.
TEST(PostedKeys, EnterTakesTypedFieldsInOrder) {
    test::fixedGuiApp();
    test::Installation inst;
    const auto compiled = inst.compile("GUIENTER", "DEFINE NAME TYPE A SIZE 8\nDEFINE QTY TYPE N SIZE 6 DEC 0\n"
                                                   "TRACE START \"GUIENTER.LOG\"\nMOUNT CUST TYPE S\n"
                                                   "ENTER NAME\nENTER QTY\nTRACE WRITE NAME\nTRACE WRITE QTY\n"
                                                   "TRACE STOP\nQUIT\n" + kEntryScreen);
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;
    const Observed seen = runWithPostedKeys(
        inst, "GUIENTER.RUN",
        typing("Jo") + std::deque<UserStep>{key(Qt::Key_Return)} + typing("4") + std::deque<UserStep>{key(Qt::Key_Up), key(Qt::Key_End)} +
            typing("nes") + std::deque<UserStep>{key(Qt::Key_Return)} + typing("42") +
            std::deque<UserStep>{key(Qt::Key_Return)});
    EXPECT_FALSE(seen.watchdogFired);
    EXPECT_EQ(inst.logLines("GUIENTER.LOG"), (std::vector<std::string>{"Jones", "42"}));
}

// Ctrl+V pastes the clipboard into the field; a paste the mask refuses is not taken at all.
TEST(PostedKeys, PasteKeepsToTheMask) {
    test::fixedGuiApp();
    test::Installation inst;
    const auto compiled = inst.compile("GUIPASTE", "DEFINE NAME TYPE A SIZE 8\nDEFINE QTY TYPE N SIZE 6 DEC 0\n"
                                                   "TRACE START \"GUIPASTE.LOG\"\nMOUNT CUST TYPE S\nNAME = \"9\"\n"
                                                   "ENTER NAME MASK \"0123456789-\"\n"
                                                   "TRACE WRITE NAME\nTRACE STOP\nQUIT\n" + kEntryScreen);
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;
    for (const auto& [clip, name] : {std::pair{"12-34", "12-34"}, std::pair{"1x2", "9"}}) {
        QGuiApplication::clipboard()->setText(clip);
        const Observed seen =
            runWithPostedKeys(inst, "GUIPASTE.RUN", {key(Qt::Key_V, Qt::ControlModifier), key(Qt::Key_Return)});
        EXPECT_FALSE(seen.watchdogFired) << clip;
        EXPECT_EQ(inst.logLines("GUIPASTE.LOG"), (std::vector<std::string>{name})) << clip;
    }
}

UserStep closeButton() {
    UserStep s;
    s.close = true;
    return s;
}

struct CloseCase {
    const char* name;
    std::string traps;
    std::vector<std::string> log;
};
// Names the case (not its bytes) in the listed test names.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class PostedClose : public ::testing::TestWithParam<CloseCase> {};

// The close button never closes an old-style program's base form: with the ESC trap set
// during an entry its routine runs, otherwise nothing happens and the entry goes on.
TEST_P(PostedClose, TheBaseFormStaysAndTheEscTrapRuns) {
    const CloseCase& c = GetParam();
    test::fixedGuiApp();
    test::Installation inst;
    const auto compiled = inst.compile(
        "GUICLOSE", "DEFINE NAME TYPE A SIZE 8\nDEFINE QTY TYPE N SIZE 6 DEC 0\nTRACE START \"GUICLOSE.LOG\"\n" + c.traps +
                        "MOUNT CUST TYPE S\nENTER NAME\nTRACE WRITE NAME\nGOTO DONE\nOUT:\nTRACE WRITE \"trap\"\n"
                        "DONE:\nTRACE STOP\nQUIT\n" + kEntryScreen);
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;
    // The entry still waits after a close the form refused; a trap ended it.
    std::deque<UserStep> steps = typing("ab") + std::deque<UserStep>{closeButton()};
    if (c.log.front() != "trap") steps = steps + typing("c") + std::deque<UserStep>{key(Qt::Key_Return)};
    const Observed seen = runWithPostedKeys(inst, "GUICLOSE.RUN", steps);
    EXPECT_FALSE(seen.watchdogFired);
    EXPECT_TRUE(seen.viewVisibleAfterClose);
    EXPECT_EQ(inst.logLines("GUICLOSE.LOG"), c.log);
}

INSTANTIATE_TEST_SUITE_P(BaseForm, PostedClose, ::testing::Values(
    CloseCase{"NoTraps", "", {"abc"}},
    CloseCase{"EscTrap", "TRAP ESC GOTO OUT\n", {"trap"}},
    // INT counts only outside an entry.
    CloseCase{"IntTrapOnly", "TRAP INT GOTO OUT\n", {"abc"}},
    CloseCase{"EscIgnored", "TRAP ESC IGNR\n", {"abc"}}
), [](const auto& info) { return std::string(info.param.name); });


// With the lock trap ignored, a record another process holds locked shows the lock message in
// the bottom window (boxed, its bottom row the screen's second-to-last) while the program
// retries; once the other process lets go, the find goes on and reads the record.
TEST(PostedKeys, ALockedRecordShowsTheLockMessageAtTheBottomWhileItRetries) {
    test::fixedGuiApp();
    test::Installation inst({"MultiUser=1", "[FileManager]", "MU Num Retries=1", "MU Retry Delay=0"});
    inst.describe(test::Installation::exampleFiles());
    const auto load = inst.compileAndRun("LOAD", "DEFINE HC TYPE R\nOPENV \"CUSTOMER\" FNUM HC\nCUSTNO = \"C001\"\n"
                                                 "CUSTNAME = \"Held elsewhere\"\nSAVE @HC NOCNF\nQUIT\n");
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const auto compiled = inst.compile("LOCKED", "DEFINE HC TYPE R\nTRACE START \"LOCKED.LOG\"\nTRAP RLCK IGNR\n"
                                                 "WINDOW AT 1,1 LEN 5 WDT 30\nOPENV \"CUSTOMER\" LOCK R FNUM HC\n"
                                                 "FINDV M FNUM HC KEY CUSTKEY VAL \"C001\"\nTRACE WRITE CUSTNAME\n"
                                                 "TRACE STOP\nQUIT\n");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;
    test::KeyedLockHolder holder(inst.path("CUSTOMER.B01"), "C001", 0x57);
    ASSERT_TRUE(holder.holds());
    const std::string message = "The record or file CUSTOMER is locked by another user.";
    std::vector<std::string> seen;   // the screen's rows while the message showed
    bool goneAfterRelease = false, seenAfterRelease = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        std::vector<std::string> rows;
        for (const std::string& l : oldstyle::screenDump()) {
            if (l == "#colours") break;
            rows.push_back(l);
        }
        const bool showing = std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(message) != std::string::npos; });
        if (!showing) {
            goneAfterRelease = !seen.empty();
            return;
        }
        // Shown again once it had gone: the program asked again after the lock was free.
        if (goneAfterRelease) seenAfterRelease = true;
        if (!seen.empty()) return;
        seen = rows;
        holder.release();
    });
    watcher.start();
    const Observed run = runWithPostedKeys(inst, "LOCKED.RUN", {});
    watcher.stop();
    EXPECT_FALSE(run.watchdogFired);
    ASSERT_FALSE(seen.empty()) << "the lock message never showed";
    EXPECT_FALSE(seenAfterRelease);
    std::size_t at = 0;
    while (at < seen.size() && seen[at].find(message) == std::string::npos) ++at;
    // The box's last row is the screen's second-to-last.
    ASSERT_EQ(at + 3, seen.size()) << "the message sits above the box's bottom row";
    const std::size_t col = seen[at].find(message);
    ASSERT_GE(col, 3u);
    EXPECT_EQ(seen[at].substr(col - 3, 3), "\u2502") << seen[at];
    EXPECT_NE(seen[at - 1].find("\u250C"), std::string::npos) << seen[at - 1];
    EXPECT_NE(seen[at + 1].find("\u2514"), std::string::npos) << seen[at + 1];
    EXPECT_EQ(inst.logLines("LOCKED.LOG"), std::vector<std::string>{"Held elsewhere"});
}

// Where a part of a bar lies (an arrow, the track beyond the thumb) in the bar's style.
QRect barPart(const QScrollBar& b, QStyle::SubControl part) {
    QStyleOptionSlider o;
    o.initFrom(&b);
    o.orientation = b.orientation();
    o.minimum = b.minimum();
    o.maximum = b.maximum();
    o.sliderPosition = b.sliderPosition();
    o.sliderValue = b.value();
    o.singleStep = b.singleStep();
    o.pageStep = b.pageStep();
    o.subControls = QStyle::SC_All;
    return b.style()->subControlRect(QStyle::CC_ScrollBar, &o, part, &b);
}

// The record list's bars on the windowed screen take the mouse: the horizontal bar's right
// arrow shifts the lines by a column, the vertical track below the thumb pages down, and
// Enter then chooses the selected (last) record.
TEST(PostedMouse, TheListsBarsShiftAndPageTheList) {
    test::fixedGuiApp();
    test::Installation inst;
    inst.describe(test::Installation::exampleFiles());
    std::string source = "DEFINE H TYPE R\nTRACE START \"GUILIST.LOG\"\nOPENV \"CUSTOMER\" FNUM H\n";
    for (const auto& [no, name] : {std::pair{"C001", "ALICE"}, {"C002", "BOB"}, {"C003", "CHARLIE"}, {"C004", "DORA"},
                                   {"C005", "EVE"}})
        source += std::string("CUSTNO = \"") + no + "\"\nCUSTNAME = \"" + name + "\"\nSAVE @H NOCNF\n";
    source += "CLR @H\nWINDOW AT 1,1 LEN 5 WDT 12\nLISTF CUSTNO, CUSTNAME FILE @H KEY CUSTKEY CBF \" \"\n"
              "TRACE WRITE CUSTNAME\nTRACE STOP\nQUIT\n";
    const auto compiled = inst.compile("GUILIST", source);
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;
    std::vector<std::string> firstRows;   // the first row at each step
    int stage = 0;
    QTimer mouse;
    mouse.setInterval(5);
    QObject::connect(&mouse, &QTimer::timeout, [&] {
        BaseFormView* view = baseFormView();
        core::TPrgData* prg = core::PrgData;
        if (!view || !prg || !oldstyle::listRunning() || !oldstyle::inputState(*prg).scrollActions.empty()) return;
        view->sync();
        auto* vert = view->findChild<QScrollBar*>("listVertBar");
        auto* horz = view->findChild<QScrollBar*>("listHorzBar");
        if (!vert || !horz || !vert->isVisible() || !horz->isVisible()) return;
        const std::vector<std::string> dump = oldstyle::screenDump();
        const std::string row = dump.empty() ? std::string() : dump.front();
        if (!firstRows.empty() && row == firstRows.back()) return;   // the last click not shown yet
        firstRows.push_back(row);
        if (stage == 0) {
            QTest::mouseClick(horz, Qt::LeftButton, {}, barPart(*horz, QStyle::SC_ScrollBarAddLine).center());
        } else if (stage == 1) {
            QTest::mouseClick(vert, Qt::LeftButton, {}, barPart(*vert, QStyle::SC_ScrollBarAddPage).center());
        } else if (stage == 2) {
            QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        }
        ++stage;
    });
    mouse.start();
    const Observed seen = runWithPostedKeys(inst, "GUILIST.RUN", {});
    mouse.stop();
    EXPECT_FALSE(seen.watchdogFired);
    EXPECT_EQ(firstRows, (std::vector<std::string>{"C001     AL▲", "001     ALI▲", "004     DOR▲"}));
    EXPECT_EQ(inst.logLines("GUILIST.LOG"), std::vector<std::string>{"EVE"});
}

// A memory list's vertical thumb dragged to the bar's end shows the list from the last
// element on release; Enter chooses it.
TEST(PostedMouse, TheMemoryListsThumbDraggedShowsTheListFromThatElement) {
    test::fixedGuiApp();
    test::Installation inst;
    const auto compiled = inst.compile("GUIDRAG", "DEFINE NM TYPE A SIZE 8 ARRAY 14\nDEFINE C, A, I TYPE I\n"
                                                  "TRACE START \"GUIDRAG.LOG\"\nFOR (I; 1; 12; 1)\nNM[I] = \"n\" + I\nNEXT\n"
                                                  "A = 12\nWINDOW AT 1,1 LEN 4 WDT 20\nLISTM NM CNTR C ACTV A\n"
                                                  "TRACE WRITE C\nTRACE STOP\nQUIT\n");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err << compiled.out;
    std::string before, firstRow;
    int stage = 0;
    QTimer mouse;
    mouse.setInterval(5);
    QObject::connect(&mouse, &QTimer::timeout, [&] {
        BaseFormView* view = baseFormView();
        core::TPrgData* prg = core::PrgData;
        if (!view || !prg || !oldstyle::listRunning() || !oldstyle::inputState(*prg).scrollActions.empty()) return;
        view->sync();
        auto* vert = view->findChild<QScrollBar*>("listVertBar");
        if (!vert || !vert->isVisible()) return;
        const std::vector<std::string> dump = oldstyle::screenDump();
        const std::string row = dump.empty() ? std::string() : dump.front();
        if (stage == 0) {
            before = row;
            const QRect thumb = barPart(*vert, QStyle::SC_ScrollBarSlider);
            const QRect end = barPart(*vert, QStyle::SC_ScrollBarAddPage);
            QTest::mousePress(vert, Qt::LeftButton, {}, thumb.center());
            QTest::mouseMove(vert, QPoint(thumb.center().x(), end.bottom()));
            QTest::mouseRelease(vert, Qt::LeftButton, {}, QPoint(thumb.center().x(), end.bottom()));
            stage = 1;
        } else if (stage == 1) {
            if (row == before) return;
            firstRow = row;
            QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
            stage = 2;
        }
    });
    mouse.start();
    const Observed seen = runWithPostedKeys(inst, "GUIDRAG.RUN", {});
    mouse.stop();
    EXPECT_FALSE(seen.watchdogFired);
    EXPECT_EQ(before.substr(0, 6), "n    1") << before;
    EXPECT_EQ(firstRow.substr(0, 6), "n   12") << firstRow;
    EXPECT_EQ(inst.logLines("GUIDRAG.LOG"), std::vector<std::string>{"12"});
}

}  // namespace
}  // namespace qv::ui::cellview
