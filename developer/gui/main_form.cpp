/*
 * Builds the developer's main window, switches it between screen painter, program editor and data
 * dictionary, and starts compiles, programs and tools. Start-up settles the directories, reads the
 * settings and opens the dictionary before the window exists, because the window keeps a reference
 * to that dictionary. Menu and toolbar commands look at the current mode and act on the painter or
 * the source pages. The status bar's file panel holds the current file name, which saving,
 * compiling and building read back. Recent files and the store switch live in the window and are
 * passed on to each job as it starts.
 */
#include "developer/gui/main_form.h"

#include "developer/gui/comp_scrn.h"
#include "developer/gui/dict_form.h"
#include "developer/gui/dict_lookup.h"
#include "developer/gui/dict_source_store.h"
#include "developer/gui/field_choice.h"
#include "developer/painter/screen_painter.h"
#include "developer/gui/small_dialogs.h"
#include "developer/editor/code_form.h"
#include "developer/editor/source_pages.h"
#include "developer/editor/src_edit_form.h"
#include "developer/logic/help_pages.h"
#include "core/startup/run_time_settings.h"
#include "data/dictionary/dict_files.h"
#include "language/compiler/stored_sources.h"
#include "launcher/devloc/dev_location.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"
#include "platform/settings/registry_store.h"
#include "library/reports/compile_template_fields.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace qv::ui::dev {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(platform::cp1252ToUtf8(s)); }
std::string ansi(const QString& s) { return platform::utf8ToCp1252(s.toStdString()); }

void info(const std::string& text, const std::string& caption = "") {
    platform::host().showMessage({caption, text, platform::MsgButtons::Ok, platform::MsgIcon::Information});
}

// The result includes the dot: "menu.src" gives ".SRC" and a name without an extension gives an
// empty string.
std::string upperExt(const std::string& name) {
    return platform::cp1252ToUpper(std::filesystem::path(name).extension().string());
}

bool exists(const std::string& name) {
    // With an error code the test does not throw; an unreadable or missing path counts as absent.
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// The dictionary whose store the compiler reads include and library files from while the
// store is in use: the developer's own.
DictView* gStoredSources = nullptr;

// A free function has no window to ask, so it reaches the dictionary through the file-wide
// pointer. nullopt while no window is registered.
std::optional<std::string> storedSourceOf(const std::string& name) {
    if (!gStoredSources) return std::nullopt;
    return gStoredSources->LoadFromFM(name);
}

}  // namespace

// The text goes straight into the status bar, so DevMode::None shows as blank.
const char* modeName(DevMode mode) {
    switch (mode) {
        case DevMode::ScreenPainter: return "Screen Painter";
        case DevMode::ProgramEditor: return "Program Editor";
        case DevMode::DataDictionary: return "Data Dictionary";
        default: return "";
    }
}

// The order of construction matters. The store comes before the two editors that keep a pointer to
// it, the source editor before the painter that uses it, and the histories before the menus that
// list them. SetMode comes after buildMenus because it shows and hides menu items. The callbacks
// capture the window and read its members when called, so they may name members that are filled in
// later.
TForm1::TForm1(DeveloperStart start, DictView& dict) : start_(std::move(start)), dict_(dict) {
    setObjectName("Form1");
    setWindowTitle(qt(std::string(kDeveloperTitle) + " [" + start_.IniPath + "]"));
    stack_ = new QStackedWidget(this);
    emptyPage_ = new QWidget;
    EditorEnvironment env;
    env.ExePath = start_.ExePath;
    env.DfltPath = start_.DfltPath;
    env.IniPath = start_.IniPath;
    env.setCurrentFileName = [this](const std::string& name) { setCurrentFileName(qt(name)); };
    env.addRecentSource = [this](const std::string& name) {
        sources_.add(name);
        saveHistories();
    };
    env.setNextCompile = [this](const std::string& name) { nextCompileProgram = name; };
    // The in-use test is a callback and not a copied value, so ticking the menu item takes effect
    // in the store at once.
    store_ = std::make_unique<DictSourceStore>(dict_, [this] { return fileMgrInUse_; }, this);
    env.store = store_.get();
    // The painter is created further down; until then the null test makes this answer false.
    env.saveScreenNamed = [this](const std::string& page) { return painter_ && painter_->SaveScreenNamed(page); };
    env.registryFile = start_.registryFile;
    srcEdit_ = new TSrcEditForm(std::move(env));
    sourcePages_ = srcEdit_;
    sourcePage_ = srcEdit_;
    dictForm_ = new TDictForm(dict_);
    PainterEnvironment penv;
    penv.DfltPath = start_.DfltPath;
    penv.ExePath = start_.ExePath;
    penv.settings = start_.settings;
    penv.currentFileName = [this] { return ansi(currentFileName()); };
    penv.setCurrentFileName = [this](const std::string& name) { setCurrentFileName(qt(name)); };
    penv.addRecentScreen = [this](const std::string& name) {
        screens_.add(name);
        saveHistories();
    };
    penv.fileMgrInUse = [this] { return fileMgrInUse_; };
    penv.store = store_.get();
    penv.sources = srcEdit_;
    penv.dict = &dict_;
    penv.editFieldName = [this](QWidget* parent) {
        // The captions are gathered at each call, so the lookup offers the pages open at that
        // moment. Without source pages it gets an empty list.
        return TFieldNamePropertyEdit(dict_).Edit(parent, sourcePages_ ? sourcePages_->PageCaptions() : std::vector<std::string>{});
    };
    penv.editKeyTraps = [](std::string& value, QWidget* parent) { return editKeyTraps(value, parent); };
    penv.help = [this](const std::string& keyword) {
        if (auto start = helpPageStart(startContext(), helpPageFor(keyword))) (void)platform::host().startProcess(*start);
        else info("The help pages are not installed beside the developer (" + start_.ExePath + "../share/doc/qv7/).", "Help");
    };
    painter_ = new TSPFrm(std::move(penv));
    screenPage_ = painter_;
    // Adding a page hands its ownership to the stack. The first one added, the empty page, is what
    // shows until a mode is chosen.
    for (QWidget* w : {emptyPage_, screenPage_, sourcePage_, static_cast<QWidget*>(dictForm_)}) stack_->addWidget(w);
    setCentralWidget(stack_);
    modePanel_ = new QLabel(this);
    modePanel_->setMinimumWidth(100);
    filePanel_ = new QLabel(this);
    filePanel_->setMinimumWidth(400);
    statusBar()->addWidget(modePanel_);
    statusBar()->addWidget(filePanel_, 1);
    // The setting is only a wish: with no open store the switch starts off whatever the settings
    // say.
    fileMgrInUse_ = start_.settings.UseFileMgr && dict_.storeOpen();
    gStoredSources = &dict_;
    lang::setStoredSourceReader(&storedSourceOf);

    const auto iniFile = std::filesystem::path(start_.IniPath) / std::string(devloc::kSettingsFile);
    // The settings file is looked up in any letter case, with the plain name as fallback. If it
    // cannot be loaded, the three histories just start empty.
    if (auto ini = platform::IniFile::load(devloc::findNoCase(start_.IniPath, devloc::kSettingsFile).value_or(iniFile))) {
        screens_.load(*ini);
        sources_.load(*ini);
        runs_.load(*ini);
    }
    buildMenus();
    SetMode(DevMode::None);
    resize(1024, 700);
}

