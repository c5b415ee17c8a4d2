#pragma once
// The two dispatch tables: command handlers by command number (ProcArray) and built-in
// function handlers by function number (FuncArray). Each subsystem registers its own
// handlers at start-up; a slot nobody registered stays empty and is never called.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/memory/change_epochs.h"
#include "language/expr/expr_code.h"

namespace qv::core {

class TPrgData;
struct DecodedCommand;

// A command handler works on the current program: it reads its operands from the command's spec line.
using CommandHandler = void (*)();
// A built-in function handler reads its operands from the call's operand block and stores
// its result through RecvFld.
using FunctionHandler = void (*)(lang::TFuncOps&);
// A specialised handler runs a command from its decoded entry, its spec line deferred. False:
// it did not run, nothing has changed, and the generic handler runs the command.
using DecodedHandler = bool (*)(TPrgData&, DecodedCommand&);
// Reads the command's (loaded) spec line into the entry's operands, changing nothing else;
// the specialised handler to run it with, or nullptr for a command it does not cover.
using CommandDecoder = DecodedHandler (*)(TPrgData&, DecodedCommand&);

inline constexpr std::size_t kProcArraySize = 255;  // command numbers 0..254
inline constexpr std::size_t kFuncArraySize = 512;  // function numbers 0..511 (1..325 used)

class Dispatch {
public:
    // Registration refuses numbers outside the table (returns false); a second
    // registration of a number replaces the first.
    bool registerCommand(std::uint32_t number, CommandHandler handler);
    bool registerFunction(std::uint32_t number, FunctionHandler handler);
    // Beside a command's generic handler: its decoder (see decoded_commands.h).
    bool registerDecoder(std::uint32_t number, CommandDecoder decoder);

    // nullptr for an empty slot or a number outside the table.
    CommandHandler command(std::uint32_t number) const noexcept {
        return number < kProcArraySize ? ProcArray[number] : nullptr;
    }
    FunctionHandler function(std::uint32_t number) const noexcept {
        return number < kFuncArraySize ? FuncArray[number] : nullptr;
    }
    CommandDecoder decoder(std::uint32_t number) const noexcept {
        return number < kProcArraySize ? DecodeArray[number] : nullptr;
    }

    // Empties both tables (tests; the run time fills them once).
    void clear();

    std::array<CommandHandler, kProcArraySize> ProcArray{};
    std::array<FunctionHandler, kFuncArraySize> FuncArray{};
    std::array<CommandDecoder, kProcArraySize> DecodeArray{};
};

// The process's tables.
Dispatch& dispatch();

// Whenever a decoder slot may have changed: every decoded command checks its decoder again,
// so that one made by a decoder no longer registered is decoded afresh.
inline void newDecoderGeneration() { ++codeEpoch; }

inline bool registerCommand(std::uint32_t number, CommandHandler handler) {
    return dispatch().registerCommand(number, handler);
}
inline bool registerFunction(std::uint32_t number, FunctionHandler handler) {
    return dispatch().registerFunction(number, handler);
}
inline bool registerDecoder(std::uint32_t number, CommandDecoder decoder) {
    return dispatch().registerDecoder(number, decoder);
}

// Keeps a test's registrations from leaking: saves the tables and puts them back.
class ScopedDispatch {
public:
    ScopedDispatch() : saved_(dispatch()) {}
    ~ScopedDispatch() {
        dispatch() = saved_;
        newDecoderGeneration();
    }
    ScopedDispatch(const ScopedDispatch&) = delete;
    ScopedDispatch& operator=(const ScopedDispatch&) = delete;

private:
    Dispatch saved_;
};

}  // namespace qv::core
