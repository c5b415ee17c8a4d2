// The developer's sources beyond the editor itself: printing a page into a PDF read back with
// pdftotext, and sources kept in the file-manager store.
#include "core/cipher/cipher_phrases.h"
#include "core/cipher/param_cipher.h"
#include "core/cipher/enciphered_file.h"
#include "data/dictionary/cb_mgr.h"
#include "data/xbase/table_library.h"
#include "developer/gui/comp_scrn.h"
#include "developer/gui/small_dialogs.h"
#include "developer/editor/src_edit_form.h"
#include "developer/gui/dict_source_store.h"
#include "screens/datadialogs/file_mgr_form.h"
#include "tests/developer/gui/developer_fixture.h"
#include "tests/support/process_run.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QComboBox>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace qv::test {
namespace {

using namespace ui::dev;
using ui::TFMgrFrm;

// Sets an environment variable for one scope. The code under test reads it while running, so the
// guard has to be made before the step that uses it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name_); }
    // A copy would unset the variable when it went out of scope, while the first guard was still
    // meant to hold it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // The pointer alone is kept, so the name must outlive the guard; the tests pass literals.
    const char* name_;
};

// Text of one page, counted from 1: the same number is given as first and last page, and "-" sends
// the result to standard output.
std::string pdfText(const fs::path& pdf, int page) {
    return runProcess({"/usr/bin/pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page),
                       pdf.string(), "-"},
                      {})
        .out;
}

// Page count as pdfinfo reports it, or -1 when there is no such line, as for an unreadable file.
// In "Pages:   3" the six characters of the label are skipped, and stoi passes over the blanks and
// stops at the line end.
int pdfPages(const fs::path& pdf) {
    const auto r = runProcess({"/usr/bin/pdfinfo", pdf.string()}, {});
    const auto at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
}

TEST_F(DeveloperTest, PrintsTheCurrentSourceIntoAPdf) {
    // An accented CP1252 line, then enough lines for more than one page.
    std::string text = "// Gr\xFC\xDF" "e an alle\r\n";
    for (int i = 1; i <= 150; ++i) text += "PMSG \"LINE " + std::to_string(i) + "\"\r\n";
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // opened; binary mode keeps the CR LF pairs as written.
    std::ofstream(app / "LONG.SRC", std::ios::binary) << text;
    const fs::path pdf = dir.path() / "SOURCE.PDF";
    // Sends the printout to this file.
    ScopedEnv printer("QV7_PRINTER_PDF", pdf.string());

    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    QMenu* file = form.menuNamed("&File");
    QAction* print = form.actionNamed("&Print");
    ASSERT_TRUE(file && print);

    // Outside the Program Editor, or without a page, there is nothing to print.
    emit file->aboutToShow();
    // The enabled state is worked out when the File menu is about to show, so the signal is
    // emitted before each look at it.
    EXPECT_FALSE(print->isEnabled());
    emit file->aboutToHide();
    // Triggered with the menu closed, as a shortcut would do it, and must still print nothing; the
    // check for the PDF comes after both tries.
    print->trigger();
    form.programEditorCommand();
    emit file->aboutToShow();
    EXPECT_FALSE(print->isEnabled());
    emit file->aboutToHide();
    print->trigger();
    EXPECT_FALSE(fs::exists(pdf));

    ASSERT_TRUE(form.srcEditForm()->OpenPage((app / "LONG.SRC").string()));
    emit file->aboutToShow();
    EXPECT_TRUE(print->isEnabled());
    emit file->aboutToHide();
    print->trigger();
    ASSERT_TRUE(fs::exists(pdf));
    // The text after << is evaluated just when the check fails, so an empty list is not indexed.
    EXPECT_TRUE(host.boxes.empty()) << host.boxes[0].text;

    const int pages = pdfPages(pdf);
    // With a single page the first would also be the last, and the checks on both would contradict
    // each other.
    ASSERT_GE(pages, 2);
    const std::string first = pdfText(pdf, 1);
    EXPECT_NE(first.find("// Gr\xC3\xBC\xC3\x9F" "e an alle"), std::string::npos) << first;
    EXPECT_NE(first.find("PMSG \"LINE 1\""), std::string::npos) << first;
    EXPECT_EQ(first.find("LINE 150"), std::string::npos);
    const std::string last = pdfText(pdf, pages);
    EXPECT_NE(last.find("PMSG \"LINE 150\""), std::string::npos) << last;
    // Every line is printed once, across the pages.
    std::string all;
    for (int p = 1; p <= pages; ++p) all += pdfText(pdf, p);
    for (int i : {2, 75, 149}) {
        const std::string line = "\"LINE " + std::to_string(i) + "\"";
        const auto at = all.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_EQ(all.find(line, at + 1), std::string::npos) << line;
    }
    // Printing leaves the page as it was.
    EXPECT_FALSE(form.srcEditForm()->currentModified());
    EXPECT_EQ(readFile(app / "LONG.SRC"), text);
}

