#include "language/expr/decoded_expr.h"

#include "core/errors/run_error.h"
#include "core/interpreter/decoded_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/udf_buffer.h"
#include "core/memory/address_space.h"
#include "core/memory/change_epochs.h"
#include "core/memory/release_count.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/shared/field_sizes.h"
#include "core/shared/short_bytes.h"
#include "language/expr/calc_expr.h"
#include "language/expr/expr_code.h"
#include "language/values/date_time.h"
#include "language/values/number_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::lang {

bool decodedExpressionsSetting(const char* text) { return core::decodedPathSetting(text); }

namespace {

bool enabled = decodedExpressionsSetting(std::getenv("QV7_DECODED_EXPRESSIONS"));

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
};
// The kind an operand normalises to before an operator sees it.
enum class Cls : std::uint8_t { R, N, L, A };

constexpr Cls classOf(Src s) {
    switch (s) {
    case Src::F64: return Cls::N;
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

enum class Kind : std::uint8_t { ArithR, ArithN, MoveR, MoveN, CatAdd, CatTrim, CmpR, CmpN, CmpA, CmpL, And, Or, Not, Call };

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
    core::TFldSpec* spec = nullptr;   // its spec (the field list stands while the generation does)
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
    std::int32_t maxBytes = 0;
    std::int32_t lastFldLoc = -1;   // the last field operand the generic run resolves
    std::uint32_t uses = 0, decodes = 0;
};

struct Cache;
// The cache of the program used last, so that the program's state map is not searched on
// every evaluation; a cache going away forgets itself here.
struct LastCache {
    const core::TPrgData* prg = nullptr;
    Cache* cache = nullptr;
} last;

// Advanced whenever entries of any cache go, so that a command's handle to one can tell.
std::uint64_t entriesEpoch = 1;

// Decoded expressions of one program, by constant location (open addressing).
struct Cache final : core::ProgramState {
    ~Cache() override {
        if (last.cache == this) last = {};
        ++entriesEpoch;
    }
    void clear() {
        slots.assign(64, -1);
        entries.clear();
        ++entriesEpoch;
    }
    std::vector<std::int32_t> slots = std::vector<std::int32_t>(64, -1);   // index into entries
    std::deque<Decoded> entries;   // entries keep their place: commands hold them

    static std::size_t hash(std::int32_t loc) { return static_cast<std::uint32_t>(loc) * 0x9E3779B1u; }
    Decoded* find(std::int32_t loc) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash(loc) & mask;; i = (i + 1) & mask) {
            const std::int32_t e = slots[i];
            if (e < 0) return nullptr;
            if (entries[static_cast<std::size_t>(e)].loc == loc) return &entries[static_cast<std::size_t>(e)];
        }
    }
    Decoded& insert(std::int32_t loc) {
        if ((entries.size() + 1) * 2 > slots.size()) {
            slots.assign(slots.size() * 2, -1);
            for (std::size_t e = 0; e < entries.size(); ++e) place(entries[e].loc, static_cast<std::int32_t>(e));
        }
        entries.emplace_back();
        entries.back().loc = loc;
        place(loc, static_cast<std::int32_t>(entries.size() - 1));
        return entries.back();
    }
    void place(std::int32_t loc, std::int32_t e) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = hash(loc) & mask;
        while (slots[i] >= 0) i = (i + 1) & mask;
        slots[i] = e;
    }
};

[[gnu::noinline]] Cache& findCache(core::TPrgData& prg) {
    Cache& c = prg.state<Cache>();
    last = {&prg, &c};
    return c;
}
inline Cache& cacheOf(core::TPrgData& prg) { return last.prg == &prg ? *last.cache : findCache(prg); }

// ---------------------------------------------------------------------------------------
// Decoding

class Decoder {
public:
    Decoder(core::TPrgData& prg, Decoded& d) : prg_(prg), d_(d) {}

