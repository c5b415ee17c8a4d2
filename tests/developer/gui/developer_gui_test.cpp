/*
 * Drives the developer's main form, its dialogs and its tool starts through Qt widgets, then
 * checks what they leave behind: captions, grid rows, files on disk, message boxes and process
 * requests. The DeveloperTest cases get a fresh copy of the example application from the fixture,
 * call start and work on the form it returns; the plain TEST cases build a dialog directly. Hooks,
 * message answers and file choices have to be set before the command that uses them, because the
 * command runs to its end before the test continues. Settings and output are read back from disk,
 * not from the form's memory.
 */
#include "developer/gui/comp_scrn.h"
#include "developer/gui/dict_form.h"
#include "developer/gui/dict_lookup.h"
#include "developer/gui/field_choice.h"
#include "developer/gui/main_form.h"
#include "developer/gui/small_dialogs.h"
#include "core/cipher/cipher_phrases.h"
#include "core/cipher/enciphered_file.h"
#include "platform/settings/ini_file.h"
#include "developer/editor/src_edit_form.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include "launcher/devloc/dev_location.h"
#include "platform/process/process.h"
#include "platform/settings/registry_store.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/developer/gui/developer_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace ui::dev;
namespace fs = std::filesystem;

TEST_F(DeveloperTest, StartsWithTheSettingsFileAndSwitchesModes) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form) << (host.boxes.empty() ? "" : host.boxes[0].text);
    TForm1& form = *dev.form;
    // IniPath is the directory with a trailing slash, not the path of the settings file. The
    // window title shows the same string between its brackets.
    const std::string iniPath = app.string() + "/";
    EXPECT_EQ(form.windowTitle().toStdString(), "Velmor QEL Vantage 7ix [" + iniPath + "]");
    EXPECT_EQ(form.start().IniPath, iniPath);
    EXPECT_EQ(form.modeText(), "");
    EXPECT_FALSE(form.menuNamed("&Bookmarks")->menuAction()->isVisible());

    // Each mode command changes the mode text and the menus together. The Bookmarks and Screen
    // Options menus exclude each other, so both are checked after each of the first two switches.
    form.programEditorCommand();
    EXPECT_EQ(form.modeText(), "Program Editor");
    EXPECT_TRUE(form.menuNamed("&Bookmarks")->menuAction()->isVisible());
    EXPECT_FALSE(form.menuNamed("&Screen Options")->menuAction()->isVisible());
    form.screenEditorCommand();
    EXPECT_EQ(form.modeText(), "Screen Painter");
    EXPECT_FALSE(form.menuNamed("&Bookmarks")->menuAction()->isVisible());
    EXPECT_TRUE(form.menuNamed("&Screen Options")->menuAction()->isVisible());
    form.dataDictionaryCommand();
    EXPECT_EQ(form.modeText(), "Data Dictionary");

    // The bookmark items carry their numbers; "0" is number 10 and item 6 has its own caption.
    QStringList captions;
    // Set items add 100 to the bookmark number, so Set 0 carries 110 and Set 6 carries 106, while
    // Goto items carry the bare number. The indexes below expect the Set items at 0 to 9 and the
    // Goto items from 10 on. QStringList::value gives an empty string past the end, so a menu that
    // is too short fails a comparison instead of the access.
    for (QAction* a : form.menuNamed("&Bookmarks")->actions()) captions << a->text() + "=" + a->data().toString();
    EXPECT_EQ(captions.value(0), "Set Bookmark &0=110");
    EXPECT_EQ(captions.value(6), "&Set Bookmark &6=106");
    EXPECT_EQ(captions.value(10), "Goto Bookmark 0=10");
    EXPECT_EQ(captions.value(19), "Goto Bookmark 9=9");
}

TEST_F(DeveloperTest, ClosingAsksAboutEveryModifiedSourceAndCanBeRefused) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    form.programEditorCommand();
    TSrcEditForm& ed = *form.srcEditForm();
    ASSERT_TRUE(ed.OpenPage((app / "DEMO.SRC").string()));
    ASSERT_TRUE(ed.OpenPage((app / "SUMMARY.SRC").string()));
    // The page opened last is the current one, so only SUMMARY.SRC becomes modified and DEMO.SRC
    // stays as loaded.
    ed.currentView()->append("* changed\r\n");
    // Leaving the editor first matters for the Cancel check: the mode text can only be Program
    // Editor again if the close itself switched back to the page it asks about.
    form.dataDictionaryCommand();
    QApplication::setQuitOnLastWindowClosed(false);   // the other tests still run
    form.show();

    // Cancel keeps the page, and with it the developer.
    host.scriptAnswer(platform::MsgResult::Cancel);
    // QWidget::close returns false when the close event is refused. Both pages must still be open
    // then, the unmodified one included.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(form.modeText(), "Program Editor");
    EXPECT_EQ(ed.pageCount(), 2);
    EXPECT_EQ(host.boxes.back().text, "This program has been modified.  Do you want to save it before closing the program?");

    // No closes it unsaved; the unmodified page closes without a question.
    const std::size_t asked = host.boxes.size();
    host.scriptAnswer(platform::MsgResult::No);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ed.pageCount(), 0);
    EXPECT_EQ(host.boxes.size(), asked + 1);
    EXPECT_EQ(readFile(app / "SUMMARY.SRC").find("* changed"), std::string::npos);
    // Loaded from disk after the close, so the check covers what the file holds at that point.
    auto ini = platform::IniFile::load(app / "QELPRO7.INI");
    ASSERT_TRUE(ini.ok());
    EXPECT_EQ(ini->value("Screen Editor Settings", "ObjInspColWidth"), "0");
}

