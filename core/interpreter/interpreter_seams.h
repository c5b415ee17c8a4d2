#pragma once
// What the interpreter loop and the call machinery need of subsystems above them: the
// program stack (call frames), the waiting key trap, the file layer's last status and
// letting window messages through. Until the owners install theirs, a stand-in answers:
// a per-program stack of 512 entries (2048 bytes), no traps, status 0, the host's pump.

#include <cstdint>

namespace qv::core {

class TPrgData;

class InterpreterSeams {
public:
    virtual ~InterpreterSeams() = default;
    // Pushes a frame value on the program's stack; false (the stack's own message shown)
    // when it is full.
    virtual bool pushStack(TPrgData& prg, std::int32_t value) = 0;
    // Pops one value; false when the stack is empty.
    virtual bool popStack(TPrgData& prg, std::int32_t& value) = 0;
    // Runs the waiting key trap (TrapWaiting is set).
    virtual void runWaitingTrap(TPrgData& prg) = 0;
    // The file layer's last status (TBtrv FStat), saved around nested calls.
    virtual std::int32_t fileStatus() = 0;
    virtual void setFileStatus(std::int32_t status) = 0;
    // Lets waiting window messages through.
    virtual void processMessages() = 0;
    // Whether any can be waiting at all: while none can, the loop asks again now and then
    // instead of letting them through after every command.
    virtual bool messagesPossible() { return true; }
};

InterpreterSeams& interpreterSeams();
void setInterpreterSeams(InterpreterSeams* seams);  // nullptr: the stand-in

// True while the interpreter lets waiting messages through between two commands of a routine
// (the program is busy, not waiting for its user).
bool commandsLetEventsThrough();

namespace detail {
// Commands the loop runs before it asks again whether messages can be waiting (0: after the
// next); new seams and every run of the loop start at 0.
inline std::uint32_t quietCommands = 0;
}  // namespace detail

// The frame markers on the program stack.
inline constexpr std::int32_t MinusOne = -1;  // below a user-defined function or internal call
inline constexpr std::int32_t MinusTwo = -2;  // below a form routine

}  // namespace qv::core
