/*
 * Runs compiled expression code one step at a time: operators, built-in functions, user functions
 * and array elements, each leaving its value in a target field that later steps can read as an
 * operand. The entry functions find the code in the constant buffer and clamp its length, then
 * Evaluator::run() decodes each step and hands it to the matching method. Results pass through
 * storeBytes() or SaveFldValue(), and the location of the last target is the answer. The code may
 * move while a step runs, so run() finds it again before each one, and a user function call
 * switches to a private copy.
 */
#include "language/expr/calc_expr.h"

#include "core/errors/message_numbers.h"
#include "core/errors/run_error.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/interpreter/udf_buffer.h"
#include "core/memory/byte_copy.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/services/screen_services.h"
#include "language/expr/decoded_expr.h"
#include "language/expr/expr_code.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"
#include "platform/host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace qv::lang {

using core::TGetFldInfo;
using core::TPrgData;

namespace {

// Does not return, so callers can use a decoder's result directly after their check.
[[noreturn]] void malformed(std::size_t pos, const char* what) {
    throw core::RunError::direct("Damaged expression code at byte " + std::to_string(pos) + ": " + what);
}

// One operand after normalising by its type. Not zeroed when made: read() sets every
// member, and the one operand an operator does not read is never looked at.
struct Value {
    Value() {}
    char t;              // 'N', 'R', 'L', 'P', or the operand's own type (A and the rest)
    char orig;           // the stored type (xBase: its dictionary type)
    // Of the members n, i, l and p, the one that matches t holds the value; read() resets the
    // others.
    double n;
    std::int32_t i;
    bool l;
    core::TPPtr p;
    TGetFldInfo info;
};

// A stored pointer takes 14 bytes: address in 0-3, type in 4, decimals in 5, then two 4-byte sizes
// at 6 and 10. storePtr() writes the same layout, so the two must change together.
core::TPPtr loadPtr(const TGetFldInfo& info) {
    const std::uint8_t* b = core::addressSpace().bytes(info.loc, 14).data();
    core::TPPtr p;
    p.Loc = core::loadU32(b);
    p.Typ = static_cast<char>(b[4]);
    p.Dec = b[5];
    p.Isize = core::loadI32(b + 6);
    p.Dsize = core::loadI32(b + 10);
    return p;
}

void storePtr(std::uint8_t* b, const core::TPPtr& p) {
    core::storeU32(b, p.Loc);
    b[4] = static_cast<std::uint8_t>(p.Typ);
    b[5] = p.Dec;
    core::storeI32(b + 6, p.Isize);
    core::storeI32(b + 10, p.Dsize);
}

// Holds the state of one evaluation. The code is either a view the caller keeps alive or a range
// of the constant buffer; inPlace_ tells which, and ownCode() turns the second kind into a private
// copy.
class Evaluator {
public:
    Evaluator(TPrgData& prg, std::span<const std::uint8_t> code)
        : prg_(prg), code_(code), mode_(valueMode(prg)), udfStart_(udfStart(prg.UDFStart20())),
          oldStyle_(prg.FOldRunPrgStyle) {}
    // Code read in place in the constant buffer at offset constOffset. The buffer may grow
    // (and move) while operands resolve or functions run, so the code is found again before
    // every step, and copied once a user function is to see it.
    Evaluator(TPrgData& prg, std::size_t constOffset, std::size_t length)
        : Evaluator(prg, std::span<const std::uint8_t>{}) {
        // The delegated constructor started with an empty span, so the offset, the flag and the
        // real view are set here together; refindCode() depends on all three.
        constOffset_ = constOffset;
        inPlace_ = true;
        code_ = {prg.constBytes().data() + constOffset, length};
    }

