/*
 * Runs the tabbed source editor: opening, saving and closing pages, searching, bookmarks,
 * templates, the command tree and help. A tab and its entry in pages_ share one index, so both are
 * added and removed in the same call, and current() finds the page behind the selected tab. Text
 * is code page 1252 on the outside and Unicode in the views, converted on the way in and out.
 * Sources come from the disk, or from the store while that is in use. The owner hears of the
 * current file through the callbacks in env_, which may be unset.
 */
#include "developer/editor/src_edit_form.h"

#include "developer/editor/find_dialog.h"
#include "developer/editor/printer_choice.h"
#include "developer/editor/qel_lexer.h"
#include "developer/editor/template_menu.h"
#include "developer/logic/help_pages.h"
#include "developer/logic/program_starts.h"
#include "language/vocabulary/vocabulary.h"
#include "launcher/devloc/dev_location.h"
#include "platform/codepage/codepage.h"
#include "platform/file_dialog_filter.h"
#include "platform/files/whole_file.h"
#include "platform/host.h"
#include "platform/install/companion_files.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/registry_store.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace qv::ui::dev {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string ansi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }

void box(const std::string& text, const std::string& caption = "") {
    platform::host().showMessage({caption, text, platform::MsgButtons::Ok, platform::MsgIcon::Information});
}

// The result keeps its dot: "prog.src" gives ".SRC", and a name without an extension gives an
// empty string.
std::string upperExt(const std::string& name) {
    return platform::cp1252ToUpper(std::filesystem::path(name).extension().string());
}

// Cuts at either kind of slash, so a path written the Windows way is split on other platforms too.
std::string baseName(const std::string& name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Drops just the last extension: "src/PROG.V2.SRC" gives "PROG.V2".
std::string stem(const std::string& name) {
    std::string b = baseName(name);
    const auto dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

constexpr int kFirstBookmarkMarker = 1;   // markers 1..10 are bookmarks 1..10

// Lets a right press with selected text, or F1, ask for help on it.
class HelpPressFilter final : public QObject {
public:
    explicit HelpPressFilter(TSrcEditForm& form) : QObject(&form), form_(form) {}
    // A right press is passed on after the help call, so the editor still handles the click. F1 is
    // consumed and goes no further.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            form_.helpOnSelection();
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            form_.helpOnKeyword();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TSrcEditForm& form_;
};

}  // namespace

// What one tab holds besides its widget. The view pointer does not own: the tab widget is the
// view's Qt parent once it is added, and ClosePage() deletes it by hand.
struct TSrcEditForm::Page {
    QsciScintilla* view = nullptr;
    std::string fileName;
    // Taken from the file's bytes on opening; a new page keeps Lf. It sets what Enter inserts and
    // which line ends a template gets.
    LineEnds ends = LineEnds::Lf;
    bool errorList = false;
    // The source belongs to a screen: it is not read from a file here, is saved through
    // saveScreenNamed, and stays out of the current file name and the recent list.
    bool attached = false;
    // A copy made on opening, so an index chosen from this page's menu must be used with this list
    // and not with the form's templates_.
    std::vector<CodeTemplate> templates;
};

TSrcEditForm::TSrcEditForm(EditorEnvironment env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName("SrcEditForm");
    setWindowTitle("Source Code Editor");
    lexer_ = new QelLexer(this);
    look_ = defaultEditorLook();
    // The stored look is laid over the defaults, so without a registry file, or with one that
    // cannot be opened, the defaults stay.
    if (!env_.registryFile.empty())
        if (auto store = platform::RegistryStore::openFile(env_.registryFile)) look_ = readEditorLook(*store, look_);
    lexer_->applyLook(look_);
    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel("Change font size of tabbed screen to:", this));
    fontBox_ = new QComboBox(this);
    for (int s : {8, 10, 12, 14, 16, 18, 20, 24}) fontBox_->addItem(QString::number(s));
    fontBox_->setCurrentText("10");
    strip->addWidget(fontBox_);
    auto* hints = new QPushButton("Editor hints", this);
    connect(hints, &QPushButton::clicked, this, [this] {
        openHelpPage("guide/developer.html");
    });
    strip->addWidget(hints);
    strip->addStretch(1);
    treeBox_ = new QCheckBox("Command Tree", this);
    treeBox_->setToolTip("Toggle command list view");
    strip->addWidget(treeBox_);
    tabs_ = new QTabWidget(this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setToolTip("Double click to add line.\nRight click for help.");
    tree_->hide();
    auto* body = new QHBoxLayout;
    body->addWidget(tabs_, 1);
    body->addWidget(tree_);
    auto* status = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setMinimumWidth(i == 2 ? 50 : 100);
        status->addWidget(panels_[i]);
    }
    status->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addLayout(body, 1);
    layout->addLayout(status);

    connect(tabs_, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    connect(treeBox_, &QCheckBox::toggled, tree_, &QWidget::setVisible);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { commandTreeActivated(item); });
    // An option word has no page of its own: its command's entry tells what it means.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = tree_->itemAt(at);
        if (!item) return;
        while (item->parent()) item = item->parent();
        openHelpPage(helpPageFor(ansi(item->text(0))));
    });
    // textActivated fires for the user's choice and not for setCurrentText() above. That matters
    // because setFontSize() shows a message when no page is open.
    connect(fontBox_, &QComboBox::textActivated, this, [this](const QString& t) { setFontSize(t.toInt()); });
    // The code templates, as the editor kit offered them: Ctrl+J lists them at the caret.
    auto* templateKey = new QShortcut(QKeySequence("Ctrl+J"), this);
    connect(templateKey, &QShortcut::activated, this, [this] {
        QsciScintilla* v = currentView();
        if (!v) return;
        const int chosen = chooseTemplateAtCaret(*v, pageTemplates());
        if (chosen >= 0) insertTemplate(static_cast<std::size_t>(chosen));
    });
    // These two come last: the tree widget must exist before it is filled.
    loadCommandTree();
    reloadTemplates();
}

