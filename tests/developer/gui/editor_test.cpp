/*
 * Drives the source editor form, its template dialog and its help links as a user would, then
 * checks page text, files in a temporary directory and what a recording host saw. The base fixture
 * builds one form whose callbacks write into fixture members, so a test acts on the form and reads
 * those members. Message boxes and started processes land in the host's lists, and an answer to a
 * question has to be scripted before the step that asks it. The help fixture adds the pages on
 * disk and compares the URL passed to the started process. One test builds the whole main form
 * instead, because bookmarks are reached through its menu.
 */
#include "developer/editor/code_form.h"
#include "developer/editor/qel_lexer.h"
#include "developer/editor/src_edit_form.h"
#include "developer/gui/main_form.h"
#include "tests/support/fixed_gui_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QTest>
#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace ui::dev;
namespace fs = std::filesystem;

// Holds everything an editor test touches. The callbacks given to the form capture the fixture,
// and the form is declared after the strings and the list they write to, so it is destroyed before
// them.
class EditorTest : public ::testing::Test {
protected:
    // The host is bound first and the GUI application exists before the form is made, because Qt
    // widgets cannot be built without one. The paths end in a slash since file names are appended
    // to them directly.
    EditorTest() : scoped_(host) {
        fixedGuiApp();
        EditorEnvironment env;
        env.ExePath = (dir.path() / "bin").string() + "/";
        env.IniPath = (dir.path() / "ini").string() + "/";
        env.DfltPath = dir.path().string() + "/";
        fs::create_directories(env.ExePath);
        fs::create_directories(env.IniPath);
        // Three callbacks stand in for the main form: the last value of each name is kept, while
        // recent sources pile up in call order.
        env.setCurrentFileName = [this](const std::string& n) { currentName = n; };
        env.addRecentSource = [this](const std::string& n) { recent.push_back(n); };
        env.setNextCompile = [this](const std::string& n) { nextCompile = n; };
        iniDir = env.IniPath;
        form = std::make_unique<TSrcEditForm>(env);
    }
    // Root of the installation as the form sees it: bin/ and ini/ lie below it, and the sources
    // lie directly in it.
    TempDir dir;
    RecordingHost host;
    std::string currentName, nextCompile, iniDir;
    std::vector<std::string> recent;
    std::unique_ptr<TSrcEditForm> form;

private:
    // Declared last so that host is already constructed when the constructor binds it.
    platform::ScopedHost scoped_;
};

// The bytes FC and DF on disk must appear in the view as the two letters whose UTF-8 forms are C3
// BC and C3 9F, and go back as single bytes. The literals are split before the "e" because a hex
// escape would otherwise take that letter as one more digit.
TEST_F(EditorTest, SavesBackByteForByteWithABackup) {
    // CP1252 text with an accented letter and CR LF line ends.
    const std::string original = "// Gr\xFC\xDF" "e\r\nOPENV \"A.DBF\" FNUM H\r\nCLOSE H\r\n";
    const auto file = dir.write("My Prog.SRC", original);
    ASSERT_TRUE(form->OpenPage(file.string()));
    // Opening reports the full path to both callbacks, while the tab shows the name without
    // directory and extension.
    EXPECT_EQ(currentName, file.string());
    EXPECT_EQ(recent, std::vector<std::string>{file.string()});
    EXPECT_EQ(form->tabs()->tabText(0), "My Prog");
    EXPECT_TRUE(form->currentView()->text().startsWith(QString::fromUtf8("// Gr\xC3\xBC\xC3\x9F" "e")));

    // Saved unchanged: the same bytes, and the old file in .bak.
    ASSERT_TRUE(form->SavePage(file.string()));
    EXPECT_EQ(readFile(file), original);
    EXPECT_EQ(readFile(dir.path() / "My Prog.bak"), original);
    // Saving also makes this source the next one to compile.
    EXPECT_EQ(nextCompile, file.string());

    // gotoLine counts from 1, so the caret lands before CLOSE H and the new line goes in between
    // OPENV and CLOSE.
    form->gotoLine(3);
    form->currentView()->insert("X = 1\r\n");
    EXPECT_TRUE(form->currentModified());
    EXPECT_EQ(form->statusText(1), "Modified");
    // An empty name saves the page under the name it already has.
    ASSERT_TRUE(form->SavePage(""));
    EXPECT_EQ(readFile(file), "// Gr\xFC\xDF" "e\r\nOPENV \"A.DBF\" FNUM H\r\nX = 1\r\nCLOSE H\r\n");
    // The backup is the text that was on disk just before this save, which is still the original
    // since the first save changed nothing.
    EXPECT_EQ(readFile(dir.path() / "My Prog.bak"), original);
    EXPECT_FALSE(form->currentModified());
}

