// The run time: picks the host (windows, or none for a batch run) and starts the run-time program.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/startform/crash_report.h"

#ifdef QV_WITH_WINDOWS
#include "screens/mainform/run_time_app.h"
#include "screens/programstart/start_up_wiring.h"
#else
#include "core/startup/startup_plan.h"
#endif

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("qv7runtime 0.1.0\n");
        return 0;
    }
    qv::core::installCrashReporter();
    bool batch = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--batch") == 0) batch = true;
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM"); qpa && std::strcmp(qpa, "offscreen") == 0) batch = true;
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