    // From the step at byte `from` of the code (the decoded run did the steps before it).
    std::int32_t run(std::size_t from = 0);
    // After run(): the result's descriptor when the last step stored into a temporary.
    bool describeResult(std::int32_t result, TGetFldInfo& info) const;
    // The user-function step at pos of the code, as run() makes it.
    bool callUser(const UdfCallStep& s, std::size_t pos) { return udfCall(s, pos); }

private:
    // The operand an operator has no use for: its scalars only.
    static void blank(Value& v) {
        v.t = v.orig = 0;
        v.n = 0;
        v.i = 0;
        v.l = false;
        v.p = core::TPPtr{};
        v.info.typ = 0;
    }
    // Resolves an operand and reduces it to a working kind in t, while orig keeps the finer type.
    // For a 'C' operand the type is that of its dictionary field, and the value is then fetched by
    // the value layer rather than from memory.
    void read(char typ, std::int32_t loc, Value& v) {
        prg_.GetFld(typ, loc, v.info);
        const char eff = v.info.typ == 'C' ? v.info.CBFldType : v.info.typ;
        v.orig = eff;
        v.n = 0;
        v.i = 0;
        v.l = false;
        v.p = core::TPPtr{};
        // Stored numbers, longs and logicals are read here directly (checked), as the
        // value layer reads them; every other type goes through it.
        switch (eff) {
        case 'N':
            v.t = 'N';
            if (v.info.typ == 'N') std::memcpy(&v.n, core::addressSpace().bytes(v.info.loc, 8).data(), 8);
            else v.n = GetNumValue(v.info, mode_);
            break;
        case 'R':
            v.t = 'R';
            v.i = v.info.typ == 'R' ? core::loadI32(core::addressSpace().bytes(v.info.loc, 4).data())
                                    : GetIntValue(v.info, mode_);
            break;
        // These types all work as integers, but orig still tells them apart: pointer arithmetic
        // accepts 'B' and 'I' and refuses 'D' and 'T'.
        case 'B': case 'D': case 'I': case 'T':
            v.t = 'R';
            v.i = GetIntValue(v.info, mode_);
            break;
        case 'L':
            v.t = 'L';
            v.l = v.info.typ == 'L' ? core::addressSpace().bytes(v.info.loc, 1)[0] != 0
                                    : GetBoolValue(v.info, mode_) != 0;
            break;
        case 'P':
            v.t = 'P';
            if (v.info.typ == 'P') v.p = loadPtr(v.info);
            break;
        default: v.t = eff; break;
        }
    }

    // The number reading of an operand already read as an integer: the same value for stored
    // longs, bytes and dates, so it is not read again.
    double numberOf(const Value& v) const {
        // The shortcut needs info.typ to equal orig, so a dictionary field of type 'C' still goes
        // through GetNumValue(), as do types 'I' and 'T'.
        if (v.info.typ == v.orig && (v.orig == 'R' || v.orig == 'B' || v.orig == 'D')) return v.i;
        return GetNumValue(v.info, mode_);
    }

    // An operand's text as comparisons see it: right-trimmed. Alpha fields are not copied.
    std::string_view comparableText(const Value& v, std::string& own) const {
        // The view returned points into the address space for alpha fields and into own for the
        // rest, so own must outlive it and the field must not be changed while the view is in use.
        if (v.info.typ == 'A') {
            if (v.info.dsize <= 0) return {};
            const auto n = static_cast<std::size_t>(v.info.dsize);
            return trimRight({reinterpret_cast<const char*>(core::addressSpace().bytes(v.info.loc, n).data()), n});
        }
        own = v.info.typ == 0 ? std::string() : GetStrValue(v.info, mode_);
        return trimRight(own);
    }

    // The text of an operand: alpha as stored, others in their display form.
    std::string fullText(const Value& v) const {
        if (v.info.typ == 0) return {};
        return GetStrValueNoTrim(v.info, mode_);
    }

    void operatorStep(const TCalcExpr& s);
    void builtinCall(const BuiltinCallStep& s);
    bool udfCall(const UdfCallStep& s, std::size_t pos);
    bool arrayStep(const ArrayStep& s);

    void storeBytes(std::int32_t targetLoc, char typ, const void* bytes, std::int32_t isize, std::int32_t dsize,
                    std::uint8_t dec);
    void storeLogical(std::int32_t targetLoc, bool value) {
        const std::uint8_t b = value ? 1 : 0;
        storeBytes(targetLoc, 'L', &b, 1, 3, 0);
    }
    // A computed number gets a display size of 15 with 4 decimals unless the caller passes the
    // shape of the source field.
    void storeNumber(std::int32_t targetLoc, double v, std::int32_t dsize = 15, std::uint8_t dec = 4) {
        storeBytes(targetLoc, 'N', &v, 8, dsize, dec);
    }
    void storeInt(std::int32_t targetLoc, std::int32_t v) {
        std::uint8_t b[4];
        core::storeI32(b, v);
        storeBytes(targetLoc, 'R', b, 4, 12, 0);
    }
    void storeText(std::int32_t targetLoc, const std::string& text) {
        const auto n = static_cast<std::int32_t>(text.size());
        storeBytes(targetLoc, 'A', text.data(), n, n, 0);
    }

