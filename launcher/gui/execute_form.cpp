/*
 * Builds the launcher's window and ties its controls to the registry store and the launch
 * requests. The directory edit is the centre: activation, browsing, the reuse menu and Make
 * Default all set its text, and each change of text runs directoryChanged, which enables or
 * disables the start buttons. The store is opened afresh for every read or write, while the recent
 * paths are loaded once and then kept in memory, written back after each change. If the store
 * cannot be opened, the window still works but nothing is kept.
 */
#include "launcher/gui/execute_form.h"

#include "launcher/devloc/dev_location.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <unistd.h>

namespace qv::ui::launcher {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

// With an error code, a current directory that no longer exists gives an empty text instead of an
// exception.
std::string currentDirectory() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

}  // namespace

TExecute::TExecute(std::filesystem::path registryFile, std::string launcherDir)
    : registryFile_(std::move(registryFile)), launcherDir_(std::move(launcherDir)) {
    setObjectName("Execute");
    setWindowTitle(kExecuteCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Widgets are created with a parent, so Qt deletes them with the window; the raw pointers kept
    // as members own nothing.
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* dirLabel = new QLabel("Working Directory:", central);
    dirEdit_ = new QLineEdit(central);
    dirEdit_->setObjectName("DirectoryEdit1");
    auto* browseButton = new QPushButton("...", central);
    browseButton->setObjectName("btnBrowse");
    auto* explain = new QLabel(
        "QEL starts the developer from the launcher's directory. Runtime force starts the run time found in the "
        "working directory. Runtime not forced starts the run time beside the launcher, which relies on the "
        "registry settings.",
        central);
    explain->setWordWrap(true);
    // Both arrays follow the order of LaunchButton, because the index is cast to it below and
    // button() uses the same index. A new button needs its place in the enum, both arrays,
    // buttons_ and the loops over five.
    const char* captions[5] = {"&QEL", "&Runtime force", "R&untime not forced", "&Setup", "View INI"};
    const char* names[5] = {"btnQEL", "btnRuntimeForce", "btnRuntimeNotForced", "btnSetup", "btnViewIni"};
    for (int i = 0; i < 5; ++i) {
        buttons_[i] = new QPushButton(captions[i], central);
        buttons_[i]->setObjectName(names[i]);
        const auto which = static_cast<LaunchButton>(i);
        connect(buttons_[i], &QPushButton::clicked, this, [this, which] { start(which); });
    }
    makeDefault_ = new QPushButton("Make Default", central);
    makeDefault_->setObjectName("btnMakeDefault");
    connect(makeDefault_, &QPushButton::clicked, this, [this] { makeDefault(); });
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(dirEdit_, &QLineEdit::textChanged, this, [this] { directoryChanged(); });

    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(dirLabel);
    dirRow->addWidget(dirEdit_, 1);
    dirRow->addWidget(browseButton);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 5; ++i) grid->addWidget(buttons_[i], i / 3, i % 3);
    // The five buttons fill the first row and two cells of the second, (1,0) and (1,1), which
    // leaves (1,2) free for this one.
    grid->addWidget(makeDefault_, 1, 2);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(dirRow);
    layout->addWidget(explain);
    layout->addLayout(grid);

    QMenu* file = menuBar()->addMenu("File");
    file->setObjectName("mnuFile");
    reuse_ = file->addMenu("Reuse Path");
    reuse_->setObjectName("mnuReusePath");
    file->addSeparator();
    QAction* exitAction = file->addAction("E&xit");
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    if (auto store = openStore()) recent_ = devloc::readPrevPaths(*store);
    rebuildReuseMenu();
    // Called by hand because the edit is still empty and has sent no textChanged; this starts the
    // buttons disabled.
    directoryChanged();
    resize(560, 220);
}

// Returns nullptr when the file cannot be opened, which every caller has to test. Reading the file
// anew also shows what other programs have stored since.
std::unique_ptr<platform::RegistryStore> TExecute::openStore() const {
    auto store = platform::RegistryStore::openFile(registryFile_);
    if (!store) return nullptr;
    return std::make_unique<platform::RegistryStore>(std::move(*store));
}

QPushButton* TExecute::button(LaunchButton b) const { return buttons_[static_cast<int>(b)]; }

