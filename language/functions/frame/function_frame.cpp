#include "language/functions/frame/function_frame.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/program_values.h"

namespace qv::lang {

core::TPrgData& framePrg() {
    if (!core::PrgData) throw core::RunError::direct("A built-in function was called with no program running");
    return *core::PrgData;
}

bool opGiven(const TFuncOps& fo, std::size_t k) { return fo.Typ(k) != 0; }

std::int32_t opInt(const TFuncOps& fo, std::size_t k) {
    return opGiven(fo, k) ? framePrg().GetInt(fo.Typ(k), fo.Loc(k)) : 0;
}

double opNum(const TFuncOps& fo, std::size_t k) {
    return opGiven(fo, k) ? static_cast<double>(framePrg().GetNum(fo.Typ(k), fo.Loc(k))) : 0.0;
}

std::string opString(const TFuncOps& fo, std::size_t k) {
    return opGiven(fo, k) ? framePrg().GetString(fo.Typ(k), fo.Loc(k)) : std::string{};
}

bool opBool(const TFuncOps& fo, std::size_t k) {
    return opGiven(fo, k) && framePrg().GetBool(fo.Typ(k), fo.Loc(k));
}

char opChr(const TFuncOps& fo, std::size_t k) {
    return opGiven(fo, k) ? framePrg().GetChr(fo.Typ(k), fo.Loc(k)) : char{0};
}

std::int32_t opDate(const TFuncOps& fo, std::size_t k) {
    return opGiven(fo, k) ? framePrg().GetDate(fo.Typ(k), fo.Loc(k)) : 0;
}

std::int32_t opTime(const TFuncOps& fo, std::size_t k) {
    return opGiven(fo, k) ? framePrg().GetTime(fo.Typ(k), fo.Loc(k)) : 0;
}

core::TGetFldInfo opFld(const TFuncOps& fo, std::size_t k) {
    core::TGetFldInfo info;
    if (opGiven(fo, k)) framePrg().GetFld(fo.Typ(k), fo.Loc(k), info);
    return info;
}

core::TGetFldInfo& NumFld() {
    static core::TGetFldInfo numFld;
    return numFld;
}

void clearNumFld() { NumFld() = core::TGetFldInfo{}; }

double opNumFld(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    NumFld() = info;
    return info.typ ? GetNumValue(info, valueMode(framePrg())) : 0.0;
}

void wrongOperandType(TFuncOps& fo) {
    core::DoWarnErr(core::must_be_alpha);
    SaveLogical(false, fo.RecvFld);
}

bool requireAlphaOperand(TFuncOps& fo, std::size_t k) {
    if (core::isAlphaOperand(opFld(fo, k))) return true;
    wrongOperandType(fo);
    return false;
}

}  // namespace qv::lang