TForm1::~TForm1() {
    // Cleared only when it still points to this window's dictionary, so a window created later
    // keeps its own registration. Without this the compiler's reader could follow a pointer to a
    // dictionary that is gone.
    if (gStoredSources == &dict_) gStoredSources = nullptr;
}

// Put together anew for every start, so that a program gets the store switch as it stands now and
// not as it was at start-up.
StartContext TForm1::startContext() const {
    StartContext c;
    c.ExePath = start_.ExePath;
    c.DfltPath = start_.DfltPath;
    c.IniPath = start_.IniPath;
    c.DataDictPath = start_.settings.DataDictPath;
    c.workingDir = start_.workingDir;
    c.sServer = start_.settings.sServer;
    c.sUser = start_.settings.sUser;
    c.sPassword = start_.settings.sPassword;
    c.FileMgrInUse = fileMgrInUse_;
    return c;
}

// An empty key leaves the item without a shortcut, and an empty command is allowed for an item
// whose work hangs on another signal, as with the store switch. The returned action is owned by
// the menu.
QAction* TForm1::add(QMenu* menu, const QString& text, const QKeySequence& key, std::function<void()> run) {
    QAction* a = menu->addAction(text);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [run] {
        if (run) run();
    });
    return a;
}

void TForm1::buildMenus() {
    auto* file = menuBar()->addMenu("&File");
    // One item serves two modes. The mode is tested when the command runs, and in the dictionary
    // or empty mode neither line applies.
    add(file, "&New", QKeySequence("Ctrl+N"), [this] {
        if (mode_ == DevMode::ScreenPainter) painter_->NewScreen();
        if (mode_ == DevMode::ProgramEditor && sourcePages_) sourcePages_->OpenPage("New File");
    });
    add(file, "&Open", {}, [this] {
        if (mode_ == DevMode::ScreenPainter) painter_->OpenScreen();
        if (mode_ == DevMode::ProgramEditor && sourcePages_) sourcePages_->OpenFromDialog();
    });
    add(file, "&Direct Open", QKeySequence("Ctrl+D"), [this] {
        if (mode_ != DevMode::ProgramEditor && mode_ != DevMode::ScreenPainter) return;
        TDirectOpenForm dialog(mode_ == DevMode::ScreenPainter ? DirectOpenMode::ScreenPainter : DirectOpenMode::ProgramEditor,
                               [this](const std::string& name) {
                                   // The mode is tested again inside the callback, because it runs
                                   // from within the dialog after the name has been entered.
                                   if (sourcePages_ && mode_ == DevMode::ProgramEditor) sourcePages_->OpenPage(name);
                                   if (mode_ == DevMode::ScreenPainter) painter_->OpenScreen(name, true);
                               },
                               this);
        TMRUComboBox& box = *dialog.box();
        // The first showing takes its entries from the registry. Later showings in the same run
        // use the list kept in memory, even if that list is empty.
        if (!directOpenItems_) {
            if (auto store = platform::RegistryStore::openFile(start_.registryFile)) box.Load(*store);
        } else {
            // Walked from the back so that the first entry is the last one added, as suits a box
            // that puts the newest on top.
            for (auto it = directOpenItems_->rbegin(); it != directOpenItems_->rend(); ++it) box.Add(*it);
        }
        box.setEditText("");
        dialog.exec();
        // Kept whether or not the dialog was accepted.
        directOpenItems_ = box.entries();
    });
    add(file, "&Save", QKeySequence("Ctrl+S"), [this] {
        if (mode_ == DevMode::ScreenPainter) painter_->SaveScreen();
        // The file panel's text is the key of the page to save; with no page open it is empty and
        // nothing is saved.
        if (mode_ == DevMode::ProgramEditor && sourcePages_ && !currentFileName().isEmpty())
            sourcePages_->SavePage(ansi(currentFileName()));
    });
    add(file, "Save &As", {}, [this] {
        if (mode_ == DevMode::ScreenPainter) painter_->SaveScreenAs();
        if (mode_ == DevMode::ProgramEditor && sourcePages_ && !currentFileName().isEmpty())
            sourcePages_->SaveAs(ansi(currentFileName()));
    });
    add(file, "&Close", {}, [this] {
        if (mode_ == DevMode::ScreenPainter) painter_->CloseScreen();
        if (mode_ == DevMode::ProgramEditor && sourcePages_ && !currentFileName().isEmpty()) sourcePages_->ClosePage();
    });
    QAction* print = add(file, "&Print", QKeySequence("Ctrl+P"), [this] {
        if (mode_ == DevMode::ProgramEditor && sourcePages_ && sourcePages_->pageCount() > 0) sourcePages_->Print();
    });
    // The item is greyed only while the menu is open. A disabled action would swallow its
    // shortcut, and nothing would enable it again when a page is opened later.
    connect(file, &QMenu::aboutToShow, this, [this, print] {
        print->setEnabled(mode_ == DevMode::ProgramEditor && sourcePages_ && sourcePages_->pageCount() > 0);
    });
    // The shortcut stays live: the command checks for itself.
    connect(file, &QMenu::aboutToHide, this, [print] { print->setEnabled(true); });
    file->addSeparator();
    add(file, "E&xit", {}, [this] { close(); });

    auto* edit = menuBar()->addMenu("&Edit");
    // Wraps a page command in its guard and returns a new callable. The test runs at each trigger,
    // not while the menu is built, so shortcuts pressed in another mode or without a page do
    // nothing.
    auto onPages = [this](std::function<void(SourcePages&)> f) {
        return [this, f] {
            if (mode_ == DevMode::ProgramEditor && sourcePages_ && sourcePages_->pageCount() > 0) f(*sourcePages_);
        };
    };
    // The editing commands act on the designer in screen mode, each when it can.
    auto onBoth = [this, onPages](std::function<void(SourcePages&)> f, std::function<void(TSPFrm&)> g) {
        // Screen mode with an open screen goes to the painter. Everything else falls through to
        // the page guard, which turns down any mode but the program editor, so screen mode without
        // a screen ends in no action.
        return [this, f, g, onPages] {
            if (mode_ == DevMode::ScreenPainter && painter_->pageCount() > 0) return g(*painter_);
            onPages(f)();
        };
    };
    add(edit, "&Undo", QKeySequence("Ctrl+Z"), onBoth([](SourcePages& p) { p.Undo(); }, [](TSPFrm& s) { s.Undo(); }));
    add(edit, "&Redo", QKeySequence("Shift+Ctrl+Z"), onBoth([](SourcePages& p) { p.Redo(); }, [](TSPFrm& s) { s.Redo(); }));
    add(edit, "Cu&t", QKeySequence("Ctrl+X"), onBoth([](SourcePages& p) { p.Cut(); }, [](TSPFrm& s) { s.Cut(); }));
    add(edit, "&Copy", QKeySequence("Ctrl+C"), onBoth([](SourcePages& p) { p.Copy(); }, [](TSPFrm& s) { s.Copy(); }));
    add(edit, "&Paste", QKeySequence("Ctrl+V"), onBoth([](SourcePages& p) { p.Paste(); }, [](TSPFrm& s) { s.Paste(); }));
    add(edit, "&Delete", QKeySequence("Ctrl+Del"), onBoth([](SourcePages& p) { p.Delete(); }, [](TSPFrm& s) { s.Delete(); }));
    add(edit, "&Select All", QKeySequence("Ctrl+A"), onBoth([](SourcePages& p) { p.SelectAll(); }, [](TSPFrm& s) { s.SelectAll(); }));
    add(edit, "&Find", QKeySequence("Ctrl+F"), onPages([](SourcePages& p) { p.Find(); }));
    add(edit, "Find &Next", QKeySequence("F3"), onPages([](SourcePages& p) { p.FindNext(); }));
    add(edit, "&Replace", QKeySequence("Ctrl+R"), onPages([](SourcePages& p) { p.Replace(); }));
    add(edit, "&Lookup Field", QKeySequence("Ctrl+L"), [this] { lookupFieldCommand(); });
    add(edit, "Goto Line", QKeySequence("Ctrl+G"), onPages([](SourcePages& p) { p.GotoLine(); }));
    add(edit, "Set Configuration", {}, [this] { startTool(ToolProgram::Setup); });
    // Kept in a member because SetMode hides this item outside the program editor.
    convertRemarks_ = add(edit, "Convert Remarks", {}, onPages([](SourcePages& p) { p.ConvertRemarks(); }));
    connect(edit, &QMenu::aboutToShow, this, [this, edit] { updateEditMenu(edit); });
    // The shortcuts stay live: each command checks for itself.
    connect(edit, &QMenu::aboutToHide, this, [edit] {
        for (QAction* a : edit->actions()) a->setEnabled(true);
    });

    auto* program = menuBar()->addMenu("&Program");
    add(program, "&Screen Editor", QKeySequence("F5"), [this] { screenEditorCommand(); });
    add(program, "&Program Editor", QKeySequence("F6"), [this] { programEditorCommand(); });
    add(program, "Re&port Editor", QKeySequence("F7"), [this] { reportEditorCommand(); });
    add(program, "&Data Dictionary", {}, [this] { dataDictionaryCommand(); });
    add(program, "&Compile Program", QKeySequence("F9"), [this] { compileCommand(); });
    add(program, "&Run", QKeySequence("F10"), [this] { runCommand(); });
    add(program, "Build Program", QKeySequence("F11"), [this] { buildCommand(); });
    add(program, "Execute", QKeySequence("F12"), [this] { executeCommand(); });
    // Finds the run file by the exact menu text, ampersand included. A text missing from the table
    // gives an empty run file name, so a caption must be changed in both places together.
    const auto utility = [this](const char* item) {
        for (const auto& u : utilityPrograms())
            if (std::string(u.menuItem) == item) return std::string(u.runFile);
        return std::string();
    };
    auto addUtility = [&](QMenu* menu, const char* item, const QKeySequence& key = {}) {
        // Looked up once while the menu is built; the action then carries its own copy of the
        // name.
        const std::string runFile = utility(item);
        add(menu, item, key, [this, runFile] { RunUtilityProgram(runFile); });
    };
    addUtility(program, "&Maintain Data Dictionary");
    auto* other = program->addMenu("&Other Data Dictionary Options");
    addUtility(other, "Edit File Locations", QKeySequence("Shift+F5"));
    addUtility(other, "Create/Initialize File", QKeySequence("Shift+F6"));
    add(other, "Reindex CodeBase File", QKeySequence("Shift+F7"), [this] { startTool(ToolProgram::ReindexCodeBase); });
    add(other, "Reindex Btrieve File", QKeySequence("Shift+F8"), [this] { startTool(ToolProgram::ReindexBtrieve); });
    addUtility(program, "File Descriptor Entity Relationships");
    addUtility(program, "&Import/Export FDs (QEL Merge)");
    addUtility(program, "Maintain Defined Fields");
    add(program, "&Encrypt File", {}, [this] { encryptCommand(); });
    add(program, "Code Template Editor", {}, [this] { codeTemplateEditorCommand(); });
    // No command is passed here, since a checkable item must react to its new state and not just
    // to the click. The state is set before toggled is connected, so building the menu does not
    // run the handler.
    QAction* fm = add(program, "File Mgr In Use", {}, {});
    fm->setCheckable(true);
    fm->setChecked(fileMgrInUse_);
    // Without the store there is nothing to use: the item stays off.
    fm->setEnabled(dict_.storeOpen());
    connect(fm, &QAction::toggled, this, [this](bool on) {
        // Two switches have to agree: the window's own, read by its commands and callbacks, and
        // the one in the data layer.
        fileMgrInUse_ = on;
        data::SetFileMgrInUse(on);
    });
    addUtility(program, "File Manager Maintenance");
    addUtility(program, "C&urrent Configuration");

    auto* utilities = menuBar()->addMenu("&Utilities");
    for (const char* item : {"Maintain Data&base", "Data File &Analysis", "Check File &Integrity", "&FD differences",
                             "Export File/&Quick Report", "Create &DDF's", "I&mport File/Globally Change"})
        addUtility(utilities, item);
    add(utilities, "Read XLS/XLSX", {}, [this] { startTool(ToolProgram::XlsIntake); });
    add(utilities, "Load Delimited Text to Grid", {}, [this] { startTool(ToolProgram::GridPour); });

    bookmarks_ = menuBar()->addMenu("&Bookmarks");
    for (int i = 0; i < 10; ++i) {
        // The item labelled 0 stands for bookmark 10, the others for their own digit. Set items
        // carry 100 plus the number and Goto items the bare number, so bookmark 10 is 110 in the
        // first group and 10 in the second. This tag lets one handler below find the bookmark for
        // either kind.
        const int number = i == 0 ? 10 : i;
        QAction* set = add(bookmarks_, i == 6 ? "&Set Bookmark &6" : QString("Set Bookmark &%1").arg(i), {}, [this, number] {
            if (sourcePages_ && sourcePages_->pageCount() > 0) sourcePages_->ToggleBookmark(number);
        });
        set->setData(100 + number);
        set->setCheckable(true);
    }
    for (int i = 0; i < 10; ++i) {
        const int number = i == 0 ? 10 : i;
        QAction* go = add(bookmarks_, QString("Goto Bookmark %1").arg(i), {}, [this, number] {
            if (sourcePages_ && sourcePages_->pageCount() > 0) sourcePages_->GotoBookmark(number);
        });
        go->setData(number);
        go->setCheckable(true);
    }
    // Triggering a checkable action flips its tick by itself, for Goto items too. The ticks are
    // therefore worked out afresh from the page's bookmarks each time the menu opens.
    connect(bookmarks_, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : bookmarks_->actions()) {
            a->setChecked(false);
            const int tag = a->data().toInt();
            // Tags 101 to 110 become 1 to 10, and tags 1 to 10 stay as they are.
            const int number = tag > 100 ? tag - 100 : tag;
            if (sourcePages_ && sourcePages_->pageCount() > 0 && sourcePages_->HasBookmark(number)) a->setChecked(true);
        }
    });

    screenOptions_ = menuBar()->addMenu("&Screen Options");
    QAction* addFields = add(screenOptions_, "Add File Fields to Screen", QKeySequence("Ctrl+F10"), [this] { addFileFieldsCommand(false); });
    QAction* addGrid = add(screenOptions_, "Add Grid and Columns to Screen", QKeySequence("Ctrl+F11"), [this] { addFileFieldsCommand(true); });
    QAction* basic = add(screenOptions_, "Create Basic Source File", QKeySequence("Ctrl+F12"), [this] { createBasicSourceCommand(); });
    // A source can be created once the screen has a real name and no source of that name exists.
    // For a screen "MENU" with any extension, the file looked for is "MENU.SRC" in the same
    // directory.
    connect(screenOptions_, &QMenu::aboutToShow, this, [this, addFields, addGrid, basic] {
        const bool pages = painter_->pageCount() > 0;
        addFields->setEnabled(pages);
        addGrid->setEnabled(pages);
        std::filesystem::path src(painter_->ScreenName());
        src.replace_extension(".SRC");
        basic->setEnabled(pages && painter_->ScreenName() != "New Screen" && !exists(src.string()));
    });
    // The shortcuts stay live: each command checks for itself.
    connect(screenOptions_, &QMenu::aboutToHide, this, [this] {
        for (QAction* a : screenOptions_->actions()) a->setEnabled(true);
    });

    auto* help = menuBar()->addMenu("&Help");
    add(help, "&QEL Vantage 7i CHM", {}, [this] {
        // An empty result means that no start request could be made for the page, and the user is
        // told where the pages are expected.
        if (auto start = helpPageStart(startContext(), "index.html")) (void)platform::host().startProcess(*start);
        else info("The help pages are not installed beside the developer (" + start_.ExePath + "../share/doc/qv7/).", "Help");
    });
    add(help, "QEL Vantage 7i eBook", {}, [this] {
        const std::string book = start_.ExePath + "QV7iHelp.exe";
        if (!exists(book)) return info("Executable file not found: " + book);
        platform::ProcessRequest r;
        r.program = book;
        (void)platform::host().startProcess(r);
    });
    add(help, "QEL Vantage 7i PDF", {}, [this] {
        const std::string pdf = start_.ExePath + "QV7iHelp.pdf";
        if (!exists(pdf)) return info("File not found: " + pdf);
        platform::ProcessRequest r;
        // A PDF is no program, so the desktop's opener is started with the file as its single
        // argument.
        r.program = devloc::findOnPath("xdg-open");
        r.arguments = {pdf};
        (void)platform::host().startProcess(r);
    });
    add(help, "&About", {}, [this] { info(std::string(kDeveloperTitle), "About"); });

    auto* tools = addToolBar("Tools");
    tools->setObjectName("ToolBar");
    auto button = [&](const QString& caption, std::function<void()> run) {
        QAction* a = tools->addAction(caption);
        connect(a, &QAction::triggered, this, [run] { run(); });
        return a;
    };
    // The toolbar fires the menu's own action, which keeps mode tests and behaviour in one place.
    // The action is found by its exact text, so renaming the menu item means changing the text
    // here as well; actionNamed gives null for a text it cannot find.
    button("New", [this] { actionNamed("&New")->trigger(); });
    QAction* open = button("Open", [this] { actionNamed("&Open")->trigger(); });
    openMenu_ = new QMenu(this);
    open->setMenu(openMenu_);
    // The button keeps its plain click for the dialog, and the arrow beside it opens the recent
    // files.
    if (auto* w = qobject_cast<QToolButton*>(tools->widgetForAction(open))) w->setPopupMode(QToolButton::MenuButtonPopup);
    // Filled each time it opens, because its contents depend on the mode. The run menu is the same
    // in all modes and is rebuilt when its history changes.
    connect(openMenu_, &QMenu::aboutToShow, this, [this] { rebuildOpenMenu(); });
    button("Save", [this] { actionNamed("&Save")->trigger(); });
    button("Close", [this] { actionNamed("&Close")->trigger(); });
    button("Screen", [this] { screenEditorCommand(); });
    button("Program", [this] { programEditorCommand(); });
    button("Reports", [this] { reportEditorCommand(); });
    button("Data Dict", [this] { dataDictionaryCommand(); });
    button("Compile", [this] { compileCommand(); });
    QAction* run = button("Run", [this] { runCommand(); });
    runMenu_ = new QMenu(this);
    run->setMenu(runMenu_);
    if (auto* w = qobject_cast<QToolButton*>(tools->widgetForAction(run))) w->setPopupMode(QToolButton::MenuButtonPopup);
    rebuildRunMenu();
    button("Build", [this] { buildCommand(); });
    button("Execute", [this] { executeCommand(); });
}