    bool decode(std::span<const std::uint8_t> code) {
        std::size_t pos = 0;
        while (true) {
            if (pos >= code.size()) return false;
            switch (classifyStep(code[pos], udfStart(prg_.UDFStart20()))) {
            case StepKind::End:
                return !d_.steps.empty();
            case StepKind::Header:
                if (code.size() - pos < kHeaderSize) return false;
                pos += kHeaderSize;
                break;
            case StepKind::Operator: {
                TCalcExpr s;
                const auto len = decodeOperatorStep(code, pos, s);
                if (!len || d_.steps.size() >= kMaxSteps) return false;
                Step st;
                if (!step(s, st)) return false;
                d_.maxBytes += st.maxBytes;
                pos += *len;
                st.nextPos = static_cast<std::uint32_t>(pos);
                d_.steps.push_back(st);
                break;
            }
            case StepKind::BuiltinCall: {
                BuiltinCallStep s;
                const auto len = decodeBuiltinCall(code, pos, prg_.FOldRunPrgStyle, s);
                if (!len || d_.steps.size() >= kMaxSteps) return false;
                Step st;
                if (!call(s, st)) return false;
                pos += *len;
                st.nextPos = static_cast<std::uint32_t>(pos);
                d_.steps.push_back(st);
                break;
            }
            default:
                return false;
            }
        }
    }

private:
    static constexpr int kCallResult = -2;
    // The step that last wrote the temporary at field index idx; -1 when none has, kCallResult
    // when a function did.
    int writerOf(std::int32_t idx) const {
        for (std::size_t i = written_.size(); i-- > 0;)
            if (written_[i].first == idx) return written_[i].second;
        return -1;
    }

    bool fixedBytes(core::Addr addr, std::int32_t n) const {
        return n <= 0 || core::addressSpace().valid(addr, static_cast<std::size_t>(n));
    }

    // Storage of type t (as a field or constant holds it) at addr.
    bool storage(char t, core::Addr addr, std::int32_t dsize, std::uint8_t dec, Operand& o) const {
        o.addr = addr;
        o.dsize = dsize;
        o.dec = dec;
        switch (t) {
        case 'R': o.src = Src::I32; o.bytes = 4; break;
        case 'B': o.src = Src::U8; o.bytes = 1; break;
        case 'I': o.src = Src::U16; o.bytes = 2; break;
        case 'D': o.src = Src::Date; o.bytes = 4; break;
        case 'T': o.src = Src::Time; o.bytes = 4; break;
        case 'N': o.src = Src::F64; o.bytes = 8; break;
        case 'L': o.src = Src::Bool; o.bytes = 1; break;
        case 'A': case 'V':
            if (dsize < 0) return false;
            o.src = Src::Alpha;
            o.bytes = dsize;
            o.maxLen = dsize;
            break;
        default: return false;
        }
        return fixedBytes(addr, o.bytes);
    }

    bool operand(char typ, std::int32_t loc, Operand& o) {
        switch (typ) {
        case 'F': {
            const std::int32_t idx = prg_.fieldIndex(loc);   // throws for a bad location
            const core::TFldSpec& f = prg_.FieldList()[static_cast<std::size_t>(idx)];
            if (!f.RdyToUse || f.DBFField || f.ValueExpTyp != 0) return false;
            d_.lastFldLoc = loc;
            if (f.Name[0] == core::runfile::TempFieldMark) {
                const int w = writerOf(idx);
                if (w < 0) return false;   // written before this expression: its shape is not known here
                const Step& s = d_.steps[static_cast<std::size_t>(w)];
                o = Operand{};
                o.temp = static_cast<std::int8_t>(w);
                o.dsize = s.dsize;
                o.dec = s.dec;
                switch (s.typ) {
                case 'R': o.src = Src::I32; break;
                case 'N': o.src = Src::F64; break;
                case 'L': o.src = Src::Bool; break;
                default: o.src = Src::Alpha; o.maxLen = s.maxBytes; break;
                }
                return true;
            }
            return storage(f.Typ, f.Pos, f.Dsize, f.Dec, o);
        }
        case 'C': {
            const auto consts = prg_.constBytes();
            if (loc < 0 || static_cast<std::size_t>(loc) >= consts.size()) return false;
            const std::uint8_t* h = consts.data() + loc;
            const char t = static_cast<char>(h[0]);
            // A constant keeps its letter: V is no alpha here, unlike a field's.
            if (t == 'V') return false;
            std::int32_t at = 1, dsize = 0, isize = 0;
            std::uint8_t dec = 0;
            switch (t) {
            case 'B': case 'L': dsize = 3; isize = 1; break;
            case 'I': dsize = 5; isize = 2; break;
            case 'R': dsize = 10; isize = 4; break;
            default:
                if (consts.size() - static_cast<std::size_t>(loc) < 4) return false;
                at = 4;
                dec = h[1];
                dsize = core::loadU16(h + 2);
                isize = core::GetInternalSize(t, dsize);
                break;
            }
            if (isize < 0 || consts.size() - static_cast<std::size_t>(loc) < static_cast<std::size_t>(at + isize))
                return false;
            ConstBytes head;
            head.loc = loc;
            head.n = static_cast<std::uint8_t>(at);
            std::memcpy(head.bytes, h, static_cast<std::size_t>(at));
            d_.heads.push_back(head);
            return storage(t, prg_.constAddr(loc + at), dsize, dec, o);
        }
        case 'N':
            o = Operand{};
            o.src = Src::Lit;
            o.lit = prg_.FOldRunPrgStyle ? static_cast<std::int32_t>(static_cast<std::uint16_t>(loc)) : loc;
            o.dsize = 10;
            return true;
        default:
            return false;
        }
    }

