// The Windows-style example run the way the run time runs it: the production wiring, the
// example as the build made it, its form loaded from .DFM or .DCY, shown offscreen, its start
// routine run, and its close in order.
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/startup/run_time_settings.h"
#include "core/startup/startup_pieces.h"
#include "core/startup/startup_plan.h"
#include "platform/files/whole_file.h"
#include "controls/widgets/navigator.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/qel_form.h"
#include "screens/programstart/program_runner.h"
#include "screens/programstart/start_up_wiring.h"
#include "tests/screens/forms/forms_fixture.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

class FormProgram : public ::testing::Test {
protected:
    void SetUp() override {
        test::formsApplication();
        cwd_ = fs::current_path();
        saved_ = core::runTimeSettings();
        fs::copy(QV_DEMO_APP_DIR, app(), fs::copy_options::recursive);
        installProgramStart();
    }
    void TearDown() override {
        closeProgramStart();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::runTimeSettings() = saved_;
        core::PrgData = nullptr;
        core::TerminateApp = false;
        fs::current_path(cwd_);
    }
    fs::path app() const { return dir.path() / "app"; }
    void startUp() {
        std::string exe = "qv7runtime", arg = app().string();
        char* argv[] = {exe.data(), arg.data(), nullptr};
        core::StartUpPlan plan(core::processStartUpInput(2, argv), core::runTimeSettings(), core::startUpPieces());
        const auto outcome = plan.run();
        ASSERT_FALSE(outcome.ended);
    }
    // A program of the example's code compiled with extra directives in front.
    void compileVariant(const std::string& name, const std::string& directives) {
        std::string src = platform::readWholeFile(app() / "CUSTWIN.SRC").value_or("");
        std::ofstream(app() / (name + ".SRC"), std::ios::binary) << directives << "\n" << src;
        ASSERT_EQ(test::runTool({QVCOMPILE_EXE, "--dict", "DICT", name + ".SRC"}, app()), 0);
    }
    std::string log() const { return platform::readWholeFile(app() / "CUSTWIN.LOG").value_or(""); }
    TQELForm* mainForm() const {
        core::TPrgData* prg = core::PrgData;
        return prg ? dynamic_cast<TQELForm*>(prg->WinForm) : nullptr;
    }
    // Closes the form as the user's close box does, and waits for the program to end.
    void closeByUser(TQELForm& form) {
        form.window()->close();
        EXPECT_TRUE(test::pumpUntil([] { return programRunner().running().empty(); }));
    }

    test::TempDir dir;
    test::RecordingHost host;
    platform::ScopedHost scoped{host};
    core::RunTimeSettings saved_;
    fs::path cwd_;
};

TEST_F(FormProgram, ExampleLoadsShowsRunsItsStartAndClosesInOrder) {
    startUp();
    programRunner().RunNewPrg("CUSTWIN");
    TQELForm* form = mainForm();
    ASSERT_NE(form, nullptr) << (host.boxes.empty() ? "" : host.boxes[0].text);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes[0].text;
    EXPECT_TRUE(form->window()->isVisible());
    EXPECT_EQ(form->name(), "CustForm");
    EXPECT_EQ(form->DFMName, "CUSTFORM");
    EXPECT_EQ(form->ProgramName, "CUSTWIN");
    // Placed where ScreenPos says, sized as the stream says.
    EXPECT_EQ(form->window()->pos(), QPoint(150, 100));
    EXPECT_EQ(form->childHost()->size(), QSize(420, 360));
    EXPECT_EQ(form->getProperty("ClientWidth")->integer, 420);
    EXPECT_EQ(form->window()->windowTitle(), QStringLiteral("Customers"));
    FormComponent* custName = form->findComponent("CUSTNAME");
    ASSERT_NE(custName, nullptr);
    EXPECT_EQ(custName->getProperty("FieldName")->text, "CUSTNAME");
    EXPECT_EQ(custName->widget()->geometry(), QRect(104, 48, 200, 22));
    EXPECT_EQ(qobject_cast<QPushButton*>(form->findComponent("FindBtn")->widget())->text(), QStringLiteral("&Find"));
    FormComponent* status = form->findComponent("StatusPanel");
    EXPECT_EQ(status->widget()->geometry(), QRect(0, 336, 420, 24));
    // The start routine filled the chart with one bar per customer, and the binding shows
    // the first customer.
    EXPECT_EQ(form->findComponent("DiscChart")->getProperty("NPoint")->integer, 3);
    EXPECT_EQ(form->findComponent("DiscChart")->getProperty("DataValueS1P1")->number(), 10.0);
    EXPECT_EQ(form->findComponent("DiscChart")->getProperty("PointLabel2")->bytes(), "Bolt & Co");
    EXPECT_EQ(form->findComponent("CustName")->getProperty("Text")->bytes(), "Acme Tools");
    EXPECT_EQ(form->menuBar()->actions().size(), 1);
    const QImage image = form->window()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_NE(log().find("Customer form started"), std::string::npos);
    EXPECT_EQ(log().find("Customer form closing"), std::string::npos);

    closeByUser(*form);
    const std::string text = log();
    ASSERT_NE(text.find("Customer form closing"), std::string::npos);
    EXPECT_LT(text.find("Customer form started"), text.find("Customer form closing"));
}

