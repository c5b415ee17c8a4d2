#pragma once
// The running half of decoded expressions, for the commands of the language layer that run
// an expression's steps inside their own code rather than through the operand path. Only
// decoded_expr.cpp makes decodings; see decoded_expr.h for what a decoding holds and when.

#include "core/interpreter/decoded_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/udf_buffer.h"
#include "core/memory/address_space.h"
#include "core/memory/change_epochs.h"
#include "core/memory/release_count.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/shared/short_bytes.h"
#include "language/expr/expr_code.h"
#include "language/values/date_time.h"
#include "language/values/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::lang::decoded {

// Whether decoded expressions are used (decodedExpressionsOn).
extern bool enabled;
// MOD as the decoded steps compute it: the handler they stand for and how a result is
// recorded as the program's last function value (setDecodedModulo).
struct ModuloHook {
    core::FunctionHandler handler = nullptr;
    void (*note)(core::TPrgData&, std::uint16_t) = nullptr;
};
extern ModuloHook modulo;
// Advanced whenever entries of any cache go, so that a command's handle to one can tell.
extern std::uint64_t entriesEpoch;

// Operator steps are at least 16 bytes and the code at most 1024; longer runs of calls go
// to the generic evaluator.
constexpr std::size_t kMaxSteps = ExprBuffSize / kOperatorStepSize;

// How an operand's value is read.
enum class Src : std::uint8_t {
    I32,    // R: signed 32 bits
    Lit,    // an integer literal ('N' operand): the value itself
    U8,     // B
    U16,    // I: signed only while a FOR command evaluates
    Date,   // D: its day number
    Time,   // T: its seconds (numbers keep the hundredths)
    F64,    // N
    Bool,   // L
    Alpha,  // A and V
    Table,  // N of an open xBase table: its column in the current record, read at each use
};
// The kind an operand normalises to before an operator sees it.
enum class Cls : std::uint8_t { R, N, L, A };

constexpr Cls classOf(Src s) {
    switch (s) {
    case Src::F64: case Src::Table: return Cls::N;
    case Src::Bool: return Cls::L;
    case Src::Alpha: return Cls::A;
    default: return Cls::R;
    }
}

struct Operand {
    Src src = Src::Lit;
    std::int8_t temp = -1;     // the step whose result it is; -1: fixed storage at addr
    core::Addr addr = 0;
    std::int32_t bytes = 0;    // bytes a read touches (checked again when blocks go)
    std::int32_t dsize = 0;    // alpha: its length; number: its display size
    std::uint8_t dec = 0;
    std::int32_t lit = 0;
    std::int32_t maxLen = 0;   // alpha: the longest it can be
};

// Element: an array element copied into its temporary (a is the index; b the array's storage,
// its lit the element count and dsize the element's bytes). Mod: MOD(a, b) computed here, as
// its handler computes it (a call step's fields say which call it stands for).
enum class Kind : std::uint8_t { ArithR, ArithN, MoveR, MoveN, CatAdd, CatTrim, CmpR, CmpN, CmpA, CmpL, And, Or, Not, Call, Element, Mod };

// The operand kinds that typed steps read (the 2-byte integers are what several built-in
// functions return).
inline constexpr Src kTypedKinds[] = {Src::I32, Src::Lit, Src::U8, Src::U16, Src::F64};
inline constexpr std::size_t kTyped = std::size(kTypedKinds);

class Runner;
struct Step;
// A step's own code: chosen at decode time for its operator and operand kinds, so that the
// common shapes run without asking either again.
using StepFn = void (*)(Runner&, const Step&, std::size_t);

struct Step {
    StepFn fn = nullptr;
    Kind kind = Kind::MoveR;
    std::uint8_t op = 0;
    bool negA = false, negB = false;
    bool haveB = false;
    Operand a, b;
    std::int32_t target = 0;     // field location of the temporary
    core::TFldSpec* spec = nullptr;   // its TFldSpec (the field list stands while the generation does)
    char typ = 0;                // what the step stores
    std::int32_t dsize = 0;
    std::uint8_t dec = 0;
    std::int32_t maxBytes = 0;
    // A built-in call: the function's number and its operands (in the entry's callArgs);
    // after it, where the code goes on and the temporary room the later steps need.
    std::uint16_t function = 0;
    std::uint8_t argCount = 0;
    std::uint32_t argsAt = 0;
    std::uint32_t nextPos = 0;
    std::int32_t restBytes = 0;
    // A call whose result a later step reads: the shape its temporary had when decoded, which
    // it must have again after each run of the call (else the generic evaluator goes on).
    bool guarded = false;
    char resultTyp = 0;
    std::uint8_t resultDec = 0;
    std::int32_t resultDsize = 0, resultIsize = 0;
    // A user function's call (a Call step): its label; argsAt is the step's code position.
    bool user = false;
    std::int32_t label = 0;
};

// Sixteen bytes compared at once.
using ConstWindow = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kWindowBytes = sizeof(ConstWindow);

// Constant bytes a decoding read: the code with its constant header, and the headers of
// constant operands. They are compared before every use, so a constant rewritten in place
// (a run-time compile rolled back and done again) is seen whoever wrote it.
struct ConstBytes {
    std::int32_t loc = 0;
    std::uint8_t n = 0;
    std::uint8_t bytes[4] = {};
};

// An array element read by an operand: its storage placed before the steps run, in a slot
// past the steps' own (as a temporary is read), once its index is found inside the array.
struct Element {
    core::TSpecLinePtr base{}, index{};
    core::Addr baseAddr = 0;
    std::int32_t isize = 0, arrayNum = 0, dsize = 0;
    core::Addr indexAddr = 0;     // a long index field's storage; unused for a literal
    std::int32_t literal = 0;
    bool literalIndex = false;
    std::uint8_t slot = 0;
};