TEST_F(DeveloperTest, DeleteRemovesTheSelectionAndKeepsTheClipboard) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    form.programEditorCommand();
    ASSERT_TRUE(form.srcEditForm()->OpenPage(dir.write("app/CLIP.SRC", "PMSG \"KEEP\"\r\nQUIT\r\n").string()));
    // The text has two uses: it gives Paste something to offer, and it shows at the end whether
    // Delete touched the clipboard.
    QApplication::clipboard()->setText("on the clipboard");
    QsciScintilla* v = form.srcEditForm()->currentView();
    // Opened, the Edit menu offers what the page allows.
    QMenu* edit = form.menuNamed("&Edit");
    // Finds the action by its full caption, ampersand included, and reads its current state. The
    // menu has to be announced as opening before each group of checks, since that is when the
    // states are brought up to date.
    const auto enabled = [&](const char* item) { return form.actionNamed(item)->isEnabled(); };
    emit edit->aboutToShow();
    EXPECT_FALSE(enabled("&Undo"));
    EXPECT_FALSE(enabled("&Delete"));
    EXPECT_TRUE(enabled("&Paste"));
    EXPECT_TRUE(enabled("&Find"));
    emit edit->aboutToHide();
    v->setSelection(0, 0, 0, 5);
    emit edit->aboutToShow();
    EXPECT_TRUE(enabled("&Delete"));
    EXPECT_TRUE(enabled("Cu&t"));
    emit edit->aboutToHide();
    form.actionNamed("&Delete")->trigger();
    emit edit->aboutToShow();
    EXPECT_TRUE(enabled("&Undo"));
    emit edit->aboutToHide();
    // Outside the Program Editor nothing of the page is offered.
    form.dataDictionaryCommand();
    emit edit->aboutToShow();
    EXPECT_FALSE(enabled("&Find"));
    EXPECT_FALSE(enabled("&Paste"));
    emit edit->aboutToHide();
    form.programEditorCommand();
    EXPECT_EQ(v->text(0), "\"KEEP\"\r\n");
    // A Delete carried out as a cut would have put PMSG here.
    EXPECT_EQ(QApplication::clipboard()->text(), "on the clipboard");
}

TEST_F(DeveloperTest, MissingSettingsFileEndsTheStart) {
    TempDir bare;
    auto store = platform::RegistryStore::openFile(registry);
    ASSERT_TRUE(store.ok());
    // With no parameter the search falls back to the working directory, so it has to be one
    // without a settings file. The fixture's destructor restores the old directory for the tests
    // that follow.
    fs::current_path(bare.path());
    auto dev = start({});
    // A start that fails gives a null form and a nonzero exit code, which is why the other tests
    // check dev.form before they use it.
    EXPECT_FALSE(dev.form);
    EXPECT_EQ(dev.exitCode, 1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "The file QELPRO7.INI does not exist in either your current, default or system directory.  This program "
              "will exit, please run QV7SETUP.EXE and create the file before continuing.");
    // The registry had no usable location: the working directory was written back.
    EXPECT_EQ(ui::devloc::readDevLocation(*platform::RegistryStore::openFile(registry)), bare.path().string() + "/");
}

TEST_F(DeveloperTest, TwoParametersUseTheRegistryLocation) {
    auto store = *platform::RegistryStore::openFile(registry);
    ASSERT_TRUE(ui::devloc::writeDevLocation(store, app.string()));
    // This directory has a settings file of its own, so a successful start alone would not tell
    // which location was used. Only the IniPath check shows that the registry won over the first
    // parameter.
    TempDir other;
    other.write("qelpro7.ini", "");
    auto dev = start({other.path().string(), "x"});
    ASSERT_TRUE(dev.form);
    EXPECT_EQ(dev.form->start().IniPath, app.string() + "/");
}