    bool step(const TCalcExpr& s, Step& st) {
        const std::uint8_t op = s.OpType;
        if (op > kLastExprOp || op == static_cast<std::uint8_t>(ExprOp::Contains)) return false;
        st.op = op;
        st.negA = s.Fld1Neg;
        st.negB = s.Fld2Neg;
        if (op == static_cast<std::uint8_t>(ExprOp::Not)) {
            // Operand 1 is not read at all.
            if (s.Fld2Typ == 0 || !operand(s.Fld2Typ, s.Fld2Loc, st.b) || classOf(st.b.src) == Cls::A) return false;
            st.kind = Kind::Not;
            return logical(s, st);
        }
        if (!operand(s.Fld1Typ, s.Fld1Loc, st.a)) return false;
        const bool move = op == static_cast<std::uint8_t>(ExprOp::Move);
        if (!move && (s.Fld2Typ == 0 || !operand(s.Fld2Typ, s.Fld2Loc, st.b))) return false;
        st.haveB = !move;
        const Cls ca = classOf(st.a.src), cb = move ? ca : classOf(st.b.src);
        // Mixed texts and numbers convert through display texts: the generic evaluator's.
        if ((ca == Cls::A) != (cb == Cls::A)) return false;

        if (op <= static_cast<std::uint8_t>(ExprOp::Pow)) {
            if (ca == Cls::A) {
                st.kind = op == static_cast<std::uint8_t>(ExprOp::Add) ? Kind::CatAdd : Kind::CatTrim;
                st.typ = 'A';
                st.maxBytes = st.a.maxLen + (st.haveB ? st.b.maxLen : 0);
                return target(s, st);
            }
            if (ca == Cls::L || cb == Cls::L) return false;
            if (move) {
                if (ca == Cls::N) {
                    st.kind = Kind::MoveN;
                    st.typ = 'N';
                    st.dsize = st.a.dsize;
                    st.dec = st.a.dec;
                    st.maxBytes = 8;
                } else {
                    st.kind = Kind::MoveR;
                    st.typ = 'R';
                    st.dsize = 12;
                    st.maxBytes = 4;
                }
                return target(s, st);
            }
            if (ca == Cls::N || cb == Cls::N) {
                st.kind = Kind::ArithN;
                st.typ = 'N';
                st.dsize = 15;
                st.dec = 4;
                st.maxBytes = 8;
            } else {
                st.kind = Kind::ArithR;
                st.typ = 'R';
                st.dsize = 12;
                st.maxBytes = 4;
            }
            return target(s, st);
        }
        if (op == static_cast<std::uint8_t>(ExprOp::And) || op == static_cast<std::uint8_t>(ExprOp::Or)) {
            st.kind = op == static_cast<std::uint8_t>(ExprOp::And) ? Kind::And : Kind::Or;
            return ca != Cls::A && logical(s, st);
        }
        // Comparisons.
        if (ca == Cls::A) st.kind = Kind::CmpA;
        else if (ca == Cls::L || cb == Cls::L) {
            if (ca != cb) return false;
            st.kind = Kind::CmpL;
        } else if (ca == Cls::N || cb == Cls::N) st.kind = Kind::CmpN;
        else st.kind = Kind::CmpR;
        return logical(s, st);
    }