struct Decoded {
    std::int32_t loc = -1;
    bool generic = false;      // the generic evaluator runs it
    bool settled = false;      // generic for good: decoding it kept being undone
    std::uint64_t gen = 0, rel = 0;
    // storageEpoch when gen and rel were last found current on a runnable entry; 0: not yet.
    std::uint64_t stamp = 0;
    std::vector<std::uint8_t> code;     // the constant as decoded, header included
    std::vector<ConstBytes> heads;
    // The same bytes as 16-byte windows of the constant buffer (bits under a mask), so that
    // the check before every use is a few loads; windowsEnd: the buffer size they need.
    struct Window {
        std::size_t at = 0;
        ConstWindow bits{}, mask{};
    };
    // The first two are compared unconditionally (an unused one masks nothing), the rest
    // in a loop: most expressions need one or two.
    Window first[2];
    std::vector<Window> windows;
    std::size_t windowsEnd = 0;
    std::size_t windowCount = 0;
    std::vector<Step> steps;
    std::vector<OperandRef> callArgs;
    bool hasCalls = false;
    bool reshaped = false;     // a call's result came in another shape: decoded afresh before its next use
    // The shape each call's result last came in, by the code position after the call: the
    // next decoding reads it in that shape (its temporary may hold another expression's
    // result by then). Kept across decodings.
    struct CallShape {
        std::uint32_t pos = 0;
        char typ = 0;
        std::uint8_t dec = 0;
        std::int32_t dsize = 0, isize = 0;
    };
    std::vector<CallShape> shapes;
    std::vector<Element> elements;   // in the order the generic evaluator resolves them
    std::vector<core::TGetFldInfo> tableFields;   // Table operands' descriptors, by their lit
    bool elementSteps = false;       // a step copies an array element: an index past it stops the run
    std::int32_t maxBytes = 0;
    std::int32_t lastFldLoc = -1;   // the last field operand the generic run resolves
    std::uint32_t uses = 0, decodes = 0;
};

// The constants read while decoding hold what they held then.
[[gnu::always_inline]] inline bool constantsUnchanged(core::TPrgData& prg, const Decoded& d,
                                                      const std::uint8_t* base = core::addressSpace().at(0)) {
    if (prg.ConstRTBuffer.size() < d.windowsEnd) return false;
    const std::uint8_t* consts = base + prg.ConstRTBuffer.addr();
    const auto differs = [&](const Decoded::Window& w) {
        ConstWindow v;
        std::memcpy(&v, consts + w.at, kWindowBytes);
        return (v & w.mask) ^ w.bits;
    };
    ConstWindow diff = differs(d.first[0]) | differs(d.first[1]);
    if (d.windowCount > 2) [[unlikely]]
        for (const Decoded::Window& w : d.windows) diff |= differs(w);
    std::uint64_t halves[2];
    std::memcpy(halves, &diff, kWindowBytes);
    return (halves[0] | halves[1]) == 0;
}


// A Table operand's value as the generic evaluator reads it (decoded_table_fields.cpp).
double tableNumber(const core::TGetFldInfo& info);

inline std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

inline std::int32_t powInt(std::int32_t x, std::int32_t y) {
    const double r = std::exp(static_cast<double>(y) * std::log(static_cast<double>(x)));
    if (!std::isfinite(r) || std::fabs(r) > 9e18) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::nearbyint(r))));
}

class Runner {
public:
    explicit Runner(core::TPrgData& prg, std::uint8_t* base = core::addressSpace().at(0))
        : prg_(prg), base_(base), forCmd_(prg.ForCmd), oldStyle_(prg.FOldRunPrgStyle) {}

    // False when an index was past its array: the generic evaluator ends the expression there,
    // and runs it (the temporary room is given back; it redoes the temporaries the steps before
    // made, the same way).
    // Inside a user function the temporaries the steps write are saved first (once a run, not
    // at every store).
    [[gnu::noinline, gnu::cold]] static void guardTemps(core::TPrgData& prg, const Decoded& d) {
        for (const Step& s : d.steps)
            if (s.spec) prg.NoteTempWrite(s.spec);
    }

    bool run(const Decoded& d) {
        args_ = d.callArgs.data();
        tables_ = d.tableFields.data();
        if (prg_.GuardingTemps()) [[unlikely]]
            guardTemps(prg_, d);
        if (d.elementSteps) [[unlikely]]
            return runStopping(d);
        // Most expressions are one step. By pointer: the count would cost a division.
        const Step* s = &d.steps.front();
        const Step* const end = &d.steps.back() + 1;
        s->fn(*this, *s, 0);
        for (std::size_t i = 1; ++s != end; ++i) s->fn(*this, *s, i);
        return true;
    }
    [[gnu::noinline]] bool runStopping(const Decoded& d) {
        const std::int32_t used = prg_.TempDataUsed;
        for (std::size_t i = 0, n = d.steps.size(); i < n; ++i) {
            d.steps[i].fn(*this, d.steps[i], i);
            if (outside_) [[unlikely]] {
                prg_.TempDataUsed = used;
                return false;
            }
        }
        return true;
    }
    // The code of a decoded step: a typed one for the common shapes, else the general one.
    static StepFn pick(const Step& s, bool oldStyle);