// A failed open leaves no empty page behind, and closing a changed page depends on the answer:
// Cancel keeps it, No drops the edit and leaves the disk file alone.
TEST_F(EditorTest, MissingFileAndClosePrompts) {
    EXPECT_FALSE(form->OpenPage((dir.path() / "NONE.SRC").string()));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "The file: " + (dir.path() / "NONE.SRC").string() + " does not exist and cannot be opened.");
    EXPECT_EQ(form->pageCount(), 0);

    ASSERT_TRUE(form->OpenPage(dir.write("A.SRC", "A\n").string()));
    form->currentView()->insert("changed ");
    // Queued before ClosePage, which asks and takes the answer within the call.
    host.scriptAnswer(platform::MsgResult::Cancel);
    EXPECT_FALSE(form->ClosePage());
    EXPECT_EQ(form->pageCount(), 1);
    EXPECT_EQ(host.boxes.back().caption, "Save before close?");
    host.scriptAnswer(platform::MsgResult::No);
    EXPECT_TRUE(form->ClosePage());
    EXPECT_EQ(form->pageCount(), 0);
    EXPECT_EQ(readFile(dir.path() / "A.SRC"), "A\n");
    // With the last page gone the current file name is reported as empty.
    EXPECT_EQ(currentName, "");
}

// Editor positions count from 0 here and gotoLine from 1, so each expected row is one less than
// the line a user would name.
TEST_F(EditorTest, FindReplaceGotoAndRemarks) {
    ASSERT_TRUE(form->OpenPage(dir.write("F.SRC", "OPENV X ; open\nA = 1\nopenv Y ; again\nFOR(I;J)\n").string()));
    QsciScintilla* v = form->currentView();
    EXPECT_TRUE(form->findText("OPENV"));
    int line = -1, col = -1;
    v->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 0);
    // The second hit is the lower-case openv in row 2, which shows that a plain search ignores
    // case and goes on from the first hit.
    EXPECT_TRUE(form->findAgain());
    v->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 2);
    EXPECT_FALSE(form->findText("NOTHERE"));
    // With case matched just the lower-case word in row 2 qualifies; without it the upper-case one
    // in row 0 would count too and give 2.
    EXPECT_EQ(form->replaceAll("openv", "OPENV", {.matchCase = true}), 1);
    form->gotoLine(2);
    v->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 1);
    // A semicolon that starts a remark becomes //, but the one inside FOR(I;J) separates arguments
    // and must stay.
    form->ConvertRemarks();
    EXPECT_EQ(v->text(), "OPENV X // open\nA = 1\nOPENV Y // again\nFOR(I;J)\n");
}

// The error list names the source by full path, here with a space in it, so the jump has to take
// the rest of the line as the path and not stop at the first blank.
TEST_F(EditorTest, JumpsToTheLineOfACompileError) {
    const auto src = dir.write("My Orders.SRC", "L1\nL2\nL3\nL4\n");
    const auto err = dir.write("My Orders.ERR", "Label not found within code: NOWHERE\nLine# 3 in " + src.string() + "\n");
    ASSERT_TRUE(form->OpenPage(src.string()));
    ASSERT_TRUE(form->OpenPage(err.string()));
    QsciScintilla* errView = form->currentView();
    // A page opened from an .ERR file cannot be edited, and the status bar says so in the field
    // that otherwise shows "Modified".
    EXPECT_TRUE(errView->isReadOnly());
    EXPECT_EQ(form->statusText(1), "Read Only");
    // Row 0 holds the message and not the "Line#" text, so the form explains what to click instead
    // of jumping.
    errView->setCursorPosition(0, 0);
    form->CheckForLineInSrc();
    EXPECT_EQ(host.boxes.back().text,
              "To find a line in your source code you must double click on the line that starts:  Line#");
    // Any column of the "Line#" row will do; "Line# 3" leads to the first tab, row 2 counted from
    // 0.
    errView->setCursorPosition(1, 2);
    form->CheckForLineInSrc();
    EXPECT_EQ(form->tabs()->currentIndex(), 0);
    int line = -1, col = -1;
    form->currentView()->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 2);
    // A modified error list closes without a question.
    form->tabs()->setCurrentIndex(1);
    // The list already holds the box from the wrong click, so the count is compared and not tested
    // for zero.
    const auto boxes = host.boxes.size();
    EXPECT_TRUE(form->ClosePage());
    EXPECT_EQ(host.boxes.size(), boxes);
}

