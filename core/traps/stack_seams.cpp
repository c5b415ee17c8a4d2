#include "core/traps/stack_seams.h"

#include "core/interpreter/interpreter_seams.h"
#include "core/traps/trap_operations.h"
#include "core/traps/trap_state.h"

namespace qv::core {

namespace {

class TrapInterpreterSeams final : public InterpreterSeams {
public:
    void setFallback(InterpreterSeams* f) { fallback_ = f; }

    bool pushStack(TPrgData& prg, std::int32_t value) override {
        TStack& stack = programStack(prg);
        // A frame marker is always followed by its TempDataUsedHldr: refuse it unless the
        // whole frame fits, so a failed call never leaves half a frame behind.
        if ((value == MinusOne || value == MinusTwo) && stack.StackPtr() + kFrameSize > kStackSize)
            return stack.CheckStack(kStackSize + 1);
        return stack.PushInt(value);
    }
    bool popStack(TPrgData& prg, std::int32_t& value) override { return programStack(prg).PopInt(value); }
    void runWaitingTrap(TPrgData& prg) override { SetTrap(prg); }
    std::int32_t fileStatus() override { return fallback_->fileStatus(); }
    void setFileStatus(std::int32_t status) override { fallback_->setFileStatus(status); }
    void processMessages() override { fallback_->processMessages(); }
    bool messagesPossible() override { return fallback_->messagesPossible(); }

private:
    InterpreterSeams* fallback_ = nullptr;
};

TrapInterpreterSeams seams;

}  // namespace

void installTrapInterpreterSeams() {
    InterpreterSeams& current = interpreterSeams();
    if (&current == &seams) return;
    seams.setFallback(&current);
    setInterpreterSeams(&seams);
}

}  // namespace qv::core