TEST_F(DeveloperTest, DictionaryViewerShowsTheExample) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    dev.form->dataDictionaryCommand();
    TDictForm* dict = dev.form->dictForm();
    // The example's three files and the dictionary's own tables, in file-name order.
    const QStringList files = column0(dict->fileGrid());
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(files.first(), "CUSTOMER");
    EXPECT_TRUE(files.contains("INVOICE"));
    EXPECT_TRUE(files.contains("FILEDICT"));
    // No file has been clicked yet: opening the viewer already shows the fields and keys of the
    // first file.
    EXPECT_EQ(column0(dict->fieldGrid()), (QStringList{"CUSTNO", "CUSTNAME", "CUSTDISC"}));
    EXPECT_EQ(dict->fieldGrid()->item(2, 1)->text(), "N");
    EXPECT_EQ(dict->fieldGrid()->item(2, 3)->text(), "2");
    EXPECT_EQ(column0(dict->keyGrid()), QStringList{"CUSTKEY"});
    // indexOf counts from 0 and FileGridClick from 1, hence the added one. If PRODUCT were not
    // listed, indexOf would give -1 and the call would receive 0.
    dict->FileGridClick(static_cast<int>(files.indexOf("PRODUCT")) + 1);
    EXPECT_EQ(column0(dict->fieldGrid()), (QStringList{"PRODNO", "PRODDESC", "PRODPRICE"}));
    EXPECT_EQ(column0(dict->keyGrid()), QStringList{"PRODKEY"});
}

TEST_F(DeveloperTest, CompilesTheExampleAndRunsIt) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;

    // A broken source: the errors page, no run.
    std::ofstream(app / "BROKEN.SRC") << "GOTO NOWHERE\n";
    // The hook gets the compile screen from within compileCommand and leaves it at the end,
    // through Exit here and through Run in the second round. What follows compileCommand therefore
    // sees the finished command.
    form.setCompileHook([&](TCompScrn& s) {
        s.nameEdit()->setText("BROKEN");
        s.pressCompile();
        // The name was typed without an extension; pressing Compile completes it in the edit box.
        EXPECT_EQ(s.nameEdit()->text(), "BROKEN.SRC");
        EXPECT_EQ(s.errorsCaption(), "&Errors");
        // isVisibleTo asks whether the label would show if the screen did, so the answer does not
        // depend on the screen itself being on display.
        EXPECT_TRUE(s.resultLabel(ui::ResultLabel::Errors)->isVisibleTo(&s));
        EXPECT_FALSE(s.resultLabel(ui::ResultLabel::Complete)->isVisibleTo(&s));
        EXPECT_FALSE(s.runButton()->isEnabled());
        EXPECT_NE(s.errorPage()->toPlainText().indexOf("NOWHERE"), -1) << s.errorPage()->toPlainText().toStdString();
        s.exitButton()->click();
    });
    form.compileCommand();
    EXPECT_TRUE(host.processes.empty());
    EXPECT_FALSE(fs::exists(app / "BROKEN.RUN"));

    form.setCompileHook([&](TCompScrn& s) {
        s.nameEdit()->setText("DEMO.SRC");
        s.pressCompile();
        EXPECT_EQ(s.errorsCaption(), "No &Errors");
        EXPECT_TRUE(s.resultLabel(ui::ResultLabel::Complete)->isVisibleTo(&s));
        EXPECT_GT(s.progressSteps, 0);
        EXPECT_NE(s.errorPage()->toPlainText().indexOf("Final Specs:"), -1);
        // An ASSERT inside a lambda leaves only the lambda, not the test. The checks after
        // compileCommand therefore assert again before they read the process list.
        ASSERT_TRUE(s.runButton()->isEnabled());
        s.runButton()->click();
    });
    form.compileCommand();
    // The fixture removed DEMO.RUN from the copied application, so a file found here was written
    // by this compile.
    ASSERT_TRUE(fs::exists(app / "DEMO.RUN"));
    ASSERT_EQ(host.processes.size(), 1u);
    // A copy, because a reference into the host's list could dangle once more processes are
    // recorded, and the request is used again below.
    const platform::ProcessRequest request = host.processes[0];
    EXPECT_EQ(request.program, exeDir + "/qv7runtime");
    // The same arguments and environment are later handed to the actual run time, so they have to
    // work there and not only match these literals.
    EXPECT_EQ(request.arguments, (std::vector<std::string>{"@env", "extra_param", "QELPRO7"}));
    ASSERT_EQ(request.environment.size(), 2u);
    EXPECT_EQ(request.environment[0].first, "QV7RT_PARAMSTR");
    EXPECT_EQ(request.environment[1].first, "QV7RT_SETTINGSDIR");
    EXPECT_EQ(form.runHistory().names().front(), (app / "DEMO.RUN").string());

    // The run-file history is kept in the settings file for the next start.
    auto again = start({app.string()});
    ASSERT_TRUE(again.form);
    // The first form is still open at this point, so the history must have reached the settings
    // file when the program was run, not when the form closes.
    EXPECT_EQ(again.form->runHistory().names().front(), (app / "DEMO.RUN").string());

    // The same start for real: the run time runs the compiled example without windows.
    fs::remove(app / "DEMO.LOG");
    // Only the program path, the extra --batch argument and the working directory differ from the
    // recorded request. This tests that the run time understands what the developer sends it.
    platform::ProcessRequest real = request;
    real.program = QV7RUNTIME_EXE;
    real.arguments.push_back("--batch");
    real.workingDirectory = app.string();
    auto pid = platform::spawnProcess(real);
    ASSERT_TRUE(pid.ok()) << pid.error();
    auto status = platform::waitProcess(*pid);
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(status->success()) << status->code;
    // DEMO.LOG was deleted before the spawn, so the text can only come from this run.
    EXPECT_NE(readFile(app / "DEMO.LOG").find("QEL example order book"), std::string::npos);
}

