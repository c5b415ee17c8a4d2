#pragma once
// The value layer: reading any resolved operand as an integer, a number, a text, a date,
// a time or a logical, and storing any value into any field with conversion, padding and
// rounding (SaveFldValue).
//
// Storage by type letter (little-endian): A/V text of dsize bytes, blank padded; B byte;
// I 16 bits (read unsigned, signed only by GetIntValue under ForCmd); R signed 32 bits;
// N double; D TQELDate; T packed time; L byte (stores 255 for true); P TPPtr (14 bytes);
// F operand reference (5 bytes); M memo link; O packed decimal (read only); C xBase field.

#include "core/program/get_fld_info.h"
#include "language/values/date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::core {
class TPrgData;
}

namespace qv::lang {

using core::TGetFldInfo;

// The program flags that change how values read.
struct ValueMode {
    bool ForCmd = false;     // a FOR command is evaluating its operands: I reads signed
    bool OldStyle = false;   // FOldRunPrgStyle
    bool ScrnFlg = false;    // old-style screen mode
    bool WinPrg = false;     // Windows-style program: texts are right-trimmed
    bool StrNoTrim = false;  // inside GetStrValueNoTrim
};

std::int32_t GetIntValue(const TGetFldInfo& info, const ValueMode& mode = {});
double GetNumValue(const TGetFldInfo& info, const ValueMode& mode = {});
std::string GetStrValue(const TGetFldInfo& info, const ValueMode& mode = {});
std::string GetStrValueNoTrim(const TGetFldInfo& info, const ValueMode& mode = {});
// The text GetStrValue gives for a plain alpha operand (A or V), as a view of the operand's
// own storage: valid until that storage changes. nullopt for any other operand, and where the
// text is not a part of the storage (an old-style screen pads it back to its size).
std::optional<std::string_view> GetStrView(const TGetFldInfo& info, const ValueMode& mode = {});
// The text of a number (B, I, R, N, O, or an xBase number) for an alpha field of `room`
// characters: when it does not fit, the blanks before its digits go first, so that a short
// field keeps the digits rather than the padding.
std::string FitNumberText(const TGetFldInfo& source, std::string text, std::size_t room);
TQELDate GetDateValue(const TGetFldInfo& info, const ValueMode& mode = {});
TQELTime GetTimeValue(const TGetFldInfo& info, const ValueMode& mode = {});
std::uint8_t GetBoolValue(const TGetFldInfo& info, const ValueMode& mode = {});

// Where a store into an expression temporary (fileHndl -1) takes its space and how the
// temporary is re-declared. The program implements it; tests may supply their own.
class TempArea {
public:
    virtual ~TempArea() = default;
    virtual std::int32_t GetTempRemain() = 0;
    virtual core::Addr GetCurTempDataPtr() = 0;
    virtual void advanceTempDataUsed(std::int32_t bytes) = 0;
    // Re-points the field at byte location fldLoc.
    virtual void ChgFld(std::int32_t fldLoc, char typ, std::uint8_t dec, std::int32_t isize, std::int32_t dsize,
                        core::Addr pos) = 0;
};

// Stores source into the resolved target; targetLoc is the target's operand location (a
// temporary is re-declared there). temp may be null when the target is not a temporary.
void SaveFldValue(const TGetFldInfo& target, std::int32_t targetLoc, const TGetFldInfo& source,
                  const ValueMode& mode, TempArea* temp);

// Stores a double into an N field, rounded to its decimals; 0 when it does not fit.
void RoundFP(const TGetFldInfo& target, double value);

// Element n (1-based; 0 is taken as 1) of an array field: the array's descriptor moved to
// the element (an xBase array moves its field number CBFldStart); nullopt when n is above
// the array's size.
std::optional<TGetFldInfo> GetArrayLoc2(std::int32_t n, const TGetFldInfo& array);

// A descriptor over storage, as the shared SetupFldInfo builds it.
TGetFldInfo fieldInfo(char typ, core::Addr loc, std::int32_t dsize, std::int32_t isize, std::uint8_t dec = 0);

}  // namespace qv::lang
