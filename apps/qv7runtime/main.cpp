// The run time: picks the host (windows, or none for a batch run) and starts the run-time program.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/startform/crash_report.h"
#include "platform/process/display_presence.h"

#ifdef QV_WITH_WINDOWS
#include "screens/programstart/run_time_app.h"
#include "screens/programstart/start_up_wiring.h"
#else
#include "core/startup/startup_plan.h"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: qv7runtime [--batch] [DATADIR [/runprg:PROGRAM]]\n"
    "Runs the programs of an installation.\n"
    "\n"
    "  DATADIR            the data directory (it holds QELPRO7.INI)\n"
    "  /runprg:PROGRAM    run PROGRAM (a .RUN or .RWN run file) at once\n"
    "  --batch            run without windows: display commands write to standard output,\n"
    "                     messages and questions to standard error\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Without a display (no DISPLAY or WAYLAND_DISPLAY, and no QT_QPA_PLATFORM such as\n"
    "offscreen) the run is a batch run.\n"
    "Exit status: 0 no error or warning shown, 1 a fatal error, a missing program or a refused\n"
    "start, 2 a refused command line, 3 warnings only.\n";

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: these must not read or write any settings.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("qv7runtime %s\n", QV_VERSION);
            return 0;
        }
    }
    qv::core::installCrashReporter();
    bool batch = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--batch") == 0) batch = true;
    // The offscreen platform shows its windows nowhere, but they are windows all the same.
    if (!qv::platform::displayAvailable()) batch = true;
#ifdef QV_WITH_WINDOWS
    qv::ui::installProgramStart();
    const int code = qv::ui::runQv7Runtime(argc, argv, batch);
    qv::ui::closeProgramStart();
    return code;
#else
    (void)batch;
    // Built without windows: start-up only, through the headless host.
    auto input = qv::core::processStartUpInput(argc, argv);
    std::erase(input.args, std::string("--batch"));
    qv::core::StartUpPlan plan(std::move(input), qv::core::runTimeSettings(), qv::core::startUpPieces());
    return plan.run().exitCode;
#endif
}
