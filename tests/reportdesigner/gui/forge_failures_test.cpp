// Every failure of the designer's start and of its File menu, through its production start:
// the message it shows and whether the program goes on.
#include "tests/reportdesigner/gui/forge_fixture.h"

#include "core/startup/designer_line.h"
#include "developer/logic/program_starts.h"
#include "reportdesigner/logic/forge_args.h"
#include "reportdesigner/logic/forge_texts.h"
#include "tests/support/scoped_env.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
namespace text = ui::forge::text;

using ForgeFailures = ForgeTest;

// Every case takes the parameter list of a good start, spoils it in one respect and starts the
// designer with it. Some failures end the program and others leave it running without a template.
TEST_F(ForgeFailures, StartFailuresShowTheirMessage) {
    // The length byte 7 announces a class name of seven characters, but six follow, so the file
    // ends inside the name.
    std::ofstream(inst.path("DAMAGED.RTM"), std::ios::binary) << "TPF0\x07TppRep";
    const std::string nowhere = inst.path("nowhere").string() + "/";
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
        std::string message;
        // Whether the main window exists after the message; the expected exit code follows from
        // it.
        bool runs;
    };
    // Index 3 is the settings directory and index 5 the template. The unquoted blank in index 4
    // makes ten parameters out of nine, which gives the same message as having eight. In the
    // server case index 5 carries a server name instead, together with a user in index 6.
    const std::vector<Case> cases = {
        {"settings file missing", [&](auto& a) { a[3] = nowhere; }, text::settingsMissing(nowhere), false},
        {"eight parameters", [](auto& a) { a.pop_back(); }, std::string(text::kWrongStart), false},
        {"a blank splits a directory", [](auto& a) { a[4] = "/tmp/two words"; }, std::string(text::kWrongStart), false},
        {"template not found", [&](auto& a) { a[5] = inst.path("NOPE.RTM").string(); },
         text::startTemplateMissing(inst.path("NOPE.RTM").string()), true},
        {"a server asked for, the settings choosing none", [](auto& a) { a[5] = "DBSERVER"; a[6] = "ann"; },
         std::string(text::kNoServer), false},
        {"damaged template", [&](auto& a) { a[5] = inst.path("DAMAGED.RTM").string(); },
         "The report format: " + inst.path("DAMAGED.RTM").string() + " could not be loaded. ", true},
    };
    for (const auto& c : cases) {
        // The host is shared by all cases, so an earlier message would otherwise be taken for this
        // one.
        host.boxes.clear();
        auto args = developerArguments(inst);
        c.change(args);
        app = start(args);
        ASSERT_FALSE(host.boxes.empty()) << c.what;
        // Just the beginning is compared, so a message may go on with details after the part
        // listed in the case.
        EXPECT_EQ(host.boxes.front().text.substr(0, c.message.size()), c.message) << c.what;
        EXPECT_EQ(app.form != nullptr, c.runs) << c.what;
        if (app.form) {
            EXPECT_FALSE(app.form->templateOpen()) << c.what;
        }
        EXPECT_EQ(app.exitCode, c.runs ? 0 : 1) << c.what;
        // The window is destroyed before the next start, and the fixture's plain pointer is
        // cleared so that it does not point to a window that is gone.
        app.form.reset();
        form = nullptr;
    }
}

TEST_F(ForgeFailures, TildesOpenNothingAndAskForNoServer) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(boxTexts(host));
    EXPECT_FALSE(form->templateOpen());
    // The title is built from the settings directory, parameter 3.
    EXPECT_EQ(form->windowTitle().toStdString(), text::caption(developerArguments(inst)[3]));
    // With no template open, the commands that need one are hidden, not just disabled.
    for (const char* shown : {"miNewReport", "miOpen", "miFileMgrInUse", "miExit"}) EXPECT_TRUE(form->action(shown)->isVisible()) << shown;
    for (const char* hidden : {"miSave", "miSaveAs", "miClose", "miSetupLabel", "miSetupForm"})
        EXPECT_FALSE(form->action(hidden)->isVisible()) << hidden;
}

TEST_F(ForgeFailures, MenuFailuresShowTheirMessage) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    // The scripted name answers the file dialog that miOpen brings up, so it must be set before
    // the trigger.
    host.scriptFile(inst.path("MISSING.RTM").string());
    trigger("miOpen");
    EXPECT_EQ(host.boxes.back().text, text::openMissing(inst.path("MISSING.RTM").string()));
    EXPECT_EQ(host.dialogs.back().caption, text::kOpenTitle);
    EXPECT_FALSE(form->templateOpen());

    trigger("miNewReport");
    // The same command runs twice: first with the manual absent, then after a file of that name
    // has been created. The second run shows a note and starts a process whose last argument is
    // the manual's path.
    designer().action("mniHelpEndUser")->trigger();
    EXPECT_EQ(host.boxes.back().text, text::helpMissing((inst.dir() / "ReportDesigner.pdf").string()));
    std::ofstream(inst.path("ReportDesigner.pdf")) << "%PDF";
    designer().action("mniHelpEndUser")->trigger();
    EXPECT_EQ(host.boxes.back().text, text::kHelpNote);
    ASSERT_FALSE(host.processes.empty());
    EXPECT_EQ(host.processes.back().arguments.back(), (inst.dir() / "ReportDesigner.pdf").string());
}