bool TExecute::event(QEvent* e) {
    // The event is only observed here; the base class must still receive it for the window's
    // normal handling.
    if (e->type() == QEvent::WindowActivate) formActivate();
    return QMainWindow::event(e);
}

void TExecute::showEvent(QShowEvent* event) {
    // Subtracting the window's own centre from the screen's gives the top left corner. This runs
    // on every show, so a window shown again is centred again.
    if (auto* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    QMainWindow::showEvent(event);
}

void TExecute::formActivate() {
    auto store = openStore();
    if (!store) return;
    std::string path = devloc::readDevLocation(*store);
    // With nothing stored yet, the current directory becomes the location and is written at once,
    // so the next reader finds it.
    if (path.empty()) {
        path = devloc::withTrailingSeparator(currentDirectory());
        devloc::writeDevLocation(*store, path);
    }
    // The stored bytes are Windows-1252 and the edit needs Unicode; makeDefault converts the other
    // way.
    dirEdit_->setText(QString::fromStdString(platform::cp1252ToUtf8(path)));
}

void TExecute::directoryChanged() {
    // The separator is added only for this test; the edit keeps its text. Make Default is not
    // among buttons_ and stays enabled.
    const bool found = devloc::holdsSettingsFile(devloc::withTrailingSeparator(dirEdit_->text().toStdString()));
    for (auto* b : buttons_) b->setEnabled(found);
}

void TExecute::start(LaunchButton button) {
    const std::string typed = dirEdit_->text().toStdString();
    // Viewing the settings does not count as using a directory, so it leaves the recent list
    // alone.
    if (button != LaunchButton::ViewIni) {
        devloc::addPrevPath(recent_, typed);
        if (auto store = openStore()) devloc::writePrevPaths(*store, recent_);
        rebuildReuseMenu();
    }
    // A start that fails is silent.
    (void)platform::host().startProcess(launchRequest(button, launcherDir_, typed));
}

void TExecute::makeDefault() {
    // Stored as typed (its readers add the separator themselves); the edit shows it with one.
    const std::string typed = dirEdit_->text().toStdString();
    if (auto store = openStore()) devloc::writeDevLocation(*store, platform::utf8ToCp1252(typed));
    // When this changes the text, directoryChanged runs again through the signal.
    dirEdit_->setText(qt(devloc::withTrailingSeparator(typed)));
    dirEdit_->setFocus();
}

void TExecute::chooseRecent(const QString& path) { dirEdit_->setText(path); }

void TExecute::clearRecent() {
    recent_.clear();
    // Writing the empty list removes the key from the store as well.
    if (auto store = openStore()) devloc::writePrevPaths(*store, recent_);
    rebuildReuseMenu();
}

void TExecute::rebuildReuseMenu() {
    reuse_->clear();
    for (std::size_t i = 0; i < recent_.size(); ++i) {
        const QString path = qt(recent_[i]);
        // The first entry reads "&1 " and its path, so the digit serves as the menu's shortcut.
        QAction* a = reuse_->addAction(QString("&%1 %2").arg(i + 1).arg(path));
        a->setData(path);
        // The path is captured by value, since recent_ can change before the entry is chosen.
        connect(a, &QAction::triggered, this, [this, path] { chooseRecent(path); });
    }
    reuse_->addSeparator();
    QAction* clear = reuse_->addAction("&Clear MRU List");
    connect(clear, &QAction::triggered, this, [this] { clearRecent(); });
}

void TExecute::browse() {
    const QString dir = QFileDialog::getExistingDirectory(this, "Working Directory", dirEdit_->text());
    // A cancelled dialog returns an empty string, and the edit then keeps its text.
    if (!dir.isEmpty()) dirEdit_->setText(dir);
}

// Needs an existing QApplication, for the widgets and for applicationDirPath. Without a default
// store file, "registry.ini" in the current directory is used.
std::unique_ptr<TExecute> startLauncher() {
    auto file = platform::RegistryStore::defaultFile(devloc::kRegistryProgram);
    return std::make_unique<TExecute>(file ? *file : std::filesystem::path("registry.ini"),
                                      QCoreApplication::applicationDirPath().toStdString());
}

}  // namespace qv::ui::launcher