    // Calls f.template operator()<Fn, Typ>() for the typed code Fn of each arithmetic and
    // concatenation step and the type Typ of what it stores, so that a command can have its
    // own code for each (the step inlined).
    template <typename F>
    static void forEachValueStep(F&& f) {
        forKindPairs([&]<Src A, Src B>() { valueStepsOf<A, B>(f); });
        f.template operator()<&Runner::catText<true>, 'A'>();
        f.template operator()<&Runner::catText<false>, 'A'>();
    }
    // The same for each comparison step (they store a logical value), as operator()<Fn>().
    template <typename F>
    static void forEachComparison(F&& f) {
        forKindPairs([&]<Src A, Src B>() { comparisonsOf<A, B>(f); });
        f.template operator()<&Runner::cmpText<ExprOp::Eq>>();
        f.template operator()<&Runner::cmpText<ExprOp::Lt>>();
        f.template operator()<&Runner::cmpText<ExprOp::Gt>>();
        f.template operator()<&Runner::cmpText<ExprOp::Ne>>();
        f.template operator()<&Runner::cmpText<ExprOp::Ge>>();
        f.template operator()<&Runner::cmpText<ExprOp::Le>>();
    }

    // As run() for steps with calls. A call may run code that changes what the later steps
    // were decoded from: then the rest is left to the generic evaluator, and the code position
    // it goes on from is returned (0: every step ran). d is not read after a call unless it
    // is known to be still there.
    std::size_t runCalls(core::TPrgData& prg, Decoded& d) {
        const std::uint64_t epoch = entriesEpoch;
        const std::uint32_t decodes = d.decodes;
        if (prg.GuardingTemps()) [[unlikely]]
            guardTemps(prg, d);
        args_ = d.callArgs.data();
        tables_ = d.tableFields.data();
        code_ = d.code.data() + 4;
        for (std::size_t i = 0, n = d.steps.size(); i < n; ++i) {
            const Step& s = d.steps[i];
            if (s.kind != Kind::Call) {
                s.fn(*this, s, i);
                continue;
            }
            const std::uint32_t next = s.nextPos;
            const std::int32_t target = s.target;
            s.fn(*this, s, i);
            if (stopped_) [[unlikely]] {
                stopLoc_ = target;
                return 0;
            }
            if (i + 1 == n) break;
            if (core::PrgData != &prg || entriesEpoch != epoch || d.decodes != decodes ||
                d.gen != prg.FieldGeneration() || d.rel != core::addressSpaceReleases() ||
                !constantsUnchanged(prg, d) || prg.TempDataUsed < 0 || prg.GetTempRemain() < s.restBytes)
                return next;
            base_ = core::addressSpace().at(0);
            forCmd_ = prg.ForCmd;
            if (s.guarded && !resultAsDecoded(d, s, i)) return next;
        }
        return 0;
    }
    // Places the array elements the steps read, as resolving them would find them; false when
    // an index is past its array or the element's storage is not there (the generic evaluator
    // reports it then), nothing changed.
    bool placeElements(const Decoded& d) {
        const core::AddressSpace& space = core::addressSpace();
        for (const Element& e : d.elements) {
            const std::int32_t n = e.literalIndex ? e.literal : core::loadI32(base_ + e.indexAddr);
            if (e.arrayNum < n) return false;
            const std::int64_t at = std::int64_t{e.baseAddr} + std::int64_t{e.isize} * (n > 0 ? n - 1 : 0);
            if (at > 0xffffffffLL || !space.valid(static_cast<core::Addr>(at), static_cast<std::size_t>(e.isize)))
                return false;
            at_[e.slot] = static_cast<core::Addr>(at);
            len_[e.slot] = e.dsize;
        }
        return true;
    }

    // The element resolved last, as resolving the operands leaves it.
    void noteElements(const Decoded& d) const {
        if (d.elements.empty()) return;
        prg_.BaseFld = d.elements.back().base;
        prg_.ArrayFld = d.elements.back().index;
    }

    // After runCalls: whether a user function's call ended the expression, and that call's
    // result field (the generic evaluator's result then).
    bool stopped() const { return stopped_; }
    std::int32_t stopLoc() const { return stopLoc_; }

    // The result as GetFld('F') describes it, after run().
    static void describe(const Decoded& d, core::TGetFldInfo& info) {
        const Step& final = d.steps.back();
        core::TPrgData::DescribeFldSpec(*final.spec, final.target, info);
    }

private:
    // The call's result read by the later steps through its temporary's spec, in the shape
    // they were decoded for; another shape leaves them to the generic evaluator, this time,
    // and has the expression decoded afresh.
    bool resultAsDecoded(Decoded& d, const Step& s, std::size_t i) {
        const core::TFldSpec& f = *s.spec;
        const bool same = s.resultTyp == 'A'
                              ? f.Typ == 'A' && f.Isize == f.Dsize && f.Dsize >= 0 && f.Dsize <= s.resultDsize
                              : f.Typ == s.resultTyp && f.Dec == s.resultDec && f.Dsize == s.resultDsize &&
                                    f.Isize == s.resultIsize;
        if (!same) [[unlikely]] {
            noteShape(d, s.nextPos, f);
            d.reshaped = true;
            d.stamp = 0;
            return false;
        }
        at_[i] = f.Pos;
        len_[i] = f.Dsize;
        return true;
    }

    [[gnu::noinline]] static void noteShape(Decoded& d, std::uint32_t pos, const core::TFldSpec& f) {
        Decoded::CallShape shape{pos, f.Typ, f.Dec, f.Dsize, f.Isize};
        for (Decoded::CallShape& c : d.shapes)
            if (c.pos == pos) {
                // A text is read as long as the longest it came in.
                if (c.typ == 'A' && shape.typ == 'A' && c.dsize > shape.dsize) shape.dsize = shape.isize = c.dsize;
                c = shape;
                return;
            }
        d.shapes.push_back(shape);
    }