// Greys the editing commands that cannot work now, just before the menu appears. Items are matched
// by their full text, so the texts in both tables must follow those in buildMenus. When the menu
// closes, everything is enabled again.
void TForm1::updateEditMenu(QMenu* edit) {
    if (mode_ == DevMode::ScreenPainter && painter_->pageCount() > 0) {
        const bool paste = !QApplication::clipboard()->text().isEmpty();
        const std::vector<std::pair<const char*, bool>> items = {
            {"&Undo", painter_->canUndo()},        {"&Redo", painter_->canRedo()},   {"Cu&t", painter_->hasSelection()},
            {"&Copy", painter_->hasSelection()},   {"&Paste", paste},                {"&Delete", painter_->hasSelection()},
            {"&Select All", true},
        };
        for (QAction* a : edit->actions())
            for (const auto& [text, on] : items)
                if (a->text() == text) a->setEnabled(on);
        // Items outside the table, such as "&Find", stay enabled here; the page guard makes them
        // do nothing in screen mode.
        return;
    }
    const bool pages = mode_ == DevMode::ProgramEditor && sourcePages_ && sourcePages_->pageCount() > 0;
    // Without a page in the program editor a default state stands in, so the lines below need no
    // further null test.
    const SourcePages::EditState state = pages ? sourcePages_->editState() : SourcePages::EditState{};
    const bool paste = pages && !QApplication::clipboard()->text().isEmpty();
    const std::vector<std::pair<const char*, bool>> items = {
        {"&Undo", state.undo},          {"&Redo", state.redo},     {"Cu&t", state.selection},
        {"&Copy", state.selection},     {"&Paste", paste},         {"&Delete", state.selection},
        {"&Select All", pages},         {"&Find", pages},          {"Find &Next", pages},
        {"&Replace", pages},            {"&Lookup Field", pages},  {"Goto Line", pages},
        {"Convert Remarks", pages},
    };
    for (QAction* a : edit->actions())
        for (const auto& [text, on] : items)
            if (a->text() == text) a->setEnabled(on);
}

