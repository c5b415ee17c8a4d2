#include "platform/host.h"

#include <spawn.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace qv::platform {
namespace {

// Used for batch runs and before a GUI host exists: boxes go to standard error and
// take their first button, which for every box the system shows is the safe default.
class HeadlessHost final : public Host {
public:
    MsgResult showMessage(const MessageBoxRequest& request) override {
        std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
        switch (request.buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel: return MsgResult::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel: return MsgResult::Yes;
        case MsgButtons::RetryCancel: return MsgResult::Retry;
        case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
        }
        return MsgResult::Ok;
    }
    void beep(MsgIcon) override {}
    void postMessage(const WindowMessage&) override {}
    std::int64_t sendMessage(const WindowMessage&) override { return 0; }
    void pumpEvents() override {}
    std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point monotonicNow() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

    std::optional<int> startProcess(const ProcessRequest& request) override {
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
        for (const auto& [key, value] : request.environment) envStrings.push_back(key + "=" + value);
        std::vector<char*> argv{const_cast<char*>(request.program.c_str())};
        for (const auto& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!request.workingDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, request.program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return std::nullopt;
        return static_cast<int>(pid);
    }
    std::optional<std::string> fileDialog(const FileDialogRequest&) override { return std::nullopt; }
    std::string printerName() override { return " "; }
    void terminateApplication() override { std::exit(0); }
};

HeadlessHost headless;
Host* current = &headless;

}  // namespace

Host& host() { return *current; }
void setHost(Host* replacement) { current = replacement ? replacement : &headless; }

}  // namespace qv::platform