    // A temporary's address and length are set by the step that made it, which always runs
    // first; GCC cannot see that through the step table and warns at every inlined use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    const std::uint8_t* ptr(const Operand& o) const { return base_ + (o.temp < 0 ? o.addr : at_[o.temp]); }
    std::int32_t len(const Operand& o) const { return o.temp < 0 ? o.dsize : len_[o.temp]; }
#pragma GCC diagnostic pop

    std::int32_t intOf(const Operand& o) const {
        const std::uint8_t* p = ptr(o);
        switch (o.src) {
        case Src::I32: return core::loadI32(p);
        case Src::Lit: return o.lit;
        case Src::U8: return p[0];
        case Src::U16: {
            const std::uint16_t v = core::loadU16(p);
            return forCmd_ ? static_cast<std::int16_t>(v) : v;
        }
        case Src::Date: return CvtDateToInt(loadDate(p));
        case Src::Time: return CvtTimeToInt(loadTime(p));
        default: return 0;
        }
    }
    // As the generic evaluator reads a number operand, or an integer one brought to numbers.
    double numOf(const Operand& o) const {
        const std::uint8_t* p = ptr(o);
        switch (o.src) {
        case Src::F64: {
            double v;
            std::memcpy(&v, p, 8);
            return v;
        }
        case Src::I32: return core::loadI32(p);
        case Src::Lit: return o.lit;
        case Src::U8: return p[0];
        case Src::U16: return core::loadU16(p);   // unsigned even in a FOR command
        case Src::Date: return CvtDateToInt(loadDate(p));
        case Src::Time: return CvtTimeToFltPt(loadTime(p));
        case Src::Table: return tableNumber(tables_[o.lit]);
        default: return 0;
        }
    }
    // The logical reading: the lowest byte of a stored integer; numbers, dates and times are false.
    bool boolOf(const Operand& o) const {
        switch (o.src) {
        case Src::Lit: return (o.lit & 0xFF) != 0;
        case Src::Bool: case Src::I32: case Src::U8: case Src::U16: return ptr(o)[0] != 0;
        default: return false;
        }
    }
    // An alpha operand's full text (old-style programs cut trailing control characters).
    std::string_view text(const Operand& o) const {
        const std::int32_t n = len(o);
        if (n <= 0) return {};
        std::string_view t(reinterpret_cast<const char*>(ptr(o)), static_cast<std::size_t>(n));
        if (oldStyle_)
            while (!t.empty() && static_cast<unsigned char>(t.back()) < 32) t.remove_suffix(1);
        return t;
    }

    // The temporary takes the value's own shape in fresh temporary space (room was checked
    // for the whole expression before the first step).
    std::uint8_t* fresh(const Step& s, std::size_t i, char typ, std::int32_t isize, std::int32_t dsize,
                        std::uint8_t dec) {
        const core::Addr dest = prg_.GetCurTempDataPtr();
        // A temporary in this generation (the decoder found it so).
        core::TPrgData::ChgFldSpec(*s.spec, typ, dec, isize, dsize, dest);
        prg_.TempDataUsed += isize;
        at_[i] = dest;
        len_[i] = dsize;
        return base_ + dest;
    }
    void storeInt(const Step& s, std::size_t i, std::int32_t v) { core::storeI32(fresh(s, i, 'R', 4, 12, 0), v); }
    void storeNum(const Step& s, std::size_t i, double v, std::int32_t dsize, std::uint8_t dec) {
        std::memcpy(fresh(s, i, 'N', 8, dsize, dec), &v, 8);
    }
    void storeBool(const Step& s, std::size_t i, bool v) { *fresh(s, i, 'L', 1, 3, 0) = v ? 1 : 0; }

    static bool relation(std::uint8_t op, int c) {
        switch (static_cast<ExprOp>(op)) {
        case ExprOp::Eq: return c == 0;
        case ExprOp::Lt: return c < 0;
        case ExprOp::Gt: return c > 0;
        case ExprOp::Ne: return c != 0;
        case ExprOp::Ge: return c >= 0;
        case ExprOp::Le: return c <= 0;
        default: return false;
        }
    }