    // A built-in call runs its handler on the operand block as the generic evaluator fills
    // it. Left to the generic evaluator: a number outside the table, RETVAL (it reads the
    // block the previous call left), operands that evaluate code of their own (expressions,
    // macros), a result anywhere but in a plain temporary.
    bool call(const BuiltinCallStep& s, Step& st) {
        const std::uint32_t n = std::uint32_t{s.functionCode} + 1;
        if (n >= core::kFuncArraySize || n == kRetvalNumber) return false;
        for (std::size_t k = 0; k < s.operandCount; ++k)
            if (s.operands[k].typ == 'X' || s.operands[k].typ == 'M') return false;
        const std::int32_t idx = prg_.fieldIndex(s.receiveLoc);
        const core::TFldSpec& f = prg_.FieldList()[static_cast<std::size_t>(idx)];
        if (f.Name[0] != core::runfile::TempFieldMark || f.DBFField || f.ValueExpTyp != 0) return false;
        st.kind = Kind::Call;
        st.function = static_cast<std::uint16_t>(n);
        st.argCount = s.operandCount;
        st.argsAt = static_cast<std::uint32_t>(d_.callArgs.size());
        d_.callArgs.insert(d_.callArgs.end(), s.operands.begin(), s.operands.begin() + s.operandCount);
        st.target = s.receiveLoc;
        st.spec = prg_.TempFieldSpec(s.receiveLoc);
        // Its shape is the function's business, and code it runs may redeclare any temporary:
        // a later operator step reading a temporary written so far is not decoded.
        for (auto& w : written_) w.second = kCallResult;
        written_.emplace_back(idx, kCallResult);
        // The handler resolves what it reads: the last field resolved is its own from here.
        d_.lastFldLoc = -1;
        d_.hasCalls = true;
        return true;
    }

    bool logical(const TCalcExpr& s, Step& st) {
        st.typ = 'L';
        st.dsize = 3;
        st.maxBytes = 1;
        return target(s, st);
    }

    bool target(const TCalcExpr& s, Step& st) {
        const std::int32_t idx = prg_.fieldIndex(s.TargetLoc);
        const core::TFldSpec& f = prg_.FieldList()[static_cast<std::size_t>(idx)];
        if (f.Name[0] != core::runfile::TempFieldMark || f.DBFField || f.ValueExpTyp != 0) return false;
        st.target = s.TargetLoc;
        st.spec = prg_.TempFieldSpec(s.TargetLoc);
        written_.emplace_back(idx, static_cast<int>(d_.steps.size()));
        return true;
    }

    core::TPrgData& prg_;
    Decoded& d_;
    std::vector<std::pair<std::int32_t, int>> written_;
};

// Windows over the given byte ranges of the constant buffer, as they are now: each window
// starts at the first byte not yet covered and takes every wanted byte in its 16, so that
// the code and the constant headers beside it share windows.
void addWindows(Decoded& d, std::span<const std::uint8_t> consts,
                std::vector<std::pair<std::size_t, std::size_t>> ranges) {
    if (consts.size() < kWindowBytes) return;   // never: the buffer has room to grow
    std::sort(ranges.begin(), ranges.end());
    std::size_t covered = 0;   // bytes below it are in a window
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        for (std::size_t b = std::max(ranges[r].first, covered); b < ranges[r].first + ranges[r].second;) {
            // A window never reads past the buffer: near its end it starts earlier.
            const std::size_t start = std::min(b, consts.size() - kWindowBytes), stop = start + kWindowBytes;
            Decoded::Window win;
            win.at = start;
            for (std::size_t q = r; q < ranges.size() && ranges[q].first < stop; ++q)
                for (std::size_t k = std::max(ranges[q].first, start); k < std::min(ranges[q].first + ranges[q].second, stop); ++k)
                    win.mask[k - start] = 0xFF;
            std::memcpy(&win.bits, consts.data() + start, kWindowBytes);
            win.bits &= win.mask;
            if (d.windowCount < 2) d.first[d.windowCount] = win;
            else d.windows.push_back(win);
            ++d.windowCount;
            d.windowsEnd = std::max(d.windowsEnd, stop);
            covered = std::max(covered, stop);
            b = stop;
        }
    }
}

StepFn stepCode(const Step& s, bool oldStyle);

