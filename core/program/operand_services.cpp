#include "core/program/operand_services.h"

#include "core/errors/run_error.h"
#include "core/memory/change_epochs.h"
#include "core/program/prg_data.h"
#include "core/runfile/le_codec.h"
#include "core/shared/field_sizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qv::core {

namespace {

// CalcExprDescribed also ends in this throw, because its inherited body calls CalcExpr.
// CalcExprDecoded keeps the inherited answer false, which sends its caller on to evaluate.
class NoEvaluator final : public ExpressionEvaluator {
public:
    std::int32_t CalcExpr(TPrgData&, std::int32_t) override {
        throw RunError::direct("No expression evaluator is installed");
    }
    std::optional<TSpecLinePtr> RTParseExpr(TPrgData&, std::string_view) override {
        throw RunError::direct("No run-time expression compiler is installed");
    }
};

// Until the value layer installs its reader every read fails loudly: reading a field's raw
// storage instead of converting it gives plausible wrong values (an N truncated, an R read
// by its lowest byte).
class NoValueReader final : public ValueReader {
public:
    std::int32_t GetIntValue(TPrgData&, const TGetFldInfo&) override { fail(); }
    long double GetNumValue(TPrgData&, const TGetFldInfo&) override { fail(); }
    std::string GetStrValue(TPrgData&, const TGetFldInfo&) override { fail(); }
    bool GetBoolValue(TPrgData&, const TGetFldInfo&) override { fail(); }
    std::int32_t GetDateValue(TPrgData&, const TGetFldInfo&) override { fail(); }
    std::int32_t GetTimeValue(TPrgData&, const TGetFldInfo&) override { fail(); }
    void SaveFldValue(TPrgData&, const TGetFldInfo&, const TGetFldInfo&) override { fail(); }
    void SaveLogical(TPrgData&, const TGetFldInfo&, bool) override { fail(); }
    bool ApplyInitValue(TPrgData&, const TFldSpec&, std::int32_t) override { fail(); }

private:
    // Being noreturn lets the overrides with a result end without a return statement.
    [[noreturn]] static void fail() { throw RunError::direct("No value reader is installed (the value layer)"); }
};

NoEvaluator noEvaluator;
NoValueReader noReader;

ValueReader* currentReader = &noReader;

}  // namespace

bool CopyInitConstant(TPrgData& prg, const TFldSpec& spec, std::int32_t constLoc) {
    // The buffer keeps spare room past ConstSize, so the smaller limit keeps unused bytes from
    // passing as a constant.
    const std::int64_t constSize = std::min<std::int64_t>(prg.ConstSize(), prg.constBytes().size());
    const std::int64_t loc = constLoc;
    if (loc < 0 || loc >= constSize) return false;
    const std::uint8_t* c = prg.constBytes().data() + loc;
    std::int64_t dataAt = 1, size = 0;
    switch (static_cast<char>(c[0])) {
    case 'B': case 'L': size = 1; break;
    case 'I': size = 2; break;
    case 'R': size = 4; break;
    default:
        // The four-byte header must fit before its length at offset 2 is read. With loc 10 and an
        // internal size of 3, the value fills bytes 14 to 16, so constSize must be at least 17.
        if (loc + 4 > constSize) return false;
        dataAt = 4;
        size = GetInternalSize(static_cast<char>(c[0]), loadU16(c + 2));
    }
    if (size < 0 || loc + dataAt + size > constSize) return false;
    // A longer constant is cut to the field; a shorter one leaves the field's remaining bytes
    // untouched.
    const std::int64_t n = std::min<std::int64_t>(spec.Isize, size);
    if (n > 0) std::memcpy(addressSpace().bytes(spec.Pos, static_cast<std::size_t>(n)).data(), c + dataAt, static_cast<std::size_t>(n));
    return true;
}

ExpressionEvaluator* detail::installedEvaluator = &noEvaluator;

void setExpressionEvaluator(ExpressionEvaluator* e) {
    detail::installedEvaluator = e ? e : &noEvaluator;
    ++storageEpoch;   // what was decoded for the old evaluator checks again
}
ValueReader& valueReader() { return *currentReader; }
void setValueReader(ValueReader* r) { currentReader = r ? r : &noReader; }
bool valueReaderInstalled() { return currentReader != &noReader; }
bool expressionEvaluatorInstalled() { return detail::installedEvaluator != &noEvaluator; }

}  // namespace qv::core