QMenu* TForm1::menuNamed(const QString& title) const {
    for (QAction* a : menuBar()->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

// Searches the menus from left to right and one level of submenus below them. The first match
// wins, so a text used twice leads to the earlier item.
QAction* TForm1::actionNamed(const QString& text) const {
    for (QAction* top : menuBar()->actions()) {
        if (!top->menu()) continue;
        for (QAction* a : top->menu()->actions()) {
            if (a->text() == text) return a;
            if (a->menu())
                for (QAction* b : a->menu()->actions())
                    if (b->text() == text) return b;
        }
    }
    return nullptr;
}

// Clearing the menu deletes the actions it owns together with their connections. Each new action
// carries a copy of its name and does not depend on the history list afterwards.
void TForm1::rebuildRunMenu() {
    runMenu_->clear();
    for (const auto& name : runs_.names()) {
        QAction* a = runMenu_->addAction(qt(name));
        connect(a, &QAction::triggered, this, [this, name] { runRecent(name); });
    }
}

void TForm1::rebuildOpenMenu() {
    openMenu_->clear();
    const bool sources = mode_ == DevMode::ProgramEditor;
    // Recent files exist for two modes. In the others a greyed line explains the empty menu, and
    // openMenu_ still has something to show.
    if (!sources && mode_ != DevMode::ScreenPainter) {
        openMenu_->addAction("(no recent files in this mode)")->setEnabled(false);
        return;
    }
    const RecentList& list = sources ? sources_ : screens_;
    if (list.names().empty()) openMenu_->addAction("(no recent files)")->setEnabled(false);
    for (std::size_t i = 0; i < list.names().size(); ++i) {
        // A copy, because opening the file can add it to the same history and reorder the list.
        const std::string name = list.names()[i];
        QAction* a = openMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(qt(name)));
        connect(a, &QAction::triggered, this, [this, name, sources] {
            if (!sources) {
                if (painter_) painter_->OpenScreen(name);
                return;
            }
            MRUSourceName = name;
            if (sourcePages_) sourcePages_->OpenRecent(name);
        });
    }
}

// Called after each change to a history. The settings file is read again right before writing, so
// values changed there meanwhile are kept and only the three histories are replaced. If it cannot
// be loaded, nothing is written and the lists stay in memory.
void TForm1::saveHistories() {
    const auto iniFile = devloc::findNoCase(start_.IniPath, devloc::kSettingsFile)
                             .value_or(std::filesystem::path(start_.IniPath) / std::string(devloc::kSettingsFile));
    auto ini = platform::IniFile::load(iniFile);
    if (!ini) return;
    screens_.store(*ini);
    sources_.store(*ini);
    runs_.store(*ini);
    (void)ini->save();
}

QString TForm1::modeText() const { return modePanel_->text(); }
QString TForm1::currentFileName() const { return filePanel_->text(); }
// The label is the storage as well as the display: there is no second copy of the name, and
// clearing the panel means that no file is current.
void TForm1::setCurrentFileName(const QString& name) { filePanel_->setText(name); }

// Updates the mode, its label and the items that belong to one mode. The stacked page is left
// alone, so callers switch it themselves.
void TForm1::SetMode(DevMode mode) {
    // Must run while mode_ still holds the old mode; the painter's designer is put away only when
    // screen mode is really being left.
    if (mode != mode_ && mode_ == DevMode::ScreenPainter && painter_) painter_->HideDesigner();
    mode_ = mode;
    modePanel_->setText(modeName(mode));
    bookmarks_->menuAction()->setVisible(mode == DevMode::ProgramEditor);
    convertRemarks_->setVisible(mode == DevMode::ProgramEditor);
    screenOptions_->menuAction()->setVisible(mode == DevMode::ScreenPainter);
}

void TForm1::screenEditorCommand() {
    // Already in this mode: entering again would activate the painter a second time. The other
    // editor's command and the data dictionary clear the flag.
    if (screenModeEntered_) return;
    screenModeEntered_ = true;
    sourceModeEntered_ = false;
    SetMode(DevMode::ScreenPainter);
    setCurrentFileName(qt(painter_->ScreenName()));
    stack_->setCurrentWidget(screenPage_);
    // Comes last, when the painter's page is the visible one and the mode is set.
    painter_->ActivateScreenPainter();
}

void TForm1::programEditorCommand() {
    if (sourceModeEntered_) return;
    sourceModeEntered_ = true;
    screenModeEntered_ = false;
    SetMode(DevMode::ProgramEditor);
    stack_->setCurrentWidget(sourcePage_);
    // With no page open, the settings are applied and the file panel is cleared, since it may
    // still show the screen's name. With pages open, the source pages are told of the change
    // instead.
    if (!sourcePages_ || sourcePages_->pageCount() == 0) {
        if (sourcePages_) sourcePages_->ApplySettings();
        setCurrentFileName("");
    } else {
        sourcePages_->PageChanged();
    }
}

void TForm1::dataDictionaryCommand() {
    SetMode(DevMode::DataDictionary);
    dictForm_->RefreshDict();
    stack_->setCurrentWidget(dictForm_);
    setCurrentFileName("");
    // Clearing both flags lets either editor be entered again from here. This mode has no flag of
    // its own, so choosing it again refreshes the dictionary view.
    screenModeEntered_ = sourceModeEntered_ = false;
}

// Runs one compile through the compile screen, either modally or, for a Build, by pressing its
// buttons from here. It chooses the program name, shows the screen, takes the results from it and
// then starts the run time if asked. The name is remembered for the next call.
void TForm1::compileCommand() {
    const std::string current = ansi(currentFileName());
    if (mode_ == DevMode::ProgramEditor && sourcePages_ && sourcePages_->pageCount() > 0 && upperExt(current) == ".SRC") {
        // Saved first so that the compile works from the text on the screen. A program named
        // beforehand through setNextCompile keeps precedence over the current page.
        if (sourcePages_->currentModified()) sourcePages_->SavePage(current);
        if (nextCompileProgram.empty()) nextCompileProgram = current;
    }
    CompileScreenSetup setup;
    setup.settingsFile = devloc::findNoCase(start_.IniPath, devloc::kSettingsFile)
                             .value_or(std::filesystem::path(start_.IniPath) / std::string(devloc::kSettingsFile));
    setup.DfltPath = start_.DfltPath;
    setup.dictionary = dict_.lookups();
    setup.displayErrorsOnly = start_.settings.displayErrorsOnly;
    setup.displayFinalSpecs = start_.settings.displayFinalSpecs;
    setup.saveErrorFiles = start_.settings.saveErrorFiles;
    setup.exePath = start_.ExePath;
    // Set only while the store is in use; further down, the same pointer tells whether the run
    // file is a stored entry or a file on disk.
    if (fileMgrInUse_) setup.store = store_.get();
    setup.showErrorList = [this](const std::string& name, const std::vector<std::string>& lines) {
        srcEdit_->ShowErrorList(name, lines);
    };
    // The screen has the window as parent and this pointer as owner. Normally the pointer deletes
    // it on return, and Qt then removes it from the parent's children.
    auto owned = std::make_unique<TCompScrn>(setup, this);
    TCompScrn& screen = *owned;
    // A program named for this compile comes first, then the one remembered from the last compile,
    // and the current file only when there is neither. After compiling "A.SRC", a call from
    // another page that is a source still uses that page, because its name was put into
    // nextCompileProgram above.
    if (!nextCompileProgram.empty()) compileProgramName = nextCompileProgram;
    else if (compileProgramName.empty() && upperExt(current) == ".SRC") compileProgramName = current;
    // A generated form source that is current overrides both choices.
    if (current.find("FormSource_") != std::string::npos) compileProgramName = current;
    screen.nameEdit()->setText(qt(compileProgramName));
    // The flag is cleared at once, so that the next plain compile is modal again; the copy is
    // needed after the compile to decide the fate of the screen.
    const bool built = buildPending_;
    if (buildPending_) {
        buildPending_ = false;
        // Shown without a modal loop, because the buttons are pressed from here. Run follows only
        // when the compile reports no errors.
        screen.show();
        if (!current.empty()) {
            screen.pressCompile();
            if (screen.errorsCaption() == "No &Errors") screen.pressRun();
        }
    } else {
        // The hook has to be queued before exec, which blocks until the screen is closed.
        if (compileHook_) {
            auto hook = compileHook_;
            QTimer::singleShot(0, &screen, [hook, &screen] { hook(screen); });
        }
        screen.exec();
    }
    // The user may have changed the name in the screen. A name without the .SRC extension is
    // forgotten, and the next compile starts from the current file again.
    const std::string edited = ansi(screen.nameEdit()->text());
    compileProgramName = upperExt(edited) == ".SRC" ? edited : std::string();
    const bool run = screen.RunRequested;
    std::string runFile = screen.RunFileName;
    // The run time starts elsewhere than the compile ran: it gets the run file's full name.
    // A stored program is named as the store names it.
    if (!runFile.empty() && runFile[0] != '/' && !setup.store) {
        // "MENU.RUN" compiled in "/data/app" becomes "/data/app/MENU.RUN", and a "./" in between
        // is removed. Absolute names and stored entries skip this step.
        std::error_code ec;
        runFile = (std::filesystem::current_path(ec) / runFile).lexically_normal().string();
    }
    // Holds for a single compile; left in place it would override the current page the next time.
    nextCompileProgram.clear();
    if (built && screen.errorsCaption() != CaptionNoErrors) {
        // A Build with errors leaves its screen up to show them; it goes when it is closed.
        screen.setAttribute(Qt::WA_DeleteOnClose);
        (void)owned.release();   // the main form is its parent
    }
    if (run && !runFile.empty()) {
        // Reached after the screen's results have been copied out, so it does not matter whether
        // the screen stays up.
        StartRuntime(runFile);
        runs_.add(runFile);
        rebuildRunMenu();
        saveHistories();
    }
}

// Closes screens first and source pages after them, giving each the chance to refuse. One refusal
// keeps the window open, but pages closed before it stay closed. The settings are written only
// when all pages are gone.
void TForm1::closeEvent(QCloseEvent* event) {
    if (painter_->pageCount() > 0) {
        // Brings the painter to the front, so that questions about a screen appear over the screen
        // they concern.
        screenEditorCommand();
        while (painter_->pageCount() > 0) {
            if (!painter_->CloseScreen()) {
                event->ignore();
                return;
            }
        }
    }
    // Taken over from the painter now, since the width may have been changed while the developer
    // ran.
    start_.settings.screenEditor.objInspColWidth = painter_->objInspColWidth();
    if (sourcePages_ && sourcePages_->pageCount() > 0) {
        programEditorCommand();
        while (sourcePages_->pageCount() > 0) {
            if (!sourcePages_->ClosePage()) {
                event->ignore();
                return;
            }
        }
    }
    const auto iniFile = devloc::findNoCase(start_.IniPath, devloc::kSettingsFile)
                             .value_or(std::filesystem::path(start_.IniPath) / std::string(devloc::kSettingsFile));
    // Loaded again so that the one value is set in the file as it stands, with the histories saved
    // during the run.
    auto ini = platform::IniFile::load(iniFile);
    bool saved = ini.ok();
    if (saved) {
        ini->writeInteger("Screen Editor Settings", "ObjInspColWidth", start_.settings.screenEditor.objInspColWidth);
        saved = ini->save().ok();
    }
    // Failures from here on are reported but do not stop the closing.
    if (!saved) info("Unable to update INI file.");
    if (!srcEdit_->StoreLook()) info("The source editor's text styles and options could not be kept for the next run.");
    event->accept();
}

// A Build is a compile with buildPending_ set, which makes compileCommand press the buttons
// itself. An unnamed page, still called "New File", has no file to compile and is left out.
void TForm1::buildCommand() {
    if (mode_ != DevMode::ProgramEditor) return;
    const std::string current = ansi(currentFileName());
    if (current.find("FormSource_") != std::string::npos) compileProgramName = current;
    if (!current.empty() && current != "New File") {
        buildPending_ = true;
        compileCommand();
    }
}

// False means that no start request could be made, and the reason has been shown. True says that
// the request was handed over, not that the program came up; callers use it to decide on the
// history entry.
bool TForm1::StartRuntime(const std::string& program) {
    auto request = runtimeStart(startContext(), program);
    if (!request) {
        platform::host().showMessage({"", request.error(), platform::MsgButtons::Ok, platform::MsgIcon::Error});
        return false;
    }
    (void)platform::host().startProcess(*request);
    return true;
}

// The utilities have their own start request, built from the same context, and nothing is added to
// the run history.
void TForm1::RunUtilityProgram(const std::string& runFile) {
    auto request = utilityStart(startContext(), runFile);
    if (!request) {
        platform::host().showMessage({"", request.error(), platform::MsgButtons::Ok, platform::MsgIcon::Error});
        return;
    }
    (void)platform::host().startProcess(*request);
}

void TForm1::runCommand() {
    // With the store in use, programs come from its entries and no file on disk is looked for. An
    // empty name means that no choice was made.
    if (fileMgrInUse_) {
        const std::string stored = store_->chooseLoad("RUN", "Load RUN/RWN program from File Manager");
        if (stored.empty()) return;
        if (StartRuntime(stored)) {
            runs_.add(stored);
            rebuildRunMenu();
            saveHistories();
        }
        return;
    }
    const auto chosen = platform::host().fileDialog(
        {"Open QEL Program", start_.DfltPath, "", "All Supported Files|*.RUN;*.RWN|Rwn Programs|*.RWN|Run Programs|*.Run", false});
    if (!chosen || chosen->empty()) return;
    // Run files are found in any letter case: the name chosen, then the other run-file kind.
    const std::string asChosen = *chosen;
    const std::filesystem::path chosenPath(asChosen);
    // The file name alone is upper-cased: "/apps/menu.run" becomes "/apps/MENU.RUN". The directory
    // is left as chosen, because its letter case counts on this platform.
    std::string name = (chosenPath.parent_path() / platform::cp1252ToUpper(chosenPath.filename().string())).string();
    const auto found = [](const std::string& n) -> std::optional<std::string> {
        const std::filesystem::path p(n);
        // A name without a directory is looked for in the working directory, as an empty path
        // cannot be searched.
        if (auto f = devloc::findNoCase(p.parent_path().empty() ? "." : p.parent_path(), p.filename().string()))
            return f->string();
        return std::nullopt;
    };
    auto hit = found(name);
    if (!hit) {
        std::filesystem::path other(name);
        // If "MENU.RWN" is not there, "MENU.RUN" is tried; any other extension is replaced by
        // ".RWN".
        other.replace_extension(upperExt(name) == ".RWN" ? ".RUN" : ".RWN");
        hit = found(other.string());
    }
    if (!hit) return info("The file: " + asChosen + " does not exist.");
    if (StartRuntime(*hit)) {
        // The history gets the name as found on disk, which may differ from the chosen one in case
        // or extension.
        runs_.add(*hit);
        rebuildRunMenu();
        saveHistories();
    }
}

// Starts a history entry again. The file may have gone since it was added, so it is looked up
// first, and a missing one is reported instead of started. The history keeps its order.
void TForm1::runRecent(const std::string& entry) {
    const std::filesystem::path entryPath(entry);
    std::string name = (entryPath.parent_path() / platform::cp1252ToUpper(entryPath.filename().string())).string();
    // "MENU" becomes "MENU.RWN". Just the file name is searched for a dot, so one in a directory
    // name does not count as an extension.
    if (entryPath.filename().string().find('.') == std::string::npos) name += ".RWN";
    if (fileMgrInUse_) {
        // The switch as it is now decides where an entry is looked for, even if it was added under
        // the other setting.
        if (!store_->exists(name)) return info("The file: " + name + " cannot be found and will not be run.");
        StartRuntime(name);
        return;
    }
    const std::filesystem::path p(name);
    const auto hit = devloc::findNoCase(p.parent_path().empty() ? "." : p.parent_path(), p.filename().string());
    if (!hit) return info("The file: " + name + " cannot be found and will not be run.");
    StartRuntime(hit->string());
}

void TForm1::reportEditorCommand() { (void)platform::host().startProcess(reportDesignerStart(startContext())); }

void TForm1::startTool(ToolProgram tool) { (void)platform::host().startProcess(toolStart(startContext(), tool)); }

// Lets the user choose a file and its fields, then passes them to the painter as a grid with
// columns or as single fields. The shortcuts work in every mode, hence the test at the start.
void TForm1::addFileFieldsCommand(bool grid) {
    if (mode_ != DevMode::ScreenPainter || painter_->pageCount() == 0) return;
    dictForm_->RefreshDict();
    // One copy of the list is used for the dialog and for the index below, so the row chosen there
    // still points to the same file here.
    const auto files = dict_.files();
    Tfilelookupform dialog(dict_, files, this);
    if (grid) dialog.setWindowTitle("Choose fields for grid columns");
    // A queued call is delivered by the dialog's event loop, after exec has started.
    if (fieldChoiceHook_) QMetaObject::invokeMethod(&dialog, [this, &dialog] { fieldChoiceHook_(dialog); }, Qt::QueuedConnection);
    if (dialog.exec() != QDialog::Accepted) return;
    const int index = dialog.fileBox()->currentIndex();
    // Guards the access below against a dialog without a selected file, whose index is -1.
    if (index < 0 || index >= static_cast<int>(files.size())) return;
    // The dialog returns names alone; the painter needs the field descriptions as well, so both
    // are passed.
    const auto fields = dict_.fields(files[static_cast<std::size_t>(index)].bufferName);
    const auto chosen = dialog.chosenFields();
    if (grid)
        painter_->AddGridFromFields(chosen, fields, files[static_cast<std::size_t>(index)].fileName);
    else
        painter_->StartAutoAddFields(chosen, fields);
}

// Repeats the tests that grey the menu item, because its shortcut stays active while the menu is
// closed. An existing source is never replaced from here.
void TForm1::createBasicSourceCommand() {
    if (mode_ != DevMode::ScreenPainter || painter_->pageCount() == 0) return;
    if (painter_->ScreenName() == "New Screen") return;
    std::filesystem::path src(painter_->ScreenName());
    src.replace_extension(".SRC");
    if (exists(src.string())) return;
    painter_->CreateBasicSourceFile();
}

void TForm1::lookupFieldCommand() {
    if (mode_ != DevMode::ProgramEditor || !sourcePages_ || sourcePages_->pageCount() == 0) return;
    // The dialog gets the page captions and a callback that fetches the lines of one page by its
    // index, so page texts are read when it asks for them. The last argument reopens it at the
    // file used before.
    TDict2 dialog(dict_, sourcePages_->PageCaptions(), this, [this](int i) { return srcEdit_->pageLines(i); },
                  lookupFileIndex_);
    dialog.setExePath(start_.ExePath);
    if (lookupHook_) {
        auto hook = lookupHook_;
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    const int accepted = dialog.exec();
    // Remembered after Cancel too, so the next lookup begins where this one ended.
    lookupFileIndex_ = dialog.fileBox()->currentIndex();
    if (accepted != QDialog::Accepted) return;
    LookupFieldName = dialog.LookupFieldName;
    if (!LookupFieldName.empty()) sourcePages_->InsertText(LookupFieldName);
}

void TForm1::codeTemplateEditorCommand() {
    // The callback lets the editor make the source pages read the templates again, so changes can
    // be used without a restart.
    TCodeForm editor(start_.IniPath, start_.ExePath, [this] { srcEdit_->reloadTemplates(); }, this);
    editor.activate();
    editor.exec();
}

void TForm1::executeCommand() {
    TexeForm dialog(this);
    dialog.exec();
}

void TForm1::encryptCommand() {
    // The dialog gets the store whether or not it is in use at the moment. It starts with the name
    // and phrase of the last accepted showing; Cancel leaves those two as they were.
    TCryptoForm dialog(store_.get(), this);
    dialog.nameBox()->setText(qt(encryptName_));
    dialog.phraseBox()->setText(qt(encryptPhrase_));
    if (encryptHook_) {
        auto hook = encryptHook_;
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    if (dialog.exec() != QDialog::Accepted) return;
    // Kept for the next showing, as long as the developer runs.
    encryptName_ = ansi(dialog.nameBox()->text());
    encryptPhrase_ = ansi(dialog.phraseBox()->text());
}

// --- start-up ------------------------------------------------------------------------------

namespace {

std::string currentDir() {
    std::error_code ec;
    // The trailing separator lets file names be appended directly, as is done with ExePath for the
    // help files.
    return devloc::withTrailingSeparator(std::filesystem::current_path(ec).string());
}

// The developer location from the registry; a value without a settings file is replaced by
// the working directory and written back.
std::string GetDevLocation(const std::filesystem::path& registryFile) {
    // Taken before anything else, as it is the answer in two cases: the registry cannot be opened,
    // or its path holds no settings file.
    const std::string cwd = currentDir();
    auto store = platform::RegistryStore::openFile(registryFile);
    if (!store) return cwd;
    const std::string path = devloc::readDevLocation(*store);
    if (!path.empty() && devloc::holdsSettingsFile(devloc::withTrailingSeparator(path))) return path;
    // Writing it back makes the next start find this directory, wherever that start is made from.
    devloc::writeDevLocation(*store, cwd);
    return cwd;
}

}  // namespace

// Prepares everything in a fixed order: directory, settings file, settings, dictionary, window. If
// the settings file or the dictionary is missing, the user is told and the result has exit code 1
// and no window, so the caller must check for that before using the form.
DeveloperApp startDeveloper(const std::vector<std::string>& args, const std::string& exeDir,
                            const std::filesystem::path& registryFile) {
    DeveloperApp app;
    // #WINREPORT reads the template's fields through the report model.
    reports::installReportTemplateReader();
    std::string target;
    // A single argument counts as the developer location only if it holds a settings file. With
    // none, several or an unsuitable one, the registry decides.
    if (args.size() == 1 && devloc::holdsSettingsFile(devloc::withTrailingSeparator(args[0]))) target = args[0];
    else target = GetDevLocation(registryFile);
    std::error_code ec;
    // From here on, relative names are resolved in the target directory. The working directory is
    // read back below instead of being copied from target, so it names the place really in force
    // even if the change failed.
    std::filesystem::current_path(target, ec);

    DeveloperStart start;
    start.registryFile = registryFile;
    start.ExePath = devloc::withTrailingSeparator(exeDir);
    start.workingDir = currentDir();
    start.DfltPath = start.workingDir;
    // The working directory first, then the system directory (QV7_SYSTEM_DIR, else /etc/qv7),
    // as the run time looks for its settings.
    start.IniPath = start.DfltPath;
    auto iniFile = devloc::findNoCase(start.DfltPath, devloc::kSettingsFile);
    if (!iniFile) {
        const char* sys = std::getenv("QV7_SYSTEM_DIR");
        // A variable that is set but empty is treated like one that is missing.
        const std::string systemDir = devloc::withTrailingSeparator(sys && *sys ? sys : "/etc/qv7");
        iniFile = devloc::findNoCase(systemDir, devloc::kSettingsFile);
        // Only IniPath moves to the system directory. The default path stays at the working
        // directory until the settings are read.
        if (iniFile) start.IniPath = systemDir;
    }
    if (!iniFile) {
        platform::host().showMessage({kDeveloperTitle,
                                      "The file QELPRO7.INI does not exist in either your current, default or system "
                                      "directory.  This program will exit, please run QV7SETUP.EXE and create the file "
                                      "before continuing.",
                                      platform::MsgButtons::Ok, platform::MsgIcon::Error});
        app.exitCode = 1;
        return app;
    }
    auto ini = platform::IniFile::load(*iniFile);
    // If the file was found but cannot be loaded, an empty one is read in its place, and the
    // developer starts with the default settings.
    start.settings = readDeveloperSettings(ini ? *ini : platform::IniFile(), start.workingDir, start.ExePath);
    start.DfltPath = start.settings.DfltPath;

    // Held by pointer because the window keeps a reference to it: the dictionary itself stays
    // where it is when the result is moved to the caller.
    app.dict = std::make_unique<DictView>();
    std::string failed;
    // On failure the call fills in the name of what could not be opened, which goes into the
    // message.
    if (!app.dict->open(start.settings.DataDictPath, start.settings.UseFileMgr, failed)) {
        platform::host().showMessage({"Fatal Error", "Data dictionary file could not be opened: " + failed,
                                      platform::MsgButtons::Ok, platform::MsgIcon::Error});
        app.exitCode = 1;
        return app;
    }
    // The table library here is the stand-alone build: no server to log on to, so the
    // server values are the "not given" mark for every program the developer starts.
    start.settings.sServer = start.settings.sUser = start.settings.sPassword = std::string(core::kNotGiven);
    // start is moved from here, so everything in it must be final before this line and it is not
    // read afterwards.
    app.form = std::make_unique<TForm1>(std::move(start), *app.dict);
    // Fills the dictionary view once, so it has its contents before that mode is first entered.
    app.form->dictForm()->RefreshDict();
    return app;
}

}  // namespace qv::ui::dev