TSrcEditForm::~TSrcEditForm() = default;

void TSrcEditForm::reloadTemplates() { templates_ = loadTemplates(env_.IniPath, env_.ExePath); }

TSrcEditForm::Page* TSrcEditForm::current() const {
    // The index is -1 with no tab selected, and it is checked against pages_ as well because tab
    // signals can arrive while the two lists are being changed.
    const int i = tabs_->currentIndex();
    return i >= 0 && i < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(i)].get() : nullptr;
}

QsciScintilla* TSrcEditForm::currentView() const { return current() ? current()->view : nullptr; }
std::string TSrcEditForm::currentFileName() const { return current() ? current()->fileName : std::string(); }
const std::vector<CodeTemplate>& TSrcEditForm::pageTemplates() const {
    // Being static, the empty list outlives the call, so the returned reference stays valid when
    // no page is open.
    static const std::vector<CodeTemplate> none;
    return current() ? current()->templates : none;
}
int TSrcEditForm::pageCount() const { return static_cast<int>(pages_.size()); }
bool TSrcEditForm::currentModified() const { return currentView() && currentView()->isModified(); }

SourcePages::EditState TSrcEditForm::editState() const {
    // With no page open the three flags keep their default of false, and the Edit menu has nothing
    // to offer.
    EditState s;
    if (QsciScintilla* v = currentView()) {
        s.undo = v->isUndoAvailable();
        s.redo = v->isRedoAvailable();
        s.selection = v->hasSelectedText();
    }
    return s;
}
QString TSrcEditForm::statusText(int panel) const { return panels_[panel]->text(); }

void TSrcEditForm::loadCommandTree() {
    tree_->clear();
    // The shipped list beside the program (or installed with its data); without it, every command with its option words
    // as the vocabulary defines them.
    if (const auto file = platform::findCompanion("cmdtree.txt", env_.ExePath)) {
        if (const auto bytes = platform::readWholeFile(*file)) {
            QTreeWidgetItem* top = nullptr;
            for (const auto& raw : QString::fromStdString(platform::cp1252ToUtf8(*bytes)).split('\n')) {
                QString line = raw;
                line.remove('\r');
                if (line.trimmed().isEmpty()) continue;
                // An indented line becomes a child of the last unindented one, so "CMD", " OP1", "
                // OP2" give one command with two options. An indented line with no command before
                // it is entered as a command itself.
                const bool child = line.startsWith(' ') || line.startsWith('\t');
                if (child && top) new QTreeWidgetItem(top, {line.trimmed()});
                else top = new QTreeWidgetItem(tree_, {line.trimmed()});
            }
        }
    }
    // Testing the tree and not the file means that a list that is missing, unreadable or blank
    // falls back to the vocabulary.
    if (tree_->topLevelItemCount() == 0) {
        std::set<std::string> seen;
        for (const auto& cmd : lang::CmdList()) {
            const std::string name(cmd.Name);
            // Names that do not begin with a letter are left out, and a name that occurs several
            // times in the vocabulary is entered once, with the options of its first occurrence.
            if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) || !seen.insert(name).second) continue;
            auto* top = new QTreeWidgetItem(tree_, {QString::fromStdString(name)});
            // Collected afresh for each command, so a word filling several slots of one command
            // shows once but can appear again under another command.
            std::set<int> options;
            for (const auto& slot : cmd.Options)
                if (slot.O != 0 && options.insert(slot.O).second)
                    new QTreeWidgetItem(top, {QString::fromStdString(std::string(lang::optionWord(slot.O)))});
        }
    }
    tree_->sortItems(0, Qt::AscendingOrder);
}

bool TSrcEditForm::OpenPage(const std::string& name) { return openPage(name, false); }

void TSrcEditForm::ShowErrorList(const std::string& name, const std::vector<std::string>& lines) {
    // A page already open under that name is reused. Otherwise openPage() makes an empty one, and
    // the flag keeps it from looking for a file.
    if (!FindPage(name) && !openPage(name, true)) return;
    QsciScintilla* v = currentView();
    if (!v) return;
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + qt(lines[i]);
    v->setReadOnly(false);
    v->setText(text);
    // Read-only follows the page's kind, so a page that is not an error list can be edited after
    // being filled.
    v->setReadOnly(current()->errorList);
    v->setModified(false);
}

