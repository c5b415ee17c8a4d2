/*
 * Drives the main window: it builds the menus, turns a picked file into a program start, and
 * decides whether the window may close. A file from the dialog or the recent list goes through
 * runChosen, which checks it and records it, while file manager picks and the default program go
 * straight to runFile. The menus of running programs are refilled from the runner whenever they
 * open. Closing asks EndApp first, and only a yes leads to FormClose, which frees the programs.
 */
#include "screens/mainform/main_form.h"

#include "core/errors/error_report.h"
#include "core/startup/run_time_settings.h"
#include "core/startup/startup_texts.h"
#include "platform/codepage/codepage.h"
#include "platform/paths/path_resolver.h"
#include "platform/paths/windows_name.h"
#include "platform/qt/window_registry.h"
#include "screens/mainform/about_form.h"
#include "screens/mainform/main_form_texts.h"
#include "screens/programstart/program_runner.h"
#include "screens/mainform/view_sizes.h"

#include <algorithm>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace qv::ui {
namespace fs = std::filesystem;
namespace text = main_form_text;

namespace {

QString qs(std::string_view cp1252) { return QString::fromStdString(platform::cp1252ToUtf8(cp1252)); }

// The run file a chosen name stands for on disk, found in any case.
bool runFileExists(const std::string& name, const std::string& dfltPath) {
    // The data directory is the base for the lookup. The error code form of the file test makes an
    // unreadable path count as missing instead of throwing.
    platform::PathSettings ps;
    ps.base = dfltPath;
    auto resolved = platform::PathResolver(ps).resolve(name);
    std::error_code ec;
    return resolved && fs::is_regular_file(*resolved, ec);
}

// The name with its file part in upper case; the directory stays as chosen, since on this
// system the case of a directory is part of its name.
std::string upperFilePart(const std::string& name) {
    // Both kinds of slash end the directory part. "data/sub/menu.rwn" becomes "data/sub/MENU.RWN",
    // and a bare "menu.run" has no separator, so all of it is raised.
    const auto sep = name.find_last_of("/\\");
    const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
    return name.substr(0, start) + platform::cp1252ToUpper(name.substr(start));
}

}  // namespace

// The order matters: the recent list is loaded before buildMenus fills the Reopen menu from it,
// and the title is set before fitCaption measures it. The window is registered last, when its
// widgets and menus exist.
TForm1::TForm1(core::RunTimeSettings& settings, ProgramRunner& runner, fs::path settingsFile, QWidget* parent)
    : QMainWindow(parent), settings_(settings), runner_(runner), settingsFile_(std::move(settingsFile)) {
    setObjectName("Form1");
    setWindowTitle(qs(core::startup_text::kApplicationTitle));
    hint_ = new QLabel(qs(text::kHint), this);
    hint_->setObjectName("HintLabel");
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setVisible(false);
    setCentralWidget(hint_);
    about_ = new TAboutForm(this);
    if (!settingsFile_.empty()) recent_.loadFrom(settingsFile_);
    buildMenus();
    fitCaption();
    handle_ = platform::windowRegistry().add(this);
}

// The handle is taken out of the registry so that it no longer leads to a destroyed window.
TForm1::~TForm1() { platform::windowRegistry().remove(handle_); }

void TForm1::showHint(bool on) { hint_->setVisible(on); }

void TForm1::fitCaption() {
    // The title bar's own buttons and icon take about as much again as a short caption.
    const int caption = fontMetrics().horizontalAdvance(windowTitle()) + 180;
    // The window only grows here. A caption of 200 pixels gives 380, which is raised to 480, and a
    // window that is already 900 wide stays at 900.
    resize(std::max({caption, 480, width()}), std::max(200, height()));
}

