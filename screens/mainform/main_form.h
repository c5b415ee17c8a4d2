#pragma once
// `TForm1`, the run time's main form: the menus (Run Program, running programs, recent files,
// file manager, sizes, About), the default program on message 3025, and the orderly close.

#include "platform/host.h"
#include "screens/mainform/recent_files.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace qv::core {
struct RunTimeSettings;
}

namespace qv::ui {

class ProgramRunner;
class TAboutForm;

inline constexpr std::uint32_t kRunDfltPrg = 3025;
inline constexpr std::uint32_t kExitAll = 3026;

class TForm1 final : public QMainWindow {
public:
    // `settingsFile`: <IniPath>QELPRO7.INI, where the recent-files list lives.
    TForm1(core::RunTimeSettings& settings, ProgramRunner& runner, std::filesystem::path settingsFile,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The engine's handle of this window (for messages 3025 and 3026).
    platform::WindowHandle handle() const { return handle_; }

    // Closing also asks the other run times of the data directory to close (shared block);
    // false refuses. Without it only this process's programs are considered.
    void setCloseOtherRuntimes(std::function<bool()> closeOthers) { closeOthers_ = std::move(closeOthers); }

    // Shows the hint that no default program is set (with the menu form at start).
    void showHint(bool on);
    // Wide enough for its caption (and the hint), so that neither is clipped.
    void fitCaption();

    // Menu actions, also for tests.
    void RunProgram();
    void runChosen(const std::string& chosen);
    void RunDfltPrg();
    void setViewSize(int index);
    void showAbout();
    bool EndApp();

    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QMenu* reopenMenu() const { return reopenMenu_; }
    QMenu* runningMenu() const { return runningMenu_; }
    // `RunPrgMenu`: the running programs again, as the form's pop-up menu.
    QMenu* runPrgMenu() const { return runPrgMenu_; }
    QAction* fileMgrAction() const { return fileMgrAction_; }
    TAboutForm* aboutForm() const { return about_; }
    const RecentFiles& recentFiles() const { return recent_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildMenus();
    void rebuildReopen();
    void rebuildRunning();
    void fillRunning(QMenu* menu);
    void checkViewSize();
    void runFile(const std::string& name);
    void saveRecent();
    void FormClose();

    core::RunTimeSettings& settings_;
    ProgramRunner& runner_;
    std::filesystem::path settingsFile_;
    std::function<bool()> closeOthers_;
    RecentFiles recent_;
    platform::WindowHandle handle_ = 0;
    bool closed_ = false;

    QMenu* fileMenu_ = nullptr;
    QMenu* runningMenu_ = nullptr;
    QMenu* runPrgMenu_ = nullptr;
    QMenu* reopenMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* fileMgrAction_ = nullptr;
    QAction* sizeActions_[3] = {};
    QLabel* hint_ = nullptr;
    TAboutForm* about_ = nullptr;
};

}  // namespace qv::ui