TEST_F(DeveloperTest, BuildCompilesTheCurrentSourceAndRunsItOrShowsItsErrors) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    form.buildCommand();   // only in Program Editor mode
    EXPECT_TRUE(form.findChildren<TCompScrn*>().isEmpty());
    form.programEditorCommand();
    TSrcEditForm& ed = *form.srcEditForm();
    ASSERT_TRUE(ed.OpenPage((app / "DEMO.SRC").string()));
    form.buildCommand();
    ASSERT_EQ(host.processes.size(), 1u) << (host.boxes.empty() ? "" : host.boxes.back().text)
                                         << form.findChildren<TCompScrn*>().size();
    EXPECT_TRUE(fs::exists(app / "DEMO.RUN"));
    // The finished compile screen is destroyed by a deferred delete, which normally waits for the
    // event loop. No loop runs here, so the event is delivered by hand; until then findChildren
    // could still list the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.findChildren<TCompScrn*>().isEmpty());

    // With errors nothing runs and the screen stays up with its errors page until closed.
    ASSERT_TRUE(ed.OpenPage(dir.write("app/BROKEN.SRC", "GOTO NOWHERE\r\n").string()));
    form.buildCommand();
    // Still the one process of the first build: the failed build adds none.
    EXPECT_EQ(host.processes.size(), 1u);
    const auto screens = form.findChildren<TCompScrn*>();
    ASSERT_EQ(screens.size(), 1);
    EXPECT_TRUE(screens[0]->isVisible());
    EXPECT_EQ(screens[0]->errorsCaption(), "&Errors");
    screens[0]->exitButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.findChildren<TCompScrn*>().isEmpty());
}

TEST_F(DeveloperTest, RunCommandFallsBackToTheOtherRunFileKind) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    // Only the .rwn file is on disk while the scripted choice below names ONLY.RUN. The start
    // needs the switch to the other kind and has to find the lower-case extension.
    std::ofstream(app / "ONLY.rwn") << "x";
    host.scriptFile((app / "ONLY.RUN").string());
    dev.form->runCommand();
    ASSERT_EQ(host.processes.size(), 1u);
    // Neither kind exists for this name, so no process is added and the message quotes the name as
    // it was chosen, not the other kind that was tried.
    host.scriptFile((app / "NONE.RWN").string());
    dev.form->runCommand();
    EXPECT_EQ(host.processes.size(), 1u);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "The file: " + (app / "NONE.RWN").string() + " does not exist.");
}

TEST_F(DeveloperTest, ExampleSourcesShowColoured) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    form.programEditorCommand();
    TSrcEditForm* ed = form.srcEditForm();
    ASSERT_TRUE(ed->OpenPage((app / "DEMO.SRC").string()));
    EXPECT_EQ(form.currentFileName().toStdString(), (app / "DEMO.SRC").string());
    form.resize(1000, 700);
    form.show();
    QsciScintilla* v = ed->currentView();
    // indexOf counts characters, while the next call takes a position in the document. The two
    // agree as long as the text before the first FNUM has one byte per character.
    const int at = v->text().indexOf("FNUM");
    ASSERT_GE(at, 0);
    int line = 0, col = 0;
    v->lineIndexFromPosition(at, &line, &col);
    // gotoLine counts from 1 and the line from lineIndexFromPosition from 0. The jump brings the
    // line into view, since the picture below covers only the visible part.
    ed->gotoLine(line + 1);
    // Scintilla otherwise styles text as it is needed for display. The range 0 to -1 styles the
    // whole document now, so the colours are there before the grab.
    v->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
    QApplication::processEvents();
    const long pos = v->positionFromLineIndex(line, col);
    const int x = static_cast<int>(v->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, pos));
    // The top of the line in viewport coordinates, the same system as the picture grabbed from the
    // viewport. Together with the line height it limits the pixel scan to this one line.
    const int y = static_cast<int>(v->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, pos));
    const int h = static_cast<int>(v->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, line));
    const QImage image = v->viewport()->grab().toImage();
    // Set QV_KEEP_GRAB to a file path to keep the picture when the colour check needs looking
    // into.
    if (const char* keep = std::getenv("QV_KEEP_GRAB")) image.save(keep);
    (void)x;
    int red = 0;
    for (int px = 0; px < image.width(); ++px)
        for (int py = y; py < y + h && py < image.height(); ++py) {
            const QColor c = image.pixelColor(px, py);
            // The limits leave room for the softened edges of letters but exclude black text,
            // whose red is 0, and a white ground, whose green and blue are 255.
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ++red;
        }
    // The only red on that line is the option word FNUM.
    EXPECT_GT(red, 20) << "FNUM is an option word: red";
}