// Compiles a source that must fail and prints the messages, all from within the hook that runs
// while the compile screen is up.
TEST_F(DeveloperTest, CompileScreenPrintsItsErrorsPage) {
    const fs::path pdf = dir.path() / "errors.pdf";
    ScopedEnv printer("QV7_PRINTER_PDF", pdf.string());
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    std::ofstream(app / "BROKEN.SRC") << "GOTO NOWHERE\n";
    // Set before the command, which shows the screen and comes back after Exit. The name is given
    // without an extension.
    dev.form->setCompileHook([&](TCompScrn& s) {
        s.nameEdit()->setText("BROKEN");
        s.compileButton()->click();
        s.printErrorsButton()->click();
        s.exitButton()->click();
    });
    dev.form->compileCommand();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_NE(pdfText(pdf, 1).find("NOWHERE"), std::string::npos) << pdfText(pdf, 1);
    // The word is looked for in what pdfinfo says about the document and not in the page's text.
    EXPECT_NE(runProcess({"/usr/bin/pdfinfo", pdf.string()}, {}).out.find("Errors"), std::string::npos);
}

// The example with its file-manager store in use.
class StoreTest : public DeveloperTest {
protected:
    // Appended to the fixture's settings file before any test calls start, so the developer finds
    // the store switched on from the beginning.
    StoreTest() {
        std::ofstream(app / "QELPRO7.INI", std::ios::app) << "[FileManager]\nUseFileMgr=True\n";
    }
    // A chooser step: what the dialog showed, then what the user does.
    struct Chooser {
        std::string caption, label, name;
        QStringList items;
    };
    // Installs what happens when a file chooser appears: its texts and list are copied into seen
    // first, since act may change or close the dialog. The hook stays until the next call replaces
    // it, and act is copied so that a temporary lambda can be passed.
    void onChooser(TForm1& form, std::function<void(TFMgrFrm&)> act) {
        form.sourceStore()->setChooserHook([this, act](TFMgrFrm& d) {
            seen = {d.windowTitle().toStdString(), d.Label1->text().toStdString(), d.edFileName->text().toStdString(), {}};
            for (int i = 0; i < d.ListBox1->count(); ++i) seen.items << d.ListBox1->item(i)->text();
            act(d);
        });
    }
    // Holds the last chooser shown and is not cleared, so it has to be read after a step that
    // surely opens one.
    Chooser seen;
};

