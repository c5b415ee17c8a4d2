#pragma once
// What operand resolution needs from the expression and value layers, which sit above this
// library. Each is an interface with a settable process-wide instance; until one is installed
// every call fails loudly, naming what is missing.

#include "core/program/get_fld_info.h"
#include "core/runfile/run_file_layout.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::core {

class TPrgData;

class ExpressionEvaluator {
public:
    virtual ~ExpressionEvaluator() = default;
    // Evaluates the compiled expression at a constant-buffer location; the result is the field
    // byte location of its result field. The stand-in throws RunError (no evaluator).
    virtual std::int32_t CalcExpr(TPrgData& prg, std::int32_t location) = 0;
    // As CalcExpr; when it sets described, info already holds what GetFld('F', result) would
    // give, taken from the store of the result, so the field list need not be read again.
    virtual std::int32_t CalcExprDescribed(TPrgData& prg, std::int32_t location, TGetFldInfo& info,
                                           bool& described) {
        (void)info;
        described = false;
        return CalcExpr(prg, location);
    }
    // Runs the expression from its decoded form when it has one: true with the result's
    // location and descriptor set. A decoded run runs no nested code and leaves the
    // command's operand line (FSpecLine) alone. False when it must be evaluated (nothing
    // has changed then).
    virtual bool CalcExprDecoded(TPrgData& prg, std::int32_t location, std::int32_t& result, TGetFldInfo& info) {
        (void)prg, (void)location, (void)result, (void)info;
        return false;
    }
    // Compiles a macro field's text as one operand; nullopt (or kind 0) when empty or invalid.
    virtual std::optional<TSpecLinePtr> RTParseExpr(TPrgData& prg, std::string_view text) = 0;
};

class ValueReader {
public:
    virtual ~ValueReader() = default;
    // The conversions of the value layer.
    virtual std::int32_t GetIntValue(TPrgData& prg, const TGetFldInfo& info) = 0;
    virtual long double GetNumValue(TPrgData& prg, const TGetFldInfo& info) = 0;
    virtual std::string GetStrValue(TPrgData& prg, const TGetFldInfo& info) = 0;
    virtual bool GetBoolValue(TPrgData& prg, const TGetFldInfo& info) = 0;
    virtual std::int32_t GetDateValue(TPrgData& prg, const TGetFldInfo& info) = 0;
    virtual std::int32_t GetTimeValue(TPrgData& prg, const TGetFldInfo& info) = 0;
    // Stores the value of source into target (computed fields, logical False results).
    virtual void SaveFldValue(TPrgData& prg, const TGetFldInfo& target, const TGetFldInfo& source) = 0;
    virtual void SaveLogical(TPrgData& prg, const TGetFldInfo& target, bool value) = 0;
    // Puts a declared field's initial value, the constant at constLoc, into its storage at
    // spec.Pos (the loader calls it). False when the constant does not lie inside the
    // constant buffer.
    virtual bool ApplyInitValue(TPrgData& prg, const TFldSpec& spec, std::int32_t constLoc) = 0;
};

// The constant's value bytes, min(field internal size, constant size) of them, copied into
// the field unconverted; false when the constant is outside the buffer.
bool CopyInitConstant(TPrgData& prg, const TFldSpec& spec, std::int32_t constLoc);

namespace detail {
extern ExpressionEvaluator* installedEvaluator;
}
// Inline: decoded commands ask on every run whether the evaluator they were made for is in.
inline ExpressionEvaluator& expressionEvaluator() { return *detail::installedEvaluator; }
void setExpressionEvaluator(ExpressionEvaluator* evaluator);   // nullptr: the stand-in
ValueReader& valueReader();
void setValueReader(ValueReader* reader);                     // nullptr: the stand-in
// False while the loud stand-ins answer.
bool valueReaderInstalled();
bool expressionEvaluatorInstalled();

}  // namespace qv::core
