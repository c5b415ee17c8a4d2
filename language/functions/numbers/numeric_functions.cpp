#include "language/functions/numbers/numeric_functions.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "language/expr/decoded_expr.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"
#include "platform/host.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace qv::lang {

namespace {

using core::TGetFldInfo;

// Draws are 0..32766, the range programs were written for.
constexpr std::uint32_t kRandomRange = 32767;

// One generator per program, seeded from the clock and the program's own number.
struct RandomState final : core::ProgramState {
    std::mt19937_64 generator;
    // A default-constructed mt19937_64 starts from a fixed seed, so drawing before this is true
    // would give the same sequence in every run.
    bool seeded = false;
};

void seed(core::TPrgData& prg, RandomState& r) {
    const auto t = platform::host().now().time_since_epoch().count();
    // seed_seq keeps only the low 32 bits of each value, so the upper half of the clock count is
    // passed as a value of its own.
    std::seed_seq seq{static_cast<std::uint64_t>(t), static_cast<std::uint64_t>(t) >> 32,
                      static_cast<std::uint64_t>(prg.ProgramIDNum()), reinterpret_cast<std::uintptr_t>(&prg)};
    r.generator.seed(seq);
    r.seeded = true;
}

// Seeds on the program's first draw unless reseedRandom has done so already. The largest draw,
// 32766, fits the 16-bit result.
std::uint16_t draw() {
    core::TPrgData& prg = framePrg();
    RandomState& r = prg.state<RandomState>();
    if (!r.seeded) seed(prg, r);
    return static_cast<std::uint16_t>(std::uniform_int_distribution<std::uint32_t>(0, kRandomRange - 1)(r.generator));
}

// The process's numbers RNDMNODUPE has handed out since the range was last spent.
struct NoDupeList {
    std::bitset<kRandomRange> used;
    // Equals the number of bits set in used, so a spent range is noticed without scanning the
    // bits.
    std::uint32_t count = 0;
};
NoDupeList& noDupeList() {
    static NoDupeList list;
    return list;
}

// A result outside the function's domain: 0, and the program is told which function.
void domainError(TFuncOps& fo, std::string_view name) {
    core::DoWarnErrDirect("The function " + std::string(name) + " has no result for this value; the result is 0.");
    // SaveNum still uses NumFld here, so callers read operand 1 with opNumFld before reporting.
    SaveNum(fo.RecvFld, 0.0);
}

// f of operand 1 with operand 1's display size and decimals; results that are not finite
// numbers are domain errors.
template <double (*F)(double), bool (*InDomain)(double)>
void unary(TFuncOps& fo, std::string_view name) {
    const double x = opNumFld(fo, 1);
    // A NaN operand ends here too, since each InDomain test is false for it.
    if (!InDomain(x)) return domainError(fo, name);
    const double y = F(x);
    // Catches results that overflow although the operand was in the domain: EXP of 1000 is
    // infinite, so it warns and gives 0.
    if (!std::isfinite(y)) return domainError(fo, name);
    SaveNum(fo.RecvFld, y);
}

bool any(double x) { return std::isfinite(x); }
bool nonNegative(double x) { return x >= 0; }
bool positive(double x) { return x > 0; }
bool unitRange(double x) { return x >= -1 && x <= 1; }
bool cosNotZero(double x) { return std::isfinite(x) && std::cos(x) != 0; }

double dsqrt(double x) { return std::sqrt(x); }
double dlog(double x) { return std::log(x); }
double dlog10(double x) { return std::log10(x); }
double dexp(double x) { return std::exp(x); }
double dacos(double x) { return std::acos(x); }
double dasin(double x) { return std::asin(x); }
double datan(double x) { return std::atan(x); }
double dcos(double x) { return std::cos(x); }
double dsin(double x) { return std::sin(x); }
// Divides by the cosine, so it relies on cosNotZero having been checked first.
double dtan(double x) { return std::sin(x) / std::cos(x); }
double dabs(double x) { return std::fabs(x); }
// trunc cuts toward zero, so only positive fractions need the step up: 2.3 gives 2, then 3, while
// -2.3 gives -2 at once. dfloor mirrors this, taking -2.3 to -3.
double dceil(double x) { const double i = std::trunc(x); return x > i ? i + 1 : i; }
double dfloor(double x) { const double i = std::trunc(x); return x < i ? i - 1 : i; }

// The table holds plain handlers without a name argument, so each function gets a small wrapper
// that passes its name for the warning.
#define QV_UNARY(fn, F, D, NAME) \
    void fn(TFuncOps& fo) { unary<F, D>(fo, NAME); }
QV_UNARY(rf_sqrt, dsqrt, nonNegative, "SQRT")
QV_UNARY(rf_log, dlog, positive, "LOG")
QV_UNARY(rf_log10, dlog10, positive, "LOG10")
QV_UNARY(rf_exp, dexp, any, "EXP")
QV_UNARY(rf_acos, dacos, unitRange, "ACOS")
QV_UNARY(rf_asin, dasin, unitRange, "ASIN")
QV_UNARY(rf_atan, datan, any, "ATAN")
QV_UNARY(rf_cos, dcos, any, "COS")
QV_UNARY(rf_sin, dsin, any, "SIN")
QV_UNARY(rf_tan, dtan, cosNotZero, "TAN")
QV_UNARY(rf_abs, dabs, any, "ABS")
QV_UNARY(rf_ceiling, dceil, any, "CEIL")
QV_UNARY(rf_floor, dfloor, any, "FLOOR")
#undef QV_UNARY

// VAL and CFLT: a text converts as the value layer converts texts to numbers.
void rf_val(TFuncOps& fo) { SaveNum(fo.RecvFld, opNumFld(fo, 1)); }

void rf_INT(TFuncOps& fo) {
    const double x = opNumFld(fo, 1);
    // Must follow opNumFld, which sets NumFld anew; the result then shows no decimals.
    NumFld().dec = 0;
    SaveNum(fo.RecvFld, std::isfinite(x) ? std::trunc(x) : 0.0);
}

void rf_atan2(TFuncOps& fo) {
    const double y = opNumFld(fo, 1);
    // Read with opNum, so the result keeps the display size and decimals of operand 1.
    const double x = opNum(fo, 2);
    const double r = std::atan2(y, x);
    if (!std::isfinite(r)) return domainError(fo, "ATAN2");
    SaveNum(fo.RecvFld, r);
}

void rf_pi(TFuncOps& fo) {
    clearNumFld();
    SaveNum(fo.RecvFld, std::numbers::pi);
}

void rf_SIGN(TFuncOps& fo) {
    const double x = opNumFld(fo, 1);
    SaveNum(fo.RecvFld, x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0);
}

void rf_ROUND(TFuncOps& fo) {
    const TGetFldInfo x = opFld(fo, 1);
    // Accepts a numeric operand or an xBase field of numeric type; other types get a warning and
    // 0, with NumFld cleared because no number was read.
    if (x.typ != 'N' && !(x.typ == 'C' && x.CBFldType == 'N')) {
        core::DoWarnErr(core::must_be_fltpt);
        clearNumFld();
        return SaveNum(fo.RecvFld, 0.0);
    }
    const double v = opNumFld(fo, 1);
    // Out-of-range counts are pulled in: -3 rounds to 0 decimals, 20 to 15.
    const int dec = std::clamp(opInt(fo, 2), 0, 15);
    // Rounded as its text rounds: what a program prints is what it computes with.
    const std::string text = formatFixed(v, 30, dec);
    double r = 0;
    // from_chars skips no leading blanks and accepts no plus sign; a text it cannot read gives 0.
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), r);
    SaveNum(fo.RecvFld, ec == std::errc() && std::isfinite(r) ? r : 0.0);
}