TEST_F(DeveloperTest, MenusStartTheToolsBesideTheDeveloper) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    // Only the number of arguments is compared, not their content, so a tool whose arguments
    // change in value but not in count still passes.
    struct Case {
        const char* item;
        std::string program;
        std::size_t arguments;
    };
    const std::vector<Case> cases = {
        {"Read XLS/XLSX", exeDir + "/XlsIntake", 0},
        {"Load Delimited Text to Grid", exeDir + "/GridPour", 0},
        {"Set Configuration", exeDir + "/qv7setup", 0},
        {"Re&port Editor", exeDir + "/rptforge", 9},
        {"Maintain Data&base", exeDir + "/qv7runtime", 3},
    };
    for (const auto& c : cases) {
        // Cleared in each round, so that a size of 1 means this item started exactly one process.
        host.processes.clear();
        QAction* a = dev.form->actionNamed(c.item);
        ASSERT_NE(a, nullptr) << c.item;
        a->trigger();
        ASSERT_EQ(host.processes.size(), 1u) << c.item;
        EXPECT_EQ(host.processes[0].program, c.program) << c.item;
        EXPECT_EQ(host.processes[0].arguments.size(), c.arguments) << c.item;
    }
}

// The Help menu's help opens the installed HTML pages; without them it says where they were looked for.
TEST_F(DeveloperTest, HelpMenuOpensTheInstalledPages) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    QAction* help = dev.form->actionNamed("&QEL Vantage 7i CHM");
    ASSERT_NE(help, nullptr);
    help->trigger();
    EXPECT_TRUE(host.processes.empty());
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes.back().text.find("help pages are not installed"), std::string::npos) << host.boxes.back().text;

    // The page goes to share/doc/qv7 next to the bin directory the developer was started from. It
    // is created after the start and found by the same action, so the location is looked up on
    // each trigger.
    dir.write("share/doc/qv7/index.html", "<html></html>");
    help->trigger();
    ASSERT_EQ(host.processes.size(), 1u);
    // A temporary directory may be reached through a symbolic link; weakly_canonical resolves it
    // so that the expected address matches the resolved one.
    EXPECT_EQ(host.processes[0].arguments,
              std::vector<std::string>{"file://" + fs::weakly_canonical(dir.path()).string() + "/share/doc/qv7/index.html"});
}

TEST_F(DeveloperTest, CompileScreenUpdateRewritesTheSettings) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    dev.form->setCompileHook([&](TCompScrn& s) {
        s.pages()->setCurrentIndex(2);
        // findChildren lists the edits in the order they were added to the page, and index 4 below
        // relies on it. A new edit placed before Number of Fields moves that index.
        auto edits = s.pages()->widget(2)->findChildren<QLineEdit*>();
        ASSERT_GE(edits.size(), 6);
        edits[4]->setText("700");   // "Number of Fields:"
        s.pressUpdate();
        EXPECT_EQ(s.pages()->currentIndex(), 0);
        s.exitButton()->click();
    });
    dev.form->compileCommand();
    auto ini = platform::IniFile::load(app / "QELPRO7.INI");
    ASSERT_TRUE(ini.ok());
    EXPECT_EQ(ini->readInteger("Compiler Settings", "Number of Fields", 0), 700);
    EXPECT_EQ(ini->value("Setup", "DfltRunPrg"), "DEMO.RUN");   // the rest of the file is kept
}

TEST(EncryptDialog, EnciphersBesideTheOutputAndRefusesWhatItCannot) {
    fixedGuiApp();
    RecordingHost host;
    platform::ScopedHost scoped(host);
    TempDir dir;
    const auto src = dir.write("orders.src", "OPENV X\n");
    TCryptoForm form;
    form.nameBox()->setText(QString::fromStdString(src.string()));
    // A phrase is filled in on purpose: the result must still decipher with the built-in source
    // phrase, which shows that the typed one was not used.
    form.phraseBox()->setText("ignored for sources");
    ASSERT_TRUE(form.encrypt());
    // The output name is the input name in upper case with its own extension: orders.src becomes
    // ORDERS.SCY, and r.rtm further down becomes R.RCY.
    const auto out = dir.path() / "ORDERS.SCY";
    std::string plain;
    ASSERT_TRUE(core::decipherContent(readFile(out), core::cipherPhrases().sourcePhrase, plain));
    EXPECT_EQ(plain, "OPENV X\n");

    // An existing output is replaced only on Yes; anything else leaves it as it was.
    const std::string first = readFile(out);
    host.scriptAnswer(platform::MsgResult::No);
    EXPECT_FALSE(form.encrypt());
    // Compared byte for byte with the first output, so a rewrite that failed halfway would show as
    // well.
    EXPECT_EQ(readFile(out), first);

    const auto rtm = dir.write("r.rtm", "report");
    form.nameBox()->setText(QString::fromStdString(rtm.string()));
    form.phraseBox()->setText("");
    EXPECT_FALSE(form.encrypt());
    EXPECT_EQ(host.boxes.back().text, "Please enter an encryption phrase");
    form.phraseBox()->setText("abc");
    ASSERT_TRUE(form.encrypt());
    plain.clear();
    // The phrase was typed as abc, yet the key is formed from ABC: the dialog turns it into upper
    // case first. Anything that deciphers these files has to do the same.
    ASSERT_TRUE(core::decipherContent(readFile(dir.path() / "R.RCY"), core::formKeyPhrase("ABC"), plain));
    EXPECT_EQ(plain, "report");

    form.nameBox()->setText(QString::fromStdString(dir.write("x.txt", "t").string()));
    EXPECT_FALSE(form.encrypt());
    EXPECT_EQ(host.boxes.back().text, "You may only encrypt .DFM, .SRC, .LIB & .RTM files.");
    // The extension is an accepted one this time, so the check for the missing file is reached.
    form.nameBox()->setText(QString::fromStdString((dir.path() / "none.src").string()));
    EXPECT_FALSE(form.encrypt());
    EXPECT_EQ(host.boxes.back().text, "Input file doesn't exist");
}