void TForm1::buildMenus() {
    fileMenu_ = menuBar()->addMenu(qs(text::kFile));
    fileMenu_->addAction(qs(text::kRunProgram), this, [this] { RunProgram(); });
    runningMenu_ = fileMenu_->addMenu(qs(text::kRunPrgsActive));
    reopenMenu_ = fileMenu_->addMenu(qs(text::kReopen));
    fileMgrAction_ = fileMenu_->addAction(qs(text::kFileMgrInUse));
    fileMgrAction_->setCheckable(true);
    fileMgrAction_->setChecked(settings_.FileMgrInUse);
    connect(fileMgrAction_, &QAction::toggled, this, [this](bool on) { settings_.FileMgrInUse = on; });
    fileMenu_->addSeparator();
    fileMenu_->addAction(qs(text::kExit), this, [this] { close(); });
    // Programs start and end, and the setting can change, while the menu is closed, so both are
    // read again just before it shows.
    connect(fileMenu_, &QMenu::aboutToShow, this, [this] {
        rebuildRunning();
        fileMgrAction_->setChecked(settings_.FileMgrInUse);
    });
    rebuildRunning();
    rebuildReopen();
    runPrgMenu_ = new QMenu(this);
    runPrgMenu_->setObjectName("RunPrgMenu");

    viewMenu_ = menuBar()->addMenu(qs(text::kView));
    // The order must match the values of ViewSize, because the position in this array is cast to
    // and compared with that type.
    const std::string_view sizes[3] = {text::kSmall, text::kMedium, text::kLarge};
    for (int i = 0; i < 3; ++i) {
        sizeActions_[i] = viewMenu_->addAction(qs(sizes[i]), this, [this, i] { setViewSize(i); });
        sizeActions_[i]->setCheckable(true);
    }
    connect(viewMenu_, &QMenu::aboutToShow, this, [this] { checkViewSize(); });

    helpMenu_ = menuBar()->addMenu(qs(text::kHelp));
    helpMenu_->addAction(qs(text::kAbout), this, [this] { showAbout(); });
}

void TForm1::fillRunning(QMenu* menu) {
    menu->clear();
    const auto programs = runner_.running();
    for (const auto& p : programs) {
        // The id is copied out because the list of programs is local and gone by the time the item
        // is clicked.
        const void* id = p.id;
        menu->addAction(qs(p.name), this, [this, id] { runner_.restore(id); });
    }
    // With no programs running the menu is greyed out rather than opening empty.
    menu->setEnabled(!programs.empty());
}

void TForm1::rebuildRunning() { fillRunning(runningMenu_); }

void TForm1::contextMenuEvent(QContextMenuEvent* e) {
    // Built as it shows: an item picked after its program ended gets the runner's warning.
    fillRunning(runPrgMenu_);
    // The call returns while the menu is still open, which is why the menu is a member and not a
    // local object.
    runPrgMenu_->popup(e->globalPos());
    e->accept();
}

void TForm1::rebuildReopen() {
    reopenMenu_->clear();
    for (const auto& name : recent_.names()) {
        // The name is captured by value, since picking the item reorders the recent list and
        // rebuilds this menu.
        reopenMenu_->addAction(qs(name), this, [this, name] { runChosen(name); });
    }
    reopenMenu_->addSeparator();
    reopenMenu_->addAction(qs(text::kClearMru), this, [this] {
        recent_.clear();
        saveRecent();
        rebuildReopen();
    });
    reopenMenu_->addAction(qs(text::kRemoveObsolete), this, [this] {
        recent_.removeObsolete([this](const std::string& n) { return runFileExists(n, settings_.DfltPath); });
        saveRecent();
        rebuildReopen();
    });
}

void TForm1::checkViewSize() {
    // When no current size is found, none of the three items is checked.
    const auto current = currentViewSize(viewSizeFile(settings_.DfltPath));
    for (int i = 0; i < 3; ++i) sizeActions_[i]->setChecked(current && static_cast<int>(*current) == i);
}

void TForm1::saveRecent() {
    // The list is a convenience: a settings file that cannot be written costs only the list.
    if (!settingsFile_.empty()) (void)recent_.saveTo(settingsFile_);
}

// Nothing happens while the runner reports that the current program is in an old grid. The file
// manager's choice is raised to upper case as a whole and run without the disk check, and it does
// not enter the recent list.
void TForm1::RunProgram() {
    if (runner_.currentInOldGrid()) return;
    if (settings_.FileMgrInUse) {
        if (auto picked = runner_.pickFromFileManager(std::string(text::kFileMgrTitle)))
            runFile(platform::cp1252ToUpper(*picked));
        return;
    }
    platform::FileDialogRequest request;
    request.caption = std::string(text::kFindProgram);
    request.filter = std::string(text::kRunFilter);
    request.initialDirectory = settings_.DfltPath;
    // A cancelled dialog gives no name, and nothing is started.
    if (auto chosen = platform::host().fileDialog(request)) runChosen(*chosen);
}

