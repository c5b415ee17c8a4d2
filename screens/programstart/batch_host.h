#pragma once
// The host of a batch run: the process's host for everything, except that ending the
// application stops the running programs so that the run unwinds and ends with its status.

#include "platform/host.h"
#include "platform/process/child_reaper.h"
#include "screens/programstart/run_status.h"

namespace qv::ui {

class ProgramRunner;

class BatchHost final : public platform::Host {
public:
    BatchHost(platform::Host& inner, const ProgramRunner& runner) : inner_(inner), runner_(runner) {}

    platform::MsgResult showMessage(const platform::MessageBoxRequest& r) override;
    void beep(platform::MsgIcon kind) override { inner_.beep(kind); }
    // Forms of a batch run take their messages through the Qt application made for them.
    void postMessage(const platform::WindowMessage& m) override;
    std::int64_t sendMessage(const platform::WindowMessage& m) override;
    void pumpEvents() override;
    bool eventsPossible() override;
    bool someoneToAsk() override { return false; }
    std::chrono::system_clock::time_point now() override { return inner_.now(); }
    std::chrono::steady_clock::time_point monotonicNow() override { return inner_.monotonicNow(); }
    void sleepFor(std::chrono::milliseconds d) override { inner_.sleepFor(d); }
    // Run times it starts run as batch runs too; the children are reaped as they end.
    std::optional<int> startProcess(const platform::ProcessRequest& r) override;
    std::optional<std::string> fileDialog(const platform::FileDialogRequest& r) override { return inner_.fileDialog(r); }
    std::string printerName() override { return inner_.printerName(); }
    std::optional<std::string> printerDialog() override { return inner_.printerDialog(); }
    std::optional<std::uint32_t> colorDialog() override { return inner_.colorDialog(); }
    // With forms on a display the message stays its time (nobody is there to press OK).
    void showAutoClosingMessage(const platform::MessageBoxRequest& r, std::chrono::milliseconds d) override;
    std::optional<ScreenSize> screenSize(bool fullScreenClient) override { return inner_.screenSize(fullScreenClient); }
    bool placeActiveWindow(WindowPlace place) override { return inner_.placeActiveWindow(place); }
    bool keepOffTaskbar(bool off) override { return inner_.keepOffTaskbar(off); }
    bool setCapsLock(bool on) override { return inner_.setCapsLock(on); }
    std::uint64_t foregroundWindow() override { return inner_.foregroundWindow(); }
    bool makeWindowTopmost(std::uint64_t window) override { return inner_.makeWindowTopmost(window); }
    // A batch run has no one to ask.
    bool applicationMayEnd() override { return true; }
    void terminateApplication() override;

    // 1 when the first program could not start or a fatal error was shown, 3 when only
    // warnings were, else 0; the line that says so (empty for 0).
    int exitStatus() const;
    std::string statusLine() const;
    bool terminated() const { return terminated_; }

private:
    platform::Host& inner_;
    const ProgramRunner& runner_;
    RunStatus status_;
    bool terminated_ = false;
    platform::ChildReaper reaper_;
};

}  // namespace qv::ui