    // Finds in-place code again (the constants may have moved); they never shrink while a
    // program runs, but a damaged state must still not read outside them.
    void refindCode(std::size_t pos) {
        if (!inPlace_) return;
        const auto consts = prg_.constBytes();
        // The offset is compared before it is subtracted; with unsigned sizes the subtraction
        // alone would wrap round to a huge value if the buffer were shorter than the offset.
        if (consts.size() < constOffset_ || consts.size() - constOffset_ < code_.size())
            malformed(pos, "expression constant no longer present");
        code_ = {consts.data() + constOffset_, code_.size()};
    }
    // From here on the code is a private copy (a user function keeps a view of it).
    void ownCode() {
        if (!inPlace_) return;
        // The copy fits because CalcExpr() and CalcExprFrom() clamp the length to ExprBuffSize
        // before they build an in-place evaluator.
        std::memcpy(own_, code_.data(), code_.size());
        code_ = {own_, code_.size()};
        // Clearing the flag stops refindCode() from pointing code_ back at the constant buffer.
        inPlace_ = false;
    }

    TPrgData& prg_;
    std::span<const std::uint8_t> code_;
    bool inPlace_ = false;
    std::size_t constOffset_ = 0;
    std::uint8_t own_[ExprBuffSize];
    ValueMode mode_;
    // Marks which step bytes are user function calls; it goes to classifyStep() and
    // decodeUdfCall() so that both read a byte the same way.
    std::uint8_t udfStart_;
    bool oldStyle_;
    // What the latest store into a temporary wrote; stepCount_ tells whether it was the last
    // step (a later step of any kind may have changed the field list).
    struct TempStore {
        std::size_t step = 0;
        std::int32_t loc = -1;
        TGetFldInfo info;   // as resolving the temporary would give it
    } lastTemp_;
    std::size_t stepCount_ = 0;
};

bool Evaluator::describeResult(std::int32_t result, TGetFldInfo& info) const {
    // The saved descriptor counts just when it belongs to this result and was written by the final
    // step. A store in step 2 of a three-step expression is refused, since step 3 may have altered
    // the field.
    if (lastTemp_.loc != result || lastTemp_.step != stepCount_ || lastTemp_.loc < 0) return false;
    info = lastTemp_.info;
    return true;
}

// Stores a result in one of two ways: a temporary is redeclared to the value's own type and size
// over newly taken space, while another field keeps its declaration and has the value converted by
// SaveFldValue().
void Evaluator::storeBytes(std::int32_t targetLoc, char typ, const void* bytes, std::int32_t isize, std::int32_t dsize,
                           std::uint8_t dec) {
    if (core::TFldSpec* temp = prg_.TempFieldSpec(targetLoc)) {
        core::TFldSpec& spec = *temp;
        // A temporary takes the value's own shape in fresh temporary space.
        if (prg_.GetTempRemain() < isize) {
            platform::MessageBoxRequest box;
            box.text = "No temp memory remaining";
            box.icon = platform::MsgIcon::Information;
            platform::host().showMessage(box);
            return;
        }
        const core::Addr dest = prg_.GetCurTempDataPtr();
        if (isize > 0) {
            std::uint8_t* d = core::addressSpace().bytes(dest, static_cast<std::size_t>(isize)).data();
            // The usual results are a logical, an integer or a number: fixed moves.
            switch (isize) {
            case 1: *d = *static_cast<const std::uint8_t*>(bytes); break;
            case 4: std::memcpy(d, bytes, 4); break;
            case 8: std::memcpy(d, bytes, 8); break;
            default: core::copyBytes(d, bytes, static_cast<std::size_t>(isize)); break;
            }
        }
        // The temporary is redeclared in place: the field spec found above is the one to change.
        core::TPrgData::ChgFldSpec(spec, typ, dec, isize, dsize, dest);
        // Claims the bytes just written, so this moves on by exactly isize; a zero-length text
        // claims nothing.
        prg_.TempDataUsed += isize;
        // Described now, while the field spec is at hand; only a plain temporary qualifies.
        if (typ != 0 && !spec.DBFField && spec.ValueExpTyp == 0) {
            // stepCount_ was raised by run() before the step began, so this records the number of
            // the step now running.
            lastTemp_.step = stepCount_;
            lastTemp_.loc = targetLoc;
            core::TPrgData::DescribeFldSpec(spec, targetLoc, lastTemp_.info);
        }
        return;
    }
    // Any other field converts the value: hand it over from scratch storage.
    core::CallState& cs = core::callState(prg_);
    // At least one byte is asked for, so an empty text still has a scratch address, and growth
    // starts at 256 bytes to spare repeated small resizes.
    const auto need = static_cast<std::size_t>(std::max(isize, 1));
    if (cs.scratch.size() < need && !cs.scratch.resize(std::max<std::size_t>(need, 256)))
        throw core::RunError::direct("Out of memory during expression evaluation");
    if (isize > 0) std::memcpy(cs.scratch.data(), bytes, static_cast<std::size_t>(isize));
    TGetFldInfo target;
    prg_.GetFld('F', targetLoc, target);
    SaveFldValue(prg_, target, targetLoc, fieldInfo(typ, cs.scratch.addr(), dsize, isize, dec));
}

// Works as exp(y * ln x) and rounds: 2 to the 10th comes out near 1024 and rounds to 1024. A
// negative base has no logarithm and gives 0. The 9e18 limit keeps the conversion to 64 bits in
// range, and of a larger result the low 32 bits remain, so 2 to the 32nd gives 0.
std::int32_t powInt(std::int32_t x, std::int32_t y) {
    const double r = std::exp(static_cast<double>(y) * std::log(static_cast<double>(x)));
    if (!std::isfinite(r) || std::fabs(r) > 9e18) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::nearbyint(r))));
}