TEST_F(FormProgram, MenuItemRunsItsLabel) {
    startUp();
    programRunner().RunNewPrg("CUSTWIN");
    TQELForm* form = mainForm();
    ASSERT_NE(form, nullptr);
    // File > Exit runs EXIT1.CLICK, whose QUIT ends the program through its close label.
    QAction* exit = form->menuBar()->actions()[0]->menu()->actions()[0];
    exit->trigger();
    EXPECT_TRUE(test::pumpUntil([] { return programRunner().running().empty(); }));
    EXPECT_NE(log().find("Customer form closing"), std::string::npos);
}

// The order-entry flow as a user does it: a customer found by key into the bound controls, a
// changed name saved into the table, a discount refused by the entry's validity expression
// (its message, the focus kept, the typed text kept, nothing saved), and the navigator
// stepping through the records.
TEST_F(FormProgram, CustomersFoundEditedSavedCheckedAndStepped) {
    startUp();
    programRunner().RunNewPrg("CUSTWIN");
    TQELForm* form = mainForm();
    ASSERT_NE(form, nullptr);
    form->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->window()));
    auto widget = [&](const char* name) { return form->findComponent(name)->widget(); };
    auto text = [&](const char* name) { return form->findComponent(name)->getProperty("Text")->bytes(); };
    auto status = [&] { return form->findComponent("StatusPanel")->getProperty("Caption")->bytes(); };
    auto* find = qobject_cast<QPushButton*>(widget("FindBtn"));
    auto* save = qobject_cast<QPushButton*>(widget("SaveBtn"));

    // Typed in lower case, the search field's character case makes it C002.
    widget("FindNo")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(widget("FindNo"), "c002");
    EXPECT_EQ(text("FindNo"), "C002");
    QTest::mouseClick(find, Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return status() == "Customer found"; })) << status();
    EXPECT_EQ(text("CustNo"), "C002");
    EXPECT_EQ(text("CustName"), "Bolt & Co");

    // A changed name, saved.
    widget("CustName")->setFocus(Qt::TabFocusReason);
    qobject_cast<QLineEdit*>(widget("CustName"))->selectAll();
    QTest::keyClicks(widget("CustName"), "Bolt & Sons");
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return status() == "Customer saved"; })) << status();
    EXPECT_NE(log().find("Saved customer"), std::string::npos);
    EXPECT_NE(platform::readWholeFile(app() / "CUSTOMER.DBF").value_or("").find("Bolt & Sons"), std::string::npos);
    EXPECT_EQ(form->findComponent("DiscChart")->getProperty("PointLabel2")->bytes(), "Bolt & Sons");

    // A discount above 50 is refused when the entry is left: its message, the focus back on
    // it, the typed value still there.
    widget("CustDisc")->setFocus(Qt::TabFocusReason);
    qobject_cast<QLineEdit*>(widget("CustDisc"))->selectAll();
    QTest::keyClicks(widget("CustDisc"), "75");
    widget("CustName")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::pumpUntil([&] { return widget("CustDisc")->hasFocus(); }));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Valid Error Message");
    EXPECT_EQ(host.boxes[0].text, "A discount may not be above 50 %.");
    EXPECT_EQ(text("CustDisc").substr(0, 2), "75");
    // Save takes the focus (the entry's own check refuses once more) and runs the form's
    // validity check inside its click routine: refused again, nothing saved, and the routine
    // goes on to its own status text.
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return status() == "Not saved"; })) << status();
    ASSERT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[2].text, "A discount may not be above 50 %.");
    const std::string table = platform::readWholeFile(app() / "CUSTOMER.DBF").value_or("");
    EXPECT_EQ(table.find("75.00"), std::string::npos);

    // Back to a valid value, then the navigator: first, next, last.
    qobject_cast<QLineEdit*>(widget("CustDisc"))->selectAll();
    QTest::keyClicks(widget("CustDisc"), "5");
    auto* nav = dynamic_cast<TQELNavigator*>(dynamic_cast<HolderComponent*>(form->findComponent("Nav"))->holder());
    ASSERT_NE(nav, nullptr);
    struct Step {
        int button;
        const char* custNo;
        const char* name;
    };
    for (const Step& st : {Step{0, "C001", "Acme Tools"}, Step{2, "C002", "Bolt & Sons"}, Step{3, "C003", "Crane Supply"}}) {
        SCOPED_TRACE(st.custNo);
        QTest::mouseClick(nav->button(st.button), Qt::LeftButton);
        ASSERT_TRUE(test::pumpUntil([&] { return text("CustNo") == st.custNo; })) << text("CustNo");
        EXPECT_EQ(text("CustName"), st.name);
        // The navigator's after-change routine sets the status from a field just found.
        EXPECT_EQ(status(), st.name);
    }
    EXPECT_NE(log().find("Moved to"), std::string::npos);
    closeByUser(*form);
}

