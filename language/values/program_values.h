#pragma once
// The value layer bound to a program: its flags, its temporary data area, the resolving
// SaveFldValue, and the implementation of the operand layer's ValueReader seam.

#include "core/program/prg_data.h"
#include "language/values/field_values.h"

namespace qv::lang {

inline ValueMode valueMode(const core::TPrgData& prg) {
    ValueMode m;
    m.ForCmd = prg.ForCmd;
    m.OldStyle = prg.FOldRunPrgStyle;
    m.WinPrg = prg.WinPrg;
    m.StrNoTrim = prg.StrNoTrim;
    return m;
}

// The program's temporary data area as SaveFldValue uses it.
class PrgTempArea final : public TempArea {
public:
    explicit PrgTempArea(core::TPrgData& prg) : prg_(prg) {}
    std::int32_t GetTempRemain() override { return prg_.GetTempRemain(); }
    core::Addr GetCurTempDataPtr() override { return prg_.GetCurTempDataPtr(); }
    void advanceTempDataUsed(std::int32_t bytes) override { prg_.TempDataUsed += bytes; }
    void ChgFld(std::int32_t fldLoc, char typ, std::uint8_t dec, std::int32_t isize, std::int32_t dsize,
                core::Addr pos) override {
        prg_.ChgFld(fldLoc, typ, dec, isize, dsize, pos);
    }

private:
    core::TPrgData& prg_;
};

// Stores into an already resolved target of the program.
void SaveFldValue(core::TPrgData& prg, const TGetFldInfo& target, std::int32_t targetLoc, const TGetFldInfo& source);
// Resolves the target operand first; a target type of 0 does nothing.
void SaveFldValue(core::TPrgData& prg, char targetTyp, std::int32_t targetLoc, const TGetFldInfo& source);

// A declared field's initial value: the constant at constLoc converted into the ready field
// (storage at spec.Pos), so "12.5" becomes the number 12.5 in an N field. False when the
// constant lies outside the constant buffer.
bool ApplyInitConstant(core::TPrgData& prg, const core::TFldSpec& spec, std::int32_t constLoc);

// The current 0-based element of a bound field: read from the index field at indexLoc when
// indexTyp is set (1-based there), else the fixed offset; kept inside the array.
std::int32_t BoundArrayElement(core::TPrgData& prg, char indexTyp, std::int32_t indexLoc, std::int32_t fixedOffset,
                               std::int32_t arrayNum);
// A field's text as controls and report rows show it, at a 0-based array element; noFormat
// leaves the picture out. Empty when the field cannot be read.
std::string GetWinString(core::TPrgData& prg, char typ, std::int32_t loc, std::int32_t element, bool noFormat = false);

// Installs the value layer as the operand layer's ValueReader.
void installValueReader();

}  // namespace qv::lang
