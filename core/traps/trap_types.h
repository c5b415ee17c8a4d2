#pragma once
// A key trap and the tables that hold 128 of them. The 5-byte packed form is what the
// program stack, trap holders and alpha holder fields carry.

#include "core/runfile/le_codec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace qv::core {

enum class TTrapStatus : std::uint8_t {
    tsDefault = 0,
    tsGoto = 1,
    tsGosub = 2,
    tsIgnore = 3,
    tsRetFalse = 4,
    tsRetTrue = 5,
};

inline constexpr std::int32_t kTrapCount = 128;
inline constexpr std::size_t kTrapBytes = 5;
inline constexpr std::size_t kTrapListLength = kTrapCount * kTrapBytes;   // 640
static_assert(kTrapListLength == 640);

#pragma pack(push, 1)
struct TTrap {
    // The trap routine's label number; a GOSUB trap of a Windows-style program holds the
    // label's code position instead.
    std::int32_t LblLoc = 0;
    TTrapStatus Status = TTrapStatus::tsDefault;
};
#pragma pack(pop)
static_assert(sizeof(TTrap) == kTrapBytes);
static_assert(offsetof(TTrap, Status) == 4);

inline TTrap decodeTrap(const std::uint8_t* p) {
    return TTrap{loadI32(p), static_cast<TTrapStatus>(p[4])};
}
inline void encodeTrap(std::uint8_t* p, const TTrap& t) {
    storeI32(p, t.LblLoc);
    p[4] = static_cast<std::uint8_t>(t.Status);
}

// Trap n (1..128) is element n - 1.
using TrapTable = std::array<TTrap, kTrapCount>;

void encodeTrapTable(const TrapTable& table, std::span<std::uint8_t, kTrapListLength> out);
TrapTable decodeTrapTable(std::span<const std::uint8_t, kTrapListLength> in);

// One saved trap table of the program's own chain (XTRAP SAVE without a holder field).
struct TTrapHldr {
    std::unique_ptr<TTrapHldr> LastHldr;
    TrapTable Traps{};
};

}  // namespace qv::core
