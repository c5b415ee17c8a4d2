#pragma once
// The launcher's window: pick an installation's working directory and start its developer,
// run time or setup program, view its settings file, or make it the default location.

#include "launcher/commands/launch_commands.h"
#include "platform/settings/registry_store.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QPushButton;

namespace qv::ui::launcher {

inline constexpr const char* kExecuteCaption = "Velmor execute QEL Vantage 7ix development system or runtime";

class TExecute final : public QMainWindow {
public:
    TExecute(std::filesystem::path registryFile, std::string launcherDir);

    void formActivate();           // every activation: the directory from the registry
    void directoryChanged();       // enables the buttons by the settings file
    void start(LaunchButton button);
    void makeDefault();
    void chooseRecent(const QString& path);
    void clearRecent();

    QLineEdit* directoryEdit() const { return dirEdit_; }
    QPushButton* button(LaunchButton b) const;
    QPushButton* makeDefaultButton() const { return makeDefault_; }
    QMenu* reuseMenu() const { return reuse_; }
    const std::vector<std::string>& recentPaths() const { return recent_; }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<platform::RegistryStore> openStore() const;
    void rebuildReuseMenu();
    void browse();

    std::filesystem::path registryFile_;
    std::string launcherDir_;
    QLineEdit* dirEdit_;
    QPushButton* buttons_[5];
    QPushButton* makeDefault_;
    QMenu* reuse_;
    std::vector<std::string> recent_;
};

// The program's wiring: the registry stand-in of the current user, the launcher's directory.
std::unique_ptr<TExecute> startLauncher();

}  // namespace qv::ui::launcher