TEST_F(FormProgram, EncipheredFormLoadsUnderItsPhraseAndAWrongOneIsRefused) {
    // The compiler reads the form under the program's phrase: CUSTBAD compiles against a form
    // enciphered under its own phrase, which is replaced before it runs.
    ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--encipher", "other key", "CUSTFORM.DFM", "CUSTFORM.DCY"}, app()), 0);
    compileVariant("CUSTBAD", "#FORMSENCRYPTED \"other key\"");
    ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--encipher", "demo key", "CUSTFORM.DFM", "CUSTFORM.DCY"}, app()), 0);
    fs::remove(app() / "CUSTFORM.DFM");
    compileVariant("CUSTSAFE", "#FORMSENCRYPTED \"demo key\"");
    startUp();
    programRunner().RunNewPrg("CUSTSAFE");
    TQELForm* form = mainForm();
    ASSERT_NE(form, nullptr) << (host.boxes.empty() ? "" : host.boxes[0].text);
    EXPECT_EQ(form->findComponent("CustNo")->getProperty("MaxLength")->integer, 4);
    closeByUser(*form);

    programRunner().RunNewPrg("CUSTBAD");
    EXPECT_TRUE(programRunner().running().empty());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Unable to load form");
    EXPECT_EQ(host.boxes[0].text.rfind("Encryption String Mismatch: ", 0), 0u) << host.boxes[0].text;
    EXPECT_NE(host.boxes[0].text.find("CUSTFORM.DCY"), std::string::npos);
}

TEST_F(FormProgram, MissingAndDamagedFormsGiveTheirTexts) {
    startUp();
    fs::remove(app() / "CUSTFORM.DFM");
    programRunner().RunNewPrg("CUSTWIN");
    EXPECT_TRUE(programRunner().running().empty());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "unit");
    EXPECT_EQ(host.boxes[0].text.rfind("Screen form not found: ", 0), 0u) << host.boxes[0].text;

    std::ofstream(app() / "CUSTFORM.DFM", std::ios::binary) << "TPF0\x08TQELForm\x03" "Bad\x05Width\x04\x01";
    programRunner().RunNewPrg("CUSTWIN");
    EXPECT_TRUE(programRunner().running().empty());
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].caption, "Exception error loading form");
    EXPECT_EQ(host.boxes[1].text.rfind("Unable to load form due to an exception (may be blocked or lacking read rights): ", 0), 0u);
}


// WMENU pops the form's pop-up menu up at the client position it names once the routine has
// ended; a name that is no pop-up menu shows nothing; an item chosen by the user's keys runs its
// click label, so messages run again after the menu.
TEST_F(FormProgram, WmenuPopsTheFormsPopupMenuAtItsPlace) {
    std::ofstream(app() / "POPFORM.txt", std::ios::binary) << R"(object PopForm: TQELForm
  Caption = 'Pop'
  ClientHeight = 200
  ClientWidth = 300
  WindowState = wsNormal
  object B1: TButton
    Left = 8
    Top = 8
    Width = 60
    Height = 24
    Caption = 'Menu'
  end
  object Pop1: TPopupMenu
    object PI1: TMenuItem
      Caption = 'First'
    end
    object PI2: TMenuItem
      Caption = 'Second'
    end
  end
end
)";
    ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-binary", "POPFORM.txt", "POPFORM.DFM"}, app()), 0);
    std::ofstream(app() / "POP.SRC", std::ios::binary) << R"(#WINFORM POPFORM
START:
TRACE START "POP.LOG"
WMENU "B1" AT 5,5
WMENU "NOPE" AT 5,5
TRACE WRITE "start done"
RET
B1.CLICK:
WMENU "pop1" AT 30,40
TRACE WRITE "menu asked"
RET
PI2.CLICK:
TRACE WRITE "second chosen"
RET
)";
    ASSERT_EQ(test::runTool({QVCOMPILE_EXE, "--dict", "DICT", "POP.SRC"}, app()), 0);
    startUp();
    programRunner().RunNewPrg("POP");
    TQELForm* form = mainForm();
    ASSERT_NE(form, nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    const auto popLog = [this] { return platform::readWholeFile(app() / "POP.LOG").value_or(""); };
    QTest::mouseClick(form->findComponent("B1")->widget(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->pos(), form->childHost()->mapToGlobal(QPoint(30, 40)));
    ASSERT_EQ(popup->actions().size(), 2);
    EXPECT_EQ(popup->actions()[1]->text(), QStringLiteral("Second"));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return popLog().find("second chosen") != std::string::npos; }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    const std::string text = popLog();
    EXPECT_LT(text.find("start done"), text.find("menu asked"));
    EXPECT_LT(text.find("menu asked"), text.find("second chosen"));
    closeByUser(*form);
}

}  // namespace
}  // namespace qv::ui
