#include "screens/programstart/batch_host.h"

#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "screens/programstart/program_runner.h"
#include "platform/process/process.h"
#include "screens/programstart/windowed_part.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace qv::ui {

platform::MsgResult BatchHost::showMessage(const platform::MessageBoxRequest& r) {
    // Fatal errors and refused starts are shown with the error icon: the run has failed.
    // Warnings come with the warning icon under the error routines' captions.
    if (r.icon == platform::MsgIcon::Error)
        status_.noteBox(true);
    else if (r.icon == platform::MsgIcon::Warning &&
             (r.caption == "Warning Error" || r.caption.starts_with("WARN ERR")))
        status_.noteBox(false);
    return inner_.showMessage(r);
}

// Without an event loop there is no "after the current event": every running program is
// told to stop, and the run unwinds in order (the programs end and free their files, then
// the database object goes) before the process ends with the run's status. Ending the
// process here would free the database object under programs that still use it.
void BatchHost::terminateApplication() {
    terminated_ = true;
    core::TerminateApp = true;
    for (core::TPrgData* p = core::PrgData; p && core::isLiveProgram(p); p = p->LastPrg) {
        p->QuitPrg = true;
        if (p->LastPrg == p) break;
    }
    std::fflush(stderr);
}

std::optional<int> BatchHost::startProcess(const platform::ProcessRequest& r) {
    platform::ProcessRequest request = r;
    if (std::filesystem::path(r.program).filename() == "qv7runtime") request.arguments.insert(request.arguments.begin(), "--batch");
    const auto child = inner_.startProcess(request);
    if (child) {
        platform::watchForEnd(*child);
        reaper_.start();
    }
    return child;
}

int BatchHost::exitStatus() const { return runner_.firstStartFailed() ? kExitFatal : status_.exitStatus(); }

std::string BatchHost::statusLine() const {
    if (runner_.firstStartFailed()) return "qv7runtime: exit status 1: the program did not start";
    return status_.line();
}

namespace {
// The windowed part once it has made the forms' application.
WindowedPart* formsApplication() {
    WindowedPart* p = loadedWindowedPart();
    return p && p->hasApplication() ? p : nullptr;
}
}  // namespace

void BatchHost::postMessage(const platform::WindowMessage& m) {
    if (WindowedPart* p = formsApplication()) return p->postMessage(m);
    inner_.postMessage(m);
}

std::int64_t BatchHost::sendMessage(const platform::WindowMessage& m) {
    if (WindowedPart* p = formsApplication()) return p->sendMessage(m);
    return inner_.sendMessage(m);
}

void BatchHost::pumpEvents() {
    if (WindowedPart* p = formsApplication())
        p->pumpEvents();
    else
        inner_.pumpEvents();
}

bool BatchHost::eventsPossible() { return formsApplication() || inner_.eventsPossible(); }

void BatchHost::showAutoClosingMessage(const platform::MessageBoxRequest& r, std::chrono::milliseconds d) {
    inner_.showAutoClosingMessage(r, d);
    if (d.count() <= 0 || !formsApplication()) return;
    // The forms go on with their events while the message waits out its time.
    const auto until = monotonicNow() + d;
    for (auto now = monotonicNow(); now < until && !terminated_; now = monotonicNow()) {
        pumpEvents();
        sleepFor(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(50), std::chrono::duration_cast<std::chrono::milliseconds>(until - now)));
    }
}


}  // namespace qv::ui
