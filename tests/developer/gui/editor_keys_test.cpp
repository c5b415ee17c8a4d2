// The developer's keys as a programmer presses them: real key events into the focused editor
// of the shown main window reach the menus' commands, and the dialogs they open work by keys
// and clicks.
#include "developer/editor/code_form.h"
#include "developer/editor/find_dialog.h"
#include "developer/editor/qel_lexer.h"
#include "developer/editor/src_edit_form.h"
#include "developer/gui/comp_scrn.h"
#include "developer/gui/dict_lookup.h"
#include "developer/gui/main_form.h"
#include "developer/gui/small_dialogs.h"
#include "platform/qt/qt_host.h"
#include "platform/settings/registry_store.h"
#include "tests/developer/gui/developer_fixture.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QScrollBar>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QMenu>

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace ui::dev;

// In the real file dialog as a user chooses: Tab to the filter box, Down `downs` times,
// click into the name box, type `typed` over what is there, Enter. Returns the filter chosen
// (-1 when the dialog was not the one expected).
int chooseInFileDialog(QWidget& w, int downs, const char* typed) {
    auto* d = qobject_cast<QFileDialog*>(&w);
    auto* types = d ? d->findChild<QComboBox*>("fileTypeCombo") : nullptr;
    auto* name = d ? d->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    EXPECT_TRUE(types && name) << w.metaObject()->className();
    if (!types || !name) return -1;
    for (int i = 0; i < 12 && QApplication::focusWidget() != types; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), types);
    for (int i = 0; i < downs; ++i) QTest::keyClick(types, Qt::Key_Down);
    const int filter = types->currentIndex();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, typed);
    QTest::keyClick(name, Qt::Key_Return);
    return filter;
}

class EditorKeysTest : public DeveloperTest {
protected:
    // The main window shown and active, in the Program Editor with one page whose text has
    // the focus.
    QsciScintilla* openFocused(const std::string& text) {
        dev = start({app.string()});
        if (!dev.form) return nullptr;
        TForm1& form = *dev.form;
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form)) return nullptr;
        form.programEditorCommand();
        if (!form.srcEditForm()->OpenPage(dir.write("app/KEYS.SRC", text).string())) return nullptr;
        QsciScintilla* v = form.srcEditForm()->currentView();
        v->setFocus();
        QApplication::processEvents();
        return QApplication::focusWidget() == v ? v : nullptr;
    }

    ui::dev::DeveloperApp dev;
};

TEST_F(EditorKeysTest, MenuKeysWinOverTheEditorsOwnBindings) {
    QsciScintilla* v = openFocused("PMSG \"A\"\nPMSG \"B\"\nQUIT\n");
    ASSERT_NE(v, nullptr);
    const QString before = v->text();
    struct Case {
        Qt::Key key;
        const char* dialog;   // what the menu command opens
    };
    for (const Case& c : {Case{Qt::Key_L, "lookup"}, Case{Qt::Key_D, "direct open"}}) {
        std::string seen = "nothing";
        ModalWatch watch([&](QWidget& w) {
            if (dynamic_cast<TDict2*>(&w)) seen = "lookup";
            else if (dynamic_cast<TDirectOpenForm*>(&w)) seen = "direct open";
            else seen = w.metaObject()->className();
            static_cast<QDialog&>(w).reject();
        });
        QTest::keyClick(v, c.key, Qt::ControlModifier);
        EXPECT_EQ(seen, c.dialog);
        // The window system gives the main window back its activation when a dialog closes.
        dev.form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dev.form.get()));
        v->setFocus();
        // The editor's own Ctrl+L (cut the line) and Ctrl+D (double it) did not run.
        EXPECT_EQ(v->text(), before) << c.dialog;
        EXPECT_FALSE(v->isModified()) << c.dialog;
    }
    // Keys the menus leave alone still edit.
    QTest::keyClick(v, Qt::Key_End);
    QTest::keyClicks(v, "X");
    EXPECT_EQ(v->text(0), "PMSG \"A\"X\n");
}