// Bookmark state is seen through the check marks of the menu, which are brought up to date when
// the menu is about to show. The signal is emitted by hand, so no menu has to open.
TEST_F(EditorTest, BookmarksThroughTheMenuTags) {
    TempDir app;
    app.write("QELPRO7.INI", "[Setup]\nDataDictPath=.\n");
    // The developer itself needs a dictionary; the form is built on an empty view here.
    DictView dict;
    // All paths point at one directory that has its own settings file, apart from the fixture's
    // form and directories.
    DeveloperStart start;
    start.ExePath = app.path().string() + "/";
    start.IniPath = start.DfltPath = start.workingDir = start.ExePath;
    TForm1 main(start, dict);
    main.programEditorCommand();
    TSrcEditForm* ed = main.srcEditForm();
    ASSERT_TRUE(ed->OpenPage(app.write("B.SRC", "a\nb\nc\nd\n").string()));
    QMenu* menu = main.menuNamed("&Bookmarks");
    // Looks an action up by its exact text, ampersand included. A text that is not in the menu
    // gives null, and the callers use the result without a check, so a renamed entry ends the test
    // hard.
    auto action = [&](const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return static_cast<QAction*>(nullptr);
    };
    ed->gotoLine(3);
    action("Set Bookmark &0")->trigger();   // bookmark number 10
    ed->gotoLine(2);
    action("&Set Bookmark &6")->trigger();
    emit menu->aboutToShow();
    EXPECT_TRUE(action("Goto Bookmark 0")->isChecked());
    EXPECT_TRUE(action("Set Bookmark &0")->isChecked());
    EXPECT_TRUE(action("Goto Bookmark 6")->isChecked());
    EXPECT_FALSE(action("Goto Bookmark 1")->isChecked());
    // Moves the caret away first, so that finding it in row 2 afterwards proves the jump.
    ed->gotoLine(1);
    action("Goto Bookmark 0")->trigger();
    int line = -1, col = -1;
    ed->currentView()->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 2);
    // The caret is in row 2 again, where this bookmark sits, so the same command now takes it
    // away; bookmark 6 in the row above is untouched.
    action("Set Bookmark &0")->trigger();   // set already: removed
    emit menu->aboutToShow();
    EXPECT_FALSE(action("Goto Bookmark 0")->isChecked());
    EXPECT_TRUE(action("Goto Bookmark 6")->isChecked());
}

// Activating a command inserts its word together with its first option, read from the tree itself
// so the test does not depend on the command's option list.
TEST_F(EditorTest, CommandTreeInsertsCommandsAndOptions) {
    ASSERT_TRUE(form->OpenPage(dir.write("T.SRC", "\n").string()));
    QTreeWidget* tree = form->commandTree();
    // A rough lower bound that catches an empty or barely filled tree before the search below.
    ASSERT_GT(tree->topLevelItemCount(), 100);
    QTreeWidgetItem* openv = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "OPENV") openv = tree->topLevelItem(i);
    ASSERT_NE(openv, nullptr);
    ASSERT_GT(openv->childCount(), 0);
    form->currentView()->setCursorPosition(0, 0);
    form->commandTreeActivated(openv);
    EXPECT_TRUE(form->currentView()->text(0).startsWith("OPENV " + openv->child(0)->text(0)));
    form->commandTreeBox()->setChecked(true);
    // isHidden is asked because isVisible would also be false while the form itself is not shown.
    EXPECT_FALSE(tree->isHidden());
}

TEST_F(EditorTest, TemplatesInsertWithTheCaretAtTheBar) {
    // No TEMPLATE.DB anywhere: the six built-in templates.
    ASSERT_EQ(form->modelTemplates().size(), 6u);
    ASSERT_TRUE(form->OpenPage(dir.write("P.SRC", "X\n").string()));
    // "X\n" has an empty second row, and the template goes in there at the caret.
    form->currentView()->setCursorPosition(1, 0);
    // The index counts from 0. The bar marks the caret and is removed on insertion: "OPENV " is
    // six characters, so the caret ends in column 6.
    form->insertTemplate(4);   // OPENV |<Filename.Extension>
    EXPECT_EQ(form->currentView()->text(), "X\nOPENV <Filename.Extension>");
    int line = -1, col = -1;
    form->currentView()->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 6);
}