    void one(const Step& s, std::size_t i) {
        switch (s.kind) {
        case Kind::ArithR: {
            std::int32_t a = intOf(s.a), b = intOf(s.b), r = 0;
            if (s.negA) a = wrap(-std::int64_t{a});
            if (s.negB) b = wrap(-std::int64_t{b});
            switch (static_cast<ExprOp>(s.op)) {
            case ExprOp::Add: r = wrap(std::int64_t{a} + b); break;
            case ExprOp::Sub: r = wrap(std::int64_t{a} - b); break;
            case ExprOp::Mul: r = wrap(std::int64_t{a} * b); break;
            case ExprOp::Div: r = b == 0 ? 0 : wrap(std::int64_t{a} / b); break;
            default: r = powInt(a, b); break;
            }
            storeInt(s, i, r);
            return;
        }
        case Kind::ArithN: {
            double a = numOf(s.a), b = numOf(s.b), r = 0;
            if (s.negA) a = -a;
            if (s.negB) b = -b;
            switch (static_cast<ExprOp>(s.op)) {
            case ExprOp::Add: r = a + b; break;
            case ExprOp::Sub: r = a - b; break;
            case ExprOp::Mul: r = a * b; break;
            case ExprOp::Div: r = b == 0 ? 0 : a / b; break;
            default: r = std::exp(b * std::log(a)); if (!std::isfinite(r)) r = 0; break;
            }
            storeNum(s, i, r, 15, 4);
            return;
        }
        case Kind::MoveR: {
            std::int32_t a = intOf(s.a);
            if (s.negA) a = wrap(-std::int64_t{a});
            storeInt(s, i, a);
            return;
        }
        case Kind::MoveN: {
            double a = numOf(s.a);
            if (s.negA) a = -a;
            storeNum(s, i, a, s.dsize, s.dec);
            return;
        }
        case Kind::CatAdd:
        case Kind::CatTrim: {
            std::string_view t1 = text(s.a);
            if (s.kind == Kind::CatAdd) {
                if (oldStyle_) t1 = t1.substr(0, t1.find('\0'));
            } else {
                t1 = trimRight(t1);
            }
            std::string_view t2 = s.haveB ? text(s.b) : std::string_view{};
            const auto n = static_cast<std::int32_t>(t1.size() + t2.size());
            const auto* end = reinterpret_cast<const char*>(base_ + prg_.GetCurTempDataPtr()) + n;
            // Both texts are read before the first byte is written: storage that reaches into
            // the fresh space (it never should) is copied out first.
            std::string own;
            if ((!t1.empty() && t1.data() + t1.size() > end - n && t1.data() < end) ||
                (!t2.empty() && t2.data() + t2.size() > end - n && t2.data() < end)) {
                own.append(t1).append(t2);
                t1 = own;
                t2 = {};
            }
            std::uint8_t* d = fresh(s, i, 'A', n, n, 0);
            if (!t1.empty()) std::memcpy(d, t1.data(), t1.size());
            if (!t2.empty()) std::memcpy(d + t1.size(), t2.data(), t2.size());
            return;
        }
        case Kind::CmpR: {
            const std::int32_t a = intOf(s.a), b = intOf(s.b);
            storeBool(s, i, relation(s.op, a < b ? -1 : a > b ? 1 : 0));
            return;
        }
        case Kind::CmpN: {
            const double a = numOf(s.a), b = numOf(s.b);
            storeBool(s, i, relation(s.op, a < b ? -1 : a > b ? 1 : 0));
            return;
        }
        case Kind::CmpL:
            storeBool(s, i, relation(s.op, boolOf(s.a) == boolOf(s.b) ? 0 : 1));
            return;
        case Kind::CmpA: {
            const std::int32_t n1 = len(s.a), n2 = len(s.b);
            int c = 0;
            if (n1 == 0 || n2 == 0) {
                const bool blank1 = trimRight(text(s.a)).empty(), blank2 = trimRight(text(s.b)).empty();
                c = blank1 && blank2 ? 0 : (!blank1 && n1 != 0) ? 1 : -1;
            } else {
                const std::string_view t1 = trimRight({reinterpret_cast<const char*>(ptr(s.a)), static_cast<std::size_t>(n1)});
                const std::string_view t2 = trimRight({reinterpret_cast<const char*>(ptr(s.b)), static_cast<std::size_t>(n2)});
                const int r = t1.empty() || t2.empty() ? 0 : std::memcmp(t1.data(), t2.data(), std::min(t1.size(), t2.size()));
                c = r < 0 ? -1 : r > 0 ? 1 : t1.size() < t2.size() ? -1 : t1.size() > t2.size() ? 1 : 0;
            }
            storeBool(s, i, relation(s.op, c));
            return;
        }
        case Kind::And: storeBool(s, i, boolOf(s.a) && boolOf(s.b)); return;
        case Kind::Or: storeBool(s, i, boolOf(s.a) || boolOf(s.b)); return;
        case Kind::Not: storeBool(s, i, !boolOf(s.b)); return;
        case Kind::Call: callStep(*this, s, i); return;
        case Kind::Element: elementStep(*this, s, i); return;
        case Kind::Mod: modStep<Src::Lit, Src::Lit, true>(*this, s, i); return;
        }
    }

    // Truncated toward zero into the 64-bit range, as MOD takes its operands.
    static std::int64_t truncated(double v) {
        if (!std::isfinite(v)) return 0;
        constexpr double kLimit = 9.2e18;
        return static_cast<std::int64_t>(std::clamp(std::trunc(v), -kLimit, kLimit));
    }
    template <Src S, bool Any>
    std::int64_t modOperand(const Operand& o) const {
        if constexpr (Any) return truncated(numOf(o));
        else if constexpr (S == Src::F64) return truncated(numAs<S>(o));
        else return static_cast<std::int64_t>(numAs<S>(o));   // a whole number already
    }
    // MOD(a, b) as its handler gives it: the 16 bits of the remainder (a's sign) stored as a
    // 2-byte integer and recorded as the last function value. The operand block is left as it
    // was: only a handler reads it, while its own call runs. A divisor of 0 runs the handler
    // itself, for its warning.
    template <Src A, Src B, bool Any = false>
    static void modStep(Runner& r, const Step& s, std::size_t i) {
        const std::int64_t a = r.modOperand<A, Any>(s.a), b = r.modOperand<B, Any>(s.b);
        if (b == 0 || !s.spec->RdyToUse) [[unlikely]]
            return modByHandler(r, s, i);
        const auto v = static_cast<std::uint16_t>(static_cast<std::uint64_t>(b == -1 ? 0 : a % b) & 0xFFFF);
        core::storeU16(r.fresh(s, i, 'I', 2, 5, 0), v);
        r.prg_.LastFldLoc = s.target;
        modulo.note(r.prg_, v);
    }
    [[gnu::noinline]] static void modByHandler(Runner& r, const Step& s, std::size_t i) {
        callStep(r, s, i);
        r.at_[i] = s.spec->Pos;
        r.len_[i] = s.spec->Dsize;
    }