// Replace by keys and clicks: match case off and on, one at a time and all, each step saying
// how many it replaced.
TEST_F(EditorKeysTest, ReplaceDialogMatchesCaseAndCounts) {
    QsciScintilla* v = openFocused("openv A\nOPENV B\nOpenV C\nopenv D\n");
    ASSERT_NE(v, nullptr);
    std::vector<std::string> outcomes;
    bool ran = false;
    ModalWatch watch([&](QWidget& w) {
        auto* d = dynamic_cast<TFindDialog*>(&w);
        ASSERT_NE(d, nullptr) << w.metaObject()->className();
        ran = true;
        EXPECT_EQ(d->windowTitle(), "Replace");
        EXPECT_EQ(QApplication::focusWidget(), d->findEdit());
        QTest::keyClicks(QApplication::focusWidget(), "openv");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d->replaceEdit());
        QTest::keyClicks(QApplication::focusWidget(), "USE");
        auto step = [&](QAbstractButton* b) {
            QTest::mouseClick(b, Qt::LeftButton);
            outcomes.push_back(d->outcomeLabel()->text().toStdString());
        };
        // Match case on: the first Replace finds, the second replaces and finds the next.
        QTest::mouseClick(d->matchCaseBox(), Qt::LeftButton);
        step(d->replaceButton());
        step(d->replaceButton());
        EXPECT_EQ(v->selectedText(), "openv");
        EXPECT_EQ(v->text(), "USE A\nOPENV B\nOpenV C\nopenv D\n");
        step(d->replaceAllButton());
        // Match case off: the other spellings too.
        QTest::mouseClick(d->matchCaseBox(), Qt::LeftButton);
        step(d->replaceAllButton());
        step(d->replaceAllButton());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::keyClick(v, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(ran);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"", "1 occurrence replaced.", "1 occurrence replaced.",
                                                  "2 occurrences replaced.", "Search text not found."}));
    EXPECT_EQ(v->text(), "USE A\nUSE B\nUSE C\nUSE D\n");
    // One undo takes back the whole Replace All.
    v->undo();
    EXPECT_EQ(v->text(), "USE A\nOPENV B\nOpenV C\nUSE D\n");
}