// Counts the change callback to tell edits in the dialog from edits on disk: Update writes and
// reports, Insert followed by Exit does neither. The callback also makes the form reload, which is
// how the new template reaches it.
TEST_F(EditorTest, TemplateEditorWritesTheSettingsCopy) {
    int changes = 0;
    TCodeForm editor(iniDir, (dir.path() / "bin").string() + "/", [&] {
        ++changes;
        form->reloadTemplates();
    });
    editor.activate();
    EXPECT_EQ(host.boxes.back().text, "TEMPLATE.DB not found in " + iniDir);
    EXPECT_EQ(editor.list()->count(), 0);
    editor.pressInsert();
    EXPECT_EQ(editor.list()->count(), 1);
    EXPECT_FALSE(fs::exists(editor.file()));   // Insert writes nothing
    // The new entry must be chosen before its fields are filled, so that Update knows which one
    // they belong to.
    editor.choose(0);
    editor.nameField()->setText("Loop");
    editor.descriptionField()->setText("WHILE");
    editor.codeField()->setPlainText("WHILE |\nENDWHILE");
    editor.pressUpdate();
    EXPECT_EQ(changes, 1);
    // An entry is stored as @ and its name, = and its description, then one > line for each line
    // of code.
    EXPECT_EQ(readFile(editor.file()), "@Loop\n=WHILE\n>WHILE |\n>ENDWHILE\n");
    // The file replaces the built-in templates instead of adding to them, so one remains.
    ASSERT_EQ(form->modelTemplates().size(), 1u);

    // Insert then Exit leaves the file as it was.
    const std::string before = readFile(editor.file());
    editor.activate();
    editor.choose(0);
    editor.pressInsert();
    editor.accept();
    EXPECT_EQ(readFile(editor.file()), before);
    EXPECT_EQ(changes, 1);
}

// The help pages where an installation has them: share/doc/qv7 beside bin/.
class EditorHelpTest : public EditorTest {
protected:
    // The form already exists when the pages are written, so the lookup has to take place when
    // help is asked for.
    EditorHelpTest() {
        for (const char* page : {"index.html", "reference/commands.html", "reference/functions.html"})
            dir.write(std::string("share/doc/qv7/") + page, "<html></html>");
    }
    // The path is made canonical because the temporary directory may be reached through a symbolic
    // link, and the URLs are compared as plain text.
    std::string url(const std::string& page) {
        return "file://" + fs::weakly_canonical(dir.path()).string() + "/share/doc/qv7/" + page;
    }
    // Gives an empty list when no process was started, so a comparison fails instead of reading
    // past an empty vector.
    std::vector<std::string> lastArguments() {
        return host.processes.empty() ? std::vector<std::string>{} : host.processes.back().arguments;
    }
};

// A right press with a selection opens the reference at the entry of the selected word;
// a word that is neither command nor function opens the index, as one argument.
TEST_F(EditorHelpTest, RightPressOnASelectionOpensItsEntry) {
    ASSERT_TRUE(form->OpenPage(dir.write("H.SRC", "OPENV \"A; rm -rf x\"\nN = UP(T)\n").string()));
    QsciScintilla* view = form->currentView();
    // Mouse events of a scroll area arrive at its viewport, so the press is sent there and not to
    // the view.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(5, 5));   // nothing selected
    EXPECT_TRUE(host.processes.empty());
    const struct {
        int line, from, to;
        const char* page;
    } cases[] = {
        {0, 0, 5, "reference/commands.html#cmd-OPENV"},
        {0, 6, 16, "index.html"},
        {1, 4, 9, "reference/functions.html#fn-UP"},   // UP( is the function, not the command
        {1, 0, 1, "index.html"},
    };
    for (const auto& c : cases) {
        // Columns are half open: 0 to 5 in the first row is OPENV, and 4 to 9 in the second is
        // UP(T), where the bracket decides for the function.
        view->setSelection(c.line, c.from, c.line, c.to);
        const auto before = host.processes.size();
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        // Checked first, since the last arguments would otherwise be those of the case before.
        ASSERT_EQ(host.processes.size(), before + 1) << c.page;
        EXPECT_EQ(lastArguments(), std::vector<std::string>{url(c.page)}) << c.page;
    }
}

// F1 asks about the word at the caret.
TEST_F(EditorHelpTest, F1OpensTheEntryOfTheWordAtTheCaret) {
    ASSERT_TRUE(form->OpenPage(dir.write("K.SRC", "FINDV M FNUM HC\nD = DATE()\n? \"x\"\n").string()));
    QsciScintilla* view = form->currentView();
    form->show();
    view->setFocus();
    // Column 2 lies inside FINDV and column 6 inside DATE. A question mark cannot stand plainly in
    // the anchor, so it is written as x and its hex code 3F.
    const struct {
        int line, col;
        const char* page;
    } cases[] = {
        {0, 2, "reference/commands.html#cmd-FINDV"},
        {1, 6, "reference/functions.html#fn-DATE"},
        {2, 0, "reference/commands.html#cmd-x3F"},
    };
    for (const auto& c : cases) {
        view->setCursorPosition(c.line, c.col);
        QTest::keyClick(view, Qt::Key_F1);
        EXPECT_EQ(lastArguments(), std::vector<std::string>{url(c.page)}) << c.page;
    }
}