// Follows one source through its life in the store: saved new, saved again, closed, opened, saved
// unchanged. The stored bytes are compared each time, so both the CP1252 conversion and the CR LF
// ends are covered.
TEST_F(StoreTest, SourcesOpenAndSaveInTheStoreByteForByte) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form) << (host.boxes.empty() ? "" : host.boxes[0].text);
    TForm1& form = *dev.form;
    EXPECT_TRUE(form.fileMgrInUse());
    EXPECT_TRUE(form.actionNamed("File Mgr In Use")->isChecked());
    form.programEditorCommand();
    TSrcEditForm& ed = *form.srcEditForm();

    // A new text saved into the store under a name typed in the chooser (upper-cased there).
    form.actionNamed("&New")->trigger();
    ed.currentView()->setText(QString::fromUtf8("// Gr\xC3\xBC\xC3\x9F" "e\r\nPMSG \"STORED\"\r\n"));
    // The name is typed key by key, so it passes through the field's own handling of input and
    // comes out in capitals.
    onChooser(form, [](TFMgrFrm& d) {
        QTest::keyClicks(d.edFileName, "stored");
        d.btnOk->click();
    });
    // A new page has no name yet, so Save has to ask for one and opens the chooser with an empty
    // field.
    form.actionNamed("&Save")->trigger();
    EXPECT_EQ(seen.caption, "Save source file to File Manager");
    EXPECT_EQ(seen.label, "Existing SRC files:");
    EXPECT_EQ(seen.name, "");
    const std::string stored = "// Gr\xFC\xDF" "e\r\nPMSG \"STORED\"\r\n";
    EXPECT_EQ(dev.dict->LoadFromFM("STORED.SRC").value_or("<none>"), stored);
    // The entry goes into the store alone, and the page takes the store name without any
    // directory.
    EXPECT_FALSE(fs::exists(app / "STORED.SRC"));
    EXPECT_EQ(form.currentFileName().toStdString(), "STORED.SRC");
    EXPECT_EQ(ed.tabs()->tabText(0), "STORED");
    EXPECT_FALSE(ed.currentModified());

    // Its stamp is the host's clock, local date and seconds since midnight.
    ASSERT_TRUE(dev.dict->FindFMFile("STORED.SRC"));
    // Turned into local time before comparing, since the store keeps the local date and seconds.
    const std::time_t t = std::chrono::system_clock::to_time_t(host.now());
    std::tm local{};
    localtime_r(&t, &local);
    // Eight digits and the closing null fit easily.
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    data::TCBMgr& cb = *dev.dict->manager();
    // Example for the pair: 01:02:03 on a day is stored as that day's eight digits and 1 * 3600 +
    // 2 * 60 + 3 = 3723.
    EXPECT_EQ(data::TCBMgr::colStr(cb.FileMgrHandle, cb.FileMgrRecord.FileLUD), date);
    EXPECT_EQ(data::TCBMgr::colInt(cb.FileMgrHandle, cb.FileMgrRecord.FileLUT),
              local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);

    // Saved again: the entry is rewritten, not added, and no .bak is made anywhere.
    ed.currentView()->append("QUIT\r\n");
    form.actionNamed("&Save")->trigger();
    EXPECT_EQ(dev.dict->LoadFromFM("STORED.SRC").value_or(""), stored + "QUIT\r\n");
    // A single name in the list shows that the second save did not add a row.
    EXPECT_EQ(dev.dict->saveChoices("SRC"), std::vector<std::string>{"STORED.SRC"});
    EXPECT_FALSE(fs::exists(app / "STORED.bak"));
    // The page was just saved, so it closes without a question.
    ASSERT_TRUE(ed.ClosePage());

    // Opened from the store's chooser: a name it does not list keeps the chooser open.
    onChooser(form, [this](TFMgrFrm& d) {
        d.edFileName->setText("NOPE");
        d.btnOk->click();
        // Asked inside the hook, right after OK was refused: the dialog must still be up so that
        // the user can correct the name.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(host.boxes.back().text, "You must enter the name of a record that exists in the File Manager.");
        // Choosing a row puts its name in the field, replacing the wrong one, and OK then accepts
        // it.
        d.ListBox1->setCurrentRow(0);
        d.btnOk->click();
    });
    form.actionNamed("&Open")->trigger();
    EXPECT_EQ(seen.caption, "Load source file from File Manager");
    EXPECT_EQ(seen.items, QStringList{"STORED.SRC"});
    ASSERT_EQ(ed.pageCount(), 1);
    EXPECT_TRUE(ed.currentView()->text().startsWith(QString::fromUtf8("// Gr\xC3\xBC\xC3\x9F" "e\r\n")));
    // The recent list takes the store name, newest first.
    EXPECT_EQ(form.sourceHistory().names().front(), "STORED.SRC");
    // Loaded entries hold their contents only: saved back unchanged they are the same bytes.
    ASSERT_TRUE(ed.SavePage(""));
    EXPECT_EQ(dev.dict->LoadFromFM("STORED.SRC").value_or(""), stored + "QUIT\r\n");

    // While the store is in use a disk source is not there; without it, it is.
    EXPECT_FALSE(ed.OpenPage((app / "DEMO.SRC").string()));
    EXPECT_EQ(host.boxes.back().text, "The file: " + (app / "DEMO.SRC").string() + " does not exist and cannot be opened.");
    // The menu entry is a switch, so triggering it turns the store off.
    form.actionNamed("File Mgr In Use")->trigger();
    EXPECT_FALSE(form.fileMgrInUse());
    EXPECT_TRUE(ed.OpenPage((app / "DEMO.SRC").string()));
    // The page from the store stays open beside the one from the disk.
    EXPECT_EQ(ed.pageCount(), 2);
}