void decode(core::TPrgData& prg, std::int32_t location, Decoded& d) {
    d.steps.clear();
    d.callArgs.clear();
    d.hasCalls = false;
    d.code.clear();
    d.heads.clear();
    d.windows.clear();
    d.first[0] = d.first[1] = Decoded::Window{};
    d.windowCount = 0;
    d.windowsEnd = 0;
    d.maxBytes = 0;
    d.lastFldLoc = -1;
    d.generic = true;
    d.stamp = 0;
    d.gen = prg.FieldGeneration();
    d.rel = core::addressSpaceReleases();
    ++d.decodes;
    // Decoding that keeps being undone before it pays is given up.
    if (d.decodes > 32 && d.uses < d.decodes * 4) {
        d.settled = true;
        return;
    }
    const auto consts = prg.constBytes();
    if (location < 0 || consts.size() < 4 || static_cast<std::size_t>(location) > consts.size() - 4) return;
    const std::uint8_t* head = consts.data() + location;
    if (head[0] != 'A') return;
    const std::size_t avail = consts.size() - static_cast<std::size_t>(location) - 4;
    const std::size_t len = std::min<std::size_t>({core::loadU16(head + 2), ExprBuffSize, avail});
    if (!core::addressSpace().valid(prg.TempData, static_cast<std::size_t>(core::TempDataAreaSize))) return;
    try {
        Decoder decoder(prg, d);
        if (decoder.decode({head + 4, len})) d.generic = false;
        std::int32_t rest = 0;
        for (std::size_t i = d.steps.size(); i-- > 0;) {
            Step& s = d.steps[i];
            s.fn = stepCode(s, prg.FOldRunPrgStyle);
            s.restBytes = rest;
            rest += s.maxBytes;
        }
    } catch (const core::RunError&) {
        // A location that names no field: the generic evaluator reports it.
    }
    // A generic one keeps its code too, so that code rewritten in place is decoded afresh.
    d.code.assign(head, head + 4 + len);
    if (d.generic) {
        d.steps.clear();
        d.heads.clear();
    }
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{static_cast<std::size_t>(location), d.code.size()}};
    for (const ConstBytes& h : d.heads) ranges.emplace_back(static_cast<std::size_t>(h.loc), h.n);
    addWindows(d, consts, std::move(ranges));
}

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

// The blocks under the operands are still there (some block was released since).
bool storageStillValid(const core::TPrgData& prg, const Decoded& d) {
    const core::AddressSpace& space = core::addressSpace();
    if (!space.valid(prg.TempData, static_cast<std::size_t>(core::TempDataAreaSize))) return false;
    auto ok = [&](const Operand& o) {
        return o.temp >= 0 || o.src == Src::Lit || o.bytes <= 0 ||
               space.valid(o.addr, static_cast<std::size_t>(o.bytes));
    };
    for (const Step& s : d.steps)
        if (!ok(s.a) || !ok(s.b)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Running

std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int32_t powInt(std::int32_t x, std::int32_t y) {
    const double r = std::exp(static_cast<double>(y) * std::log(static_cast<double>(x)));
    if (!std::isfinite(r) || std::fabs(r) > 9e18) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::nearbyint(r))));
}

class Runner {
public:
    explicit Runner(core::TPrgData& prg, std::uint8_t* base = core::addressSpace().at(0))
        : prg_(prg), base_(base), forCmd_(prg.ForCmd), oldStyle_(prg.FOldRunPrgStyle) {}

    void run(const Decoded& d) {
        const Step* steps = d.steps.data();
        const std::size_t n = d.steps.size();
        // Most expressions are one step.
        steps[0].fn(*this, steps[0], 0);
        for (std::size_t i = 1; i < n; ++i) steps[i].fn(*this, steps[i], i);
    }
    // The code of a decoded step: a typed one for the common shapes, else the general one.
    static StepFn pick(const Step& s, bool oldStyle);

