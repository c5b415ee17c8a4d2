/*
 * Moves raw bytes on and off a fixed array that serves as the program's stack. CheckStack is the
 * gate for these routines: it tests the limits and moves FStackPtr, and the caller copies bytes
 * only after it succeeds. Entries carry no type or length, so pops must mirror the pushes in size
 * and reverse order.
 */
#include "core/traps/t_stack.h"

#include "core/interpreter/interpreter_seams.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/trace/trace_log.h"
#include "core/traps/trap_texts.h"
#include "platform/host.h"

#include <algorithm>
#include <cstring>

namespace qv::core {

TPrgData* TStack::owner() const { return owner_ ? owner_ : PrgData; }

bool TStack::CheckStack(std::int32_t n) {
    if (n < 0 && FStackPtr + n < 0) {
        if (traceLog().on()) traceLog().writeTooManyPops();
        if (TPrgData* p = owner()) {
            p->QuitPrg = true;
            p->ExitLoop = true;
        }
        return false;
    }
    // An overflow only refuses the push; unlike an underflow it sets no stop flag, so callers must
    // check the result.
    if (n > 0 && FStackPtr + n > kStackSize) {
        platform::MessageBoxRequest box;
        box.caption = std::string(texts::StackPushErrorCaption);
        box.text = std::string(texts::StackPushErrorText);
        box.buttons = platform::MsgButtons::Ok;
        box.icon = platform::MsgIcon::Error;
        box.topmost = true;
        platform::host().showMessage(box);
        return false;
    }
    FStackPtr += n;
    return true;
}

bool TStack::Push(std::span<const std::uint8_t> bytes) {
    // The cap keeps the cast in range and still fails: 5000 bytes become 2049, which cannot fit
    // even an empty stack.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), kStackSize + 1));
    if (!CheckStack(n)) return false;
    // CheckStack has already moved FStackPtr past the new bytes, so they start n below it.
    std::memcpy(FStack.data() + FStackPtr - n, bytes.data(), bytes.size());
    return true;
}

bool TStack::Pop(std::span<std::uint8_t> out) {
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(out.size(), 4));
    if (!CheckStack(-size)) return false;
    // The value is read as 4 bytes, but only those still inside the stack: a short pop
    // just below the top must not look past FStack.
    std::uint8_t value[4] = {0, 0, 0, 0};
    // Popping 2 bytes from a full stack leaves FStackPtr at 2046, so 2 bytes are read and the
    // other 2 stay zero.
    const std::int32_t avail = std::min(4, kStackSize - FStackPtr);
    std::memcpy(value, FStack.data() + FStackPtr, static_cast<std::size_t>(avail));
    // The position lies below TempDataUsedHldr in a frame, so the marker is met when the bottom
    // frame's second value is popped.
    if (FStackPtr == 0 && loadI32(value) == MinusTwo) {
        if (TPrgData* p = owner()) {
            p->TempDataUsed = 0;
            p->TempDataUsedHldr = 0;
        }
    }
    std::memcpy(out.data(), value, static_cast<std::size_t>(size));
    return true;
}

bool TStack::PushInt(std::int32_t value) {
    std::uint8_t b[4];
    storeI32(b, value);
    return Push(b);
}

bool TStack::PopInt(std::int32_t& value) {
    std::uint8_t b[4] = {0, 0, 0, 0};
    if (!Pop(b)) return false;
    value = loadI32(b);
    return true;
}

bool TStack::PushFrameChecked(std::int32_t position, std::int32_t tempDataUsedHldr) {
    std::uint8_t b[kFrameSize];
    storeI32(b, position);
    storeI32(b + 4, tempDataUsedHldr);
    return Push(b);
}

bool TStack::PopField(std::span<std::uint8_t> out) {
    // Takes the whole length, without Pop's 4-byte limit and without its marker test.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(out.size(), kStackSize + 1));
    if (!CheckStack(-n)) return false;
    std::memcpy(out.data(), FStack.data() + FStackPtr, out.size());
    return true;
}

}  // namespace qv::core