TEST_F(ForgeFailures, StoreFailuresShowTheirMessage) {
    // The settings are appended before the start so that the program finds them when it comes up;
    // append mode keeps what the fixture already wrote.
    std::ofstream(inst.path("QELPRO7.INI"), std::ios::app)
        << "[FileManager]\r\nUseFileMgr=True\r\n[RTM History]\r\nFile1=GONE.RTM\r\n";
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->fileMgrInUse());
    ASSERT_FALSE(form->mruMenu()->actions().isEmpty());
    // The history entry names GONE.RTM, which was never put in the store, so choosing it must give
    // a message and leave no template open.
    form->mruMenu()->actions().front()->trigger();
    EXPECT_EQ(host.boxes.back().text, text::kNotInStore);
    EXPECT_FALSE(form->templateOpen());

    // The entry is in the store and starts with the right signature, so the lookup succeeds and it
    // is the loading that fails.
    ASSERT_TRUE(form->dict().SaveToFM("BROKEN.RTM", "RTM", "TPF0 not a template"));
    // The handler has to be set up before the trigger, because a modal dialog holds up the call
    // that opens it until it is answered.
    onModal([](QWidget* chooser) {
        EXPECT_EQ(chooser->windowTitle().toStdString(), text::kStoreLoadCaption);
        auto* name = chooser->findChild<QLineEdit*>();
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "BROKEN");
        QTest::keyClick(name, Qt::Key_Return);
    });
    trigger("miOpen");
    EXPECT_EQ(host.boxes.back().text, text::kStoreLoadFailed);
    EXPECT_FALSE(form->templateOpen());
}

TEST_F(ForgeFailures, ClosingTheProgramWithACancelledPromptKeepsItOpen) {
    app = startFromDeveloper();
    ASSERT_NE(form, nullptr);
    trigger("miNewReport");
    // Placing a label changes the report, which is what makes closing ask whether to save.
    place("Label", inBand(reports::ClassId::DetailBand));
    host.scriptAnswer(platform::MsgResult::Cancel);
    // close() returns false when the window refuses to close. Cancel must keep the template as
    // well as the window.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->templateOpen());
    EXPECT_TRUE(form->isVisible());
    // No drops the change and lets the close go through, so the template is gone afterwards.
    host.scriptAnswer(platform::MsgResult::No);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->templateOpen());
}

// The developer quotes a directory with a blank, so the designer still counts nine.
TEST_F(ForgeFailures, ADirectoryWithABlankReachesTheDesignerWhole) {
    const fs::path spaced = inst.path("two words");
    fs::create_directories(spaced);
    std::ofstream(spaced / "QELPRO7.INI") << "[Setup]\r\nDataDictPath=" << inst.path("DICT").string() << "\r\n";
    // The arguments come from the developer's own start function, so its quoting and the
    // designer's splitting are tested against each other.
    ui::dev::StartContext c;
    c.ExePath = inst.dir().string() + "/";
    c.DfltPath = c.IniPath = spaced.string() + "/";
    c.DataDictPath = inst.path("DICT").string() + "/";
    c.sServer = c.sUser = "~~";
    app = start(ui::dev::reportDesignerStart(c).arguments);
    ASSERT_NE(form, nullptr) << ::testing::PrintToString(boxTexts(host));
    EXPECT_EQ(form->windowTitle().toStdString(), text::caption(spaced.string() + "/"));
    // The designer makes the directory it was given its current one, which works only if the blank
    // came through intact.
    EXPECT_EQ(fs::current_path(), spaced);
}

TEST(ForgeArguments, PasswordLosesItsFirstAndLastCharacter) {
    struct Case {
        const char* parameter;
        const char* password;
    };
    // A source that supplies nothing, for the cases where the password stands in the parameter
    // itself.
    const auto none = []() -> std::optional<std::string> { return std::nullopt; };
    // The outer characters are dropped without a look at what they are: "xsecrety" gives "secret"
    // just as "[secret]" does. With one or two characters nothing remains, and "a" must not run
    // below length zero.
    for (const Case& c : {Case{"[]", ""}, Case{"[secret]", "secret"}, Case{"xsecrety", "secret"}, Case{"ab", ""}, Case{"a", ""}})
        EXPECT_EQ(ui::forge::forgePassword(c.parameter, none), c.password) << c.parameter;
    // The text "@env" between the brackets is not a password but a request to take it from the
    // supplied function, which keeps it off the command line.
    EXPECT_EQ(ui::forge::forgePassword("[@env]", [] { return std::optional<std::string>("kept out"); }), "kept out");
}

TEST(ForgeArguments, QuotesHoldBlanksAndEmptyValuesTogether) {
    using core::quoteDesignerArgument;
    // The list mixes quoted and plain values. The quoted empty string matters most: if it were
    // lost, every later parameter would move up by one place.
    const std::vector<std::string> passed = {quoteDesignerArgument("/a b/DICT/"), "0", "N", quoteDesignerArgument("/a b/"), "/c/",
                                             quoteDesignerArgument(""), "~~", "[x]", "01696"};
    const auto split = core::splitDesignerLine(passed);
    ASSERT_EQ(split.size(), 9u);
    EXPECT_EQ(split[0], "/a b/DICT/");
    EXPECT_EQ(split[3], "/a b/");
    EXPECT_EQ(split[5], "");
    // Without quotes the blank separates, so "/a b/" falls into "/a" and "b/".
    EXPECT_EQ(core::splitDesignerLine({"/a b/"}).size(), 2u);
}

}  // namespace
}  // namespace qv::test