// Covers the question asked before an entry is overwritten and what Save As offers and leaves
// behind.
TEST_F(StoreTest, SavingOverAListedEntryAsksFirst) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    // Entries are put in directly through the dictionary, so the choosers have something to list.
    ASSERT_TRUE(dev.dict->SaveToFM("ORDERS.SRC", "SRC", "old"));
    ASSERT_TRUE(dev.dict->SaveToFM("UTIL", "LIB", "lib"));   // no extension: the type's
    form.programEditorCommand();
    TSrcEditForm& ed = *form.srcEditForm();
    form.actionNamed("&New")->trigger();
    ed.currentView()->setText("new");

    // Typed without its extension, a listed source is still recognised; Cancel keeps the chooser.
    int shown = 0;
    // Runs both answers in one chooser. "ORDERS" must be completed to ORDERS.SRC before it is
    // compared with the list, otherwise the entry would be overwritten without a question.
    onChooser(form, [&](TFMgrFrm& d) {
        ++shown;
        d.edFileName->setText("ORDERS");
        host.scriptAnswer(platform::MsgResult::Cancel);
        d.btnOk->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(host.boxes.back().text,
                  "The file you have entered already exists.  Are you sure you want to overwrite the existing record?");
        // The second OK on the same name asks again, and this answer lets the save go through and
        // closes the chooser.
        host.scriptAnswer(platform::MsgResult::Ok);
        d.btnOk->click();
    });
    form.actionNamed("Save &As")->trigger();
    // One showing served both tries, so Cancel returned to the dialog instead of ending it.
    EXPECT_EQ(shown, 1);
    // The save list mixes sources and libraries in name order; UTIL was stored with its type as
    // extension.
    EXPECT_EQ(seen.items, (QStringList{"ORDERS.SRC", "UTIL.LIB"}));
    EXPECT_EQ(dev.dict->LoadFromFM("ORDERS.SRC").value_or(""), "new");
    EXPECT_EQ(ed.tabs()->tabText(0), "ORDERS");

    // Save As offers the page's own name; a Cancel saves nothing.
    ed.currentView()->setText("newer");
    // Leaves the chooser without a choice after its offered name has been recorded.
    onChooser(form, [](TFMgrFrm& d) { d.reject(); });
    form.actionNamed("Save &As")->trigger();
    EXPECT_EQ(seen.name, "ORDERS.SRC");
    EXPECT_EQ(dev.dict->LoadFromFM("ORDERS.SRC").value_or(""), "new");
    // An abandoned save must not mark the page as saved, or the edit could be lost on closing.
    EXPECT_TRUE(ed.currentModified());
}

// The settings ask for the store, so a missing store table stops the start with a message instead
// of falling back to the disk.
TEST_F(StoreTest, WithoutTheStoreTheDeveloperDoesNotStart) {
    fs::remove(app / "DICT" / "WQELFMGR.DBF");
    auto dev = start({app.string()});
    EXPECT_FALSE(dev.form);
    // Guards the reads of the first box below.
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes[0].caption, "Fatal Error");
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix; the path after it varies.
    EXPECT_EQ(host.boxes[0].text.rfind("Data dictionary file could not be opened: ", 0), 0u) << host.boxes[0].text;
    EXPECT_NE(host.boxes[0].text.find("WQELFMGR.DBF"), std::string::npos);
}