// "New File", an attached source and an error list made here open empty and need no file. Other
// names must exist, in the store when it is in use and on the disk otherwise. False means that no
// tab was added.
bool TSrcEditForm::openPage(const std::string& name, bool madeErrorList) {
    std::error_code ec;
    const bool attached = name.find("FormSource_") != std::string::npos;
    const bool fromStore = env_.store && env_.store->inUse();
    const bool present = fromStore ? env_.store->exists(name) : std::filesystem::is_regular_file(name, ec);
    if (name != "New File" && !attached && !madeErrorList && !present) {
        box("The file: " + name + " does not exist and cannot be opened.");
        return false;
    }
    auto page = std::make_unique<Page>();
    page->fileName = name;
    page->attached = attached;
    page->errorList = upperExt(name) == ".ERR";
    auto* view = new QsciScintilla;
    page->view = view;
    view->setUtf8(true);
    const EditorOptions& options = look_.options;
    if (!page->errorList && options.colorSyntax) view->setLexer(lexer_);
    else view->setFont(lexer_->defaultFont());
    view->setMarginLineNumbers(0, options.gutter);
    // The margin width is measured from the sample text, leaving room for five digits.
    if (options.gutter) view->setMarginWidth(0, "00000");
    else view->setMarginWidth(0, 0);
    view->verticalScrollBar()->setTracking(options.thumbTracking);
    view->horizontalScrollBar()->setTracking(options.thumbTracking);
    view->setMarginSensitivity(1, true);
    for (int b = 1; b <= 10; ++b) view->markerDefine(QsciScintilla::Bookmark, kFirstBookmarkMarker + b - 1);
    view->setEdgeMode(options.marginLine ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
    view->setEdgeColumn(80);
    if (name != "New File" && !attached && !madeErrorList) {
        const auto bytes = fromStore ? env_.store->load(name) : platform::readWholeFile(name);
        if (!bytes) {
            // Existing does not guarantee reading. The view has no parent at this point, so
            // nothing else would free it.
            delete view;
            box(fromStore ? "Error while trying to load the screen format from the File Manager."
                          : "The file: " + name + " does not exist and cannot be opened.");
            return false;
        }
        page->ends = detectLineEnds(*bytes);
        view->setText(qt(*bytes));
    }
    // This sets what new line breaks become; the text already loaded keeps the line ends it has.
    view->setEolMode(page->ends == LineEnds::CrLf ? QsciScintilla::EolWindows
                     : page->ends == LineEnds::Cr ? QsciScintilla::EolMac
                                                  : QsciScintilla::EolUnix);
    // Marks the loaded text as the saved state, so that the status panel, the tab colour and the
    // question on closing react to later edits alone.
    view->setModified(false);
    if (page->errorList) {
        view->setReadOnly(true);
        // A double click places the caret before this runs, and CheckForLineInSrc() reads the line
        // the caret is on.
        connect(view, &QsciScintilla::SCN_DOUBLECLICK, this, [this](int, int, int) { CheckForLineInSrc(); });
    }
    freeWindowKeys(*view);
    auto* helpFilter = new HelpPressFilter(*this);
    // Mouse presses arrive at the viewport and key presses at the view itself, so the filter has
    // to watch both.
    view->viewport()->installEventFilter(helpFilter);
    view->installEventFilter(helpFilter);
    connect(view, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { updateStatus(); });
    connect(view, &QsciScintilla::modificationChanged, this, [this](bool) { updateStatus(); });
    page->templates = templates_;
    // The page must be in pages_ before its tab is added: the first tab becomes current at once
    // and the signal runs PageChanged(), which looks the page up by index.
    pages_.push_back(std::move(page));
    const int index = tabs_->addTab(view, qt(stem(name)));
    if (!attached && env_.setCurrentFileName) env_.setCurrentFileName(name);
    tabs_->setCurrentIndex(index);
    const std::string ext = upperExt(name);
    // Sources and libraries go to the recent list in either case of the extension: "prog.lib" is
    // added, "prog.err" is not.
    if ((ext == ".SRC" || ext == ".LIB") && name != "New File" && !attached && env_.addRecentSource)
        env_.addRecentSource(name);
    updateStatus();
    return true;
}

void TSrcEditForm::freeWindowKeys(QsciScintilla& view) const {
    // The editor component binds keys of its own (Ctrl+L cuts the line, Ctrl+D doubles it)
    // and takes them before the menus see them: the window's menu keys and ours win.
    QList<QKeySequence> keys;
    // Collected when the page is opened, from the top-level window's actions and this form's
    // shortcuts; a menu key added later is not freed in pages that are already open.
    for (const QAction* a : window()->findChildren<QAction*>()) keys += a->shortcuts();
    for (const QShortcut* sc : findChildren<QShortcut*>()) keys += sc->key();
    for (const QKeySequence& k : keys) {
        // A sequence of several strokes cannot be compared with the editor's bindings, which are
        // single key combinations.
        if (k.count() != 1) continue;
        const int key = k[0].toCombined();
        // One key can be bound to several commands, or as main and as alternate key. Each pass
        // clears one binding, so the loop ends when none is left.
        while (QsciCommand* cmd = view.standardCommands()->boundTo(key)) {
            if (cmd->key() == key) cmd->setKey(0);
            else cmd->setAlternateKey(0);
        }
    }
}

void TSrcEditForm::OpenFromDialog() {
    std::optional<std::string> chosen;
    int filter = 0;
    if (env_.store && env_.store->inUse()) {
        chosen = env_.store->chooseLoad("SRC", "Load source file from File Manager");
    } else {
        chosen = platform::host().fileDialog(
            {"Open", env_.DfltPath, "",
             "QEL Vantage Source Files (*.SRC)|*.SRC|QEL Library Files (*.LIB)|*.LIB|QEL Error Files (*.ERR)|*.ERR", false});
        filter = platform::takeChosenFilter();
    }
    if (!chosen || chosen->empty()) return;
    // Filter 0 is the .SRC entry. A name chosen from the store leaves the 0 from above, so it
    // counts as a source as well.
    openChosen(*chosen, filter == 0);
}

void TSrcEditForm::OpenRecent(const std::string& entry) {
    if (!entry.empty()) openChosen(entry, true);
}

void TSrcEditForm::openChosen(std::string name, bool sourceFilter) {
    // Recent-file menu captions carry an "&".
    if (const auto amp = name.find('&'); amp != std::string::npos) name.erase(amp, 1);
    // Just the last part of the path is searched for a dot, so one in a directory name does not
    // count. "PROG" chosen under the first filter becomes "PROG.SRC".
    if (baseName(name).find('.') == std::string::npos) name += sourceFilter ? ".SRC" : ".LIB";
    OpenPage(name);
}

// Saves the current page under the requested name, or under its own when that is empty. The page's
// stored name does not change here: SaveAs() sets it once this has succeeded.
bool TSrcEditForm::SavePage(const std::string& requested) {
    Page* p = current();
    if (!p) return false;
    if (p->attached) return env_.saveScreenNamed && env_.saveScreenNamed(baseName(p->fileName));   // the screen saves it
    const std::string name = requested.empty() ? p->fileName : requested;
    if (name == "New File") {
        // SaveAs() asks for a name and calls back here with it. It returns nothing, so the
        // modified flag tells the outcome: a cancelled dialog leaves edited text modified, and the
        // answer is false.
        SaveAs(name);
        return !currentModified();
    }
    const std::string bytes = platform::utf8ToCp1252(p->view->text().toStdString());
    if (env_.store && env_.store->inUse()) {
        // The store keeps no .bak: the entry is rewritten in place.
        if (!env_.store->save(name, "SRC", bytes)) {
            box("The file: " + name + " could not be saved in the File Manager.");
            return false;
        }
    } else if (!saveToDisk(name, bytes)) {
        return false;
    }
    // Reached just after a successful write, so a failed save leaves the page marked and
    // ClosePage() still asks about it.
    p->view->setModified(false);
    // The source saved last becomes the next one to compile; saving a library leaves that choice
    // as it was.
    if (upperExt(name) == ".SRC" && env_.setNextCompile) env_.setNextCompile(name);
    return true;
}

bool TSrcEditForm::saveToDisk(const std::string& name, const std::string& bytes) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(name, ec)) {
        std::filesystem::path bak(name);
        bak.replace_extension(".bak");
        // The old contents are copied aside before the file is replaced, PROG.SRC to PROG.bak,
        // over an earlier backup. If the copy fails the save stops, and the file on disk is still
        // the old one.
        std::filesystem::copy_file(name, bak, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            box("The file: " + name + " could not be saved: " + ec.message());
            return false;
        }
    }
    if (const auto written = platform::writeFileAtomically(name, bytes); !written) {
        box("The file: " + name + " could not be saved: " + written.error());
        return false;
    }
    return true;
}

