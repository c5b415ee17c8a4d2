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

// Read through the value layer itself: these are its conversions, whatever reader the
// operand layer has installed.
std::int32_t opInt(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    return info.typ ? GetIntValue(info, valueMode(framePrg())) : 0;
}

double opNum(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    return info.typ ? GetNumValue(info, valueMode(framePrg())) : 0.0;
}

std::string opString(const TFuncOps& fo, std::size_t k) { return opText(fo, k); }

bool opBool(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    return info.typ && GetBoolValue(info, valueMode(framePrg())) != 0;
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

std::string opText(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    return info.typ ? GetStrValue(info, valueMode(framePrg())) : std::string{};
}

std::string opTextNoTrim(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    return info.typ ? GetStrValueNoTrim(info, valueMode(framePrg())) : std::string{};
}

char opLetter(const TFuncOps& fo, std::size_t k) {
    const std::string s = opTextNoTrim(fo, k);
    if (s.empty()) return 0;
    const char c = s[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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