    // As run() for steps with calls. A call may run code that changes what the later steps
    // were decoded from: then the rest is left to the generic evaluator, and the code position
    // it goes on from is returned (0: every step ran). d is not read after a call unless it
    // is known to be still there.
    std::size_t runCalls(core::TPrgData& prg, const Decoded& d) {
        const std::uint64_t epoch = entriesEpoch;
        const std::uint32_t decodes = d.decodes;
        args_ = d.callArgs.data();
        for (std::size_t i = 0, n = d.steps.size(); i < n; ++i) {
            const Step& s = d.steps[i];
            if (s.kind != Kind::Call) {
                s.fn(*this, s, i);
                continue;
            }
            const std::uint32_t next = s.nextPos;
            s.fn(*this, s, i);
            if (i + 1 == n) break;
            if (core::PrgData != &prg || entriesEpoch != epoch || d.decodes != decodes ||
                d.gen != prg.FieldGeneration() || d.rel != core::addressSpaceReleases() ||
                !constantsUnchanged(prg, d) || prg.TempDataUsed < 0 || prg.GetTempRemain() < s.restBytes)
                return next;
            base_ = core::addressSpace().at(0);
            forCmd_ = prg.ForCmd;
        }
        return 0;
    }
    // The result as GetFld('F') describes it, after run().
    static void describe(const Decoded& d, core::TGetFldInfo& info) {
        const Step& final = d.steps.back();
        const core::TFldSpec& spec = *final.spec;
        info.typ = spec.Typ;
        info.loc = spec.Pos;
        info.dec = spec.Dec;
        info.dsize = spec.Dsize;
        info.isize = spec.Isize;
        info.arrayNum = spec.ArrayNum;
        info.elemNum = 0;
        info.fileHndl = -1;
        info.keyNum = spec.FileFld ? spec.KeyNum : 0;
        info.IsUpper = spec.UpcaseFlg;
        info.MemoFldArrayNum = spec.MemoFldArrayNum;
        info.PictTyp = spec.PictTyp;
        info.PictLoc = spec.PictLoc;
        info.FldSpecLoc = final.target;
        info.CBFldType = 0;
        info.CBFilePtr = 0;
        info.CBFldStart = 0;
    }

private:
    const std::uint8_t* ptr(const Operand& o) const { return base_ + (o.temp < 0 ? o.addr : at_[o.temp]); }
    std::int32_t len(const Operand& o) const { return o.temp < 0 ? o.dsize : len_[o.temp]; }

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
        }
    }

    static void general(Runner& r, const Step& s, std::size_t i) { r.one(s, i); }

    // The generic evaluator's call: the operand block filled afresh, the handler looked up now.
    static void callStep(Runner& r, const Step& s, std::size_t) {
        TFuncOps& fo = core::callState(r.prg_).FO;
        fo.clear();
        std::copy_n(r.args_ + s.argsAt, s.argCount, fo.ops.begin());
        fo.RecvFld = s.target;
        if (core::FunctionHandler h = core::dispatch().function(s.function)) h(fo);
    }

    // Typed reads: the operand's kind is known when the step is decoded.
    template <Src S>
    std::int32_t intAs(const Operand& o) const {
        if constexpr (S == Src::Lit) return o.lit;
        else if constexpr (S == Src::I32) return core::loadI32(ptr(o));
        else return ptr(o)[0];   // U8
    }
    template <Src S>
    double numAs(const Operand& o) const {
        if constexpr (S == Src::F64) {
            double v;
            std::memcpy(&v, ptr(o), 8);
            return v;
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

    // The typed code of the operand pair's kinds for one operator, or nullptr.
    template <template <ExprOp, Src, Src> class Fn, ExprOp Op>
    static StepFn byKinds(Src a, Src b) {
        constexpr Src kinds[] = {Src::I32, Src::Lit, Src::U8, Src::F64};
        StepFn table[4][4] = {};
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            ((table[K / 4][K % 4] = Fn<Op, kinds[K / 4], kinds[K % 4]>::value), ...);
        }(std::make_index_sequence<16>{});
        const auto index = [&](Src k) -> int {
            for (int n = 0; n < 4; ++n)
                if (kinds[n] == k) return n;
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
    const OperandRef* args_ = nullptr;
    core::Addr at_[kMaxSteps];
    std::int32_t len_[kMaxSteps];
};


StepFn Runner::pick(const Step& s, bool oldStyle) {
    StepFn fn = nullptr;
    const bool negated = s.negA || s.negB;
    switch (s.kind) {
    case Kind::ArithR:
    case Kind::ArithN: {
        if (negated) break;
        const bool num = s.kind == Kind::ArithN;
        switch (static_cast<ExprOp>(s.op)) {
        case ExprOp::Add: fn = num ? byKinds<ArithNFn, ExprOp::Add>(s.a.src, s.b.src) : byKinds<ArithRFn, ExprOp::Add>(s.a.src, s.b.src); break;
        case ExprOp::Sub: fn = num ? byKinds<ArithNFn, ExprOp::Sub>(s.a.src, s.b.src) : byKinds<ArithRFn, ExprOp::Sub>(s.a.src, s.b.src); break;
        case ExprOp::Mul: fn = num ? byKinds<ArithNFn, ExprOp::Mul>(s.a.src, s.b.src) : byKinds<ArithRFn, ExprOp::Mul>(s.a.src, s.b.src); break;
        case ExprOp::Div: fn = num ? byKinds<ArithNFn, ExprOp::Div>(s.a.src, s.b.src) : nullptr; break;
        default: break;
        }
        break;
    }
    case Kind::CmpR: fn = forRelation<CmpRFn>(s.op, s.a.src, s.b.src); break;
    case Kind::CmpN: fn = forRelation<CmpNFn>(s.op, s.a.src, s.b.src); break;
    case Kind::CmpA:
        if (oldStyle) break;
        switch (static_cast<ExprOp>(s.op)) {
        case ExprOp::Eq: fn = textRelation<ExprOp::Eq>(); break;
        case ExprOp::Lt: fn = textRelation<ExprOp::Lt>(); break;
        case ExprOp::Gt: fn = textRelation<ExprOp::Gt>(); break;
        case ExprOp::Ne: fn = textRelation<ExprOp::Ne>(); break;
        case ExprOp::Ge: fn = textRelation<ExprOp::Ge>(); break;
        case ExprOp::Le: fn = textRelation<ExprOp::Le>(); break;
        default: break;
        }
        break;
    case Kind::CatAdd: if (!oldStyle) fn = &Runner::catText<false>; break;
    case Kind::CatTrim: if (!oldStyle) fn = &Runner::catText<true>; break;
    case Kind::Call: fn = &Runner::callStep; break;
    default: break;
    }
    return fn ? fn : &Runner::general;
}

StepFn stepCode(const Step& s, bool oldStyle) { return Runner::pick(s, oldStyle); }
}  // namespace

bool decodedExpressionsOn() { return enabled; }
void setDecodedExpressions(bool on) { enabled = on; }

namespace {

// The program's entry for the expression at location, decoded on first sight.
Decoded& entryAt(core::TPrgData& prg, std::int32_t location) {
    Cache& cache = cacheOf(prg);
    if (Decoded* d = cache.find(location)) return *d;
    Decoded& d = cache.insert(location);
    decode(prg, location, d);
    return d;
}

// Decodes the entry afresh when what it was decoded from has changed. True when it runs
// decoded now.
[[gnu::noinline]] bool readyAfterChange(core::TPrgData& prg, Decoded& d) {
    if (d.settled) return false;
    const std::uint64_t epoch = core::storageEpoch;
    if (d.gen != prg.FieldGeneration()) {
        decode(prg, d.loc, d);
    } else if (d.rel != core::addressSpaceReleases()) {
        if (d.generic || !storageStillValid(prg, d) || !constantsUnchanged(prg, d)) decode(prg, d.loc, d);
        else d.rel = core::addressSpaceReleases();
    } else if (!constantsUnchanged(prg, d)) {
        decode(prg, d.loc, d);
    }
    if (d.generic) return false;
    d.stamp = epoch;
    // Room for the longest results of every step: short of it, the generic evaluator says so.
    return prg.TempDataUsed >= 0 && prg.GetTempRemain() >= d.maxBytes;
}

// The usual case first: nothing has changed since the last use.
[[gnu::always_inline]] inline bool ready(core::TPrgData& prg, Decoded& d,
                                         const std::uint8_t* base = core::addressSpace().at(0)) {
    // The stamp stands for a runnable entry's generation and release count.
    if (d.stamp == core::storageEpoch && constantsUnchanged(prg, d, base)) [[likely]]
        return prg.TempDataUsed >= 0 && prg.GetTempRemain() >= d.maxBytes;
    return readyAfterChange(prg, d);
}

}  // namespace

namespace {

// The expression a caller keeping the command's line found generic, so that the evaluation
// it then asks for does not look again; a stale one costs one generic run.
struct Declined {
    const core::TPrgData* prg = nullptr;
    std::int32_t location = -1;
} declined;

// The result field as resolving it describes it, without the resolution's other effects.
void describeField(core::TPrgData& prg, std::int32_t loc, core::TGetFldInfo& info) {
    const std::int32_t keep = prg.LastFldLoc;
    prg.GetFld('F', loc, info);
    prg.LastFldLoc = keep;
}

bool runWithCalls(core::TPrgData& prg, Decoded& d, std::int32_t location, std::int32_t& result,
                  core::TGetFldInfo& info, bool keepLine, bool* described) {
    // What the end needs, before a call can change the entry.
    const std::int32_t target = d.steps.back().target, lastFld = d.lastFldLoc;
    const bool endsInCall = d.steps.back().kind == Kind::Call;
    // Code a function runs may change the command's line: it is put back as after an
    // expression operand.
    std::optional<core::TPrgData::SpecLineScope> line;
    if (keepLine) line.emplace(prg);
    Runner runner(prg);
    // A result the generic evaluator does not describe is described here only for a caller
    // that cannot do without.
    if (const std::size_t from = runner.runCalls(prg, d)) {
        bool done = false;
        result = CalcExprFrom(prg, location, from, info, done);
        if (described) *described = done;
        else if (!done) describeField(prg, result, info);
    } else {
        // A handler may point its result at another field, as the generic evaluator allows.
        result = endsInCall ? core::callState(prg).FO.RecvFld : target;
        if (described) *described = !endsInCall;
        if (!endsInCall) Runner::describe(d, info);
        else if (!described) describeField(prg, result, info);
        if (lastFld >= 0) prg.LastFldLoc = lastFld;
    }
    if (line) line->restore();
    return true;
}

}  // namespace

bool runDecodedExpr(core::TPrgData& prg, std::int32_t location, std::int32_t& result, core::TGetFldInfo& info,
                    bool keepLine, bool* described) {
    if (!enabled) return false;
    if (!keepLine && declined.prg == &prg && declined.location == location) {
        declined = {};
        return false;
    }
    Decoded& d = entryAt(prg, location);
    if (!ready(prg, d)) {
        if (keepLine) declined = {&prg, location};
        return false;
    }
    ++d.uses;
    if (d.hasCalls) return runWithCalls(prg, d, location, result, info, keepLine, described);
    if (described) *described = true;
    Runner(prg).run(d);
    Runner::describe(d, info);
    if (d.lastFldLoc >= 0) prg.LastFldLoc = d.lastFldLoc;
    result = d.steps.back().target;
    return true;
}

namespace {

[[gnu::noinline]] Decoded* bindHandle(core::TPrgData& prg, std::int32_t location, core::ExprHandle& handle) {
    Decoded* d = &entryAt(prg, location);
    handle = {d, entriesEpoch};
    return d;
}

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
    ++d->uses;
    Runner(prg, base).run(*d);
    const Step& final = d->steps.back();
    prg.LastFldLoc = final.target;   // as resolving the operand leaves it
    return &final;
}

// A result other than an integer or logical read as a logical value.
[[gnu::noinline]] bool logicalOf(core::TPrgData& prg, std::int32_t fieldLoc) {
    core::TGetFldInfo info;
    prg.GetFld('F', fieldLoc, info);
    return info.typ ? core::valueReader().GetBoolValue(prg, info) : false;
}

}  // namespace

