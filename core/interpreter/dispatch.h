#pragma once
// The two dispatch tables: command handlers by command number (ProcArray) and built-in
// function handlers by function number (FuncArray). Each subsystem registers its own
// handlers at start-up; a slot nobody registered stays empty and is never called.

#include <array>
#include <cstddef>
#include <cstdint>

#include "language/expr/expr_code.h"

namespace qv::core {

// A command handler works on the current program: it reads its operands from the command's spec line.
using CommandHandler = void (*)();
// A built-in function handler reads its operands from the call's operand block and stores
// its result through RecvFld.
using FunctionHandler = void (*)(lang::TFuncOps&);

inline constexpr std::size_t kProcArraySize = 255;  // command numbers 0..254
inline constexpr std::size_t kFuncArraySize = 512;  // function numbers 0..511 (1..325 used)

class Dispatch {
public:
    // Registration refuses numbers outside the table (returns false); a second
    // registration of a number replaces the first.
    bool registerCommand(std::uint32_t number, CommandHandler handler);
    bool registerFunction(std::uint32_t number, FunctionHandler handler);

    // nullptr for an empty slot or a number outside the table.
    CommandHandler command(std::uint32_t number) const noexcept {
        return number < kProcArraySize ? ProcArray[number] : nullptr;
    }
    FunctionHandler function(std::uint32_t number) const noexcept {
        return number < kFuncArraySize ? FuncArray[number] : nullptr;
    }

    // Empties both tables (tests; the run time fills them once).
    void clear();

    std::array<CommandHandler, kProcArraySize> ProcArray{};
    std::array<FunctionHandler, kFuncArraySize> FuncArray{};
};

// The process's tables.
Dispatch& dispatch();

inline bool registerCommand(std::uint32_t number, CommandHandler handler) {
    return dispatch().registerCommand(number, handler);
}
inline bool registerFunction(std::uint32_t number, FunctionHandler handler) {
    return dispatch().registerFunction(number, handler);
}

// Keeps a test's registrations from leaking: saves the tables and puts them back.
class ScopedDispatch {
public:
    ScopedDispatch() : saved_(dispatch()) {}
    ~ScopedDispatch() { dispatch() = saved_; }
    ScopedDispatch(const ScopedDispatch&) = delete;
    ScopedDispatch& operator=(const ScopedDispatch&) = delete;

private:
    Dispatch saved_;
};

}  // namespace qv::core
