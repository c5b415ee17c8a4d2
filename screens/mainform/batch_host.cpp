#include "screens/mainform/batch_host.h"

#include "screens/mainform/program_runner.h"

#include <cstdio>
#include <cstdlib>

namespace qv::ui {

// Without an event loop there is no "after the current event": the process ends here, as
// the headless host would end it, but a failed run says so.
void BatchHost::terminateApplication() {
    std::fflush(stderr);
    std::exit(exitStatus());
}

int BatchHost::exitStatus() const { return runner_.firstStartFailed() ? 1 : 0; }

}  // namespace qv::ui