TEST_F(DeveloperTest, LookupFieldInsertsTheChosenFieldAtTheCaret) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    form.programEditorCommand();
    // The name is appended directly, so DfltPath has to end with a separator.
    ASSERT_TRUE(form.srcEditForm()->OpenPage(dev.form->start().DfltPath + "SUMMARY.SRC"));
    form.srcEditForm()->currentView()->setCursorPosition(0, 0);
    form.setLookupHook([](TDict2& d) {
        EXPECT_EQ(d.windowTitle(), "Dictionary Lookup");
        EXPECT_EQ(d.fileBox()->currentText(), "CUSTOMER");
        EXPECT_TRUE(d.definedFieldsBox()->isEnabled());
        EXPECT_EQ(d.definedFieldsBox()->itemText(0), "SUMMARY");
        d.fieldList()->selectRow(1);
        d.okButton()->click();
    });
    form.actionNamed("&Lookup Field")->trigger();
    EXPECT_EQ(form.LookupFieldName, "CUSTNAME");
    EXPECT_TRUE(form.srcEditForm()->currentView()->text(0).startsWith("CUSTNAME"));
}

TEST_F(DeveloperTest, LookupListsTheFieldsALoadedProgramDefines) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    form.programEditorCommand();
    TSrcEditForm& ed = *form.srcEditForm();
    // The source covers several forms at once: capitals and small letters, an indented line, and
    // two names sharing one type, size and array count. The word DEFINE inside a quoted text must
    // not count.
    ASSERT_TRUE(ed.OpenPage(dir.write("app/DEFS.SRC", "DEFINE TOTAL TYPE N SIZE 10 DEC 2\r\n"
                                                     "  define amount, code type a size 20 array 3\r\n"
                                                     "PMSG \"DEFINE NOTHING\"\r\nQUIT\r\n")
                                .string()));
    ASSERT_TRUE(ed.OpenPage(dir.write("app/NONE.SRC", "PMSG \"X\"\r\n").string()));

    // Joins the cells of each row with bars and treats a missing cell as empty, so a whole table
    // can be compared in one step. Every bar stands for a column boundary.
    const auto rows = [](TDict2& d) {
        std::vector<std::string> out;
        for (int r = 0; r < d.fieldList()->rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < d.fieldList()->columnCount(); ++c)
                row += (c ? "|" : "") + (d.fieldList()->item(r, c) ? d.fieldList()->item(r, c)->text().toStdString() : "");
            out.push_back(row);
        }
        return out;
    };
    form.setLookupHook([&](TDict2& d) {
        EXPECT_EQ(d.definedFieldsBox()->count(), 2);
        EXPECT_EQ(d.definedFieldsBox()->itemText(0), "DEFS");
        d.showDefinedFields(0);
        // Sorted by name; the PMSG text is no definition.
        EXPECT_EQ(rows(d), (std::vector<std::string>{"AMOUNT|A|20|0|3|Defined field", "CODE|A|20|0|3|Defined field",
                                                     "TOTAL|N|10|2|0|Defined field"}));
        // NONE.SRC defines nothing, yet the list keeps one row: six empty cells, which the helper
        // joins with five bars.
        d.showDefinedFields(1);
        EXPECT_EQ(rows(d), std::vector<std::string>{"|||||"});
        d.showDefinedFields(0);
        // Row 2 is TOTAL, since the names are sorted as AMOUNT, CODE, TOTAL. A defined field can
        // be picked just like one from a file.
        d.fieldList()->selectRow(2);
        d.okButton()->click();
    });
    form.actionNamed("&Lookup Field")->trigger();
    EXPECT_EQ(form.LookupFieldName, "TOTAL");

    // The next time the lookup shows the file chosen this time.
    form.setLookupHook([](TDict2& d) {
        // The dialog is then cancelled, so the file chosen last is remembered even when no field
        // is taken.
        d.fileBox()->setCurrentIndex(d.fileBox()->findText("PRODUCT"));
        d.reject();
    });
    form.actionNamed("&Lookup Field")->trigger();
    form.setLookupHook([](TDict2& d) {
        EXPECT_EQ(d.fileBox()->currentText(), "PRODUCT");
        EXPECT_EQ(d.fieldList()->item(0, 0)->text(), "PRODNO");
        d.reject();
    });
    form.actionNamed("&Lookup Field")->trigger();
}

