/*
 * Holds the process's current host and the headless one that stands in when no other is installed.
 * The headless host never waits for a user: boxes are printed and answered through firstButton,
 * dialogs count as cancelled, and window messages are dropped. The clock, sleeping and starting
 * processes work for real.
 */
#include "platform/host.h"

#include "platform/codepage/codepage.h"
#include "platform/files/write_behind.h"
#include "platform/process/process.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qv::platform {

MsgResult firstButton(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    }
    // Reached only by a value outside the enumeration.
    return MsgResult::Ok;
}

namespace {

// Used for batch runs and before a GUI host exists: boxes go to standard error and
// take their first button.
class HeadlessHost final : public Host {
public:
    MsgResult showMessage(const MessageBoxRequest& request) override {
        // Texts are CP1252 program data; the terminal reads UTF-8.
        std::fprintf(stderr, "[%s] %s\n", cp1252ToUtf8(request.caption).c_str(), cp1252ToUtf8(request.text).c_str());
        return firstButton(request.buttons);
    }
    void beep(MsgIcon) override {}
    void postMessage(const WindowMessage&) override {}
    // No window exists to answer, so the result is 0.
    std::int64_t sendMessage(const WindowMessage&) override { return 0; }
    void pumpEvents() override {}
    bool eventsPossible() override { return false; }
    bool someoneToAsk() override { return false; }
    std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point monotonicNow() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override {
        // A program that waits leaves what it wrote where others can read it.
        flushAllWrites();
        std::this_thread::sleep_for(duration);
    }

    std::optional<int> startProcess(const ProcessRequest& request) override {
        auto started = spawnProcess(request);
        // The reason is printed here because the caller gets only nullopt.
        if (!started) {
            std::fprintf(stderr, "%s\n", started.error().c_str());
            return std::nullopt;
        }
        return static_cast<int>(*started);
    }
    std::optional<std::string> fileDialog(const FileDialogRequest&) override { return std::nullopt; }
    std::string printerName() override { return " "; }
    // std::exit runs the atexit handlers, among them the flush of held writes once that registry
    // has been used.
    void terminateApplication() override { std::exit(0); }
};

HeadlessHost headless;

}  // namespace

// The address is a constant, so host() is usable even from constructors of static objects in other
// files.
Host* detail::installedHost = &headless;

// The host replaced is not deleted, so ScopedHost can put it back.
void setHost(Host* replacement) { detail::installedHost = replacement ? replacement : &headless; }

}  // namespace qv::platform