// Keeps the low 32 bits of a 64-bit result, so integer arithmetic wraps without signed overflow:
// 2147483647 + 1 becomes -2147483648.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Reads the operands, brings them to one working kind w, then takes one of three paths: arithmetic
// and moves up to Pow, the logical and text tests, or a comparison that reduces both sides to -1,
// 0 or 1.
void Evaluator::operatorStep(const TCalcExpr& s) {
    const auto op = s.OpType;
    Value a, b;
    // Not works on operand 2 and Move on operand 1, so the other one is blanked instead of
    // resolved; its location may mean nothing.
    if (op != static_cast<std::uint8_t>(ExprOp::Not)) read(s.Fld1Typ, s.Fld1Loc, a);
    else blank(a);
    if (op != static_cast<std::uint8_t>(ExprOp::Move)) read(s.Fld2Typ, s.Fld2Loc, b);
    else blank(b);
    const bool haveB = op != static_cast<std::uint8_t>(ExprOp::Move) && s.Fld2Typ != 0;

    if (op == static_cast<std::uint8_t>(ExprOp::Not)) {
        storeLogical(s.TargetLoc, !(b.info.typ != 0 && GetBoolValue(b.info, mode_) != 0));
        return;
    }

    // Bring operand 2 to operand 1's kind.
    char w = a.t;
    if (haveB && a.t != b.t) {
        if (a.t == 'P' || b.t == 'P') {
            Value& other = a.t == 'P' ? b : a;
            // The test uses orig, not t, because dates and times also have t 'R' and must be
            // refused. It stands before the split by operator, so comparing a pointer with a text
            // raises the same error.
            if (other.orig != 'B' && other.orig != 'I' && other.orig != 'R') throw core::RunError(core::illegal_ptr_math);
            w = 'P';
        } else if (a.t == 'A') {
            // Only the kind changes here; the text itself is made later from info, by fullText()
            // or comparableText().
            b.t = 'A';
        } else if (b.t == 'N') {
            a.n = numberOf(a);
            a.t = 'N';
            w = 'N';
        } else if (a.t == 'N') {
            b.n = numberOf(b);
        } else if (a.t == 'R') {
            b.i = GetIntValue(b.info, mode_);
        } else if (a.t == 'L') {
            b.l = GetBoolValue(b.info, mode_) != 0;
        }
    }

    if (op <= static_cast<std::uint8_t>(ExprOp::Pow)) {
        if (w == 'A') {
            std::string t1 = fullText(a);
            if (op == static_cast<std::uint8_t>(ExprOp::Add)) {
                // Old-style programs end the first text at its first zero byte. If there is none,
                // find() gives npos and the minimum keeps the full length.
                if (oldStyle_) t1.resize(std::min(t1.size(), t1.find('\0')));
            } else {
                // Add keeps the trailing blanks of operand 1 and the other operators drop them:
                // "AB  " and "C" join as "AB  C" with Add, but as "ABC" with Sub.
                t1.resize(trimRight(t1).size());
            }
            const std::string t2 = (op == static_cast<std::uint8_t>(ExprOp::Move) || !haveB)
                                       ? std::string()
                                       : (b.info.typ == 'A' || b.orig == 'A' ? fullText(b) : GetStrValue(b.info, mode_));
            storeText(s.TargetLoc, t1 + t2);
            return;
        }
        // The signs are applied after the kinds were matched, so an integer raised to a number is
        // negated in n as well. Going through 64 bits lets -2147483648 wrap to itself instead of
        // overflowing.
        if (s.Fld1Neg) { a.n = -a.n; a.i = wrap(-std::int64_t{a.i}); }
        if (s.Fld2Neg) { b.n = -b.n; b.i = wrap(-std::int64_t{b.i}); }
        // With a single operand this is a plain copy. A stored number keeps its own display size
        // and decimals, while one read from a dictionary field gets 15 and 4.
        if (op == static_cast<std::uint8_t>(ExprOp::Move) || !haveB) {
            switch (a.t) {
            case 'N': storeNumber(s.TargetLoc, a.n, a.info.typ == 'N' ? a.info.dsize : 15, a.info.typ == 'N' ? a.info.dec : 4); return;
            case 'R': storeInt(s.TargetLoc, a.i); return;
            default:
                // Types without a working value of their own are passed on by descriptor, and
                // SaveFldValue() does any conversion; an operand with no type leaves the target as
                // it was.
                if (a.info.typ == 0) return;
                {
                    TGetFldInfo target;
                    prg_.GetFld('F', s.TargetLoc, target);
                    SaveFldValue(prg_, target, s.TargetLoc, a.info);
                }
                return;
            }
        }
        switch (w) {
        case 'N': {
            double r = 0;
            switch (static_cast<ExprOp>(op)) {
            case ExprOp::Add: r = a.n + b.n; break;
            case ExprOp::Sub: r = a.n - b.n; break;
            case ExprOp::Mul: r = a.n * b.n; break;
            // Division by zero gives 0 rather than infinity, as in the integer case below.
            case ExprOp::Div: r = b.n == 0 ? 0 : a.n / b.n; break;
            // A power is worked out through logarithms; a negative base makes the result not a
            // number, which is stored as 0.
            default: r = std::exp(b.n * std::log(a.n)); if (!std::isfinite(r)) r = 0; break;
            }
            storeNumber(s.TargetLoc, r);
            return;
        }
        case 'R': {
            std::int32_t r = 0;
            switch (static_cast<ExprOp>(op)) {
            case ExprOp::Add: r = wrap(std::int64_t{a.i} + b.i); break;
            case ExprOp::Sub: r = wrap(std::int64_t{a.i} - b.i); break;
            case ExprOp::Mul: r = wrap(std::int64_t{a.i} * b.i); break;
            // The division is done in 64 bits because -2147483648 / -1 does not fit 32 bits and
            // would overflow there; wrap() brings it back as -2147483648. Fractions are cut, so 7
            // / 2 is 3.
            case ExprOp::Div: r = b.i == 0 ? 0 : wrap(std::int64_t{a.i} / b.i); break;
            default: r = powInt(a.i, b.i); break;
            }
            storeInt(s.TargetLoc, r);
            return;
        }
        case 'P': {
            if (op != static_cast<std::uint8_t>(ExprOp::Add) && op != static_cast<std::uint8_t>(ExprOp::Sub))
                throw core::RunError(core::illegal_ptr_math);
            // The pointer may stand on either side. The offset counts bytes and moves only the
            // address; type, decimals and sizes are carried over from the pointer operand.
            core::TPPtr p = a.t == 'P' ? a.p : b.p;
            const std::int32_t by = a.t == 'P' ? b.i : a.i;
            p.Loc += static_cast<std::uint32_t>(op == static_cast<std::uint8_t>(ExprOp::Add) ? by : -by);
            std::uint8_t bytes[14];
            storePtr(bytes, p);
            storeBytes(s.TargetLoc, 'P', bytes, 14, 35, 0);
            return;
        }
        default: return;  // no arithmetic for this type
        }
    }

    switch (static_cast<ExprOp>(op)) {
    // Looks for operand 1 inside operand 2. The needle keeps its trailing blanks, so "AB " is not
    // found in "XAB", and an empty needle is found in every text.
    case ExprOp::Contains: {
        const std::string needle = fullText(a);
        std::string hay = b.info.typ == 0 ? std::string() : GetStrValue(b.info, mode_);
        if (mode_.WinPrg) hay.resize(trimRight(hay).size());
        storeLogical(s.TargetLoc, hay.find(needle) != std::string::npos);
        return;
    }
    case ExprOp::And:
    case ExprOp::Or: {
        // Both operands were resolved before this point, so the second one is read even when the
        // first already decides the result.
        const bool l1 = a.t == 'L' ? a.l : (a.info.typ != 0 && GetBoolValue(a.info, mode_) != 0);
        const bool l2 = b.t == 'L' ? b.l : (b.info.typ != 0 && GetBoolValue(b.info, mode_) != 0);
        storeLogical(s.TargetLoc, op == static_cast<std::uint8_t>(ExprOp::And) ? (l1 && l2) : (l1 || l2));
        return;
    }
    default: break;
    }
    // Operator codes beyond the last known one store false instead of failing, so the target still
    // gets a defined value.
    if (op > kLastExprOp) {
        storeLogical(s.TargetLoc, false);
        return;
    }

    // Comparisons.
    int c = 0;
    switch (w) {
    case 'A': {
        // With a zero-length side, blankness decides: two blank texts are equal even if one holds
        // spaces, "X" against an empty text gives 1, and an empty text against "X" gives -1.
        if (a.info.dsize == 0 || b.info.dsize == 0) {
            const bool blank1 = trimRight(fullText(a)).empty(), blank2 = trimRight(fullText(b)).empty();
            c = blank1 && blank2 ? 0 : (!blank1 && a.info.dsize != 0) ? 1 : -1;
            break;
        }
        // Both texts compare right-trimmed; alpha fields are read in place.
        std::string own1, own2;
        const std::string_view t1 = comparableText(a, own1), t2 = comparableText(b, own2);
        // The common length is compared first, then the shorter text counts as less: "AB" against
        // "ABC" matches for two bytes and gives -1. If either side is empty, memcmp is skipped and
        // the lengths alone decide.
        const int r = t1.empty() || t2.empty() ? 0 : std::memcmp(t1.data(), t2.data(), std::min(t1.size(), t2.size()));
        c = r < 0 ? -1 : r > 0 ? 1 : t1.size() < t2.size() ? -1 : t1.size() > t2.size() ? 1 : 0;
        break;
    }
    case 'N': c = a.n < b.n ? -1 : a.n > b.n ? 1 : 0; break;
    // Logicals are only told apart here, not ranked: a difference counts as 1 whichever side is
    // true.
    case 'L': c = a.l == b.l ? 0 : 1; break;
    // Pointers compare by address alone; their type and sizes play no part.
    case 'P': c = a.p.Loc < b.p.Loc ? -1 : a.p.Loc > b.p.Loc ? 1 : 0; break;
    default: {
        std::int32_t x = a.t == 'R' ? a.i : GetIntValue(a.info, mode_);
        std::int32_t y = b.t == 'R' ? b.i : GetIntValue(b.info, mode_);
        c = x < y ? -1 : x > y ? 1 : 0;
        break;
    }
    }
    bool r = false;
    switch (static_cast<ExprOp>(op)) {
    case ExprOp::Eq: r = c == 0; break;
    case ExprOp::Lt: r = c < 0; break;
    case ExprOp::Gt: r = c > 0; break;
    case ExprOp::Ne: r = c != 0; break;
    case ExprOp::Ge: r = c >= 0; break;
    case ExprOp::Le: r = c <= 0; break;
    default: break;
    }
    storeLogical(s.TargetLoc, r);
}