// The parameter string a recorded run-time start carries, deciphered.
std::string paramsOf(const platform::ProcessRequest& r) {
    for (const auto& [k, v] : r.environment)
        if (k == "QV7RT_PARAMSTR") return core::DecryptParamStr(v);
    return "<none>";
}

// The run time started as the developer asked, without windows.
ProcessResult runRequested(const platform::ProcessRequest& request, const fs::path& dir) {
    std::vector<std::string> argv{QV7RUNTIME_EXE};
    argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
    argv.push_back("--batch");
    ProcessOptions options;
    options.workDir = dir;
    // The parameter string travels in the environment, so leaving this out would start the run
    // time without its program.
    for (const auto& [k, v] : request.environment) options.env[k] = v;
    return runProcess(argv, options);
}

// Goes the whole way from stored source to a running program. The disk copies carry other texts,
// so any step that reads from the disk instead of the store shows up in the log.
TEST_F(StoreTest, CompilesStoredSourcesIntoTheStoreAndRunsThem) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form) << (host.boxes.empty() ? "" : host.boxes[0].text);
    TForm1& form = *dev.form;
    DictView& dict = *dev.dict;
    // The program and its include are entries of the store; the disk holds other texts of the
    // same names, and a stale run file that must not outlive the compile.
    ASSERT_TRUE(dict.SaveToFM("HELLO.SRC", "SRC",
                              "#INC GREET\r\nTRACE START \"HELLO.LOG\"\r\nGOSUB GREET\r\nQUIT\r\n"));
    ASSERT_TRUE(dict.SaveToFM("GREET.SRC", "SRC", "GREET: TRACE WRITE \"greetings from the store\"\r\nRET\r\n"));
    ASSERT_TRUE(dict.SaveToFM("BROKEN.SRC", "SRC", "GOTO NOWHERE\r\n"));
    std::ofstream(app / "HELLO.SRC") << "TRACE START \"HELLO.LOG\"\r\nTRACE WRITE \"from the disk\"\r\nQUIT\r\n";
    std::ofstream(app / "HELLO.RUN") << "stale";

    // First showing: the list of sources and a compile that fails.
    form.setCompileHook([&](TCompScrn& s) {
        // Dropped down, the list shows what a Compile would take: the store's sources.
        s.nameEdit()->setText("*");
        // Opening the list is what fills it, so the items are read between showing and hiding it.
        s.programList()->showPopup();
        QStringList listed;
        for (int i = 0; i < s.programList()->count(); ++i) listed << s.programList()->itemText(i);
        s.programList()->hidePopup();
        EXPECT_EQ(listed, (QStringList{"BROKEN.SRC", "GREET.SRC", "HELLO.SRC"}));
        s.nameEdit()->setText("broken");
        s.compileButton()->click();
        EXPECT_EQ(s.errorsCaption(), "&Errors");
        // Nothing runnable came out of the compile, so Run stays off.
        EXPECT_FALSE(s.runButton()->isEnabled());
        EXPECT_NE(s.errorPage()->toPlainText().indexOf("NOWHERE"), -1);
        s.exitButton()->click();
    });
    form.compileCommand();
    // A failed compile leaves no run entry and starts nothing.
    EXPECT_FALSE(dict.FindFMFile("BROKEN.RUN"));
    EXPECT_TRUE(host.processes.empty());

    // Second showing, with a source that compiles. The lower-case name comes back in capitals with
    // its extension.
    form.setCompileHook([&](TCompScrn& s) {
        s.nameEdit()->setText("hello");
        s.compileButton()->click();
        EXPECT_EQ(s.nameEdit()->text(), "HELLO.SRC");
        // An ASSERT inside a lambda leaves the lambda and not the test, so the checks after
        // compileCommand still run.
        ASSERT_EQ(s.programList()->count(), 1);
        EXPECT_EQ(s.programList()->itemText(0), "HELLO.SRC");
        EXPECT_EQ(s.errorsCaption(), "No &Errors") << s.errorPage()->toPlainText().toStdString();
        ASSERT_TRUE(s.runButton()->isEnabled());
        // Clicked in place of Exit; the process it asks for is recorded by the host and not
        // started.
        s.runButton()->click();
    });
    form.compileCommand();
    EXPECT_TRUE(dict.FindFMFile("HELLO.RUN"));
    // The result went to the store, and the old disk file of the same name is gone, so it cannot
    // be taken for the new program.
    EXPECT_FALSE(fs::exists(app / "HELLO.RUN"));
    ASSERT_EQ(host.processes.size(), 1u);
    // Copied, so it stays valid when the host's list changes later.
    const platform::ProcessRequest request = host.processes[0];
    // The stored program by its store name, with the store in use for the run time.
    EXPECT_EQ(paramsOf(request), "\"0,0,0NN," + app.string() + "/,'HELLO.RUN',Y,~~,~~,~~,0,Y," + app.string() + "/\"");

    // The run time runs the stored program, include and all.
    fs::remove(app / "HELLO.LOG");
    const ProcessResult ran = runRequested(request, app);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    const std::string log = readFile(app / "HELLO.LOG");
    EXPECT_NE(log.find("greetings from the store"), std::string::npos) << log;
    // This text comes from the disk version of HELLO.SRC and would betray that it had been
    // compiled.
    EXPECT_EQ(log.find("from the disk"), std::string::npos) << log;

    // Run offers the store's programs; a recent entry is looked for there too.
    host.processes.clear();
    onChooser(form, [](TFMgrFrm& d) {
        d.edFileName->setText("HELLO.RUN");
        d.btnOk->click();
    });
    form.runCommand();
    EXPECT_EQ(seen.caption, "Load RUN/RWN program from File Manager");
    EXPECT_EQ(seen.items, QStringList{"HELLO.RUN"});
    ASSERT_EQ(host.processes.size(), 1u);
    EXPECT_NE(paramsOf(host.processes[0]).find(",'HELLO.RUN',"), std::string::npos);
    EXPECT_EQ(form.runHistory().names().front(), "HELLO.RUN");
    // Without an extension the name is completed to HELLO.RWN, which is not in the store, so
    // nothing starts; with .run it is found in spite of its small letters.
    form.runRecent("hello");
    EXPECT_EQ(host.boxes.back().text, "The file: HELLO.RWN cannot be found and will not be run.");
    form.runRecent("hello.run");
    EXPECT_EQ(host.processes.size(), 2u);
}