    // The element's bytes into a temporary of its own shape, as storing it there does.
    static void elementStep(Runner& r, const Step& s, std::size_t i) {
        const std::int32_t n = r.intOf(s.a);
        if (n > s.b.lit) [[unlikely]] {
            r.outside_ = true;
            return;
        }
        const std::uint32_t index = n > 0 ? static_cast<std::uint32_t>(n - 1) : 0;
        const std::uint8_t* src = r.base_ + s.b.addr + index * static_cast<std::uint32_t>(s.b.dsize);
        std::uint8_t* const dest = r.fresh(s, i, s.typ, s.b.dsize, s.dsize, s.dec);
        // Numbers and longs without a call; read whole before the write, as memmove would.
        switch (s.b.dsize) {
        case 8: {
            std::uint8_t b[8];
            std::memcpy(b, src, 8);
            std::memcpy(dest, b, 8);
            break;
        }
        case 4: {
            std::uint8_t b[4];
            std::memcpy(b, src, 4);
            std::memcpy(dest, b, 4);
            break;
        }
        default:
            std::memmove(dest, src, static_cast<std::size_t>(s.b.dsize));
        }
    }

    static void general(Runner& r, const Step& s, std::size_t i) { r.one(s, i); }
    // A user function's call, as the generic evaluator makes it.
    static void userCallStep(Runner& r, const Step& s, std::size_t i);

    // The generic evaluator's call: the operand block filled afresh, the handler looked up now.
    static void callStep(Runner& r, const Step& s, std::size_t) {
        TFuncOps& fo = core::callState(r.prg_).FO;
        fo.clear();
        std::copy_n(r.args_ + s.argsAt, s.argCount, fo.ops.begin());
        fo.RecvFld = s.target;
        if (core::FunctionHandler h = core::dispatch().function(s.function)) h(fo);
    }

    // Typed reads: the operand's kind is known when the step is decoded. As intOf and numOf
    // read them.
    template <Src S>
    std::int32_t intAs(const Operand& o) const {
        if constexpr (S == Src::Lit) return o.lit;
        else if constexpr (S == Src::I32) return core::loadI32(ptr(o));
        else if constexpr (S == Src::U16) {
            const std::uint16_t v = core::loadU16(ptr(o));
            return forCmd_ ? static_cast<std::int16_t>(v) : v;
        } else return ptr(o)[0];   // U8
    }
    template <Src S>
    double numAs(const Operand& o) const {
        if constexpr (S == Src::F64) {
            double v;
            std::memcpy(&v, ptr(o), 8);
            return v;
        } else if constexpr (S == Src::U16) {
            return core::loadU16(ptr(o));   // unsigned even in a FOR command
        } else {
            return intAs<S>(o);
        }
    }
    template <ExprOp Op, Src A, Src B>
    static void arithR(Runner& r, const Step& s, std::size_t i) {
        const std::int64_t a = r.intAs<A>(s.a), b = r.intAs<B>(s.b);
        std::int64_t v;
        if constexpr (Op == ExprOp::Add) v = a + b;
        else if constexpr (Op == ExprOp::Sub) v = a - b;
        else v = a * b;
        r.storeInt(s, i, wrap(v));
    }
    template <ExprOp Op, Src A, Src B>
    static void arithN(Runner& r, const Step& s, std::size_t i) {
        const double a = r.numAs<A>(s.a), b = r.numAs<B>(s.b);
        double v;
        if constexpr (Op == ExprOp::Add) v = a + b;
        else if constexpr (Op == ExprOp::Sub) v = a - b;
        else if constexpr (Op == ExprOp::Mul) v = a * b;
        else v = b == 0 ? 0 : a / b;
        r.storeNum(s, i, v, 15, 4);
    }
    template <ExprOp Op, typename T>
    static bool holds(T a, T b) {
        if constexpr (Op == ExprOp::Eq) return a == b;
        else if constexpr (Op == ExprOp::Lt) return a < b;
        else if constexpr (Op == ExprOp::Gt) return a > b;
        else if constexpr (Op == ExprOp::Ne) return !(a == b);
        else if constexpr (Op == ExprOp::Ge) return !(a < b);
        else return !(a > b);
    }
    template <ExprOp Op, Src A, Src B>
    static void cmpR(Runner& r, const Step& s, std::size_t i) {
        r.storeBool(s, i, holds<Op>(r.intAs<A>(s.a), r.intAs<B>(s.b)));
    }
    template <ExprOp Op, Src A, Src B>
    static void cmpN(Runner& r, const Step& s, std::size_t i) {
        const double a = r.numAs<A>(s.a), b = r.numAs<B>(s.b);
        // As the general step orders them: a NaN is neither below nor above.
        const int c = a < b ? -1 : a > b ? 1 : 0;
        r.storeBool(s, i, holds<Op>(c, 0));
    }