// Truncated toward zero into the 64-bit range.
std::int64_t truncated(double v) {
    if (!std::isfinite(v)) return 0;
    // Just below 2^63 (about 9.223e18), so the cast cannot overflow.
    constexpr double kLimit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), -kLimit, kLimit));
}

void rf_mod(TFuncOps& fo) {
    const std::int64_t a = truncated(opNum(fo, 1));
    const std::int64_t b = truncated(opNum(fo, 2));
    // The divisor is tested after truncation, so 0.5 counts as 0 as well.
    if (b == 0) {
        core::DoWarnErrDirect("The function MOD has no result for a divisor of 0; the result is 0.");
        return SaveInt(0, fo.RecvFld);
    }
    const std::int64_t r = b == -1 ? 0 : a % b;  // the remainder takes a's sign
    // Only the low 16 bits are kept: -7 MOD 3 leaves -1, stored as 65535, and a remainder of 70000
    // becomes 4464.
    SaveInt(static_cast<std::uint16_t>(static_cast<std::uint64_t>(r) & 0xFFFF), fo.RecvFld);
}

void rf_iif(TFuncOps& fo) {
    // A condition that was not passed reads as false and selects operand 3. If the selected
    // operand is missing, the result is logical false.
    const std::size_t k = opBool(fo, 1) ? 2 : 3;
    if (!opGiven(fo, k)) return SaveLogical(false, fo.RecvFld);
    SaveOperandValue(opFld(fo, k), fo.RecvFld);
}

