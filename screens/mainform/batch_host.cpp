#include "screens/mainform/batch_host.h"

#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "screens/mainform/program_runner.h"

#include <cstdio>

namespace qv::ui {

platform::MsgResult BatchHost::showMessage(const platform::MessageBoxRequest& r) {
    // Fatal errors and refused starts are shown with the error icon: the run has failed.
    if (r.icon == platform::MsgIcon::Error) failed_ = true;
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

int BatchHost::exitStatus() const { return runner_.firstStartFailed() || failed_ ? 1 : 0; }

}  // namespace qv::ui
