#pragma once
// The program runner of programs without windows or forms: finds a run file, loads it,
// links it to the program that chained to it, runs it (an old-style program to its end,
// a Windows-style program through its start routine) and frees it, handing control back
// to its caller.
//
// The runner owns every program it started. A program that ends is torn down at once but
// its instance is only deleted when no run is under way any more, because the loops of
// the callers that started it may still hold it (they test it with isLiveProgram).

#include "core/startup/run_time_settings.h"
#include "screens/programstart/program_runner.h"
#include "screens/programstart/run_file_search.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::core {
class TPrgData;
class ProgramSeams;
}

namespace qv::ui {

class ProgramStart final : public ProgramRunner {
public:
    explicit ProgramStart(core::RunTimeSettings& settings);
    ~ProgramStart() override;
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    void RunOldPrg(const std::string& runFile) override;
    void RunNewPrg(const std::string& runFile) override;
    std::vector<RunningProgram> running() const override;
    // The first running program whose file name without directory and extension is `name`.
    core::TPrgData* findRunning(const std::string& name) const;
    void restore(const void* id) override;
    void freeAll() override;
    bool firstStartFailed() const override { return firstStartFailed_; }
    std::optional<std::string> pickFromFileManager(const std::string& title) override;
    void setMainFormCloser(std::function<void()> close) override { closeMainForm_ = std::move(close); }
    // The first program ended: the main form closes (nothing without a closer).
    void closeMainForm() const {
        if (closeMainForm_) closeMainForm_();
    }

    // RUN: loads runFile as an old-style program in place of `current`, which ends after its
    // command; false (current goes on) when it does not load.
    bool replaceOldPrg(core::TPrgData& current, const std::string& runFile);
    // The last old-style program of the process has ended: its slot in the handle storage goes.
    void oldStyleEnded(core::TPrgData& prg);
    // Ends a program: its teardown hands control back to its caller.
    void freePrg(core::TPrgData* prg);
    bool listed(const core::TPrgData* prg) const;
    // Where a run file is looked for now.
    RunFilePlaces places() const;

private:
    // Ends the run when this was the process's first program and it could not start.
    void failedFirstStart();
    void makeCurrent(core::TPrgData* prg);
    // A program that loaded becomes the current one: the first program's mark, the link to
    // the caller that chained to it. True when it was chained to.
    bool takeOver(core::TPrgData* prg, core::TPrgData* caller);
    void runOldStyle(core::TPrgData* prg);
    void collect();
    void registerBaseForm();

    core::RunTimeSettings& settings_;
    std::vector<std::unique_ptr<core::TPrgData>> programs_;   // PrgArray, oldest first
    std::vector<std::unique_ptr<core::TPrgData>> ended_;
    int depth_ = 0;
    bool baseFormRegistered_ = false;
    core::TPrgData* replacing_ = nullptr;
    core::TPrgData* replacement_ = nullptr;
    bool firstStartFailed_ = false;
    std::function<void()> closeMainForm_;
};

// The process's runner; setProgramStart installs it (not owned) for the commands and seams.
ProgramStart& programStart();
void setProgramStart(ProgramStart* runner);

// The seams through which an ending program hands control back to the runner's programs.
core::ProgramSeams& programStartSeams();

}  // namespace qv::ui