void TSrcEditForm::SaveAs(const std::string& name) {
    Page* p = current();
    if (!p || p->attached) return;
    const bool fresh = name == "New File";
    std::optional<std::string> chosen;
    int filter = 0;
    if (env_.store && env_.store->inUse()) {
        chosen = env_.store->chooseSave(fresh ? "" : name, "SRC", "Save source file to File Manager");
    } else {
        // A new page starts in the default directory, an existing one in the directory of its own
        // file.
        std::string dir = fresh ? env_.DfltPath : std::filesystem::path(name).parent_path().string();
        chosen = platform::host().fileDialog(
            {"Save As", dir, fresh ? "" : stem(name), "QEL Source Files (*.SRC)|*.SRC|QEL Library Files (*.LIB)|*.LIB", true});
        filter = platform::takeChosenFilter();
    }
    if (!chosen || chosen->empty()) return;
    std::string target = *chosen;
    // The extension follows the filter the name was typed under.
    if (baseName(target).find('.') == std::string::npos) target += filter == 1 ? ".LIB" : ".SRC";
    // The page takes the new name after the save and not before, so a failed save leaves it, its
    // caption and the current file name as they were.
    if (!SavePage(target)) return;
    p->fileName = target;
    tabs_->setTabText(tabs_->currentIndex(), qt(stem(target)));
    if (env_.setCurrentFileName) env_.setCurrentFileName(target);
}

