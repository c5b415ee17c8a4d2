/*
 * Binds the free-standing value conversions to a running program: the reading flags are taken from
 * the program at the moment of each call, and stores get an adapter over its temporary data area.
 * A target given by type letter and location is resolved first and then takes the same path as a
 * resolved one. Declared initial values become ordinary source operands and go through that path
 * too. The operand layer reaches these conversions through the reader object at the end, once
 * installValueReader has registered it.
 */
#include "language/values/program_values.h"

#include "core/program/operand_services.h"
#include "core/runfile/le_codec.h"

#include <algorithm>

#include <cstring>

namespace qv::lang {

void SaveFldValue(core::TPrgData& prg, const TGetFldInfo& target, std::int32_t targetLoc, const TGetFldInfo& source) {
    PrgTempArea temp(prg);
    SaveFldValue(target, targetLoc, source, valueMode(prg), &temp);
}

void SaveFldValue(core::TPrgData& prg, char targetTyp, std::int32_t targetLoc, const TGetFldInfo& source) {
    if (targetTyp == 0) return;
    TGetFldInfo target;
    prg.GetFld(targetTyp, targetLoc, target);
    SaveFldValue(prg, target, targetLoc, source);
}

// Clamping keeps a bad index inside the array: with 5 elements, index 3 gives 2, index 0 gives -1
// and then 0, and index 9 gives 8 and then 4. An arrayNum of 0 makes both bounds 0, so they never
// cross.
std::int32_t BoundArrayElement(core::TPrgData& prg, char indexTyp, std::int32_t indexLoc, std::int32_t fixedOffset,
                               std::int32_t arrayNum) {
    const std::int32_t e = indexTyp ? prg.GetInt(indexTyp, indexLoc) - 1 : fixedOffset;
    return std::clamp(e, 0, arrayNum > 0 ? arrayNum - 1 : 0);
}

std::string GetWinString(core::TPrgData& prg, char typ, std::int32_t loc, std::int32_t element, bool noFormat) {
    if (typ == 0) return {};
    // Reading may take temporary space (a picture, a conversion): give it back.
    const auto temp = prg.TempDataUsed;
    std::string text;
    try {
        TGetFldInfo info;
        prg.GetFld(typ, loc, info);
        // GetArrayLoc2 counts from 1, hence the + 1. Past the end it returns nullopt and info
        // stays as GetFld resolved it.
        if (info.arrayNum > 0)
            if (auto e = GetArrayLoc2(element + 1, info)) info = *e;
        if (noFormat) info.PictTyp = 0, info.PictLoc = 0;
        text = GetStrValue(info, valueMode(prg));
    } catch (...) {
        text.clear();
    }
    // Reached after a failure as well, since the catch swallows everything. The text is a string
    // of its own, so it outlives the space given back.
    prg.TempDataUsed = temp;
    return text;
}

// Each case checks that its whole constant lies in the buffer before reading it, so a false return
// from those checks leaves the field untouched.
bool ApplyInitConstant(core::TPrgData& prg, const core::TFldSpec& spec, std::int32_t constLoc) {
    const std::int64_t size = std::min<std::int64_t>(prg.ConstSize(), prg.constBytes().size());
    if (constLoc < 0 || constLoc >= size) return false;
    const std::uint8_t* c = prg.constBytes().data() + constLoc;
    const char t = static_cast<char>(c[0]);
    TGetFldInfo src;
    switch (t) {
    case 'B': case 'L':
        if (constLoc + 2 > size) return false;
        src = fieldInfo(t, prg.constAddr(constLoc + 1), 3, 1);
        break;
    case 'I':
        if (constLoc + 3 > size) return false;
        src = fieldInfo('I', prg.constAddr(constLoc + 1), 5, 2);
        break;
    case 'R':
        if (constLoc + 5 > size) return false;
        src = fieldInfo('R', prg.constAddr(constLoc + 1), 10, 4);
        break;
    // The length is in bytes 2 and 3 and the text starts at byte 4: at constLoc 10 with length 4,
    // the text fills 14 to 17 and size must be at least 18.
    case 'A': {
        if (constLoc + 4 > size) return false;
        const std::int32_t n = core::loadU16(c + 2);
        if (constLoc + 4 + n > size) return false;
        src = fieldInfo('A', prg.constAddr(constLoc + 4), n, n);
        break;
    }
    case 'N':
        // Decimals in byte 1, display size in bytes 2 and 3, then the 8-byte double: 12 bytes in
        // all.
        if (constLoc + 12 > size) return false;
        src = fieldInfo('N', prg.constAddr(constLoc + 4), core::loadU16(c + 2), 8, c[1]);
        break;
    default:
        // Kinds no declaration writes: their bytes, as a file of another origin may expect.
        return core::CopyInitConstant(prg, spec, constLoc);
    }
    const TGetFldInfo dst = fieldInfo(spec.Typ, spec.Pos, spec.Dsize, spec.Isize, spec.Dec);
    SaveFldValue(prg, dst, 0, src);
    return true;
}

namespace {

class ValueLayerReader final : public core::ValueReader {
public:
    std::int32_t GetIntValue(core::TPrgData& prg, const TGetFldInfo& info) override {
        return lang::GetIntValue(info, valueMode(prg));
    }
    long double GetNumValue(core::TPrgData& prg, const TGetFldInfo& info) override {
        return lang::GetNumValue(info, valueMode(prg));
    }
    std::string GetStrValue(core::TPrgData& prg, const TGetFldInfo& info) override {
        return lang::GetStrValue(info, valueMode(prg));
    }
    bool GetBoolValue(core::TPrgData& prg, const TGetFldInfo& info) override {
        return lang::GetBoolValue(info, valueMode(prg)) != 0;
    }
    std::int32_t GetDateValue(core::TPrgData& prg, const TGetFldInfo& info) override {
        return CvtDateToInt(lang::GetDateValue(info, valueMode(prg)));
    }
    std::int32_t GetTimeValue(core::TPrgData& prg, const TGetFldInfo& info) override {
        return static_cast<std::int32_t>(lang::GetTimeValue(info, valueMode(prg)));
    }
    void SaveFldValue(core::TPrgData& prg, const TGetFldInfo& target, const TGetFldInfo& source) override {
        lang::SaveFldValue(prg, target, target.FldSpecLoc, source);
    }
    void SaveLogical(core::TPrgData& prg, const TGetFldInfo& target, bool value) override {
        // The source descriptor only points at its storage, so the cell must live until the store
        // returns.
        core::AddressBlock cell(1);
        cell.data()[0] = value ? 1 : 0;
        lang::SaveFldValue(prg, target, target.FldSpecLoc, fieldInfo('L', cell.addr(), 3, 1));
    }
    bool ApplyInitValue(core::TPrgData& prg, const core::TFldSpec& spec, std::int32_t constLoc) override {
        return lang::ApplyInitConstant(prg, spec, constLoc);
    }
};

// Registered by address, so it needs static lifetime; it holds no state, and every call names its
// program.
ValueLayerReader reader;

}  // namespace

void installValueReader() { core::setValueReader(&reader); }

}  // namespace qv::lang
