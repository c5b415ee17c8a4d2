#pragma once
// The one seam between the engine and the outside world. Engine code asks the host for
// message boxes, window messages, the clock, sleeping, processes, dialogs and the printer;
// it never calls the GUI toolkit, std::system, sleep or time itself.
//
// Every text crossing this seam is program data: CP1252 bytes. The host converts at its edge.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    bool topmost = false;
};

// The answer of a box's first button; for every box the system shows it is the safe default,
// so a host without a user (batch runs, tests) answers with it.
MsgResult firstButton(MsgButtons buttons);

// A window as the engine sees it: an opaque handle the GUI layer hands out. 0 is none.
using WindowHandle = std::uint32_t;

struct WindowMessage {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::int64_t wparam = 0;
    std::int64_t lparam = 0;
};

struct ProcessRequest {
    std::string program;                  // a resolved host path, not a Windows name
    std::vector<std::string> arguments;   // argv[1..]; never passed through a shell
    std::vector<std::pair<std::string, std::string>> environment;  // added to the inherited one
    std::string workingDirectory;         // empty: inherit
};

struct FileDialogRequest {
    std::string caption;
    std::string initialDirectory;
    std::string initialName;
    std::string filter;                   // "Run files (*.RUN)|*.RUN|All files|*"
    bool save = false;
    bool directory = false;               // a directory is chosen (no filter, no name)
};

class Host {
public:
    virtual ~Host() = default;

    virtual MsgResult showMessage(const MessageBoxRequest& request) = 0;
    virtual void beep(MsgIcon kind) = 0;

    virtual void postMessage(const WindowMessage& message) = 0;
    virtual std::int64_t sendMessage(const WindowMessage& message) = 0;
    // Lets waiting window messages through; returns at once when there are none.
    virtual void pumpEvents() = 0;
    // Whether any window message can be waiting at all (false only where pumpEvents can have
    // nothing to do, so that a caller may ask again later instead of pumping).
    virtual bool eventsPossible() { return true; }
    // Whether a user sees the screen and can answer a question (false for a run without one).
    virtual bool someoneToAsk() { return true; }

    virtual std::chrono::system_clock::time_point now() = 0;
    virtual std::chrono::steady_clock::time_point monotonicNow() = 0;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;

    // Starts a process from an argument vector; the process id, or nullopt when it could not start.
    virtual std::optional<int> startProcess(const ProcessRequest& request) = 0;

    // The chosen file, or nullopt when the user cancelled.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;

    // The current printer's name; a single blank when there is none.
    virtual std::string printerName() = 0;

    // The printer set-up dialog: the chosen printer's name, or nullopt when the user cancelled.
    // A host without a user cancels.
    virtual std::optional<std::string> printerDialog() { return std::nullopt; }
    // The colour dialog: the chosen colour as 0x00BBGGRR, or nullopt when cancelled.
    virtual std::optional<std::uint32_t> colorDialog() { return std::nullopt; }

    // A modal, stay-on-top box with an OK button that closes by itself after `delay` (none: 0).
    virtual void showAutoClosingMessage(const MessageBoxRequest& request, std::chrono::milliseconds delay) {
        (void)delay;
        (void)showMessage(request);
    }

    // Keeps the application's windows off the desktop's task bar (off) or puts them back;
    // false when the desktop cannot. A host without windows has none there.
    virtual bool keepOffTaskbar(bool off) {
        (void)off;
        return true;
    }
    // The desktop's foreground window (0: none known) and making a window stay on top of the
    // others; a host without windows knows none.
    virtual std::uint64_t foregroundWindow() { return 0; }
    virtual bool makeWindowTopmost(std::uint64_t window) {
        (void)window;
        return false;
    }
    // Sets the keyboard's Caps Lock toggle; false when this host cannot reach the keyboard.
    virtual bool setCapsLock(bool on) {
        (void)on;
        return false;
    }

    // The screen's size, or the client area a full-screen window gets; nullopt without a screen.
    struct ScreenSize {
        int width = 0, height = 0;
    };
    virtual std::optional<ScreenSize> screenSize(bool fullScreenClient) {
        (void)fullScreenClient;
        return std::nullopt;
    }
    // Moves the active window in the window order; false when no window is active.
    enum class WindowPlace { Top, TopMost, NoTopMost, Bottom };
    virtual bool placeActiveWindow(WindowPlace place) {
        (void)place;
        return false;
    }
    // Whether the application may end now (it asks the user where it must); true without one.
    virtual bool applicationMayEnd() { return true; }

    // Ends the whole application after the current event (the program's own stop flags are
    // the caller's business).
    virtual void terminateApplication() = 0;
};

// The process's host. Until one is installed it is the headless host, which writes
// message boxes to standard error and answers each with its first button.
namespace detail {
extern Host* installedHost;
}
// Inline: the interpreter pumps events through it after every command.
inline Host& host() { return *detail::installedHost; }
// Installs a host for the process (not owned); nullptr restores the headless host.
void setHost(Host* replacement);

// RAII installer, mostly for tests.
class ScopedHost {
public:
    explicit ScopedHost(Host& replacement) : previous_(&host()) { setHost(&replacement); }
    ~ScopedHost() { setHost(previous_); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    Host* previous_;
};

}  // namespace qv::platform