TEST_F(DeveloperTest, LookupReadsTheUserConstantsBesideTheDeveloper) {
    // PRICE below gives its size and decimals by these names and must show 14 and 3, while BASE
    // uses plain numbers. BASE sorts first, which puts PRICE in row 1.
    std::ofstream(fs::path(exeDir) / "compilerconstants.txt") << "AMTSIZE=14\r\nAMTDEC=3\r\n";
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    form.programEditorCommand();
    ASSERT_TRUE(form.srcEditForm()->OpenPage(dir.write("app/PRICES.SRC", "DEFINE PRICE TYPE N SIZE AMTSIZE DEC AMTDEC\r\n"
                                                                        "DEFINE BASE TYPE N SIZE 8 DEC 2\r\n")
                                                 .string()));
    form.setLookupHook([](TDict2& d) {
        d.showDefinedFields(0);
        ASSERT_EQ(d.fieldList()->rowCount(), 2);
        EXPECT_EQ(d.fieldList()->item(0, 0)->text(), "BASE");
        EXPECT_EQ(d.fieldList()->item(1, 0)->text(), "PRICE");
        EXPECT_EQ(d.fieldList()->item(1, 2)->text(), "14");
        EXPECT_EQ(d.fieldList()->item(1, 3)->text(), "3");
        d.reject();
    });
    form.actionNamed("&Lookup Field")->trigger();
}

TEST_F(DeveloperTest, FieldChoiceTakesAllOrSomeFieldsOfAFile) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    DictView& dict = *dev.dict;
    const auto files = dict.files();
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0].fileName, "CUSTOMER");

    {
        Tfilelookupform all(dict, files);
        EXPECT_EQ(all.windowTitle(), "Add Fields from a File to the Form");
        EXPECT_EQ(all.fileBox()->currentText(), "CUSTOMER");
        all.pressAllFields();
        EXPECT_EQ(all.result(), QDialog::Accepted);
        EXPECT_EQ(all.chosenFields(), (std::vector<std::string>{"CUSTNO", "CUSTNAME", "CUSTDISC"}));
    }
    {
        // Cancelled, then nothing chosen: the dialog stays; then two fields in the order chosen.
        Tfilelookupform some(dict, files);
        some.fileBox()->setCurrentIndex(some.fileBox()->findText("PRODUCT"));
        int round = 0;
        // Called each time the field list opens. The count of 3 in every round shows that the
        // earlier rounds left nothing chosen behind.
        some.setDualListHook([&](TDualListDialog& d) {
            ++round;
            EXPECT_EQ(d.availableList()->count(), 3);
            if (round == 1) return d.reject();
            if (round == 2) return d.okButton()->click();
            // The last field is chosen before the first, so the result PRODPRICE, PRODNO shows
            // that the order of choosing counts, not the order in the file. Index 0 is PRODNO
            // whether or not a chosen field leaves the available list.
            d.choose(2);
            d.choose(0);
            d.okButton()->click();
        });
        some.pressChooseFields();
        // The result stays at its initial 0 when the inner dialog is cancelled or confirmed empty,
        // so the outer dialog can be used again for the next round.
        EXPECT_EQ(some.result(), 0);
        some.pressChooseFields();
        EXPECT_EQ(some.result(), 0);
        some.pressChooseFields();
        EXPECT_EQ(some.result(), QDialog::Accepted);
        EXPECT_EQ(some.chosenFields(), (std::vector<std::string>{"PRODPRICE", "PRODNO"}));
    }
    {
        // With no files there is nothing to take, and All Fields must not accept the dialog with
        // an empty choice.
        Tfilelookupform none(dict, {});
        none.pressAllFields();
        EXPECT_EQ(none.result(), 0);
    }

    // The FieldName property's ellipsis: the lookup's selected field, nothing on Cancel.
    TFieldNamePropertyEdit editor(dict);
    editor.setDialogHook([](TDict2& d) {
        d.fieldList()->selectRow(2);
        d.okButton()->click();
    });
    // Edit gives back an optional, which keeps Cancel apart from an empty name. value_or turns a
    // missing value into a plain mismatch here.
    EXPECT_EQ(editor.Edit(nullptr).value_or(""), "CUSTDISC");
    editor.setDialogHook([](TDict2& d) { d.reject(); });
    EXPECT_FALSE(editor.Edit(nullptr).has_value());
}

