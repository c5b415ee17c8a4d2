/*
 * Passes arguments into the parameter fields of user-defined functions and commands. Both routes
 * end in MoveUDForUDCFlds, which pairs two packed lists of operand references by position. A
 * function's arguments come from the bytes of the expression being evaluated, a command's from the
 * list that UdFieldsTyp and UdFieldsLoc name, so these must be set before r_udc runs. While
 * TLLCall is set, the values come from TLLFldInfoArray instead. The rest registers the handlers
 * and installs the evaluator through which core code reaches the expression routines.
 */
#include "core/interpreter/decoded_commands.h"
#include "core/interpreter/udf_buffer.h"
#include "core/memory/address_space.h"
#include "core/program/operand_services.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/shared/field_sizes.h"
#include "language/expr/calc_expr.h"
#include "language/expr/decoded_expr.h"
#include "language/expr/expr_code.h"
#include "language/values/program_values.h"

#include <algorithm>
#include <cstring>

namespace qv::lang {

using core::TGetFldInfo;
using core::TPrgData;

// Operand holding the argument list for r_udc. Type 0 means there is no list, and then nothing is
// moved.
char UdFieldsTyp = 0;
std::int32_t UdFieldsLoc = 0;

namespace {

// FUNC, CMD: the parameter list operand.
constexpr std::int32_t kParamListOffset = 4;

// The bytes of a list of operand references held in a constant, and how many it holds.
std::span<const std::uint8_t> referenceList(TPrgData& prg, char typ, std::int32_t loc, std::size_t& count) {
    count = 0;
    if (typ == 0) return {};
    // The usual list, a text constant, read in place; anything else as resolving it reads it.
    if (typ == 'C') {
        const auto consts = prg.constBytes();
        const auto at = static_cast<std::size_t>(loc);
        // The test for at least 4 bytes comes first because the subtraction is unsigned and would
        // wrap on a smaller block. Four header bytes precede the data: the type at 0 and the
        // length word at 2.
        if (loc >= 0 && consts.size() >= 4 && at <= consts.size() - 4 && consts[at] == 'A') {
            const std::int32_t isize = core::GetInternalSize('A', core::loadU16(consts.data() + at + 2));
            if (isize >= 0 && static_cast<std::size_t>(isize) <= consts.size() - at - 4) {
                if (isize <= 1) return {};
                // One byte of the internal size does not belong to the list, and the division
                // drops an incomplete last reference. With 5-byte references, a size of 13 gives
                // (13 - 1) / 5 = 2.
                count = static_cast<std::size_t>(isize - 1) / kOperandRefSize;
                if (count == 0) return {};
                return consts.subspan(at + 4, count * kOperandRefSize);
            }
        }
    }
    // Text constants that failed a check above also arrive here, so GetFld decides what becomes of
    // them.
    TGetFldInfo list;
    prg.GetFld(typ, loc, list);
    if (list.typ == 0 || list.isize <= 1) return {};
    count = static_cast<std::size_t>(list.isize - 1) / kOperandRefSize;
    if (count == 0) return {};
    return core::addressSpace().bytes(list.loc, count * kOperandRefSize);
}

// There is no range check: i must stay below the count that referenceList gave.
OperandRef refAt(std::span<const std::uint8_t> list, std::size_t i) {
    return expr_codec::loadOperand(list.data() + i * kOperandRefSize);
}

RTParseExprHook parseHook = nullptr;

class CalcExprEvaluator final : public core::ExpressionEvaluator {
public:
    std::int32_t CalcExpr(TPrgData& prg, std::int32_t location) override { return lang::CalcExpr(prg, location); }
    std::int32_t CalcExprDescribed(TPrgData& prg, std::int32_t location, core::TGetFldInfo& info,
                                   bool& described) override {
        return lang::CalcExpr(prg, location, &info, &described);
    }
    bool CalcExprDecoded(TPrgData& prg, std::int32_t location, std::int32_t& result,
                         core::TGetFldInfo& info) override {
        return runDecodedExpr(prg, location, result, info, true);
    }
    std::optional<core::TSpecLinePtr> RTParseExpr(TPrgData& prg, std::string_view text) override {
        return parseHook ? parseHook(prg, text) : std::nullopt;
    }
};

// Core keeps a pointer to this object, so it needs static lifetime. It holds no state of its own.
CalcExprEvaluator evaluator;

// A long field into a long parameter, both plain fields of their own: the four bytes copied,
// as resolving both and storing does (the parameter resolved last). False for any other pair.
bool moveLong(TPrgData& prg, OperandRef arg, OperandRef param) {
    // plainField has to pass before fieldIndex is used as a subscript below.
    if (arg.typ != 'F' || param.typ != 'F' || !core::plainField(prg, arg.loc) || !core::plainField(prg, param.loc))
        return false;
    const auto& list = prg.FieldList();
    const core::TFldSpec& a = list[static_cast<std::size_t>(prg.fieldIndex(arg.loc))];
    const core::TFldSpec& p = list[static_cast<std::size_t>(prg.fieldIndex(param.loc))];
    const auto plainLong = [](const core::TFldSpec& f) {
        return f.Typ == 'R' && f.Isize == 4 && f.ArrayNum == 0 && !f.DBFField && !f.FileFld;
    };
    if (!plainLong(a) || !plainLong(p)) return false;
    core::AddressSpace& space = core::addressSpace();
    // Both ranges are checked before the raw copy. If either fails, the caller falls back to
    // GetFld and SaveFldValue.
    if (!space.valid(a.Pos, 4) || !space.valid(p.Pos, 4)) return false;
    std::memmove(space.at(p.Pos), space.at(a.Pos), 4);
    prg.LastFldLoc = param.loc;
    return true;
}

}  // namespace

// Stores pair by pair in list order and ignores a surplus on either side: 3 arguments and 2
// parameters move 2 values. Each store happens before the next argument is resolved, so the order
// of the pairs matters when an argument names an earlier parameter.
void MoveUDForUDCFlds(TPrgData& prg, std::span<const std::uint8_t> args, std::size_t argCount,
                      std::span<const std::uint8_t> params, std::size_t paramCount) {
    const bool tll = prg.TLLCall;
    const std::size_t n = std::min(argCount, paramCount);
    for (std::size_t i = 0; i < n; ++i) {
        const OperandRef param = refAt(params, i);
        if (tll) {
            // The count passed in does not come from the array's own size, so each index is
            // checked here. args is not read on this path and may be empty.
            if (i >= prg.TLLFldInfoArray.size()) break;
            SaveFldValue(prg, param.typ, param.loc, prg.TLLFldInfoArray[i]);
            continue;
        }
        const OperandRef arg = refAt(args, i);
        if (arg == param || moveLong(prg, arg, param)) continue;
        TGetFldInfo value;
        prg.GetFld(arg.typ, arg.loc, value);
        SaveFldValue(prg, param.typ, param.loc, value);
    }
}

namespace {

// FUNC: the caller's arguments into the parameters of the list held in the constant at loc.
void moveArguments(TPrgData& prg, char listTyp, std::int32_t listLoc) {
    std::size_t paramCount = 0;
    const auto params = referenceList(prg, listTyp, listLoc, paramCount);
    if (paramCount == 0) return;
    if (prg.TLLCall) {
        MoveUDForUDCFlds(prg, {}, static_cast<std::size_t>(std::max(prg.TLLFldNum, 0)), params, paramCount);
        return;
    }
    const core::TUDFBuffer* call = core::callState(prg).UDFLink.get();
    if (!call || call->ExprHldr2.empty() || call->udfStepPos >= call->ExprHldr2.size()) return;
    // The byte at the call's step holds the argument count as a distance from the start code. With
    // a start of 200, a byte of 203 means 3 references, beginning kUdfArgsOffset bytes after it;
    // 200 or less means none.
    const std::uint8_t start = udfStart(prg.UDFStart20());
    const std::uint8_t b = call->ExprHldr2[call->udfStepPos];
    if (b <= start) return;
    const std::size_t argCount = b - start;
    const std::size_t from = call->udfStepPos + kUdfArgsOffset;
    // A list that runs past the expression bytes moves nothing, not even its complete references.
    if (call->ExprHldr2.size() < from + argCount * kOperandRefSize) return;
    MoveUDForUDCFlds(prg, call->ExprHldr2.subspan(from, argCount * kOperandRefSize), argCount, params, paramCount);
}

// Every call of a function runs its FUNC: decoded, it needs no spec line.
bool udfDecoded(TPrgData& prg, core::DecodedCommand& d) {
    moveArguments(prg, d.ops[0].Typ, d.ops[0].Loc);
    return true;
}

core::DecodedHandler decode_udf(TPrgData& prg, core::DecodedCommand& d) {
    // Only the operand's type and location are kept. The list behind them is read again at each
    // call.
    d.ops[0].Typ = static_cast<char>(prg.GetSLTyp(kParamListOffset));
    d.ops[0].Loc = prg.GetSLLoc(kParamListOffset + 1);
    return udfDecoded;
}

}  // namespace

void r_udf() {
    TPrgData* prg = core::PrgData;
    if (!prg) return;
    moveArguments(*prg, static_cast<char>(prg->GetSLTyp(kParamListOffset)), prg->GetSLLoc(kParamListOffset + 1));
}

void r_udc() {
    TPrgData* prg = core::PrgData;
    if (!prg) return;
    std::size_t argCount = 0, paramCount = 0;
    const auto args = referenceList(*prg, UdFieldsTyp, UdFieldsLoc, argCount);
    const auto params = referenceList(*prg, static_cast<char>(prg->GetSLTyp(kParamListOffset)),
                                      prg->GetSLLoc(kParamListOffset + 1), paramCount);
    // Needs a non-empty argument list even while TLLCall is set, though the values then come from
    // the array.
    if (argCount > 0 && paramCount > 0) MoveUDForUDCFlds(*prg, args, argCount, params, paramCount);
}

void registerExprCommands(core::Dispatch& tables) {
    tables.registerCommand(73, r_udf);
    tables.registerDecoder(73, decode_udf);
    tables.registerCommand(74, r_udc);
}

void installExpressionEvaluator() {
    core::setExpressionEvaluator(&evaluator);
    core::setConditionRunner(runDecodedCondition, &evaluator);
}
void setRTParseExprHook(RTParseExprHook hook) { parseHook = hook; }

}  // namespace qv::lang