    // Text steps of a program that keeps control characters (every new-style program).
    static std::size_t trimmed(const std::uint8_t* p, std::size_t n) { return core::bytes::trimmedLength(p, n); }
    template <ExprOp Op>
    static void cmpText(Runner& r, const Step& s, std::size_t i) {
        const std::int32_t n1 = r.len(s.a), n2 = r.len(s.b);
        if (n1 <= 0 || n2 <= 0) return r.one(s, i);
        const std::uint8_t *p1 = r.ptr(s.a), *p2 = r.ptr(s.b);
        const std::size_t m1 = trimmed(p1, static_cast<std::size_t>(n1)), m2 = trimmed(p2, static_cast<std::size_t>(n2));
        const int c = m1 == 0 || m2 == 0 ? 0 : core::bytes::compare(p1, p2, std::min(m1, m2));
        r.storeBool(s, i, holds<Op>(c < 0 ? -1 : c > 0 ? 1 : m1 < m2 ? -1 : m1 > m2 ? 1 : 0, 0));
    }
    // Concatenation into a temporary whose size bound the decoder knows (room was checked).
    template <bool Trim>
    static void catText(Runner& r, const Step& s, std::size_t i) {
        const std::uint8_t* p1 = r.ptr(s.a);
        std::size_t n1 = static_cast<std::size_t>(std::max(r.len(s.a), 0));
        if constexpr (Trim) n1 = trimmed(p1, n1);
        const std::uint8_t* p2 = r.ptr(s.b);
        const std::size_t n2 = s.haveB ? static_cast<std::size_t>(std::max(r.len(s.b), 0)) : 0;
        const std::uint8_t* dest = r.base_ + r.prg_.GetCurTempDataPtr();
        const std::uint8_t* end = dest + n1 + n2;
        // Storage reaching into the fresh space (it never should) takes the general step's copy.
        if ((n1 && p1 + n1 > dest && p1 < end) || (n2 && p2 + n2 > dest && p2 < end)) return r.one(s, i);
        const auto n = static_cast<std::int32_t>(n1 + n2);
        std::uint8_t* d = r.fresh(s, i, 'A', n, n, 0);
        core::bytes::copy(d, p1, n1);
        core::bytes::copy(d + n1, p2, n2);
    }

    // g.template operator()<A, B>() for each pair of the operand kinds typed steps read.
    template <typename G>
    static void forKindPairs(G&& g) {
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            (g.template operator()<kTypedKinds[K / kTyped], kTypedKinds[K % kTyped]>(), ...);
        }(std::make_index_sequence<kTyped * kTyped>{});
    }
    template <Src A, Src B, typename F>
    static void comparisonsOf(F& f) {
        if constexpr (A == Src::F64 || B == Src::F64) {
            f.template operator()<&Runner::cmpN<ExprOp::Eq, A, B>>();
            f.template operator()<&Runner::cmpN<ExprOp::Lt, A, B>>();
            f.template operator()<&Runner::cmpN<ExprOp::Gt, A, B>>();
            f.template operator()<&Runner::cmpN<ExprOp::Ne, A, B>>();
            f.template operator()<&Runner::cmpN<ExprOp::Ge, A, B>>();
            f.template operator()<&Runner::cmpN<ExprOp::Le, A, B>>();
        } else {
            f.template operator()<&Runner::cmpR<ExprOp::Eq, A, B>>();
            f.template operator()<&Runner::cmpR<ExprOp::Lt, A, B>>();
            f.template operator()<&Runner::cmpR<ExprOp::Gt, A, B>>();
            f.template operator()<&Runner::cmpR<ExprOp::Ne, A, B>>();
            f.template operator()<&Runner::cmpR<ExprOp::Ge, A, B>>();
            f.template operator()<&Runner::cmpR<ExprOp::Le, A, B>>();
        }
    }
    template <Src A, Src B, typename F>
    static void valueStepsOf(F& f) {
        if constexpr (A == Src::F64 || B == Src::F64) {
            f.template operator()<&Runner::arithN<ExprOp::Add, A, B>, 'N'>();
            f.template operator()<&Runner::arithN<ExprOp::Sub, A, B>, 'N'>();
            f.template operator()<&Runner::arithN<ExprOp::Mul, A, B>, 'N'>();
            f.template operator()<&Runner::arithN<ExprOp::Div, A, B>, 'N'>();
        } else {
            f.template operator()<&Runner::arithR<ExprOp::Add, A, B>, 'R'>();
            f.template operator()<&Runner::arithR<ExprOp::Sub, A, B>, 'R'>();
            f.template operator()<&Runner::arithR<ExprOp::Mul, A, B>, 'R'>();
        }
    }

    // The typed code of the operand pair's kinds for one operator, or nullptr.
    template <template <ExprOp, Src, Src> class Fn, ExprOp Op>
    static StepFn byKinds(Src a, Src b) {
        StepFn table[kTyped][kTyped] = {};
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            ((table[K / kTyped][K % kTyped] = Fn<Op, kTypedKinds[K / kTyped], kTypedKinds[K % kTyped]>::value), ...);
        }(std::make_index_sequence<kTyped * kTyped>{});
        const auto index = [&](Src k) -> int {
            for (std::size_t n = 0; n < kTyped; ++n)
                if (kTypedKinds[n] == k) return static_cast<int>(n);
            return -1;
        };
        const int x = index(a), y = index(b);
        return x < 0 || y < 0 ? nullptr : table[x][y];
    }
    // Which typed step a pair of kinds has: integer steps read no number, number steps need one.
    template <ExprOp Op, Src A, Src B>
    struct ArithRFn {
        static constexpr StepFn value = A == Src::F64 || B == Src::F64 ? nullptr : &Runner::arithR<Op, A, B>;
    };
    template <ExprOp Op, Src A, Src B>
    struct ArithNFn {
        static constexpr StepFn value = A == Src::F64 || B == Src::F64 ? &Runner::arithN<Op, A, B> : nullptr;
    };
    template <ExprOp, Src A, Src B>
    struct ModFn {
        static constexpr StepFn value = &Runner::modStep<A, B>;
    };
    template <ExprOp Op, Src A, Src B>
    struct CmpRFn {
        static constexpr StepFn value = A == Src::F64 || B == Src::F64 ? nullptr : &Runner::cmpR<Op, A, B>;
    };
    template <ExprOp Op, Src A, Src B>
    struct CmpNFn {
        static constexpr StepFn value = A == Src::F64 || B == Src::F64 ? &Runner::cmpN<Op, A, B> : nullptr;
    };
    template <template <ExprOp, Src, Src> class Fn>
    static StepFn forRelation(std::uint8_t op, Src a, Src b) {
        switch (static_cast<ExprOp>(op)) {
        case ExprOp::Eq: return byKinds<Fn, ExprOp::Eq>(a, b);
        case ExprOp::Lt: return byKinds<Fn, ExprOp::Lt>(a, b);
        case ExprOp::Gt: return byKinds<Fn, ExprOp::Gt>(a, b);
        case ExprOp::Ne: return byKinds<Fn, ExprOp::Ne>(a, b);
        case ExprOp::Ge: return byKinds<Fn, ExprOp::Ge>(a, b);
        case ExprOp::Le: return byKinds<Fn, ExprOp::Le>(a, b);
        default: return nullptr;
        }
    }
    template <ExprOp Op>
    static StepFn textRelation() { return &Runner::cmpText<Op>; }

    core::TPrgData& prg_;
    std::uint8_t* base_;
    bool forCmd_, oldStyle_;
    bool outside_ = false;
    bool stopped_ = false;
    std::int32_t stopLoc_ = 0;
    const OperandRef* args_ = nullptr;
    const core::TGetFldInfo* tables_ = nullptr;
    const std::uint8_t* code_ = nullptr;   // the code as decoded, after its constant header
    // Steps' temporaries, then the elements' slots.
    core::Addr at_[2 * kMaxSteps];
    std::int32_t len_[2 * kMaxSteps];
};

