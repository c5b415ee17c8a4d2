#pragma once
// The result setters of built-in functions. Each stores its value into the receive field
// (recvLoc, a field location) as SaveFldValue stores into a field operand, and records it as
// the program's last function value, which RETVAL hands back.
//
//   setter        stored as  display  internal  last value recorded
//   SaveByte      B          3        1         the byte
//   SaveInt       I          5        2         the 16 bits
//   SaveRec       R          12       4         the 32 bits
//   SaveNum       N          NumFld   8         the double (NumFld's decimals)
//   SaveDate      D          8        4         the date
//   SaveTime      T          10       4         the time
//   SaveLogical   L (as given: 1/0)  3  1       255 for true, 0 for false
//   SaveAlpha     A          length   length    the text
//   SaveNull      A: one NUL 1        1         that text
//   SaveFPtr      F          10       5         the 5 bytes
//   SavePPtr      P          35       14        the 14 bytes

#include "core/program/get_fld_info.h"
#include "language/values/date_time.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv::core {
class TPrgData;
}

namespace qv::lang {

struct OperandRef;

void SaveByte(std::uint8_t value, std::int32_t recvLoc);
void SaveInt(std::uint16_t value, std::int32_t recvLoc);
// Records value as SaveInt does, for a result stored already.
void RememberInt(core::TPrgData& prg, std::uint16_t value);
void SaveRec(std::int32_t value, std::int32_t recvLoc);
void SaveNum(std::int32_t recvLoc, double value);
void SaveDate(TQELDate value, std::int32_t recvLoc);
void SaveTime(TQELTime value, std::int32_t recvLoc);
void SaveLogical(bool value, std::int32_t recvLoc);
void SaveAlpha(std::string_view text, std::size_t length, std::int32_t recvLoc);
// SaveAlpha for a text of `length` bytes that the handler writes where the result goes (the
// temporary area, or a buffer when the result goes elsewhere): fill(bytes) is called once,
// unless length is 0, before the text is remembered.
using AlphaFill = void (*)(void* context, std::span<std::uint8_t> bytes);
void SaveAlphaFilled(std::size_t length, std::int32_t recvLoc, AlphaFill fill, void* context);
template <class Fill>
void SaveAlphaFilled(std::size_t length, std::int32_t recvLoc, Fill&& fill) {
    using F = std::remove_reference_t<Fill>;
    SaveAlphaFilled(length, recvLoc, [](void* f, std::span<std::uint8_t> bytes) { (*static_cast<F*>(f))(bytes); },
                    const_cast<void*>(static_cast<const void*>(&fill)));
}
void SaveNull(std::int32_t recvLoc);
void SaveFPtr(const OperandRef& ref, std::int32_t recvLoc);
// The 14 bytes of a TPPtr: Loc (4), Typ, Dec, Isize (4), Dsize (4).
void SavePPtr(const std::array<std::uint8_t, 14>& ptr, std::int32_t recvLoc);

// Stores the value an operand describes in its own type and sizes (IIF, MAX, MIN) and
// records it as the last function value as the typed setter of that type would.
void SaveOperandValue(const core::TGetFldInfo& value, std::int32_t recvLoc);

// The program's last function value.
struct LastFunctionValue {
    char FOValTyp = 0;
    std::array<std::uint8_t, 20> FOValHldr{};  // the last non-alpha result
    std::string FOValStr;                      // the last alpha result
};
LastFunctionValue& lastFunctionValue(core::TPrgData& prg);

}  // namespace qv::lang