bool runDecodedValue(core::TPrgData& prg, std::int32_t location, core::ExprHandle& handle, core::ExprValue& value) {
    const Step* final = runBound(prg, location, handle, core::addressSpace().at(0));
    if (!final) return false;
    value.spec = final->spec;
    value.fieldLoc = final->target;
    return true;
}

bool runDecodedCondition(core::TPrgData& prg, core::TSpecLinePtr operand, core::ExprHandle& handle) {
    if (operand.Typ == 'X') {
        std::uint8_t* const base = core::addressSpace().at(0);
        if (const Step* final = runBound(prg, operand.Loc, handle, base)) {
            const core::TFldSpec& spec = *final->spec;
            switch (spec.Typ) {
            // The lowest byte of a stored integer or logical, just written.
            case 'B': case 'I': case 'L': case 'R': return base[spec.Pos] != 0;
            default: return logicalOf(prg, final->target);
            }
        }
    }
    return prg.GetBool(operand.Typ, operand.Loc);
}

void dropDecodedExprs(core::TPrgData& prg) { cacheOf(prg).clear(); }

DecodedState decodedState(core::TPrgData& prg, std::int32_t location) {
    const Decoded* d = cacheOf(prg).find(location);
    if (!d) return DecodedState::Absent;
    return d->generic || d->settled ? DecodedState::Generic : DecodedState::Decoded;
}

}  // namespace qv::lang