TEST_F(EditorKeysTest, FindDialogSearchesBackwardAndWholeWords) {
    QsciScintilla* v = openFocused("OPENVX 1\nOPENV 2\nopenv 3\n");
    ASSERT_NE(v, nullptr);
    v->setCursorPosition(2, 7);
    std::string outcome = "<none>";
    ModalWatch watch([&](QWidget& w) {
        auto* d = dynamic_cast<TFindDialog*>(&w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Find");
        QTest::keyClicks(QApplication::focusWidget(), "OPENV");
        QTest::mouseClick(d->matchCaseBox(), Qt::LeftButton);
        QTest::mouseClick(d->wholeWordBox(), Qt::LeftButton);
        QTest::mouseClick(d->backwardButton(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // Find: closes on a find
        outcome = d->isVisible() ? d->outcomeLabel()->text().toStdString() : "closed";
    });
    QTest::keyClick(v, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(outcome, "closed");
    int line = -1, index = -1;
    v->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(v->selectedText(), "OPENV");
    // F3 goes on backward with the same options: OPENVX is no whole word, so nothing more.
    QTest::keyClick(v, Qt::Key_F3);
    v->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
}

TEST_F(EditorKeysTest, EnterOnTheCompileScreenCompiles) {
    QsciScintilla* v = openFocused("PMSG \"HI\"\nQUIT\n");
    ASSERT_NE(v, nullptr);
    std::string caption;
    bool complete = false;
    ModalWatch watch([&](QWidget& w) {
        auto* s = dynamic_cast<TCompScrn*>(&w);
        ASSERT_NE(s, nullptr) << w.metaObject()->className();
        EXPECT_EQ(QApplication::focusWidget(), s->nameEdit());
        // Tab moves on to the browse button; Enter there still compiles.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text(), "...");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        caption = s->errorsCaption().toStdString();
        complete = s->resultLabel(ui::ResultLabel::Complete)->isVisibleTo(s);
        s->exitButton()->click();
    });
    QTest::keyClick(v, Qt::Key_F9);
    EXPECT_EQ(caption, "No &Errors");
    EXPECT_TRUE(complete);
    EXPECT_TRUE(host.dialogs.empty());   // Browse's file dialog did not open
    EXPECT_TRUE(std::filesystem::exists(app / "KEYS.RUN"));
}

// The compile bar runs over the text being compiled: one step per statement line, then to
// each format line as it is stored, and back to 0 when the program is done.
constexpr const char* kFormatSource = "PMSG \"A\"\nPMSG \"B\"\nQUIT\n\\S SCR1\nLine one\nLine two\nLine three\n\\\\\n";

TEST_F(EditorKeysTest, CompileBarStepsPerStatementAndFormatLine) {
    QsciScintilla* v = openFocused(kFormatSource);
    ASSERT_NE(v, nullptr);
    std::vector<int> values;
    int top = -1;
    std::string caption;
    ModalWatch watch([&](QWidget& w) {
        auto* s = dynamic_cast<TCompScrn*>(&w);
        ASSERT_NE(s, nullptr);
        QObject::connect(s->progress(), &QProgressBar::valueChanged, [&, s](int value) {
            values.push_back(value);
            top = std::max(top, s->progress()->maximum());
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        caption = s->errorsCaption().toStdString();
        s->exitButton()->click();
    });
    QTest::keyClick(v, Qt::Key_F9);
    EXPECT_EQ(caption, "No &Errors");
    EXPECT_EQ(top, 7);   // eight lines: 0 to 7
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_TRUE(std::filesystem::exists(app / "KEYS.RUN"));
}

// Exit pressed while the format lines are stored stops the compile after the line being
// stored: the program's old run file goes and no new one is written.
TEST_F(EditorKeysTest, ExitDuringFormatLinesStopsTheCompile) {
    QsciScintilla* v = openFocused(kFormatSource);
    ASSERT_NE(v, nullptr);
    dir.write("app/KEYS.RUN", "an old run file");
    std::vector<int> values;
    std::string page;
    ModalWatch watch([&](QWidget& w) {
        auto* s = dynamic_cast<TCompScrn*>(&w);
        ASSERT_NE(s, nullptr);
        QObject::connect(s->progress(), &QProgressBar::valueChanged, [&, s](int value) {
            values.push_back(value);
            if (value == 5) QTest::mouseClick(s->exitButton(), Qt::LeftButton);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        page = s->errorPage()->toPlainText().toStdString();
    });
    QTest::keyClick(v, Qt::Key_F9);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 0}));
    EXPECT_NE(page.find("*** USER EXIT BEFORE COMPLETION ***"), std::string::npos) << page;
    EXPECT_FALSE(std::filesystem::exists(app / "KEYS.RUN"));
}

// Save As through the real file dialog: a name typed without an extension takes the one of
// the filter the user chose there (".LIB" under the library files).
TEST_F(EditorKeysTest, SaveAsNamesTheFileByTheChosenFilter) {
    QsciScintilla* v = openFocused(":ROUTINE\nRET\n");
    ASSERT_NE(v, nullptr);
    platform::QtHost qtHost;
    platform::ScopedHost scoped(qtHost);
    int filter = -1;
    ModalWatch watch([&](QWidget& w) { filter = chooseInFileDialog(w, 1, "MYLIB"); });
    dev.form->actionNamed("Save &As")->trigger();
    EXPECT_EQ(filter, 1);
    EXPECT_TRUE(std::filesystem::exists(app / "MYLIB.LIB"));
    EXPECT_FALSE(std::filesystem::exists(app / "MYLIB.SRC"));
    EXPECT_TRUE(dev.form->srcEditForm()->currentFileName().ends_with("/MYLIB.LIB")) << dev.form->srcEditForm()->currentFileName();
}

// The editor's text styles and options outlive the developer: its end writes them into the
// registry stand-in, its next start gives them to every page. The settings file's margin
// line and five styles still go over what was kept.
TEST_F(EditorKeysTest, TextStylesAndOptionsAreKeptBetweenRuns) {
    QApplication::setQuitOnLastWindowClosed(false);   // the other tests still run
    const std::string key(kEditorLookKey);
    // Ends the developer as its user does, the page unchanged: nothing is asked.
    auto end = [&] {
        ASSERT_TRUE(dev.form->close());
        dev = {};
    };
    auto kept = [&] { return platform::RegistryStore::openFile(registry).value(); };

    // A first run keeps the look it had: the defaults under the settings file's styles.
    ASSERT_NE(openFocused("PMSG \"A\"\n"), nullptr);
    end();
    {
        const auto store = kept();
        EXPECT_TRUE(store.readBool(key, "Url.Underline", false));
        EXPECT_EQ(store.readInteger(key, "Url.Color", -2), 0xFF0000);            // blue, blue high
        EXPECT_EQ(store.readInteger(key, "BreakPoint.BackColor", -2), 0x0000FF);  // red
        EXPECT_EQ(store.readInteger(key, "Comment.BackColor", -2), -1);           // the memo's own
        EXPECT_EQ(store.readInteger(key, "Options.Color", -2), 255);
        EXPECT_TRUE(store.readBool(key, "Gutter", false));
    }

    // What the store holds comes back, except where the settings file says otherwise.
    {
        auto store = kept();
        ASSERT_TRUE(store.writeInteger(key, "Url.Color", 0x00FF00));   // green
        ASSERT_TRUE(store.writeBool(key, "Url.Underline", false));
        ASSERT_TRUE(store.writeInteger(key, "Whitespace.BackColor", 0xFFFF00));   // cyan
        ASSERT_TRUE(store.writeInteger(key, "Options.Color", 0x00FF00));   // the settings file's 255 wins
        ASSERT_TRUE(store.save().ok());
    }
    QsciScintilla* v = openFocused("PMSG \"A\"\n");
    ASSERT_NE(v, nullptr);
    QelLexer* lexer = dev.form->srcEditForm()->lexer();
    EXPECT_EQ(lexer->color(kUrl), QColor(0, 255, 0));
    EXPECT_FALSE(lexer->font(kUrl).underline());
    EXPECT_EQ(lexer->paper(kWhitespace), QColor(0, 255, 255));
    EXPECT_EQ(lexer->color(kOption), QColor(255, 0, 0));
    end();
    EXPECT_EQ(kept().readInteger(key, "Url.Color", -2), 0x00FF00);

    // Each option turned off in the store, seen on the next run's page and kept again.
    struct OptionCase {
        const char* name;
        bool off;   // false: the settings file turns it on again
        std::function<bool(QsciScintilla&)> on;
    };
    const std::vector<OptionCase> cases = {
        {"Gutter", true, [](QsciScintilla& p) { return p.marginWidth(0) > 0 && p.marginLineNumbers(0); }},
        {"ThumbTracking", true, [](QsciScintilla& p) { return p.verticalScrollBar()->hasTracking(); }},
        {"ColorSyntax", true, [](QsciScintilla& p) { return p.lexer() != nullptr; }},
        {"MarginLine", false, [](QsciScintilla& p) { return p.edgeMode() == QsciScintilla::EdgeLine; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto store = kept();
            ASSERT_TRUE(store.writeBool(key, c.name, false));
            ASSERT_TRUE(store.save().ok());
        }
        QsciScintilla* page = openFocused("PMSG \"A\"\n");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(c.on(*page), !c.off);
        // Typing still goes into the page.
        QTest::keyClicks(page, "X");
        EXPECT_TRUE(page->text().startsWith("X")) << page->text().toStdString();
        page->setModified(false);
        end();
        EXPECT_EQ(kept().readBool(key, c.name, true), !c.off);
        auto store = kept();
        ASSERT_TRUE(store.writeBool(key, c.name, true));
        ASSERT_TRUE(store.save().ok());
    }
}

// Open through the real file dialog: a name chosen without an extension takes ".SRC" under
// the first filter and ".LIB" under any other (the dialog takes only names that exist).
TEST_F(EditorKeysTest, OpenNamesTheFileByTheChosenFilter) {
    struct Case {
        int downs;              // presses of Down in the filter box
        const char* expected;   // the page opened
    };
    for (const Case c : {Case{0, "NOTES.SRC"}, Case{1, "NOTES.LIB"}, Case{2, "NOTES.LIB"}}) {
        SCOPED_TRACE(c.expected);
        QsciScintilla* v = openFocused("PMSG \"A\"\n");
        ASSERT_NE(v, nullptr);
        dir.write("app/NOTES", "not a source");
        dir.write("app/NOTES.SRC", "PMSG \"source\"\n");
        dir.write("app/NOTES.LIB", ":LIBRARY\nRET\n");
        platform::QtHost qtHost;
        platform::ScopedHost scoped(qtHost);
        int filter = -1;
        ModalWatch watch([&](QWidget& w) { filter = chooseInFileDialog(w, c.downs, "NOTES"); });
        dev.form->actionNamed("&Open")->trigger();
        EXPECT_EQ(filter, c.downs);
        EXPECT_TRUE(dev.form->srcEditForm()->currentFileName().ends_with(std::string("/") + c.expected))
            << dev.form->srcEditForm()->currentFileName();
        dev = {};
    }
}

// "Create Error List" copies the errors page into a read-only editor page of the program's
// .ERR name; nothing is written, and a second press refills the same page.
TEST_F(EditorKeysTest, CreateErrorListOpensTheErrorsPageInTheEditor) {
    QsciScintilla* v = openFocused("GOTO NOWHERE\nQUIT\n");
    ASSERT_NE(v, nullptr);
    int presses = 0;
    ModalWatch watch([&](QWidget& w) {
        auto* s = dynamic_cast<TCompScrn*>(&w);
        ASSERT_NE(s, nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(s->errorsCaption(), "&Errors");
        EXPECT_EQ(QApplication::focusWidget(), s->exitButton());
        s->pages()->setCurrentIndex(1);
        QTest::mouseClick(s->createErrorListButton(), Qt::LeftButton);
        QTest::mouseClick(s->createErrorListButton(), Qt::LeftButton);
        presses = 2;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(v, Qt::Key_F9);
    ASSERT_EQ(presses, 2);
    TSrcEditForm& ed = *dev.form->srcEditForm();
    EXPECT_EQ(ed.PageCaptions(), (std::vector<std::string>{"KEYS", "KEYS"}));
    EXPECT_EQ(ed.currentFileName(), "KEYS.ERR");
    QsciScintilla* list = ed.currentView();
    EXPECT_TRUE(list->isReadOnly());
    EXPECT_FALSE(list->isModified());
    EXPECT_NE(list->text().indexOf("Line# 1 in "), -1) << list->text().toStdString();
    EXPECT_NE(list->text().indexOf("NOWHERE"), -1);
    EXPECT_FALSE(std::filesystem::exists(app / "KEYS.ERR"));
}

// The Open button's drop-down offers the recent sources in the Program Editor; choosing one by
// keys opens it.
TEST_F(EditorKeysTest, OpenButtonOffersTheRecentSources) {
    QsciScintilla* v = openFocused("QUIT\n");
    ASSERT_NE(v, nullptr);
    TForm1& form = *dev.form;
    const auto other = dir.write("app/OTHER.SRC", "PMSG \"OTHER\"\n");
    ASSERT_TRUE(form.srcEditForm()->OpenPage(other.string()));
    form.srcEditForm()->ClosePage();
    ASSERT_EQ(form.sourceHistory().names().front(), other.string());
    const auto offered = chooseFromOpenDropDown(form, 1);
    EXPECT_EQ(offered, (std::vector<std::string>{"&1 " + other.string(), "&2 " + (app / "KEYS.SRC").string()}));
    EXPECT_EQ(form.MRUSourceName, other.string());
    EXPECT_EQ(form.srcEditForm()->currentFileName(), other.string());
    EXPECT_EQ(form.srcEditForm()->pageCount(), 2);
}

// The lookup shows every column of the field list, and opening the file box's list upper-cases
// what was typed there.
TEST_F(EditorKeysTest, LookupShowsAllColumnsAndUpperCasesTheTypedFile) {
    QsciScintilla* v = openFocused("QUIT\n");
    ASSERT_NE(v, nullptr);
    QString shownText;
    int hiddenWidth = -1;
    ModalWatch watch([&](QWidget& w) {
        auto* d = dynamic_cast<TDict2*>(&w);
        ASSERT_NE(d, nullptr);
        hiddenWidth = d->fieldList()->horizontalScrollBar()->maximum();
        QLineEdit* typed = d->fileBox()->lineEdit();
        typed->selectAll();
        QTest::keyClicks(typed, "cust");
        QComboBox* box = d->fileBox();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));
        shownText = box->currentText();
        if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
        d->reject();
    });
    QTest::keyClick(v, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(hiddenWidth, 0);   // nothing to scroll to: all six columns show
    EXPECT_EQ(shownText, "CUST");
}

// The template editor: Insert chooses the new entry, Update saves it, and the testing area's
// Ctrl+J offers the saved templates at the caret.
TEST_F(EditorKeysTest, TemplateEditorTriesTheSavedTemplatesInItsTestingArea) {
    ASSERT_NE(openFocused("QUIT\n"), nullptr);
    std::string tried;
    bool menuBelowCaret = false;
    ModalWatch watch([&](QWidget& w) {
        auto* d = dynamic_cast<TCodeForm*>(&w);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->list()->count(), 0);   // no TEMPLATE.DB yet
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "&Insert") QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(d->list()->currentRow(), 0);
        EXPECT_EQ(d->nameField()->text(), "New Template");
        d->nameField()->selectAll();
        QTest::keyClicks(d->nameField(), "Loop");
        d->codeField()->setFocus();
        QTest::keyClicks(d->codeField(), "WHILE |");
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "&Update") QTest::mouseClick(b, Qt::LeftButton);
        QsciScintilla* area = d->testingArea();
        area->setFocus();
        QTest::keyClicks(area, "A = 1");
        QTest::keyClick(area, Qt::Key_Return);
        QTimer::singleShot(50, [&, area] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            const QPoint caretLine = area->viewport()->mapToGlobal(QPoint(0, 0));
            menuBelowCaret = menu->geometry().top() > caretLine.y() + 5;
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(area, Qt::Key_J, Qt::ControlModifier);
        tried = area->text().toStdString();
        d->accept();
    });
    dev.form->actionNamed("Code Template Editor")->trigger();
    EXPECT_EQ(tried, "A = 1\nWHILE ");
    EXPECT_TRUE(menuBelowCaret);
}

// Direct Open's box starts with the registry's recent items, Enter adds and opens what was
// typed, and the next showing keeps the list; the registry is not written.
TEST_F(EditorKeysTest, DirectOpenBoxKeepsItsRecentItems) {
    {
        auto store = platform::RegistryStore::openFile(registry);
        ASSERT_TRUE(store);
        store->writeString("Software\\My Application\\MRU Items", "Item1", "FIRST.SRC");
        store->writeString("Software\\My Application\\MRU Items", "Item2", "SECOND.SRC");
        ASSERT_TRUE(store->save().ok());
    }
    const std::string registryBefore = readFile(registry);
    QsciScintilla* v = openFocused("QUIT\n");
    ASSERT_NE(v, nullptr);
    const auto other = dir.write("app/OTHER.SRC", "QUIT\n");
    std::vector<std::string> first, second;
    {
        ModalWatch watch([&](QWidget& w) {
            auto* d = dynamic_cast<TDirectOpenForm*>(&w);
            ASSERT_NE(d, nullptr);
            first = d->box()->entries();
            QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(other.string()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(v, Qt::Key_D, Qt::ControlModifier);
    }
    EXPECT_EQ(first, (std::vector<std::string>{"FIRST.SRC", "SECOND.SRC"}));
    EXPECT_EQ(dev.form->srcEditForm()->currentFileName(), other.string());
    dev.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dev.form.get()));
    dev.form->srcEditForm()->currentView()->setFocus();
    {
        ModalWatch watch([&](QWidget& w) {
            auto* d = dynamic_cast<TDirectOpenForm*>(&w);
            ASSERT_NE(d, nullptr);
            second = d->box()->entries();
            d->reject();
        });
        QTest::keyClick(dev.form->srcEditForm()->currentView(), Qt::Key_D, Qt::ControlModifier);
    }
    EXPECT_EQ(second, (std::vector<std::string>{other.string(), "FIRST.SRC", "SECOND.SRC"}));
    EXPECT_EQ(readFile(registry), registryBefore);
}

// Encrypt File: the progress bar steps once for each 32,768 bytes of the input, then resets.
TEST_F(EditorKeysTest, EncryptProgressStepsByChunk) {
    ASSERT_NE(openFocused("QUIT\n"), nullptr);
    const auto input = dir.write("app/BIG.SRC", std::string(100000, 'x'));
    std::vector<int> steps;
    ModalWatch watch([&](QWidget& w) {
        auto* d = dynamic_cast<TCryptoForm*>(&w);
        ASSERT_NE(d, nullptr);
        QObject::connect(d->progress(), &QProgressBar::valueChanged, [&](int v) { steps.push_back(v); });
        d->nameBox()->setFocus();
        QTest::keyClicks(d->nameBox(), QString::fromStdString(input.string()));
        QTest::mouseClick(d->encryptButton(), Qt::LeftButton);
    });
    dev.form->actionNamed("&Encrypt File")->trigger();
    EXPECT_EQ(steps, (std::vector<int>{32, 65, 98, 100, 0}));
    EXPECT_EQ(std::filesystem::file_size(app / "BIG.SCY"), 100008u);
}

}  // namespace
}  // namespace qv::test