// Puts the operands into the function block shared through the call state and calls the handler
// registered for the number. A number without a handler is passed over, leaving the receiving
// field as it was.
void Evaluator::builtinCall(const BuiltinCallStep& s) {
    // The code holds the function number less one, so a stored 0 means function 1. The sum is made
    // in 32 bits, and the range check below sees the true number.
    const std::uint32_t n = std::uint32_t{s.functionCode} + 1;
    if (n >= core::kFuncArraySize)
        throw core::RunError::direct("Invalid function number " + std::to_string(n) + " in expression code");
    TFuncOps& fo = core::callState(prg_).FO;
    // For this one function the block is not cleared, so its handler still finds the operands left
    // there before.
    if (n != kRetvalNumber) {
        fo.clear();
        for (std::size_t i = 0; i < s.operandCount; ++i) fo.ops[i] = s.operands[i];
    }
    fo.RecvFld = s.receiveLoc;
    if (core::FunctionHandler h = core::dispatch().function(n)) h(fo);
}

// Runs a user function in a nested interpreter. The caller's state is saved first, and on return
// the checks go from the program itself down to the save buffer, because each may have been
// changed by the routine. False tells run() to stop.
bool Evaluator::udfCall(const UdfCallStep& s, std::size_t pos) {
    // Must come before the buffer takes its view of the code: the routine may make the constants
    // move, and a view into them would then dangle.
    ownCode();
    core::TUDFBuffer& buf = core::SaveUDFBuffer(prg_);
    buf.ExprHldr2 = code_;
    buf.udfStepPos = pos;
    prg_.UDFPtr = static_cast<std::int32_t>(pos);
    core::TUDFBuffer* mine = &buf;
    // The serial is noted along with the address, so that after the call stillInnermost() can
    // check both and not just the pointer.
    const std::uint64_t serial = buf.serial;
    prg_.FPrgPtr = prg_.FixupLabel(s.labelNumber);
    auto& seams = core::interpreterSeams();
    // Both entries must be on the stack before the routine starts; if either push fails, the
    // routine is not run.
    if (seams.pushStack(prg_, core::MinusOne) && seams.pushStack(prg_, prg_.TempDataUsedHldr)) {
        if (prg_.WinPrg) {
            core::screenServices().RunWinPrg();
        } else {
            core::ExeRunPrg();
        }
    }
    // The routine may have ended or replaced the program: then nothing here is ours.
    if (core::PrgData != &prg_) return false;
    const bool stillChained = core::stillInnermost(prg_, mine, serial);
    if (prg_.QuitPrg) return false;  // DoQuit unwinds the chain
    if (prg_.EscPressed) {
        if (stillChained) core::RestoreUDFBuffer(prg_, true);
        return false;
    }
    if (stillChained) core::RestoreUDFBuffer(prg_, false);

    const TGetFldInfo& from = prg_.FromFld;
    // A routine that returned no value leaves the receiving field unchanged, and the expression
    // goes on with the next step.
    if (from.typ == 0) return true;
    if (from.typ == 'C') {
        TGetFldInfo target;
        prg_.GetFld('F', s.receiveLoc, target);
        SaveFldValue(prg_, target, s.receiveLoc, from);
        return true;
    }
    // A copy of the returned bytes, with the value's own type and sizes.
    const std::int32_t isize = std::max(from.isize, 0);
    std::string copy(static_cast<std::size_t>(isize), '\0');
    if (isize > 0) std::memcpy(copy.data(), core::addressSpace().bytes(from.loc, static_cast<std::size_t>(isize)).data(),
                               static_cast<std::size_t>(isize));
    storeBytes(s.receiveLoc, from.typ, copy.data(), isize, from.dsize, from.dec);
    return true;
}

