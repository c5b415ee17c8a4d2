#pragma once
// The program stack: 2048 bytes growing upward. Call frames (return position, then
// TempDataUsedHldr), pushed traps and pushed field bytes all live here.
//
// Invariant: 0 <= FStackPtr <= 2048 and nothing is ever read or written outside FStack.

#include "core/interpreter/interpreter_seams.h"
#include "core/traps/trap_types.h"

#include <array>
#include <cstdint>
#include <span>

namespace qv::core {

class TPrgData;

inline constexpr std::int32_t kStackSize = 2048;
inline constexpr std::int32_t kFrameSize = 8;

class TStack {
public:
    TStack() { FStack.fill(0); }

    // The program whose stop flags an underflow sets (the current program when none).
    void attach(TPrgData* owner) { owner_ = owner; }

    // n < 0 is a pop, n > 0 a push. An underflow writes "Too Many Pops" to the trace and
    // stops the program; an overflow shows the push error box. False in both cases, and
    // FStackPtr is unchanged.
    bool CheckStack(std::int32_t n);

    bool Push(std::span<const std::uint8_t> bytes);
    // Pops size (1..4) bytes of the value on top. A pop that empties the stack and finds
    // the form-routine marker resets the program's temporary data use.
    bool Pop(std::span<std::uint8_t> out);
    bool PushInt(std::int32_t value);
    bool PopInt(std::int32_t& value);

    // A whole call frame or nothing: a full stack never holds half a frame. Inline while it
    // fits: a GOSUB or user-function call pushes one every time.
    bool PushFrame(std::int32_t position, std::int32_t tempDataUsedHldr) {
        if (FStackPtr > kStackSize - kFrameSize) [[unlikely]]
            return PushFrameChecked(position, tempDataUsedHldr);
        storeI32(FStack.data() + FStackPtr, position);
        storeI32(FStack.data() + FStackPtr + 4, tempDataUsedHldr);
        FStackPtr += kFrameSize;
        return true;
    }
    // The two pops of a return (TempDataUsedHldr on top, then the position) at once; false,
    // and nothing popped, when PopInt must take them one by one: a stack shorter than a frame,
    // or the form-routine marker that an emptied stack resets the temporaries for.
    bool PopFrameAbove(std::int32_t& tempDataUsedHldr, std::int32_t& position) {
        if (FStackPtr < kFrameSize) [[unlikely]]
            return false;
        const std::int32_t p = loadI32(FStack.data() + FStackPtr - kFrameSize);
        if (FStackPtr == kFrameSize && p == MinusTwo) [[unlikely]]
            return false;
        FStackPtr -= kFrameSize;
        position = p;
        tempDataUsedHldr = loadI32(FStack.data() + FStackPtr + 4);
        return true;
    }

    bool PushField(std::span<const std::uint8_t> bytes) { return Push(bytes); }
    bool PopField(std::span<std::uint8_t> out);

    std::int32_t StackPtr() const { return FStackPtr; }
    std::span<const std::uint8_t> bytes() const { return {FStack.data(), static_cast<std::size_t>(FStackPtr)}; }

private:
    TPrgData* owner() const;
    bool PushFrameChecked(std::int32_t position, std::int32_t tempDataUsedHldr);

    std::array<std::uint8_t, kStackSize> FStack{};
    std::int32_t FStackPtr = 0;
    TPrgData* owner_ = nullptr;
};

}  // namespace qv::core
