#include "core/program/operand_services.h"

#include "core/errors/run_error.h"
#include "core/program/prg_data.h"
#include "core/runfile/le_codec.h"
#include "core/shared/field_sizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qv::core {

namespace {

class NoEvaluator final : public ExpressionEvaluator {
public:
    std::int32_t CalcExpr(TPrgData&, std::int32_t) override {
        throw RunError::direct("No expression evaluator is installed");
    }
    std::optional<TSpecLinePtr> RTParseExpr(TPrgData&, std::string_view) override { return std::nullopt; }
};

// Reads the storage types directly; the value layer replaces it with the full conversions.
class BasicValueReader final : public ValueReader {
public:
    std::int32_t GetIntValue(TPrgData&, const TGetFldInfo& i) override {
        switch (i.typ) {
        case 'B': case 'L': return *bytes(i, 1);
        case 'I': return loadU16(bytes(i, 2));
        case 'R': case 'D': case 'T': return loadI32(bytes(i, 4));
        case 'N': {
            double d;
            std::memcpy(&d, bytes(i, 8), 8);
            return std::isfinite(d) && std::fabs(d) < 2147483648.0 ? static_cast<std::int32_t>(d) : 0;
        }
        case 'A': {
            const std::string s(reinterpret_cast<const char*>(bytes(i, static_cast<std::size_t>(i.isize))),
                                static_cast<std::size_t>(i.isize));
            return static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10));
        }
        default: return 0;
        }
    }
    long double GetNumValue(TPrgData& p, const TGetFldInfo& i) override {
        if (i.typ == 'N') {
            double d;
            std::memcpy(&d, bytes(i, 8), 8);
            return d;
        }
        return GetIntValue(p, i);
    }
    std::string GetStrValue(TPrgData& p, const TGetFldInfo& i) override {
        if (i.typ == 'A')
            return std::string(reinterpret_cast<const char*>(bytes(i, static_cast<std::size_t>(i.isize))),
                               static_cast<std::size_t>(i.isize));
        return std::to_string(GetIntValue(p, i));
    }
    bool GetBoolValue(TPrgData& p, const TGetFldInfo& i) override { return GetIntValue(p, i) != 0; }
    std::int32_t GetDateValue(TPrgData& p, const TGetFldInfo& i) override { return GetIntValue(p, i); }
    std::int32_t GetTimeValue(TPrgData& p, const TGetFldInfo& i) override { return GetIntValue(p, i); }
    void SaveFldValue(TPrgData& p, const TGetFldInfo& target, const TGetFldInfo& source) override {
        if (target.typ == 'C' || target.isize <= 0) return;
        std::uint8_t* t = addressSpace().bytes(target.loc, static_cast<std::size_t>(target.isize)).data();
        if (target.typ == source.typ) {
            const std::size_t n = static_cast<std::size_t>(std::min(target.isize, source.isize));
            std::memmove(t, bytes(source, n), n);
            if (target.typ == 'A') std::memset(t + n, ' ', static_cast<std::size_t>(target.isize) - n);
            return;
        }
        const std::int32_t v = GetIntValue(p, source);
        switch (target.typ) {
        case 'B': case 'L': *t = static_cast<std::uint8_t>(v); break;
        case 'I': storeU16(t, static_cast<std::uint16_t>(v)); break;
        case 'R': case 'D': case 'T': storeI32(t, v); break;
        case 'N': { const double d = v; std::memcpy(t, &d, 8); break; }
        default: break;
        }
    }
    void SaveLogical(TPrgData&, const TGetFldInfo& target, bool value) override {
        if (target.typ == 'L') *addressSpace().bytes(target.loc, 1).data() = value ? 255 : 0;
    }

private:
    static const std::uint8_t* bytes(const TGetFldInfo& i, std::size_t n) {
        return addressSpace().bytes(i.loc, n).data();
    }
    bool ApplyInitValue(TPrgData& prg, const TFldSpec& spec, std::int32_t constLoc) override {
        return CopyInitConstant(prg, spec, constLoc);
    }
};

NoEvaluator noEvaluator;
BasicValueReader basicReader;

ExpressionEvaluator* currentEvaluator = &noEvaluator;
ValueReader* currentReader = &basicReader;

}  // namespace

bool CopyInitConstant(TPrgData& prg, const TFldSpec& spec, std::int32_t constLoc) {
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
        if (loc + 4 > constSize) return false;
        dataAt = 4;
        size = GetInternalSize(static_cast<char>(c[0]), loadU16(c + 2));
    }
    if (size < 0 || loc + dataAt + size > constSize) return false;
    const std::int64_t n = std::min<std::int64_t>(spec.Isize, size);
    if (n > 0) std::memcpy(addressSpace().bytes(spec.Pos, static_cast<std::size_t>(n)).data(), c + dataAt, static_cast<std::size_t>(n));
    return true;
}

ExpressionEvaluator& expressionEvaluator() { return *currentEvaluator; }
void setExpressionEvaluator(ExpressionEvaluator* e) { currentEvaluator = e ? e : &noEvaluator; }
ValueReader& valueReader() { return *currentReader; }
void setValueReader(ValueReader* r) { currentReader = r ? r : &basicReader; }

}  // namespace qv::core