// Finds the file to run, falling back to the other kind of run file. If "MENU.RWN" is missing,
// "MENU.RUN" is tried; any extension other than RWN falls back to RWN. When both are missing, the
// warning shows the name as it was chosen and the recent list is left alone.
void TForm1::runChosen(const std::string& chosen) {
    std::string name = upperFilePart(chosen);
    if (!runFileExists(name, settings_.DfltPath)) {
        const bool isRwn = platform::splitWindowsName(name).extension == "RWN";
        const std::string other = platform::changeWindowsExtension(name, isRwn ? "RUN" : "RWN");
        if (!runFileExists(other, settings_.DfltPath)) {
            core::DoWarnErrDirect(std::string(text::kNoFilePrefix) + chosen + std::string(text::kNoFileSuffix));
            return;
        }
        name = other;
    }
    // The name that was really found is recorded, and before the start, so the list already holds
    // it while the program runs.
    recent_.add(name);
    saveRecent();
    rebuildReopen();
    runFile(name);
}

void TForm1::runFile(const std::string& name) {
    // The length test comes first because subtracting 4 from a shorter name's size would wrap
    // around and make compare throw. Names that do not end in ".RUN" go to the new runner.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".RUN") == 0)
        runner_.RunOldPrg(name);
    else
        runner_.RunNewPrg(name);
}

void TForm1::RunDfltPrg() {
    if (!settings_.DfltRunPrg.empty()) runFile(settings_.DfltRunPrg);
}

void TForm1::setViewSize(int index) {
    // Without a primary screen the width is passed on as 0.
    const int width = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 0;
    if (!writeViewSize(viewSizeFile(settings_.DfltPath), static_cast<ViewSize>(index), width)) {
        platform::MessageBoxRequest box;
        box.caption = std::string(text::kMainCaption);
        box.text = std::string(text::kIniUpdateFailed);
        platform::host().showMessage(box);
    }
    core::DoWarnErrDirect(text::kRestartForSize);
}

void TForm1::showAbout() { about_->exec(); }

// The legacy question is asked before closeOthers_ is called, so a user who answers no has not
// disturbed the other run times. One old-style program is enough to bring it up. Without a
// callback the answer is yes.
bool TForm1::EndApp() {
    if (settings_.ShowLegacyWarning) {
        const auto programs = runner_.running();
        const bool legacy = std::any_of(programs.begin(), programs.end(), [](const RunningProgram& p) { return p.oldStyle; });
        if (legacy) {
            platform::MessageBoxRequest box;
            box.caption = std::string(text::kLegacyCaption);
            box.text = std::string(text::kLegacyQuestion);
            box.buttons = platform::MsgButtons::YesNo;
            box.icon = platform::MsgIcon::Warning;
            box.topmost = true;
            if (platform::host().showMessage(box) != platform::MsgResult::Yes) return false;
        }
    }
    return !closeOthers_ || closeOthers_();
}

// Sets closed_ after freeing the programs, so a later close event is accepted without asking again
// or freeing twice.
void TForm1::FormClose() {
    runner_.freeAll();
    closed_ = true;
}

// Engine messages arrive as a Qt event type of their own and end here, including numbers that are
// not handled. Other events go on to the base class.
bool TForm1::event(QEvent* e) {
    if (e->type() != platform::WindowMessageEvent::eventType()) return QMainWindow::event(e);
    auto* message = static_cast<platform::WindowMessageEvent*>(e);
    switch (message->message().message) {
    case kRunDfltPrg: RunDfltPrg(); break;
    case kExitAll: close(); break;
    default: break;
    }
    return true;
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (closed_) {
        e->accept();
        return;
    }
    // Ignoring the event keeps the window open with its programs still running.
    if (!EndApp()) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

}  // namespace qv::ui