// A right click on the command tree opens the command's entry, also from one of its option words.
TEST_F(EditorHelpTest, CommandTreeRightClickOpensTheCommandsEntry) {
    ASSERT_TRUE(form->OpenPage(dir.write("T.SRC", "\n").string()));
    form->show();
    form->commandTreeBox()->setChecked(true);
    QTreeWidget* tree = form->commandTree();
    QTreeWidgetItem* save = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "SAVE") save = tree->topLevelItem(i);
    ASSERT_NE(save, nullptr);
    ASSERT_GT(save->childCount(), 0);
    // A child of a collapsed item has no rectangle on screen, so there would be nothing to click.
    save->setExpanded(true);
    for (QTreeWidgetItem* item : {save, save->child(0)}) {
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        // Through the window, as the window system delivers it: the press becomes the context menu.
        QWidget* top = tree->window();
        // The item's centre is in viewport coordinates and is mapped to the top window, because
        // the click goes to that window's handle.
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, tree->viewport()->mapTo(top, at));
        ASSERT_FALSE(host.processes.empty());
        EXPECT_EQ(lastArguments(), std::vector<std::string>{url("reference/commands.html#cmd-SAVE")});
        // Emptied so that the option word has to start a process of its own; its expected URL is
        // the same.
        host.processes.clear();
    }
}

// Without the pages the user is told where they were looked for.
TEST_F(EditorTest, HelpWithoutThePagesSaysSo) {
    ASSERT_TRUE(form->OpenPage(dir.write("N.SRC", "OPENV\n").string()));
    // Uses the base fixture, which has no pages, and selects OPENV, a word that would otherwise
    // have an entry.
    form->currentView()->setSelection(0, 0, 0, 5);
    form->helpOnSelection();
    EXPECT_TRUE(host.processes.empty());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("help pages are not installed"), std::string::npos) << host.boxes[0].text;
}

TEST_F(EditorTest, StylesFollowTheSettingsFile) {
    // The number holds blue, green and red from the high byte down: 255 is 0x0000FF, pure red, and
    // 16711680 is 0xFF0000, pure blue.
    EXPECT_EQ(QelLexer::windowsColor(255), QColor(255, 0, 0));
    EXPECT_EQ(QelLexer::windowsColor(16711680), QColor(0, 0, 255));
    EXPECT_EQ(form->lexer()->description(kOption), "Options");
    EXPECT_EQ(form->lexer()->color(kOption), QColor(255, 0, 0));
    // 32768 is 0x008000, a green of 128. The file lies in the form's settings directory and is
    // read when ApplySettings runs.
    dir.write("ini/QELPRO7.INI", "[Source Editor Settings]\nOptionFontColor=32768\nOptionFontBold=0\n");
    form->ApplySettings();
    EXPECT_EQ(form->lexer()->color(kOption), QColor(0, 128, 0));
    EXPECT_FALSE(form->lexer()->font(kOption).bold());
    // Styles the file does not mention keep a colour of their own.
    EXPECT_EQ(form->lexer()->color(kFunction), QColor(0, 128, 0));
    EXPECT_EQ(form->lexer()->color(kComment), QColor(0, 0, 255));
}

// The page paints a remark statement as a remark, its words and quotes included.
TEST_F(EditorTest, RemarkStatementsArePaintedAsRemarks) {
    ASSERT_TRUE(form->OpenPage(dir.write("R.SRC", "* OPENV \"x\nOPENV X\n").string()));
    QsciScintilla* v = form->currentView();
    // Scintilla styles text lazily while painting, and this view is never shown, so styling is
    // forced from the start to the end (-1).
    v->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
    auto styleAt = [v](int pos) { return static_cast<int>(v->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, pos)); };
    // Positions are offsets into the text: 0 is the star, 2 the O of OPENV, 8 the quote. That
    // quote is never closed and still must not reach position 11, the start of the next line.
    for (int pos : {0, 2, 8}) EXPECT_EQ(styleAt(pos), kComment) << pos;
    EXPECT_EQ(styleAt(11), kReserved);   // OPENV on the next line
}

}  // namespace
}  // namespace qv::test