// A compile with errors takes the program's old run file out of the store, as it is removed
// from the disk, so that neither Run nor a started run time finds the stale program; the
// next good compile stores it again in the row it had.
TEST_F(StoreTest, AFailedCompileTakesTheOldRunFileOutOfTheStore) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form) << (host.boxes.empty() ? "" : host.boxes[0].text);
    TForm1& form = *dev.form;
    DictView& dict = *dev.dict;
    // One edit and compile round: stores the source, compiles it and checks the caption against
    // errors. It clicks Run when that is possible and Exit otherwise, so the screen is left either
    // way. The hook refers to this call's locals and is therefore set anew in every round.
    const auto compileHello = [&](const std::string& source, bool errors) {
        ASSERT_TRUE(dict.SaveToFM("HELLO.SRC", "SRC", source));
        form.setCompileHook([&](TCompScrn& s) {
            s.nameEdit()->setText("hello");
            s.compileButton()->click();
            EXPECT_EQ(s.errorsCaption(), errors ? "&Errors" : "No &Errors") << s.errorPage()->toPlainText().toStdString();
            if (s.runButton()->isEnabled()) s.runButton()->click();
            else s.exitButton()->click();
        });
        form.compileCommand();
    };
    // Clears the log first, so that a log found afterwards comes from this run.
    const auto runTime = [&](const platform::ProcessRequest& request) {
        fs::remove(app / "HELLO.LOG");
        return runRequested(request, app);
    };

    compileHello("TRACE START \"HELLO.LOG\"\r\nTRACE WRITE \"first build\"\r\nQUIT\r\n", false);
    ASSERT_TRUE(dict.FindFMFile("HELLO.RUN"));
    ASSERT_EQ(host.processes.size(), 1u);
    // Kept as a copy and replayed after each later compile, as if the run time had been asked for
    // before the program changed.
    const platform::ProcessRequest request = host.processes[0];
    data::xbase::DATA4* table = dict.manager()->FileMgrHandle.FCBFile;
    // Taken once the source and its run file both have a row.
    const long rows = data::xbase::d4recCountDo(table);

    compileHello("TRACE START \"HELLO.LOG\"\r\nGOTO NOWHERE\r\nQUIT\r\n", true);
    EXPECT_FALSE(dict.FindFMFile("HELLO.RUN"));
    EXPECT_EQ(dict.loadChoices("RUN"), std::vector<std::string>{});
    // Still the one from the first round, since Run was not available after the failed compile.
    EXPECT_EQ(host.processes.size(), 1u);
    // The recent entry must not find the program either, so the count stays the same.
    form.runRecent("HELLO.RUN");
    EXPECT_EQ(host.processes.size(), 1u);
    // The old request names HELLO.RUN, which is no longer in the store: the run time must end with
    // an error that names it and write no log.
    const ProcessResult stale = runTime(request);
    EXPECT_NE(stale.exitCode, 0) << stale.err;
    EXPECT_NE(stale.err.find("HELLO.RUN"), std::string::npos) << stale.err;
    EXPECT_FALSE(fs::exists(app / "HELLO.LOG"));

    compileHello("TRACE START \"HELLO.LOG\"\r\nTRACE WRITE \"second build\"\r\nQUIT\r\n", false);
    EXPECT_TRUE(dict.FindFMFile("HELLO.RUN"));
    // An unchanged row count means the returning run file and the saved sources took no new rows.
    EXPECT_EQ(data::xbase::d4recCountDo(table), rows);
    EXPECT_EQ(dict.loadChoices("RUN"), std::vector<std::string>{"HELLO.RUN"});
    // The same request that failed before works again and runs the new program.
    const ProcessResult mended = runTime(request);
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_NE(readFile(app / "HELLO.LOG").find("second build"), std::string::npos);
}