TEST(KeyTrapsEditor, ShowsPairsAndRebuildsTheText) {
    fixedGuiApp();
    // Five parts make two pairs, and the last key, F3, has no label. It gets no row and is missing
    // from the rebuilt text.
    TKeyTrapsEditorForm form("F1|LBL1|ESC|LBL2|F3");
    EXPECT_EQ(form.windowTitle(), "Key Traps Editor");
    EXPECT_EQ(form.grid()->rowCount(), 2);
    EXPECT_EQ(form.value(), "F1|LBL1|ESC|LBL2");
    // Setting the item's text is enough to turn it into upper case, as the next check reads it
    // straight back from the grid.
    form.grid()->item(1, 1)->setText("lower");
    EXPECT_EQ(form.grid()->item(1, 1)->text(), "LOWER");
    // The new row stays blank, and a blank row adds nothing to the value.
    form.appendRow();
    EXPECT_EQ(form.value(), "F1|LBL1|ESC|LOWER");
    auto* trap = qobject_cast<QComboBox*>(form.grid()->cellWidget(0, 0));
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->count(), 112);

    // Enter moves on to the right, then to the next row; past the last cell it adds a row and
    // the dialog stays open.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Row 2 is the blank row appended above and the last of three. The focus is set on its cell
    // widget because the key presses go to whichever widget has it.
    form.grid()->setCurrentCell(2, 0);
    form.grid()->cellWidget(2, 0)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form.grid()->currentColumn(), 1);
    // Column 1 of the last row is the final cell, so this Return takes the grid from three rows to
    // four and the cursor to row 3, column 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form.grid()->rowCount(), 4);
    EXPECT_EQ(form.grid()->currentRow(), 3);
    EXPECT_EQ(form.grid()->currentColumn(), 0);
    EXPECT_TRUE(form.isVisible());
    // Return in a QDialog normally presses the default button. A result of 0 with the form still
    // visible shows that the grid took the key instead.
    EXPECT_EQ(form.result(), 0);
}

TEST(SmallDialogs, ExecuteAndRecentItems) {
    fixedGuiApp();
    RecordingHost host;
    platform::ScopedHost scoped(host);
    TexeForm exe;
    exe.okButton()->click();   // empty executable: nothing started
    EXPECT_TRUE(host.processes.empty());
    TexeForm exe2;
    exe2.executable()->setText("/bin/echo");
    // The text is split at blanks only: two blanks count as one separator, and quotes neither
    // group words nor are removed, so this gives three arguments.
    exe2.parameters()->setText("a  \"b c\"");
    exe2.okButton()->click();
    ASSERT_EQ(host.processes.size(), 1u);
    EXPECT_EQ(host.processes[0].program, "/bin/echo");
    EXPECT_EQ(host.processes[0].arguments, (std::vector<std::string>{"a", "\"b", "c\""}));

    TMRUComboBox box;
    // Each new entry goes to the top, so after the loop the list reads e, d, c, b, a.
    for (const char* s : {"a", "b", "c", "d", "e"}) box.Add(s);
    box.Add("c");   // third from the top moves up, not duplicated
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"c", "e", "d", "b", "a"}));
    box.Add("f");   // a sixth drops the oldest
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"f", "c", "e", "d", "b"}));

    // OnAdded only for a new entry, OnSelected for every entry that became the first; an
    // entry chosen from the list moves to the top.
    std::vector<std::string> added, selected;
    // Set only after the box has been filled, so the entries added so far are not recorded.
    box.OnAdded = [&](const std::string& s) { added.push_back(s); };
    box.OnSelected = [&](const std::string& s) { selected.push_back(s); };
    box.Add("g");
    // Adding g dropped b and left g, f, c, e, d. Moving d up gives d, g, f, c, e, which puts e at
    // index 4 for the next step.
    box.Add("d");
    // activated is a Qt signal; calling it directly does what picking that entry from the list
    // would do.
    box.activated(4);   // "e", the last
    EXPECT_EQ(added, std::vector<std::string>{"g"});
    EXPECT_EQ(selected, (std::vector<std::string>{"g", "d", "e"}));
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"e", "d", "g", "f", "c"}));
}

TEST(SmallDialogs, DirectOpenAddsTheModesExtension) {
    fixedGuiApp();
    TempDir dir;
    dir.write("ORDERS.src", "x");
    dir.write("MAIN.dfm", "x");
    std::vector<std::string> opened;
    // The callback stands in for opening the file and records the full name that pressOk resolved.
    TDirectOpenForm source(DirectOpenMode::ProgramEditor, [&](const std::string& n) { opened.push_back(n); });
    source.box()->setEditText(QString::fromStdString((dir.path() / "ORDERS").string()));
    source.pressOk();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (dir.path() / "ORDERS.src").string());

    // The name is found in any letter case, with the mode's extension in any case.
    dir.write("PRICES.SRC", "x");
    TDirectOpenForm anyCase(DirectOpenMode::ProgramEditor, [&](const std::string& n) { opened.push_back(n); });
    anyCase.box()->setEditText(QString::fromStdString((dir.path() / "prices").string()));
    anyCase.pressOk();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], (dir.path() / "PRICES.SRC").string());
    // Takes the second name out again, so that a size of 1 at the end means the failed open added
    // nothing.
    opened.pop_back();

    TDirectOpenForm screen(DirectOpenMode::ScreenPainter, [&](const std::string& n) { opened.push_back(n); });
    // The file exists but has a source extension, which is no screen in this mode: the callback is
    // not called and the error label says so.
    screen.box()->setEditText(QString::fromStdString((dir.path() / "ORDERS.src").string()));
    screen.pressOk();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(screen.errorLabel()->text(), "Screen not found");
    // The form was never shown, so isVisible would be false in any case; isHidden tells whether
    // the label itself is hidden.
    EXPECT_FALSE(screen.errorLabel()->isHidden());
}

}  // namespace
}  // namespace qv::test
