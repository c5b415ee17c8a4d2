#pragma once
// The host seam on Qt: message boxes with the system's captions and buttons, window messages
// through the window registry, the Qt event loop for pumping and sleeping, file dialogs and
// the printer. Texts arrive as CP1252 and are converted to UTF-8 here and nowhere else.

#include "platform/host.h"

#include <QPointer>

#include <functional>
#include <memory>

class QDialog;
class QTimer;
class QMessageBox;

namespace qv::platform {

class QtHost final : public Host {
public:
    QtHost();
    ~QtHost() override;
    MsgResult showMessage(const MessageBoxRequest& request) override;
    void beep(MsgIcon kind) override;
    void postMessage(const WindowMessage& message) override;
    std::int64_t sendMessage(const WindowMessage& message) override;
    void pumpEvents() override;
    std::chrono::system_clock::time_point now() override;
    std::chrono::steady_clock::time_point monotonicNow() override;
    void sleepFor(std::chrono::milliseconds duration) override;
    std::optional<int> startProcess(const ProcessRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    std::string printerName() override;
    std::optional<std::string> printerDialog() override;
    std::optional<std::uint32_t> colorDialog() override;
    void showAutoClosingMessage(const MessageBoxRequest& request, std::chrono::milliseconds delay) override;
    std::optional<ScreenSize> screenSize(bool fullScreenClient) override;
    bool placeActiveWindow(WindowPlace place) override;
    // Windows shown later follow the last choice too.
    bool keepOffTaskbar(bool off) override;
    bool setCapsLock(bool on) override;
    std::uint64_t foregroundWindow() override;
    bool makeWindowTopmost(std::uint64_t window) override;
    bool applicationMayEnd() override { return !endQuery_ || endQuery_(); }

    // The main window's answer to whether the application may end now.
    void setEndQuery(std::function<bool()> query) { endQuery_ = std::move(query); }
    // Every message box's text also goes to standard error (where nobody sees the boxes).
    void setEchoMessages(bool echo) { echoMessages_ = echo; }
    void terminateApplication() override;

    bool terminated() const { return terminated_; }

    // For tests: called with each box once it is up, so the box can be inspected and
    // answered (by clicking one of its buttons) without a person.
    void setBoxHook(std::function<void(QMessageBox&)> hook) { boxHook_ = std::move(hook); }
    // For tests: answers file dialogs instead of showing them.
    void setFileDialogHook(std::function<std::optional<std::string>(const FileDialogRequest&)> hook) {
        fileDialogHook_ = std::move(hook);
    }

    // For tests: called with the colour or printer dialog once it is up, to answer it.
    void setDialogHook(std::function<void(QDialog&)> hook) { dialogHook_ = std::move(hook); }

private:
    std::function<bool()> endQuery_;
    std::function<void(QDialog&)> dialogHook_;
    std::function<void(QMessageBox&)> boxHook_;
    bool echoMessages_ = false;
    std::function<std::optional<std::string>(const FileDialogRequest&)> fileDialogHook_;
    bool terminated_ = false;
    std::unique_ptr<QTimer> reaper_;  // collects the ended children it started
    QPointer<QObject> taskbarWatch_;   // owned by the application
    QPointer<QObject> idleFlush_;      // child of the event dispatcher
};

// "Run files (*.RUN)|*.RUN|All|*" as a Qt filter ("Run files (*.RUN) (*.RUN *.run);;All (*)"):
// the system's patterns are in upper case, names on disk may be in any.
std::string qtFileFilter(std::string_view windowsFilter);

}  // namespace qv::platform