// Enciphers a form file with a phrase and then a source, both read from and written to the store,
// and deciphers the results to compare them with the plain text.
TEST_F(StoreTest, EnciphersStoredFilesIntoTheStoreAndKeepsTheDialogsTexts) {
    auto dev = start({app.string()});
    ASSERT_TRUE(dev.form);
    TForm1& form = *dev.form;
    DictView& dict = *dev.dict;
    // Two entries of kinds the chooser offers and two that it must leave out.
    ASSERT_TRUE(dict.SaveToFM("ORDERS.SRC", "SRC", "OPENV X\r\n"));
    ASSERT_TRUE(dict.SaveToFM("MAIN.DFM", "DFM", "form bytes"));
    ASSERT_TRUE(dict.SaveToFM("NOTES.TXT", "TXT", "not offered"));
    ASSERT_TRUE(dict.SaveToFM("X.IB", "IB", "not offered either"));

    form.setEncryptHook([&](TCryptoForm& d) {
        EXPECT_EQ(d.nameBox()->text(), "");
        QPushButton* browse = nullptr;
        // The browse button has no accessor, so it is found by its caption.
        for (auto* b : d.findChildren<QPushButton*>())
            if (b->text() == "...") browse = b;
        ASSERT_NE(browse, nullptr);
        // Set inside the dialog's hook, since the click on the browse button opens the chooser
        // while the dialog is still up.
        onChooser(form, [](TFMgrFrm& c) {
            c.edFileName->setText("MAIN.DFM");
            c.btnOk->click();
        });
        browse->click();
        EXPECT_EQ(seen.caption, "Choose file to encrypt");
        EXPECT_EQ(seen.items, (QStringList{"MAIN.DFM", "ORDERS.SRC"}));
        EXPECT_EQ(d.nameBox()->text(), "MAIN.DFM");
        d.phraseBox()->setText("abc");
        d.encryptButton()->click();
    });
    form.encryptCommand();
    // The output keeps the name and takes its extension from the input: MAIN.DFM becomes MAIN.DCY,
    // and ORDERS.SRC later becomes ORDERS.SCY.
    const auto dcy = dict.LoadFromFM("MAIN.DCY");
    ASSERT_TRUE(dcy);
    std::string plain;
    // The phrase was typed as "abc" but the key comes from "ABC", so the dialog puts it in
    // capitals before use.
    ASSERT_TRUE(core::decipherContent(*dcy, core::formKeyPhrase("ABC"), plain));
    EXPECT_EQ(plain, "form bytes");
    EXPECT_FALSE(fs::exists(app / "MAIN.DCY"));

    // The next showing starts with the last input and phrase; an existing output is kept on No.
    form.setEncryptHook([&](TCryptoForm& d) {
        EXPECT_EQ(d.nameBox()->text(), "MAIN.DFM");
        EXPECT_EQ(d.phraseBox()->text(), "abc");
        // Scripted before the click, because MAIN.DCY exists from the first showing and the
        // question comes at once.
        host.scriptAnswer(platform::MsgResult::No);
        d.encryptButton()->click();
        EXPECT_EQ(host.boxes.back().text, "Output file already exists - Overwrite?");
        // The dialog is still usable after No, and the small letters are matched to the stored
        // name.
        d.nameBox()->setText("orders.src");
        d.encryptButton()->click();
    });
    form.encryptCommand();
    // Compares the whole stored value with the one read before the refused overwrite.
    EXPECT_EQ(dict.LoadFromFM("MAIN.DCY"), dcy);
    const auto scy = dict.LoadFromFM("ORDERS.SCY");
    ASSERT_TRUE(scy);
    // Emptied so that the earlier result cannot pass for this one.
    plain.clear();
    // Sources use the fixed source phrase, so the "abc" still in the dialog plays no part here.
    ASSERT_TRUE(core::decipherContent(*scy, core::cipherPhrases().sourcePhrase, plain));
    EXPECT_EQ(plain, "OPENV X\r\n");
}