// Decodes the entry afresh when what it was decoded from has changed. True when it runs
// decoded now.
bool readyAfterChange(core::TPrgData& prg, Decoded& d);

// The usual case first: nothing has changed since the last use.
[[gnu::always_inline]] inline bool ready(core::TPrgData& prg, Decoded& d,
                                         const std::uint8_t* base = core::addressSpace().at(0)) {
    // The stamp stands for a runnable entry's generation and release count.
    if (d.stamp == core::storageEpoch && constantsUnchanged(prg, d, base)) [[likely]]
        return prg.TempDataUsed >= 0 && prg.GetTempRemain() >= d.maxBytes;
    return readyAfterChange(prg, d);
}

// Whether the evaluator the decodings belong to is the installed one (a test may install
// another): expressions run decoded only then.
inline bool evaluatorInstalled() {
    return core::conditionHook.owner && &core::expressionEvaluator() == core::conditionHook.owner;
}

// The entry for the expression at location, found or decoded, held by the handle.
Decoded* bindHandle(core::TPrgData& prg, std::int32_t location, core::ExprHandle& handle);

// Runs the expression behind a command's handle decoded, in the command's own code. Its final
// step, whose temporary holds the result, or nullptr when the generic evaluator must run it
// (nothing changed then). Expressions that call functions are left to the operand path: a
// function may run code, and the command's consumer is not ready for that.
[[gnu::always_inline]] inline const Step* runBound(core::TPrgData& prg, std::int32_t location, core::ExprHandle& handle,
                                                   std::uint8_t* base) {
    if (!enabled) return nullptr;
    auto* d = static_cast<Decoded*>(handle.entry);
    if (!d || handle.epoch != entriesEpoch || d->loc != location) [[unlikely]]
        d = bindHandle(prg, location, handle);
    if (!ready(prg, *d, base) || d->hasCalls) return nullptr;
    Runner runner(prg, base);
    if (!d->elements.empty() && !runner.placeElements(*d)) return nullptr;
    ++d->uses;
    if (!runner.run(*d)) return nullptr;
    const Step& final = d->steps.back();
    prg.LastFldLoc = final.target;   // as resolving the operand leaves it
    runner.noteElements(*d);
    // ready() left the stamp current.
    handle.quick = d->stamp;
    handle.decodes = d->decodes;
    return &final;
}

// runQuick for an entry whose one step has the typed code Fn, run inline. The command chose
// Fn when the handle took its decode count: a decoding changes only with a new count.
template <StepFn Fn>
[[gnu::always_inline]] inline const Step* runQuickOne(core::TPrgData& prg, core::ExprHandle& handle, std::uint8_t* base) {
    auto& d = *static_cast<Decoded*>(handle.entry);
    if (d.decodes != handle.decodes || !constantsUnchanged(prg, d, base) || prg.TempDataUsed < 0 ||
        prg.GetTempRemain() < d.maxBytes) [[unlikely]]
        return nullptr;
    const Step& s = d.steps.front();
    Runner runner(prg, base);
    if (!d.elements.empty() && !runner.placeElements(d)) [[unlikely]]
        return nullptr;
    ++d.uses;
    if (prg.GuardingTemps()) [[unlikely]]
        Runner::guardTemps(prg, d);
    Fn(runner, s, 0);
    prg.LastFldLoc = s.target;
    runner.noteElements(d);
    return &s;
}

// What runBound does for a handle whose quick stamp is the current storage epoch (checked by
// the caller, so the entry is there and ran without calls): the final step, or nullptr when
// its constants or the temporary room say the long way must run (nothing changed then).
[[gnu::always_inline]] inline const Step* runQuick(core::TPrgData& prg, core::ExprHandle& handle, std::uint8_t* base) {
    auto& d = *static_cast<Decoded*>(handle.entry);
    if (d.decodes != handle.decodes || !constantsUnchanged(prg, d, base) || prg.TempDataUsed < 0 ||
        prg.GetTempRemain() < d.maxBytes) [[unlikely]]
        return nullptr;
    Runner runner(prg, base);
    if (!d.elements.empty() && !runner.placeElements(d)) [[unlikely]]
        return nullptr;
    ++d.uses;
    if (!runner.run(d)) [[unlikely]]
        return nullptr;
    const Step& final = d.steps.back();
    prg.LastFldLoc = final.target;
    runner.noteElements(d);
    return &final;
}

}  // namespace qv::lang::decoded
