// Loads arbitrary bytes as a run file and runs what loads, for a bounded number of commands,
// with the engine's own commands and functions (nothing that reaches files, servers or
// windows). Nothing may crash, hang or touch memory outside the program's blocks.
#include "core/control/control_commands.h"
#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/expr/calc_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/functions/frame/function_table.h"
#include "language/functions/numbers/numeric_functions.h"
#include "library/functions/strings/string_functions.h"
#include "language/values/program_values.h"
#include "tests/support/recording_host.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <vector>

namespace {

constexpr int kStepLimit = 2000;

// The program stack, and the step limit: messages are let through after every command while
// DoPM is set, which is where the run is stopped.
class BoundedSeams final : public qv::core::InterpreterSeams {
public:
    bool pushStack(qv::core::TPrgData& prg, std::int32_t value) override {
        auto& s = stacks_[&prg];
        if (s.size() >= 512) return false;
        s.push_back(value);
        return true;
    }
    bool popStack(qv::core::TPrgData& prg, std::int32_t& value) override {
        auto& s = stacks_[&prg];
        if (s.empty()) return false;
        value = s.back();
        s.pop_back();
        return true;
    }
    void runWaitingTrap(qv::core::TPrgData& prg) override { prg.TrapWaiting = false; }
    std::int32_t fileStatus() override { return status_; }
    void setFileStatus(std::int32_t status) override { status_ = status; }
    void processMessages() override {
        if (++steps >= kStepLimit && qv::core::PrgData) qv::core::PrgData->QuitPrg = true;
    }
    void reset() {
        stacks_.clear();
        steps = 0;
    }
    int steps = 0;

private:
    std::map<qv::core::TPrgData*, std::vector<std::int32_t>> stacks_;
    std::int32_t status_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::test::RecordingHost host;
    static BoundedSeams seams;
    static bool once = [] {
        qv::platform::setHost(&host);
        qv::core::setInterpreterSeams(&seams);
        qv::core::AutoAddFlds = 8;
        qv::lang::installValueReader();
        qv::core::Dispatch& tables = qv::core::dispatch();
        qv::core::registerControlCommands(tables);
        qv::lang::registerExprCommands(tables);
        qv::lang::registerFieldCommands(tables);
        qv::lang::registerFunctionFrame(tables);
        qv::lang::registerStringFunctions(tables);
        qv::lang::registerNumericFunctions(tables);
        return true;
    }();
    (void)once;
    if (!data) return 0;
    host.boxes.clear();
    seams.reset();
    for (bool old : {false, true}) {
        qv::core::TPrgData prg(std::span<const std::uint8_t>(data, size), "FUZZ.RUN", !old, nullptr);
        if (prg.ProgramFound) {
            qv::core::PrgData = &prg;
            // Every command lets messages through, so the step limit always applies.
            for (int guard = 0; guard < kStepLimit && !prg.QuitPrg && qv::core::PrgData == &prg; ++guard) {
                prg.DoPM = true;
                try {
                    qv::core::ExeRunPrg();
                } catch (const qv::core::RunError&) {
                    break;
                }
                if (prg.UDFReturn || prg.ChainWaiting) break;
            }
            qv::core::PrgData = nullptr;
        }
        prg.Destroy();
        seams.reset();
    }
    return 0;
}
