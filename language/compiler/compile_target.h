// What the expression compiler needs of the program it compiles into. The running program
// (single expressions, whole sources compiled at run time) and the developer's compile
// buffers each implement it, so one compiler serves both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "language/source/diagnostics.h"

namespace qv::lang {

// The target program's style: everything in the code that depends on it.
struct ProgramStyle {
    std::int32_t fldSpecSize = 77;   // 48 in old-style programs; field locations are number x size
    bool wordFunctionCodes = true;   // false: one byte per function code (old style)
    std::uint8_t udfStart = 20;      // first step byte of a user-function call: 20 or 10
    std::int32_t numTempFlds = 60;   // temporaries 0..numTempFlds-1 hold intermediate results

    static ProgramStyle newStyle() { return {}; }
    static ProgramStyle oldStyle() { return {48, false, 10, 60}; }
};

class CompileTarget {
public:
    virtual ~CompileTarget() = default;

    virtual ProgramStyle style() const = 0;
    // Appends one constant entry; its offset in the constant buffer, or -1 when it is full.
    virtual std::int32_t putConst(std::span<const std::uint8_t> entry) = 0;
    // Takes the last `bytes` bytes back off the constant buffer.
    virtual void dropConstTail(std::size_t bytes) = 0;
    // Field number of `name` (upper case, no prefix). The target decides what a missing name
    // is: the running program reports it and answers 0, a whole-source compile declares it.
    virtual std::int32_t fieldNumber(std::string_view name, Diagnostics& diag) = 0;
    // Label number of a user-defined function, nullopt when the name is no routine.
    virtual std::optional<std::int32_t> userFunction(std::string_view name) = 0;
};

}  // namespace qv::lang