// Fetches element n of an array and saves it in the target. The array is found either directly or
// through a macro, and an element of the reference kind is followed once more to the field it
// names.
bool Evaluator::arrayStep(const ArrayStep& s) {
    const std::int32_t n = prg_.GetInt(s.index.typ, s.index.loc);
    TGetFldInfo array;
    if (s.kind == expr_step::ArrayElementMacro)
        prg_.GetMacroFld(s.arrayLoc, array);
    else
        prg_.GetFld('F', s.arrayLoc, array);
    auto elem = GetArrayLoc2(n, array);
    if (!elem) return false;  // beyond the array: the evaluation ends without a message
    TGetFldInfo value = *elem;
    if (s.kind == expr_step::ArrayElementRef) {
        // A reference element is five bytes, a type character and a 4-byte location, the pair that
        // GetFld() takes.
        const std::uint8_t* ref = core::addressSpace().bytes(elem->loc, 5).data();
        prg_.GetFld(static_cast<char>(ref[0]), core::loadI32(ref + 1), value);
    }
    TGetFldInfo target;
    prg_.GetFld('F', s.targetLoc, target);
    SaveFldValue(prg_, target, s.targetLoc, value);
    return true;
}

// Goes through the code until the end mark and returns the target of the last step that had one;
// code with no such step returns 0. Each decoder reports its step's length, which moves pos, and
// an empty answer means the code stops inside the step.
std::int32_t Evaluator::run(std::size_t from) {
    std::int32_t result = 0;
    std::size_t pos = from;
    while (true) {
        // Counted before the step runs, so storeBytes() can stamp its store with the current
        // number. A header counts as well.
        ++stepCount_;
        // Must come before code_ is read, since the previous step may have made the constants
        // move.
        refindCode(pos);
        if (pos >= code_.size()) malformed(pos, "no end mark");
        const std::uint8_t b = code_[pos];
        switch (classifyStep(b, udfStart_)) {
        case StepKind::End:
            --stepCount_;   // the end mark is no step: the last store may still be the last step
            return result;
        case StepKind::Header:
            if (code_.size() - pos < kHeaderSize) malformed(pos, "truncated header");
            pos += kHeaderSize;
            break;
        case StepKind::Operator: {
            TCalcExpr s;
            const auto len = decodeOperatorStep(code_, pos, s);
            if (!len) malformed(pos, "truncated operator step");
            operatorStep(s);
            result = s.TargetLoc;
            pos += *len;
            break;
        }
        case StepKind::BuiltinCall: {
            BuiltinCallStep s;
            const auto len = decodeBuiltinCall(code_, pos, oldStyle_, s);
            if (!len) malformed(pos, "truncated function call");
            builtinCall(s);
            // The receiving field is read back from the block after the call, so a handler that
            // changes RecvFld also changes where the result is found.
            result = core::callState(prg_).FO.RecvFld;
            pos += *len;
            break;
        }
        case StepKind::UdfCall: {
            UdfCallStep s;
            const auto len = decodeUdfCall(code_, pos, udfStart_, s);
            if (!len) malformed(pos, "truncated user function call");
            result = s.receiveLoc;
            // The evaluation stops here without touching the program again, because it may have
            // ended or been replaced.
            if (!udfCall(s, pos)) return result;
            pos += *len;
            break;
        }
        case StepKind::ArrayElement: {
            ArrayStep s;
            const auto len = decodeArrayStep(code_, pos, s);
            if (!len) malformed(pos, "truncated array step");
            result = s.targetLoc;
            if (!arrayStep(s)) return result;
            pos += *len;
            break;
        }
        }
    }
}

}  // namespace

