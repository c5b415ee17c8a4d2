/*
 * This is the layer through which built-in functions read their operands. opFld resolves operand k
 * against the running program, and most readers then pass the result to the value layer under the
 * program's ValueMode. A missing operand resolves to an info whose typ is 0, and the readers turn
 * that into zero, false or empty text. The alpha checks go further: on a wrong type they warn and
 * store the function's result themselves. NumFld() is state shared between calls, refreshed by
 * opNumFld.
 */
#include "language/functions/frame/function_frame.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/program_values.h"

#include <cstring>

namespace qv::lang {

// Operands can be resolved only against a running program, so a call without one ends in a run
// error instead of a null dereference.
core::TPrgData& framePrg() {
    if (!core::PrgData) throw core::RunError::direct("A built-in function was called with no program running");
    return *core::PrgData;
}

// An operand type of 0 marks an operand that was not passed.
bool opGiven(const TFuncOps& fo, std::size_t k) { return fo.Typ(k) != 0; }

// Read through the value layer itself: these are its conversions, whatever reader the
// operand layer has installed.
std::int32_t opInt(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    // A number literal is resolved into a cell of its own holding CBFldStart: no need to
    // read it back.
    if (fo.Typ(k) == 'N') return info.CBFldStart;
    return info.typ ? GetIntValue(info, valueMode(framePrg())) : 0;
}

double opNum(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    // As in opInt: the literal's cell holds CBFldStart, a long.
    if (fo.Typ(k) == 'N') return info.CBFldStart;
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
    const core::TGetFldInfo info = opFld(fo, k);
    if (!info.typ) return 0;
    ValueMode mode = valueMode(framePrg());
    // Only this local copy of the mode is changed; the program's own trimming setting stays as it
    // is.
    mode.StrNoTrim = true;
    const auto view = GetStrView(info, mode);
    // The text is copied only when no direct view is available. The copy is a named local because
    // s may point into it until the letter has been read.
    const std::string copy = view ? std::string() : GetStrValue(info, mode);
    const std::string_view s = view ? *view : std::string_view(copy);
    if (s.empty()) return 0;
    const char c = s[0];
    // Only a to z are folded, independent of locale; other bytes come back unchanged. Callers can
    // therefore compare with capitals alone, and 0 means missing or empty.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

namespace {

// The TFldSpec a field location names, or null when it names none (resolving it would
// throw: left to the resolution itself).
const core::TFldSpec* fieldSpecAt(const core::TPrgData& prg, std::int32_t loc) {
    const std::int32_t size = prg.PrgFldSpecSize;
    if (loc < 0 || size <= 0 || loc % size != 0) return nullptr;
    const auto idx = static_cast<std::size_t>(loc / size);
    return idx < prg.FieldList().size() ? &prg.FieldList()[idx] : nullptr;
}

// Tells whether resolving the operand once is enough: true for types C and s, and for a field
// whose ValueExpTyp is 0. A location that names no field gives false.
bool resolvesAlike(const TFuncOps& fo, std::size_t k) {
    switch (fo.Typ(k)) {
    case 'C':
    case 's': return true;
    case 'F': {
        const core::TFldSpec* f = fieldSpecAt(framePrg(), fo.Loc(k));
        return f && f->ValueExpTyp == 0;
    }
    default: return false;
    }
}

}  // namespace

// When this returns nullopt, the warning has been given and false stored in RecvFld, so the caller
// only has to return.
std::optional<core::TGetFldInfo> alphaOperand(TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    if (!core::isAlphaOperand(info)) {
        wrongOperandType(fo);
        return std::nullopt;
    }
    if (resolvesAlike(fo, k)) return info;
    // For the remaining operand types a second resolution is made, and its result is the one
    // handed back.
    return opFld(fo, k);
}

// Text of up to kInline bytes is copied into the object's own buffer, longer text or text without
// a direct view into own_. Either way view_ refers to storage held by this object, not to the
// field, so a later change to the field does not alter it.
OperandText::OperandText(const core::TGetFldInfo& info, bool trimmed) {
    if (!info.typ) return;
    ValueMode mode = valueMode(framePrg());
    if (!trimmed) mode.StrNoTrim = true;
    if (const auto v = GetStrView(info, mode); v && v->size() <= kInline) {
        // An empty view may carry a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!v->empty()) std::memcpy(inline_, v->data(), v->size());
        view_ = std::string_view(inline_, v->size());
        return;
    }
    own_ = GetStrValue(info, mode);
    view_ = own_;
}

// A missing operand returns a default info with typ 0, which callers test before converting.
core::TGetFldInfo opFld(const TFuncOps& fo, std::size_t k) {
    core::TGetFldInfo info;
    if (opGiven(fo, k)) framePrg().GetFld(fo.Typ(k), fo.Loc(k), info);
    return info;
}

// There is one instance for the whole process, handed out by reference. It keeps the last operand
// opNumFld read until the next such read or clearNumFld.
core::TGetFldInfo& NumFld() {
    static core::TGetFldInfo numFld;
    return numFld;
}

void clearNumFld() { NumFld() = core::TGetFldInfo{}; }

double opNumFld(const TFuncOps& fo, std::size_t k) {
    const core::TGetFldInfo info = opFld(fo, k);
    // Recorded even when the operand is missing, so that no description of an earlier operand
    // lingers.
    NumFld() = info;
    return info.typ ? GetNumValue(info, valueMode(framePrg())) : 0.0;
}

void wrongOperandType(TFuncOps& fo) {
    core::DoWarnErr(core::must_be_alpha);
    SaveLogical(false, fo.RecvFld);
}

// The counterpart of alphaOperand for callers that need only the check; on false the result is
// already stored as well.
bool requireAlphaOperand(TFuncOps& fo, std::size_t k) {
    if (core::isAlphaOperand(opFld(fo, k))) return true;
    wrongOperandType(fo);
    return false;
}

}  // namespace qv::lang