// Returns false when the page stays open. A modified source offers to save, a modified attached
// source warns that closing loses the text, and an error list closes without a question.
bool TSrcEditForm::ClosePage() {
    Page* p = current();
    if (!p) return true;
    if (p->view->isModified()) {
        if (!p->errorList && !p->attached) {
            const auto answer = platform::host().showMessage(
                {"Save before close?", "This program has been modified.  Do you want to save it before closing the program?",
                 platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question});
            if (answer == platform::MsgResult::Cancel) return false;
            // A save that fails, or whose file dialog is cancelled, also keeps the page open, so
            // the text is not lost.
            if (answer == platform::MsgResult::Yes && !SavePage(p->fileName)) return false;
        } else if (p->attached) {
            const auto answer = platform::host().showMessage(
                {"Attached Source Code",
                 "This source code has been modified.  If you exit without saving the screen the source is attached to "
                 "first, ALL of the source code will be lost.  Are you sure you want to continue?",
                 platform::MsgButtons::OkCancel, platform::MsgIcon::Warning});
            if (answer != platform::MsgResult::Ok) return false;
        }
    }
    const int index = tabs_->currentIndex();
    // removeTab() does not delete the view. It can emit currentChanged while pages_ still holds
    // the closed page, so the view must stay alive until after this call. The erase comes last
    // because p points into the entry it destroys.
    tabs_->removeTab(index);
    delete p->view;
    pages_.erase(pages_.begin() + index);
    if (pages_.empty()) {
        if (env_.setCurrentFileName) env_.setCurrentFileName("");
        panels_[0]->clear();
    } else {
        // Run again now that the tab and page indexes agree: after closing tab 0 of 2, the call
        // made during removal still saw the closed page at index 0.
        PageChanged();
    }
    return true;
}

void TSrcEditForm::PageChanged() {
    Page* p = current();
    if (!p) return;
    // An attached page has no file of its own, so the owner keeps the name reported before it.
    if (!p->attached && env_.setCurrentFileName) env_.setCurrentFileName(p->fileName);
    updateStatus();
}

void TSrcEditForm::ApplySettings() {
    const auto file = devloc::findNoCase(env_.IniPath, devloc::kSettingsFile);
    // A missing or unreadable settings file is treated as an empty one, which leaves the reader to
    // its own defaults.
    auto ini = file ? platform::IniFile::load(*file) : platform::Result<platform::IniFile>(platform::IniFile());
    settings_ = readSourceEditorSettings(ini ? *ini : platform::IniFile());
    applySourceEditorSettings(look_, settings_);
    // Just the colours and font styles are passed on here. Options such as the gutter and the
    // margin line are read by openPage(), so they show in pages opened later.
    lexer_->applyLook(look_);
}

bool TSrcEditForm::StoreLook() const {
    // Without a registry file there is nowhere to keep the look, and that counts as success.
    if (env_.registryFile.empty()) return true;
    auto store = platform::RegistryStore::openFile(env_.registryFile);
    if (!store) return false;
    writeEditorLook(*store, look_);
    return store->save().ok();
}

// Besides answering, this makes the page found current, and callers go on with currentView(). With
// two files of the same name from different directories, the leftmost tab wins.
bool TSrcEditForm::FindPage(const std::string& name) {
    const std::string wanted = platform::cp1252ToUpper(baseName(name));
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (platform::cp1252ToUpper(baseName(pages_[i]->fileName)) == wanted) {
            tabs_->setCurrentIndex(static_cast<int>(i));
            return true;
        }
    return false;
}

void TSrcEditForm::CheckForLineInSrc() {
    QsciScintilla* v = currentView();
    if (!v) return;
    int line = 0, col = 0;
    v->getCursorPosition(&line, &col);
    const auto target = parseErrorLine(ansi(v->text(line)));
    if (!target) {
        box("To find a line in your source code you must double click on the line that starts:  Line#");
        return;
    }
    // From here on the source page is the current one, so gotoLine() below moves in the source,
    // although v still points to the error list.
    if (!FindPage(target->sourceName)) {
        box("The source file you're looking for must be loaded in the editor for this process to work.");
        return;
    }
    gotoLine(target->line);
}

void TSrcEditForm::ConvertRemarks() {
    QsciScintilla* v = currentView();
    if (!v || v->isReadOnly()) return;
    // Groups the changed lines so that a single Undo takes the whole conversion back.
    v->beginUndoAction();
    for (int line = 0; line < v->lines(); ++line) {
        QString text = v->text(line);
        QString ending;
        // The line end is cut off before the line is converted and compared. The selection below
        // stops short of it too, so replacing the text does not join two lines.
        while (text.endsWith('\n') || text.endsWith('\r')) {
            ending.prepend(text.back());
            text.chop(1);
        }
        const QString converted = qt(convertRemarkLine(ansi(text)));
        // Leaving unchanged lines alone keeps the page unmodified when there was nothing to
        // convert.
        if (converted == text) continue;
        v->setSelection(line, 0, line, static_cast<int>(text.size()));
        v->replaceSelectedText(converted);
    }
    v->endUndoAction();
}

