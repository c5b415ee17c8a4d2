#pragma once
// What the main form needs of the program runner: starting old-style and Windows-style
// programs, the list of running programs, and freeing them at the end. The form-program
// layer implements it; until it does, MissingProgramRunner says so.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui {

struct RunningProgram {
    std::string name;
    bool oldStyle = false;
    const void* id = nullptr;   // what restore() takes; only compared
};

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    virtual void RunOldPrg(const std::string& runFile) = 0;
    virtual void RunNewPrg(const std::string& runFile) = 0;
    // `PrgArray`, oldest first.
    virtual std::vector<RunningProgram> running() const = 0;
    // What closes the main form when the process's first program ends (the windowed run
    // gives it; a batch run ends when no program runs).
    virtual void setMainFormCloser(std::function<void()> close) { (void)close; }
    // A program picked from the list of running ones comes forward (or the program it waits
    // for); one that has ended since the list was shown gets a warning.
    virtual void restore(const void* id) { (void)id; }
    // The current program is inside an old-style record list (Run Program then does nothing).
    virtual bool currentInOldGrid() const { return false; }
    // Frees every running program (last first) and the called ones.
    virtual void freeAll() = 0;
    // The process's first program could not start, which ended the application.
    virtual bool firstStartFailed() const { return false; }
    // A run file picked from the file-manager store; nullopt when cancelled or unavailable.
    virtual std::optional<std::string> pickFromFileManager(const std::string& title) {
        (void)title;
        return std::nullopt;
    }
};

// Stands in while no runner is installed: each start reports that programs cannot run yet.
class MissingProgramRunner final : public ProgramRunner {
public:
    void RunOldPrg(const std::string& runFile) override;
    void RunNewPrg(const std::string& runFile) override;
    std::vector<RunningProgram> running() const override { return {}; }
    void freeAll() override {}
};

// The process's runner: the one installed (not owned), else a MissingProgramRunner.
ProgramRunner& programRunner();
void setProgramRunner(ProgramRunner* runner);

}  // namespace qv::ui