TEST_F(DeveloperTest, SettingsFileFromTheSystemDirectory) {
    // Neither the working directory nor the registry's location holds one: the system
    // directory's is used, and the recent lists are kept there.
    TempDir sys, work;
    // The file name is in small letters here, so finding it must not depend on the case used
    // elsewhere.
    std::ofstream(sys.path() / "qelpro7.ini") << "[Setup]\nDataDictPath=" << (app / "DICT").string() << "/\n";
    ScopedEnv system("QV7_SYSTEM_DIR", sys.path().string());
    // Moves to a directory without a settings file, and start gets no path, so the search has to
    // go on to the system directory.
    fs::current_path(work.path());
    auto dev = start({});
    ASSERT_TRUE(dev.form) << (host.boxes.empty() ? "" : host.boxes[0].text);
    const std::string iniPath = sys.path().string() + "/";
    EXPECT_EQ(dev.form->start().IniPath, iniPath);
    EXPECT_EQ(dev.form->windowTitle().toStdString(), "Velmor QEL Vantage 7ix [" + iniPath + "]");
    // Settings come from one directory while the default path for files stays the working
    // directory.
    EXPECT_EQ(dev.form->start().DfltPath, work.path().string() + "/");
    dev.form->programEditorCommand();
    ASSERT_TRUE(dev.form->srcEditForm()->OpenPage((app / "DEMO.SRC").string()));
    // Opening a source writes it to the recent list at once, so its path is already in the
    // settings file while the form is still open.
    EXPECT_NE(readFile(sys.path() / "qelpro7.ini").find((app / "DEMO.SRC").string()), std::string::npos);
}

}  // namespace
}  // namespace qv::test
