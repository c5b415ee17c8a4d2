/*
 * Stands in for the desktop: each request is stored before it is answered, so a test can inspect
 * it afterwards. Both clocks derive from the single offset clock_, and sleeping adds to it at once
 * instead of blocking.
 */
#include "tests/support/recording_host.h"

namespace qv::test {

using namespace platform;

RecordingHost::RecordingHost() = default;

MsgResult RecordingHost::showMessage(const MessageBoxRequest& request) {
    boxes.push_back(request);
    // Scripted answers are used up one per box, oldest first.
    if (!answers_.empty()) {
        const MsgResult answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return firstButton(request.buttons);
}

std::int64_t RecordingHost::sendMessage(const WindowMessage& message) {
    sent.push_back(message);
    return sendResult;
}

// A fixed epoch (2026-01-02 03:04:05 UTC) so that tests can pin dates.
std::chrono::system_clock::time_point RecordingHost::now() {
    // After a sleep of 1500 ms this reads 1.5 s past the epoch.
    return std::chrono::system_clock::time_point(std::chrono::seconds(1767323045)) + clock_;
}

std::chrono::steady_clock::time_point RecordingHost::monotonicNow() {
    return std::chrono::steady_clock::time_point(clock_);
}

void RecordingHost::sleepFor(std::chrono::milliseconds duration) {
    sleeps.push_back(duration);
    clock_ += duration;
}

std::optional<int> RecordingHost::startProcess(const ProcessRequest& request) {
    processes.push_back(request);
    return processResult;
}

std::optional<std::string> RecordingHost::fileDialog(const FileDialogRequest& request) {
    dialogs.push_back(request);
    // An exhausted script gives the same answer as a scripted nullopt.
    if (files_.empty()) return std::nullopt;
    auto chosen = std::move(files_.front());
    files_.pop_front();
    return chosen;
}

}  // namespace qv::test
