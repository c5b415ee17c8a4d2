#include "language/values/program_values.h"

#include "core/program/operand_services.h"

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
        core::AddressBlock cell(1);
        cell.data()[0] = value ? 1 : 0;
        lang::SaveFldValue(prg, target, target.FldSpecLoc, fieldInfo('L', cell.addr(), 3, 1));
    }
};

ValueLayerReader reader;

}  // namespace

void installValueReader() { core::setValueReader(&reader); }

}  // namespace qv::lang