bool TSrcEditForm::findText(const QString& text, SearchOptions o) {
    QsciScintilla* v = currentView();
    if (!v || text.isEmpty()) return false;
    lastFind_ = text;
    lastOptions_ = o;
    // From the end of a selection forward, from its start backward, so a found text is
    // passed over by the next find.
    int line = 0, index = 0, lineTo = 0, indexTo = 0;
    v->getSelection(&line, &index, &lineTo, &indexTo);
    // getSelection() gives -1 without a selection, and the caret is then the starting point. With
    // columns 4 to 7 selected, a forward search starts at 7 and a backward one at 4.
    if (line < 0) v->getCursorPosition(&line, &index);
    else if (o.forward) line = lineTo, index = indexTo;
    // The text is taken literally, not as a pattern, and the search does not wrap: it fails at the
    // end of the text, or at the start when going backward.
    return v->findFirst(text, false, o.matchCase, o.wholeWord, false, o.forward, line, index);
}

bool TSrcEditForm::findAgain() { return !lastFind_.isEmpty() && findText(lastFind_, lastOptions_); }

// Replaces the selection if it equals the search text, then moves to the next match. So the first
// press may merely find: with "foo" not yet selected it selects the next one, and the second press
// replaces it. The result tells whether a replacement was made.
bool TSrcEditForm::replaceOne(const QString& text, const QString& with, SearchOptions o) {
    QsciScintilla* v = currentView();
    if (!v || text.isEmpty() || v->isReadOnly()) return false;
    bool replaced = false;
    if (v->hasSelectedText() &&
        v->selectedText().compare(text, o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) {
        int line = 0, index = 0, lineTo = 0, indexTo = 0;
        v->getSelection(&line, &index, &lineTo, &indexTo);
        v->replaceSelectedText(with);
        // Backward, the search goes on before the replacement, not inside it.
        if (!o.forward) v->setCursorPosition(line, index);
        replaced = true;
    }
    // Runs in both cases, and also records the text and options that Find Next will use.
    findText(text, o);
    return replaced;
}

int TSrcEditForm::replaceAll(const QString& text, const QString& with, SearchOptions o) {
    QsciScintilla* v = currentView();
    if (!v || text.isEmpty() || v->isReadOnly()) return 0;
    lastFind_ = text;
    lastOptions_ = o;
    int count = 0;
    v->beginUndoAction();
    // Goes forward from the top whatever direction was chosen, without wrapping, so the text is
    // passed through once.
    bool found = v->findFirst(text, false, o.matchCase, o.wholeWord, false, true, 0, 0);
    while (found) {
        // replace() belongs with findFirst() and findNext(): it moves the search past the new
        // text. Replacing "a" with "aa" therefore ends instead of finding its own result again.
        v->replace(with);
        ++count;
        found = v->findNext();
    }
    v->endUndoAction();
    return count;
}

void TSrcEditForm::gotoLine(int oneBased) {
    QsciScintilla* v = currentView();
    if (!v || oneBased < 1) return;
    // A line past the end goes to the last one: 500 in a text of 120 lines gives index 119.
    // Numbers below 1 were turned away above.
    const int line = std::min(oneBased, v->lines()) - 1;
    v->setCursorPosition(line, 0);
    v->ensureLineVisible(line);
    v->setFocus();
}

namespace {

const QString kNotFound = "Search text not found.";

QString replacedCount(int n) { return n == 1 ? QString("1 occurrence replaced.") : QString("%1 occurrences replaced.").arg(n); }

}  // namespace

void TSrcEditForm::runFindDialog(bool replacing) {
    if (!currentView()) return;
    QString seed = lastFind_;
    // A selection within one line is offered as the search text; one that spans lines would not
    // fit the single-line field, so the last search is kept.
    if (currentView()->hasSelectedText() && !currentView()->selectedText().contains('\n')) seed = currentView()->selectedText();
    // The actions must exist before the dialog that receives them, yet they read its fields. They
    // capture this pointer by reference, and it is set before exec() lets a button call them.
    TFindDialog* dialog = nullptr;
    FindActions actions;
    actions.findNext = [this, &dialog] { return findText(dialog->text(), dialog->options()) ? QString() : kNotFound; };
    actions.replace = [this, &dialog] {
        const bool replaced = replaceOne(dialog->text(), dialog->replacement(), dialog->options());
        if (replaced) return replacedCount(1);
        // Having replaced nothing is no failure when the step selected a match instead, so a
        // selection gives the empty message.
        return currentView()->hasSelectedText() ? QString() : kNotFound;
    };
    actions.replaceAll = [this, &dialog] {
        const int n = replaceAll(dialog->text(), dialog->replacement(), dialog->options());
        return n > 0 ? replacedCount(n) : kNotFound;
    };
    TFindDialog box(replacing ? TFindDialog::Kind::Replace : TFindDialog::Kind::Find, seed, lastOptions_, actions, this);
    dialog = &box;
    box.exec();
    // Kept even when the dialog was cancelled, so the next one opens with the same options. An
    // emptied text field does not wipe out the last search text.
    lastOptions_ = box.options();
    if (!box.text().isEmpty()) lastFind_ = box.text();
    if (QsciScintilla* v = currentView()) v->setFocus();
}

void TSrcEditForm::Find() { runFindDialog(false); }

void TSrcEditForm::FindNext() { findAgain(); }

void TSrcEditForm::Replace() { runFindDialog(true); }

void TSrcEditForm::GotoLine() {
    QsciScintilla* v = currentView();
    if (!v) return;
    bool ok = false;
    int line = 0, index = 0;
    v->getCursorPosition(&line, &index);
    const int last = v->lines();
    // The input box holds the entry within 1 and the last line and starts from the caret's line,
    // counted from 1.
    const int chosen = QInputDialog::getInt(this, "Goto Line", QString("Line number (1 - %1):").arg(last), line + 1, 1, last, 1, &ok);
    if (ok) gotoLine(chosen);
}

bool TSrcEditForm::HasBookmark(int number) const {
    QsciScintilla* v = currentView();
    if (!v || number < 1 || number > 10) return false;
    // The search takes a bit mask, not a marker number: bookmark 3 is marker 3, so the mask is 1
    // << 3 = 8. A result of -1 means that no line carries it.
    return v->markerFindNext(0, 1u << (kFirstBookmarkMarker + number - 1)) >= 0;
}

void TSrcEditForm::ToggleBookmark(int number) {
    QsciScintilla* v = currentView();
    if (!v || number < 1 || number > 10) return;
    const int marker = kFirstBookmarkMarker + number - 1;
    // A number that is already set is removed wherever it stands, even with the caret on another
    // line; a second call then sets it at the caret. So a number marks one line at a time.
    if (HasBookmark(number)) {
        v->markerDeleteAll(marker);
        return;
    }
    int line = 0, col = 0;
    v->getCursorPosition(&line, &col);
    v->markerAdd(line, marker);
}

void TSrcEditForm::GotoBookmark(int number) {
    QsciScintilla* v = currentView();
    if (!v || number < 1 || number > 10) return;
    const int line = v->markerFindNext(0, 1u << (kFirstBookmarkMarker + number - 1));
    // Marker lines count from 0 and gotoLine() counts from 1.
    if (line >= 0) gotoLine(line + 1);
}

void TSrcEditForm::Print() {
    QsciScintilla* v = currentView();
    if (!v) return;
    QsciPrinter printer(QPrinter::HighResolution);
    printer.setDocName(qt(stem(currentFileName())));
    // Cancelling the dialog ends the command without a message.
    if (!choosePrinter(printer, this)) return;
    if (printer.printRange(v) < 0) box("The file: " + currentFileName() + " could not be printed.");
}

void TSrcEditForm::Undo() { if (auto* v = currentView()) v->undo(); }
void TSrcEditForm::Redo() { if (auto* v = currentView()) v->redo(); }
void TSrcEditForm::Cut() { if (auto* v = currentView()) v->cut(); }
void TSrcEditForm::Delete() {
    if (auto* v = currentView(); v && !v->isReadOnly()) v->removeSelectedText();
}
void TSrcEditForm::Copy() { if (auto* v = currentView()) v->copy(); }
void TSrcEditForm::Paste() { if (auto* v = currentView()) v->paste(); }
void TSrcEditForm::SelectAll() { if (auto* v = currentView()) v->selectAll(); }

void TSrcEditForm::InsertText(const std::string& text) {
    QsciScintilla* v = currentView();
    if (!v || v->isReadOnly()) return;
    v->insert(qt(text));
    int line = 0, col = 0;
    v->getCursorPosition(&line, &col);
    // insert() leaves the caret in front of the new text, so it is moved on here. Editor positions
    // count UTF-8 bytes, not characters: after inserting "é" the caret must advance by 2.
    const long pos = v->positionFromLineIndex(line, col) + static_cast<long>(qt(text).toUtf8().size());
    v->SendScintilla(QsciScintilla::SCI_GOTOPOS, pos);
}

std::vector<std::string> TSrcEditForm::pageLines(int index) const {
    std::vector<std::string> out;
    if (index < 0 || index >= static_cast<int>(pages_.size())) return out;
    QString text = pages_[static_cast<std::size_t>(index)]->view->text();
    // Without the "\r" a CrLf page gives the same lines as an Lf page. An empty page gives one
    // empty line, while an index out of range gives an empty list.
    text.remove('\r');
    for (const QString& line : text.split('\n')) out.push_back(ansi(line));
    return out;
}

std::string TSrcEditForm::CurrentText() const {
    Page* p = current();
    if (!p) return {};
    QString text = p->view->text();
    text.remove('\r');
    return ansi(text);
}

void TSrcEditForm::SetCurrentText(const std::string& text) {
    Page* p = current();
    if (!p) return;
    QString t = qt(text);
    // Takes text with plain "\n" ends, as CurrentText() returns it, and restores the "\r\n" of a
    // CrLf page. Text that already held "\r\n" would get a second "\r".
    if (p->view->eolMode() == QsciScintilla::EolWindows) t.replace('\n', QStringLiteral("\r\n"));
    p->view->setText(t);
    p->view->setModified(true);
}

void TSrcEditForm::SetCurrentModified(bool modified) {
    if (Page* p = current()) p->view->setModified(modified);
}

std::vector<std::string> TSrcEditForm::PageCaptions() const {
    std::vector<std::string> out;
    // The captions are the tab texts, so they come without directory or extension: PROG for
    // PROG.SRC.
    for (int i = 0; i < tabs_->count(); ++i) out.push_back(ansi(tabs_->tabText(i)));
    return out;
}

void TSrcEditForm::insertTemplate(std::size_t index) {
    Page* p = current();
    if (!p || index >= p->templates.size() || p->view->isReadOnly()) return;
    // Uses the line ends the file was opened with, so that inserting a template does not mix two
    // kinds in one page.
    const char* eol = p->ends == LineEnds::CrLf ? "\r\n" : p->ends == LineEnds::Cr ? "\r" : "\n";
    insertTemplateAt(*p->view, p->templates[index], eol);
}

void TSrcEditForm::setFontSize(int size) {
    QsciScintilla* v = currentView();
    if (!v) {
        box("Please first open a program or click on New.");
        return;
    }
    if (size < 8 || size > 24) return;
    // Zoom is counted in points from the base font size of 10: size 14 is zoom 4 and size 8 is
    // zoom -2. It applies to the current page, and other pages keep theirs.
    v->zoomTo(size - 10);
}

void TSrcEditForm::helpOnSelection() {
    QsciScintilla* v = currentView();
    if (!v || !v->hasSelectedText()) return;
    const std::string text = ansi(v->selectedText());
    // A selection without a usable word opens nothing, so a right click on such text just reaches
    // the editor.
    if (helpWord(text).empty()) return;
    openHelpPage(helpPageFor(text));
}

void TSrcEditForm::helpOnKeyword() {
    QsciScintilla* v = currentView();
    if (!v) return;
    if (v->hasSelectedText()) return helpOnSelection();
    int line = 0, col = 0;
    v->getCursorPosition(&line, &col);
    // The word at the caret, with the "(" of a call after it so that a function is found.
    const QString text = v->text(line);
    int from = col, to = col;
    // The bounds are tested first, so the scans below may run to either end of the line. In "X =
    // MID(A,2)" with the caret at 5, from goes to 4 and to goes to 7, and the "(" there makes the
    // word "MID(".
    auto inWord = [&](int i) { return i >= 0 && i < text.size() && (text[i].isLetterOrNumber() || text[i] == '_' || text[i] == '#'); };
    while (inWord(from - 1)) --from;
    while (inWord(to)) ++to;
    QString word = text.mid(from, to - from);
    if (word.isEmpty()) {
        // A sign such as "?" or "=": what stands at the caret up to the next blank.
        while (to < text.size() && !text[to].isSpace()) ++to;
        word = text.mid(col, to - col);
    } else if (to < text.size() && text[to] == '(') {
        word += '(';
    }
    openHelpPage(helpPageFor(ansi(word)));
}

void TSrcEditForm::openHelpPage(const std::string& page) {
    StartContext c;
    c.ExePath = env_.ExePath;
    if (auto start = helpPageStart(c, page)) (void)platform::host().startProcess(*start);
    else box("The help pages are not installed beside the developer (" + env_.ExePath + "../share/doc/qv7/).", "Help");
}

void TSrcEditForm::commandTreeActivated(QTreeWidgetItem* item) {
    QsciScintilla* v = currentView();
    if (!v || !item || v->isReadOnly()) return;
    int line = 0, col = 0;
    if (item->parent()) {
        // An option goes in at the caret, which then moves to the line's end and one step right,
        // onto the start of the following line if there is one.
        v->insert(item->text(0));
        v->getCursorPosition(&line, &col);
        const long end = v->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        v->SendScintilla(QsciScintilla::SCI_GOTOPOS, end);
        v->SendScintilla(QsciScintilla::SCI_CHARRIGHT);
    } else {
        QString text = item->text(0);
        // A command goes in with its options on one line, as in "CMD OP1 OP2", to be cut down by
        // hand. The caret returns to the start of that line.
        for (int i = 0; i < item->childCount(); ++i) text += " " + item->child(i)->text(0);
        v->insert(text);
        v->getCursorPosition(&line, &col);
        v->setCursorPosition(line, 0);
    }
}

// Refreshes the panels and the tab colour from the current view. It runs on caret moves, on
// changes of the modified flag and on page changes, so it must also cope with no page being open.
void TSrcEditForm::updateStatus() {
    QsciScintilla* v = currentView();
    if (!v) {
        for (auto* p : panels_) p->clear();
        return;
    }
    int line = 0, col = 0;
    v->getCursorPosition(&line, &col);
    panels_[0]->setText(QString("%1: %2").arg(line + 1).arg(col + 1));
    // Read Only takes precedence, so a read-only page is not shown as Modified here.
    panels_[1]->setText(v->isReadOnly() ? "Read Only" : v->isModified() ? "Modified" : "");
    panels_[2]->setText(v->overwriteMode() ? "Overwrite" : "Insert");
    // The view can already be out of the tabs when closing a page triggers this, and the index is
    // then -1. An invalid colour gives the tab its default text colour back.
    const int index = tabs_->indexOf(v);
    if (index >= 0) tabs_->tabBar()->setTabTextColor(index, v->isModified() ? QColor(Qt::red) : QColor());
}

}  // namespace qv::ui::dev
