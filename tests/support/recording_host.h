#pragma once
// A host for tests: records every box, message, sleep and process start, and answers
// boxes and dialogs from a script. The clock only moves when told or when slept on.

#include "platform/host.h"

#include <deque>
#include <vector>

namespace qv::test {

class RecordingHost final : public platform::Host {
public:
    RecordingHost();

    // Answers for the next boxes, in order; when the script is empty a box gets its first button.
    void scriptAnswer(platform::MsgResult answer) { answers_.push_back(answer); }
    void scriptFile(std::optional<std::string> chosen) { files_.push_back(std::move(chosen)); }
    void advanceClock(std::chrono::milliseconds by) { clock_ += by; }

    std::vector<platform::MessageBoxRequest> boxes;
    std::vector<platform::MsgIcon> beeps;
    std::vector<platform::WindowMessage> posted;
    std::vector<platform::WindowMessage> sent;
    std::vector<platform::ProcessRequest> processes;
    std::vector<platform::FileDialogRequest> dialogs;
    std::vector<std::chrono::milliseconds> sleeps;
    int pumps = 0;
    bool terminated = false;
    std::int64_t sendResult = 0;
    std::optional<int> processResult = 4242;
    std::string printer = "Test Printer";
    std::optional<std::string> printerChoice;    // the printer dialog's answer; nullopt cancels
    std::optional<std::uint32_t> colorChoice;    // the colour dialog's answer; nullopt cancels

    platform::MsgResult showMessage(const platform::MessageBoxRequest& request) override;
    void beep(platform::MsgIcon kind) override { beeps.push_back(kind); }
    void postMessage(const platform::WindowMessage& message) override { posted.push_back(message); }
    std::int64_t sendMessage(const platform::WindowMessage& message) override;
    void pumpEvents() override { ++pumps; }
    // quiet: no window message can be waiting, as in a batch run without windows.
    bool eventsPossible() override {
        ++eventChecks;
        return !quiet;
    }
    bool quiet = false;
    int eventChecks = 0;
    std::chrono::system_clock::time_point now() override;
    std::chrono::steady_clock::time_point monotonicNow() override;
    void sleepFor(std::chrono::milliseconds duration) override;
    std::optional<int> startProcess(const platform::ProcessRequest& request) override;
    std::optional<std::string> fileDialog(const platform::FileDialogRequest& request) override;
    std::string printerName() override { return printer; }
    std::optional<std::string> printerDialog() override { return printerChoice; }
    std::optional<std::uint32_t> colorDialog() override { return colorChoice; }
    void terminateApplication() override { terminated = true; }

private:
    std::deque<platform::MsgResult> answers_;
    std::deque<std::optional<std::string>> files_;
    std::chrono::milliseconds clock_{0};
};

}  // namespace qv::test
