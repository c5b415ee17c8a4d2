#include "screens/programstart/run_time_app.h"

#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "core/startup/startup_plan.h"
#include "screens/programstart/batch_host.h"
#include "screens/programstart/batch_output.h"
#include "screens/programstart/program_runner.h"
#include "screens/programstart/windowed_part.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qv::ui {
namespace {

void reportMissingPieces(const core::StartUpOutcome& outcome) {
    for (const auto& step : outcome.steps)
        if (step.state == core::StepState::Missing)
            std::fprintf(stderr, "qv7runtime: start-up step \"%s\": %s\n", step.step.c_str(), step.note.c_str());
}

// The files of steps and keys are named from where the run was started; the start-up moves
// to the data directory, so a relative name is made whole first.
void anchorInputFiles() {
    for (const char* variable : {"QV7_FORM_EVENTS", "QV7_SCREEN_KEYS"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value || *value == '/') continue;
        std::error_code ec;
        const auto whole = std::filesystem::absolute(value, ec);
        if (!ec) ::setenv(variable, whole.c_str(), 1);
    }
}

bool isOldStyle(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".RUN") == 0; }

int runBatch(int argc, char** argv) {
    // Run times this one starts run without windows too.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto& runner = programRunner();
    BatchHost batchHost(platform::host(), runner);
    platform::ScopedHost scoped(batchHost);
    const auto outcome = startUpRunTime(argc, argv);
    if (outcome.ended) {
        if (outcome.exitCode != 0)
            std::fprintf(stderr, "qv7runtime: exit status %d: the run time did not start\n", outcome.exitCode);
        return outcome.exitCode;
    }
    // Without screens the display commands write to standard output.
    registerBatchOutputCommands(core::dispatch());
    auto& settings = core::runTimeSettings();
    if (!settings.DfltRunPrg.empty()) {
        if (isOldStyle(settings.DfltRunPrg))
            runner.RunOldPrg(settings.DfltRunPrg);
        else
            runner.RunNewPrg(settings.DfltRunPrg);
    }
    // A Windows-style program lives on its form's events until it ends; forms exist only
    // once the windowed part is in.
    bool answered = true;
    if (WindowedPart* windows = loadedWindowedPart())
        answered = windows->runFormsUntilDone([] { return static_cast<int>(programRunner().running().size()); });
    runner.freeAll();
    if (WindowedPart* windows = loadedWindowedPart()) windows->endFormApplication();
    // A form left waiting with nobody to answer it has said so already: that run failed.
    if (!answered) return 1;
    if (const std::string line = batchHost.statusLine(); !line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
    return batchHost.exitStatus();
}

}  // namespace

core::StartUpOutcome startUpRunTime(int argc, char** argv) {
    core::StartUpInput input = core::processStartUpInput(argc, argv);
    // Our own switch is not one of the run time's parameters.
    std::erase(input.args, std::string("--batch"));
    core::StartUpPlan plan(std::move(input), core::runTimeSettings(), core::startUpPieces());
    auto outcome = plan.run();
    reportMissingPieces(outcome);
    return outcome;
}

int runQv7Runtime(int argc, char** argv, bool batch) {
    anchorInputFiles();
    if (batch) return runBatch(argc, argv);
    try {
        return windowedPart().runWindows(argc, argv);
    } catch (const core::RunError& e) {
        // Only a missing or broken windowed part gets here.
        std::fprintf(stderr, "qv7runtime: %s\n", e.what());
        return 1;
    }
}

}  // namespace qv::ui