template <bool Max>
void maxOrMin(TFuncOps& fo) {
    const TGetFldInfo a = opFld(fo, 1);
    const TGetFldInfo b = opFld(fo, 2);
    const ValueMode m = valueMode(framePrg());
    const double va = a.typ ? GetNumValue(a, m) : 0.0;
    const double vb = b.typ ? GetNumValue(b, m) : 0.0;
    // Equal values choose operand 1 in both MAX and MIN. A missing operand competes as 0 and can
    // win: MAX of -5 and nothing picks the missing one, which gives logical false below.
    const bool takeA = Max ? va >= vb : !(va > vb);
    const TGetFldInfo& chosen = takeA ? a : b;
    if (!chosen.typ) return SaveLogical(false, fo.RecvFld);
    // The comparison is numeric, but the chosen operand is stored in its own type and sizes.
    SaveOperandValue(chosen, fo.RecvFld);
}

void rf_transform(TFuncOps& fo) { SaveInt(0, fo.RecvFld); }

void rf_random(TFuncOps& fo) { SaveInt(draw(), fo.RecvFld); }

void rf_rndmnodupe(TFuncOps& fo) {
    NoDupeList& list = noDupeList();
    // Starting over once all 32767 numbers are used guarantees a free one, without which the loop
    // below would never end.
    if (list.count >= kRandomRange) {
        list.used.reset();
        list.count = 0;
    }
    // Redraws until the number is unused. This slows as the range fills: the last free number
    // takes about 32767 draws on average.
    std::uint16_t n = draw();
    while (list.used.test(n)) n = draw();
    list.used.set(n);
    ++list.count;
    SaveInt(n, fo.RecvFld);
}

// The casts here and in rf_cvtbyte keep the low bits without a warning: 70000 becomes the integer
// 4464, and 300 the byte 44.
void rf_cvtint(TFuncOps& fo) { SaveInt(static_cast<std::uint16_t>(opInt(fo, 1)), fo.RecvFld); }
void rf_cvtbyte(TFuncOps& fo) { SaveByte(static_cast<std::uint8_t>(opInt(fo, 1)), fo.RecvFld); }
void rf_cvtrec(TFuncOps& fo) { SaveRec(opInt(fo, 1), fo.RecvFld); }

}  // namespace

void registerNumericFunctions(core::Dispatch& tables) {
    tables.registerFunction(7, rf_sqrt);
    tables.registerFunction(36, rf_iif);
    tables.registerFunction(40, maxOrMin<true>);
    tables.registerFunction(41, maxOrMin<false>);
    tables.registerFunction(42, rf_transform);
    tables.registerFunction(43, rf_val);
    tables.registerFunction(45, rf_random);
    tables.registerFunction(56, rf_val);
    tables.registerFunction(57, rf_cvtint);
    tables.registerFunction(58, rf_cvtbyte);
    tables.registerFunction(59, rf_cvtrec);
    tables.registerFunction(74, rf_log);
    tables.registerFunction(75, rf_log10);
    tables.registerFunction(86, rf_exp);
    tables.registerFunction(kModNumber, rf_mod);
    // Decoded expressions get RememberInt along with the handler, so a MOD result they have stored
    // already can still be recorded for RETVAL.
    setDecodedModulo(rf_mod, RememberInt);
    tables.registerFunction(104, rf_pi);
    tables.registerFunction(105, rf_acos);
    tables.registerFunction(106, rf_asin);
    tables.registerFunction(107, rf_atan);
    tables.registerFunction(108, rf_cos);
    tables.registerFunction(109, rf_sin);
    tables.registerFunction(110, rf_tan);
    tables.registerFunction(111, rf_atan2);
    tables.registerFunction(112, rf_abs);
    tables.registerFunction(113, rf_ceiling);
    tables.registerFunction(114, rf_floor);
    tables.registerFunction(122, rf_INT);
    tables.registerFunction(127, rf_ROUND);
    tables.registerFunction(128, rf_SIGN);
    tables.registerFunction(283, rf_rndmnodupe);
}

// Also marks the generator as seeded, so the next draw continues from this seed. The list of
// RNDMNODUPE is not touched.
void reseedRandom(core::TPrgData& prg) { seed(prg, prg.state<RandomState>()); }

// Clears the bits and the count together, for all programs of the process.
void resetNoDupeList() { noDupeList() = NoDupeList{}; }

}  // namespace qv::lang