// Makes a single call step outside run(). The evaluator gets a plain view, so ownCode() makes no
// copy and the saved buffer points at the caller's bytes.
bool CallUserFunction(TPrgData& prg, std::span<const std::uint8_t> code, std::size_t pos, std::int32_t labelNumber,
                      std::int32_t receiveLoc) {
    Evaluator ev(prg, code);
    UdfCallStep s;
    s.labelNumber = labelNumber;
    s.receiveLoc = receiveLoc;
    return ev.callUser(s, pos);
}

// Here the span starts at the first step, without the 4-byte head that CalcExpr() skips. No
// private copy is made either, so the bytes must stay in place until the result is returned.
std::int32_t CalcExprCode(TPrgData& prg, std::span<const std::uint8_t> code) {
    Evaluator ev(prg, code);
    return ev.run();
}

std::int32_t CalcExpr(TPrgData& prg, std::int32_t location) {
    return CalcExpr(prg, location, nullptr, nullptr);
}

std::int32_t CalcExprFrom(TPrgData& prg, std::int32_t location, std::size_t from, TGetFldInfo& info, bool& described) {
    const std::span<const std::uint8_t> consts = prg.constBytes();
    // The size is tested before 4 is taken from it, so the unsigned subtraction cannot wrap, and a
    // valid location has its whole 4-byte head inside the constants.
    if (location < 0 || consts.size() < 4 || static_cast<std::size_t>(location) > consts.size() - 4)
        throw core::RunError::direct("Expression code at constant " + std::to_string(location) +
                                     " lies outside the constants");
    const std::uint8_t* head = consts.data() + location;
    const std::size_t avail = consts.size() - static_cast<std::size_t>(location) - 4;
    // The length stored at bytes 2-3 is limited by the buffer size and by what is left. With 100
    // bytes of constants and location 90, 6 bytes remain after the head, so a stored length of 20
    // is cut to 6.
    const std::size_t len = std::min<std::size_t>({core::loadU16(head + 2), ExprBuffSize, avail});
    Evaluator ev(prg, static_cast<std::size_t>(location) + 4, len);
    const std::int32_t result = ev.run(from);
    described = ev.describeResult(result, info);
    return result;
}

