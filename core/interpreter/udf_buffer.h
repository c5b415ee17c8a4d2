#pragma once
// The interpreter state saved around a user-defined function or internal call, chained
// through the program's UDFLink (innermost first), and the per-program call state that
// the expression interpreter and the FUNC command share.

#include "core/program/prg_data.h"
#include "language/expr/expr_code.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qv::core {

struct TUDFBuffer {
    std::unique_ptr<TUDFBuffer> LastUDFBuff;
    std::int32_t PrgHldr = 0;
    std::int32_t TempDataUsed = 0;
    std::int32_t BtrvStatus = 0;
    std::int32_t DfltHndl = 0;
    std::int32_t DfltKey = 0;
    std::unique_ptr<TempFieldsHolder> TempFldBuffPtr;
    std::optional<TSaveSpecLine> SpecLinePtr;
    // The caller's expression copy and the user-function step in it (FUNC reads its
    // arguments there). Empty for an internal call. The copy lives in the caller's frame.
    std::span<const std::uint8_t> ExprHldr2;
    std::size_t udfStepPos = 0;
    bool TrapWait = false;
    std::int32_t TrapWaitNum = 0;
    bool QuitHldr = false;
    bool TLLCallHldr = false;
    // Tells this call's buffer from a later one kept in the same room.
    std::uint64_t serial = 0;
};

// Call state of one program that the loaded program itself does not carry.
struct CallState final : ProgramState {
    std::unique_ptr<TUDFBuffer> UDFLink;
    // Buffers of calls that have returned, kept for the next calls.
    std::vector<std::unique_ptr<TUDFBuffer>> spare;
    std::uint64_t serials = 0;
    lang::TFuncOps FO;
    // Scratch storage in the address space for computed operator results stored into
    // fields that are not temporaries.
    AddressBlock scratch;
};

CallState& callState(TPrgData& prg);

// Saves the state onto the program's UDFLink chain; returns the new buffer (owned by the
// chain). TrapWaiting and TLLCall are cleared.
TUDFBuffer& SaveUDFBuffer(TPrgData& prg);
// Whether the buffer SaveUDFBuffer gave (and its serial then) is still the innermost.
inline bool stillInnermost(TPrgData& prg, const TUDFBuffer* mine, std::uint64_t serial) {
    const TUDFBuffer* top = callState(prg).UDFLink.get();
    return top == mine && top->serial == serial;
}
// Restores the innermost saved state and frees it; UDFReturn is cleared. Nothing when the
// chain is empty. releaseExpr: the caller's expression copy is abandoned (a quit or Esc).
void RestoreUDFBuffer(TPrgData& prg, bool releaseExpr);

}  // namespace qv::core