// Tries the decoded form first and leaves at once if that produced the result. Otherwise the bytes
// are interpreted from the first step, after the location and the head have been checked.
std::int32_t CalcExpr(TPrgData& prg, std::int32_t location, TGetFldInfo* info, bool* described) {
    {
        std::int32_t result;
        // Stands in for the descriptor when the caller wants none, since the decoded run takes a
        // reference.
        TGetFldInfo unused;
        bool done = false;
        if (runDecodedExpr(prg, location, result, info ? *info : unused, false, &done)) {
            if (described) *described = done;
            return result;
        }
    }
    const std::span<const std::uint8_t> consts = prg.constBytes();
    if (location < 0 || consts.size() < 4 || static_cast<std::size_t>(location) > consts.size() - 4)
        throw core::RunError::direct("Expression code at constant " + std::to_string(location) +
                                     " lies outside the constants");
    const std::uint8_t* head = consts.data() + location;
    if (head[0] != 'A') throw core::RunError::direct("Constant " + std::to_string(location) + " is not expression code");
    const std::size_t avail = consts.size() - static_cast<std::size_t>(location) - 4;
    const std::size_t len = std::min<std::size_t>({core::loadU16(head + 2), ExprBuffSize, avail});
    // The evaluator is given an offset and not the pointer used above, because a running step may
    // move the constants and leave head dangling.
    Evaluator ev(prg, static_cast<std::size_t>(location) + 4, len);
    const std::int32_t result = ev.run();
    if (info && described) *described = ev.describeResult(result, *info);
    return result;
}

}  // namespace qv::lang
