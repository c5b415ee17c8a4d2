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
#include "core/runfile/run_file_codec.h"
#include "core/shared/field_sizes.h"
#include "core/shared/short_bytes.h"
#include "language/expr/calc_expr.h"
#include "language/expr/decoded_run.h"
#include "language/expr/decoded_table_fields.h"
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

using namespace decoded;

bool decoded::enabled = decodedExpressionsSetting(std::getenv("QV7_DECODED_EXPRESSIONS"));
std::uint64_t decoded::entriesEpoch = 1;
decoded::ModuloHook decoded::modulo;

void setDecodedModulo(core::FunctionHandler handler, void (*note)(core::TPrgData&, std::uint16_t)) {
    decoded::modulo = {handler, note};
    ++core::storageEpoch;   // quick handles stand for the expressions as decoded
}

namespace {

struct Cache;
// The cache of the program used last, so that the program's state map is not searched on
// every evaluation; a cache going away forgets itself here.
struct LastCache {
    const core::TPrgData* prg = nullptr;
    Cache* cache = nullptr;
} last;

// Advanced whenever entries of any cache go, so that a command's handle to one can tell.

// Decoded expressions of one program, by constant location (open addressing).
struct Cache final : core::ProgramState {
    ~Cache() override {
        if (last.cache == this) last = {};
        entriesGone();
    }
    void clear() {
        slots.assign(64, -1);
        entries.clear();
        entriesGone();
    }
    // Quick handles are checked against the storage epoch alone.
    static void entriesGone() {
        ++entriesEpoch;
        ++core::storageEpoch;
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
                // The generic evaluator leaves an element copied last undescribed, for the
                // caller to resolve.
                if (d_.steps.empty() || d_.steps.back().kind == Kind::Element) return false;
                // A result MOD leaves is the generic call's to describe: made a call again.
                if (d_.steps.back().kind == Kind::Mod) {
                    if (!d_.elements.empty() || d_.elementSteps) return false;
                    d_.steps.back().kind = Kind::Call;
                    d_.hasCalls = true;
                }
                return true;
            case StepKind::Header:
                if (code.size() - pos < kHeaderSize) return false;
                pos += kHeaderSize;
                break;
            case StepKind::Operator: {
                TCalcExpr s;
                const auto len = decodeOperatorStep(code, pos, s);
                if (!len || d_.steps.size() >= kMaxSteps) return false;
                Step st;
                if (!step(s, st) || !tableOperandsFit(st)) return false;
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
                d_.maxBytes += st.maxBytes;
                pos += *len;
                st.nextPos = static_cast<std::uint32_t>(pos);
                d_.steps.push_back(st);
                break;
            }
            case StepKind::UdfCall: {
                UdfCallStep s;
                const auto len = decodeUdfCall(code, pos, udfStart(prg_.UDFStart20()), s);
                if (!len || d_.steps.size() >= kMaxSteps) return false;
                Step st;
                if (!userCall(s, pos, st)) return false;
                pos += *len;
                st.nextPos = static_cast<std::uint32_t>(pos);
                d_.steps.push_back(st);
                break;
            }
            case StepKind::ArrayElement: {
                ArrayStep s;
                const auto len = decodeArrayStep(code, pos, s);
                if (!len || d_.steps.size() >= kMaxSteps) return false;
                Step st;
                if (!element(s, st)) return false;
                d_.maxBytes += st.maxBytes;
                d_.elementSteps = true;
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
            if (!f.RdyToUse || f.ValueExpTyp != 0) return false;
            d_.lastFldLoc = loc;
            if (f.DBFField) return tableNumberOperand(prg_, loc, f, d_.tableFields, o);
            if (f.Name[0] == core::runfile::TempFieldMark) {
                const int w = writerOf(idx);
                if (w < 0) return false;   // written before this expression: its shape is not known here
                if (d_.steps[static_cast<std::size_t>(w)].kind == Kind::Call) return callResult(f, w, o);
                const Step& s = d_.steps[static_cast<std::size_t>(w)];
                o = Operand{};
                o.temp = static_cast<std::int8_t>(w);
                o.dsize = s.dsize;
                o.dec = s.dec;
                switch (s.typ) {
                case 'R': o.src = Src::I32; break;
                case 'I': o.src = Src::U16; break;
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
        case 'Y': return element(loc, o);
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
        Cls ca = classOf(st.a.src), cb = move ? ca : classOf(st.b.src);
        // A guessed call result beside a text is guessed a text instead (the other way round
        // it was guessed a long already): its first run tells.
        if (ca == Cls::A && cb != Cls::A && guessedText(st.b)) cb = Cls::A;
        if (cb == Cls::A && ca != Cls::A && !move && guessedText(st.a)) ca = Cls::A;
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
        const auto takeCall = [&] {
            st.function = static_cast<std::uint16_t>(n);
            st.argCount = s.operandCount;
            st.argsAt = static_cast<std::uint32_t>(d_.callArgs.size());
            d_.callArgs.insert(d_.callArgs.end(), s.operands.begin(), s.operands.begin() + s.operandCount);
            st.target = s.receiveLoc;
            st.spec = prg_.TempFieldSpec(s.receiveLoc);
        };
        if (modulo(n, s, st)) {
            takeCall();
            written_.emplace_back(idx, static_cast<int>(d_.steps.size()));
            d_.lastFldLoc = s.receiveLoc;   // as storing the result leaves it
            return true;
        }
        if (!d_.elements.empty() || d_.elementSteps) return false;
        st.kind = Kind::Call;
        takeCall();
        // Code it runs may redeclare any temporary: a later operator step reading a temporary
        // written so far is not decoded, unless the function runs no code. Its own result is
        // read in the shape it has now.
        if (!runsNoCode(n, s)) for (auto& w : written_) w.second = kCallResult;
        written_.emplace_back(idx, static_cast<int>(d_.steps.size()));
        // The handler resolves what it reads: the last field resolved is its own from here.
        d_.lastFldLoc = -1;
        d_.hasCalls = true;
        return true;
    }

    // A user function's call, made as the generic evaluator makes it, into a plain temporary.
    // Its code may redeclare any temporary and run any command: what the later steps read is
    // checked after it as after a built-in call.
    bool userCall(const UdfCallStep& s, std::size_t pos, Step& st) {
        if (!d_.elements.empty() || d_.elementSteps) return false;
        const std::int32_t idx = prg_.fieldIndex(s.receiveLoc);
        const core::TFldSpec& f = prg_.FieldList()[static_cast<std::size_t>(idx)];
        if (f.Name[0] != core::runfile::TempFieldMark || f.DBFField || f.ValueExpTyp != 0) return false;
        st.kind = Kind::Call;
        st.user = true;
        st.label = s.labelNumber;
        st.argsAt = static_cast<std::uint32_t>(pos);
        st.target = s.receiveLoc;
        st.spec = prg_.TempFieldSpec(s.receiveLoc);
        for (auto& w : written_) w.second = kCallResult;
        written_.emplace_back(idx, static_cast<int>(d_.steps.size()));
        d_.lastFldLoc = -1;
        d_.hasCalls = true;
        return true;
    }

    // MOD of two numbers of the typed kinds computed in a step of its own, while its handler is
    // the one the step stands for.
    bool modulo(std::uint32_t n, const BuiltinCallStep& s, Step& st) {
        if (n != kModNumber || s.operandCount != 2 || !decoded::modulo.note ||
            core::dispatch().function(n) != decoded::modulo.handler)
            return false;
        const auto typed = [](Src k) { return std::find(std::begin(kTypedKinds), std::end(kTypedKinds), k) != std::end(kTypedKinds); };
        for (std::size_t k = 0; k < 2; ++k) {
            const OperandRef& o = s.operands[k];
            if (o.typ != 'F' && o.typ != 'C' && o.typ != 'N') return false;
            Operand& into = k == 0 ? st.a : st.b;
            if (!operand(o.typ, o.loc, into) || !typed(into.src)) return false;
        }
        st.kind = Kind::Mod;
        st.haveB = true;
        st.typ = 'I';
        st.dsize = 5;
        st.dec = 0;
        st.maxBytes = 2;
        return true;
    }

    // Functions that only read their operands and store their result: with operands whose
    // resolving runs no code either (no expression, macro, computed field or element), the
    // temporaries written before the call keep their shape across it.
    bool runsNoCode(std::uint32_t n, const BuiltinCallStep& s) const {
        static constexpr std::uint32_t kReadOnly[] = {14, 15, 28, 29, 44, kModNumber};   // TRIM UP LOC MID STR MOD
        if (std::find(std::begin(kReadOnly), std::end(kReadOnly), n) == std::end(kReadOnly)) return false;
        for (std::size_t k = 0; k < s.operandCount; ++k) {
            const OperandRef& o = s.operands[k];
            if (o.typ == 'C' || o.typ == 'N') continue;
            if (o.typ != 'F') return false;
            const core::TFldSpec& f = prg_.FieldList()[static_cast<std::size_t>(prg_.fieldIndex(o.loc))];
            if (f.DBFField || f.ValueExpTyp != 0) return false;
        }
        return true;
    }

    // An element of a plain array field by a long field or a literal, as resolving it reads
    // them: the index, then the array (the last field resolved), BaseFld and ArrayFld set.
    // Not beside calls, which may change the index or move the array.
    bool element(std::int32_t loc, Operand& o) {
        if (d_.hasCalls || d_.elements.size() + 1 >= kMaxSteps) return false;
        const auto consts = prg_.constBytes();
        if (loc < 0 || static_cast<std::size_t>(loc) + 10 > consts.size()) return false;
        const std::uint8_t* refs = consts.data() + loc;
        Element e;
        e.base = core::decodeSpecLinePtr(refs);
        e.index = core::decodeSpecLinePtr(refs + 5);
        if (e.base.Typ != 'F' || !core::plainField(prg_, e.base.Loc)) return false;
        const core::TFldSpec& f = prg_.FieldList()[static_cast<std::size_t>(prg_.fieldIndex(e.base.Loc))];
        if (f.DBFField || f.ArrayNum <= 0 || f.PictTyp != 0 || f.Isize <= 0) return false;
        if (e.index.Typ == 'N') {
            e.literalIndex = true;
            e.literal = prg_.FOldRunPrgStyle ? static_cast<std::int32_t>(static_cast<std::uint16_t>(e.index.Loc))
                                             : e.index.Loc;
        } else {
            if (e.index.Typ != 'F' || !core::plainField(prg_, e.index.Loc)) return false;
            const core::TFldSpec& i = prg_.FieldList()[static_cast<std::size_t>(prg_.fieldIndex(e.index.Loc))];
            if (i.DBFField || i.Typ != 'R' || i.Isize != 4 || i.ArrayNum > 0 || !fixedBytes(i.Pos, 4)) return false;
            e.indexAddr = i.Pos;
        }
        if (!storage(f.Typ, f.Pos, f.Dsize, f.Dec, o)) return false;
        // Its element's bytes are checked before each run.
        o.bytes = 0;
        e.baseAddr = f.Pos;
        e.isize = f.Isize;
        e.arrayNum = f.ArrayNum;
        e.dsize = f.Dsize;
        e.slot = static_cast<std::uint8_t>(kMaxSteps + d_.elements.size());
        o.temp = static_cast<std::int8_t>(e.slot);
        for (int k = 0; k < 10; k += 4) {
            ConstBytes head;
            head.loc = loc + k;
            head.n = static_cast<std::uint8_t>(std::min(4, 10 - k));
            std::memcpy(head.bytes, refs + k, head.n);
            d_.heads.push_back(head);
        }
        d_.lastFldLoc = e.base.Loc;
        d_.elements.push_back(e);
        return true;
    }

    // An element of a plain array of longs, numbers, logicals or texts by a long index (a
    // field, a literal, an earlier step's result), copied into the step's temporary. As the
    // generic step resolves them: the index, the array, then the temporary. Not beside calls,
    // which may change the index or move the array.
    bool element(const ArrayStep& a, Step& st) {
        if (a.kind != expr_step::ArrayElement || d_.hasCalls) return false;
        if (!operand(a.index.typ, a.index.loc, st.a) || (st.a.src != Src::I32 && st.a.src != Src::Lit)) return false;
        if (!core::plainField(prg_, a.arrayLoc)) return false;
        const core::TFldSpec& f = prg_.FieldList()[static_cast<std::size_t>(prg_.fieldIndex(a.arrayLoc))];
        if (f.DBFField || f.ArrayNum <= 0) return false;
        switch (f.Typ) {
        case 'R': if (f.Isize != 4) return false; break;
        case 'N': if (f.Isize != 8) return false; break;
        case 'L': if (f.Isize != 1) return false; break;
        case 'A': if (f.Isize != f.Dsize || f.Isize <= 0) return false; break;
        default: return false;
        }
        const std::int64_t total = std::int64_t{f.Isize} * f.ArrayNum;
        if (total > 0x7fffffff || !fixedBytes(f.Pos, static_cast<std::int32_t>(total))) return false;
        st.kind = Kind::Element;
        st.b = Operand{};
        st.b.src = Src::Alpha;
        st.b.addr = f.Pos;
        st.b.bytes = static_cast<std::int32_t>(total);
        st.b.lit = f.ArrayNum;
        st.b.dsize = f.Isize;
        st.typ = f.Typ;
        st.dsize = f.Dsize;
        st.dec = f.Dec;
        st.maxBytes = f.Isize;
        const std::int32_t idx = prg_.fieldIndex(a.targetLoc);
        const core::TFldSpec& t = prg_.FieldList()[static_cast<std::size_t>(idx)];
        if (t.Name[0] != core::runfile::TempFieldMark || t.DBFField || t.ValueExpTyp != 0) return false;
        st.target = a.targetLoc;
        st.spec = prg_.TempFieldSpec(a.targetLoc);
        written_.emplace_back(idx, static_cast<int>(d_.steps.size()));
        d_.lastFldLoc = a.targetLoc;
        return true;
    }

    // A call's result, in the shape its temporary has now (what the last run
    // of the call left, as a rule): the call checks it again after every run.
    bool callResult(const core::TFldSpec& f, int w, Operand& o) {
        Step& call = d_.steps[static_cast<std::size_t>(w)];
        // The shape the call's result came in last, where it has run; else its temporary's now.
        Decoded::CallShape shape{call.nextPos, f.Typ, f.Dec, f.Dsize, f.Isize};
        bool seen = false;
        for (const Decoded::CallShape& c : d_.shapes)
            if (c.pos == call.nextPos) shape = c, seen = true;
        if (call.guarded) {
            // Read by an earlier step already: in the same shape, guessed or not.
            shape = {call.nextPos, call.resultTyp, call.resultDec, call.resultDsize, call.resultIsize};
            seen = true;
            std::erase(guessed_, w);
        }
        // Not run decoded yet, its temporary holding no value or another expression's text: a
        // long is guessed, and the check after the call's first run learns the real shape.
        if (!seen && (shape.typ == 'A' || shape.typ == 'V' || shape.typ == 0)) shape = {call.nextPos, 'R', 0, 12, 4};
        if (!seen) guessed_.push_back(w);
        o = Operand{};
        o.temp = static_cast<std::int8_t>(w);
        o.dsize = shape.dsize;
        o.dec = shape.dec;
        std::int32_t isize = 0;
        switch (shape.typ) {
        case 'R': o.src = Src::I32; isize = 4; break;
        case 'N': o.src = Src::F64; isize = 8; break;
        case 'L': o.src = Src::Bool; isize = 1; break;
        case 'B': o.src = Src::U8; isize = 1; break;
        case 'I': o.src = Src::U16; isize = 2; break;
        case 'D': o.src = Src::Date; isize = 4; break;
        case 'T': o.src = Src::Time; isize = 4; break;
        case 'A':
            // A text no longer than the longest it came in: that bounds the room the later steps
            // need, and the call checks it after every run.
            o.src = Src::Alpha;
            o.maxLen = shape.dsize;
            isize = shape.dsize;
            if (shape.dsize < 0) return false;
            break;
        case 'V': return false;
        default:
            // No shape yet (the call has not run): looked at again after its first run.
            d_.reshaped = true;
            return false;
        }
        if (shape.isize != isize || f.PictTyp != 0 || f.ArrayNum > 0) return false;
        call.guarded = true;
        call.resultTyp = shape.typ;
        call.resultDec = shape.dec;
        call.resultDsize = shape.dsize;
        call.resultIsize = shape.isize;
        return true;
    }

    // A call's result not seen yet, read by this step, taken for a text of no length (any
    // longer one has the expression decoded afresh after the call's first run).
    bool guessedText(Operand& o) {
        if (o.temp < 0 || std::find(guessed_.begin(), guessed_.end(), o.temp) == guessed_.end()) return false;
        Step& call = d_.steps[static_cast<std::size_t>(o.temp)];
        if (call.kind != Kind::Call) return false;
        const std::int8_t temp = o.temp;
        o = Operand{};
        o.temp = temp;
        o.src = Src::Alpha;
        call.resultTyp = 'A';
        call.resultDec = 0;
        call.resultDsize = call.resultIsize = 0;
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
    std::vector<int> guessed_;   // calls whose result shape is guessed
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
    d.reshaped = false;
    d.elements.clear();
    d.elementSteps = false;
    d.tableFields.clear();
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
        d.elements.clear();
        d.tableFields.clear();
    }
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{static_cast<std::size_t>(location), d.code.size()}};
    for (const ConstBytes& h : d.heads) ranges.emplace_back(static_cast<std::size_t>(h.loc), h.n);
    addWindows(d, consts, std::move(ranges));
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

}  // namespace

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
    case Kind::Call: fn = s.user ? &Runner::userCallStep : &Runner::callStep; break;
    case Kind::Element: fn = &Runner::elementStep; break;
    case Kind::Mod: fn = byKinds<ModFn, ExprOp::Add>(s.a.src, s.b.src); break;
    default: break;
    }
    return fn ? fn : &Runner::general;
}

void Runner::userCallStep(Runner& r, const Step& s, std::size_t) {
    // The function reads its arguments in a copy of the code made for the call: the entry may
    // be decoded afresh before it returns.
    std::uint8_t code[ExprBuffSize];
    std::memcpy(code, r.code_, s.nextPos);
    if (!CallUserFunction(r.prg_, {code, s.nextPos}, s.argsAt, s.label, s.target)) r.stopped_ = true;
}

namespace {
StepFn stepCode(const Step& s, bool oldStyle) { return Runner::pick(s, oldStyle); }
}  // namespace

bool decodedExpressionsOn() { return enabled; }
void setDecodedExpressions(bool on) {
    enabled = on;
    ++core::storageEpoch;   // quick handles stand for the old setting
}

namespace {

// The program's entry for the expression at location, decoded on first sight.
Decoded& entryAt(core::TPrgData& prg, std::int32_t location) {
    Cache& cache = cacheOf(prg);
    if (Decoded* d = cache.find(location)) return *d;
    Decoded& d = cache.insert(location);
    decode(prg, location, d);
    return d;
}

}  // namespace

[[gnu::noinline]] bool decoded::readyAfterChange(core::TPrgData& prg, Decoded& d) {
    if (d.settled) return false;
    const std::uint64_t epoch = core::storageEpoch;
    if (d.gen != prg.FieldGeneration() || d.reshaped) {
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
    const bool endsInUserCall = endsInCall && d.steps.back().user;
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
    } else if (runner.stopped()) {
        // The expression ends at that call, as the generic evaluator ends it.
        result = runner.stopLoc();
        if (described) *described = false;
        else describeField(prg, result, info);
    } else {
        // A handler may point its result at another field, as the generic evaluator allows.
        result = endsInUserCall ? target : endsInCall ? core::callState(prg).FO.RecvFld : target;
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
    if (d.hasCalls) {
        ++d.uses;
        return runWithCalls(prg, d, location, result, info, keepLine, described);
    }
    Runner runner(prg);
    if (!d.elements.empty() && !runner.placeElements(d)) {
        if (keepLine) declined = {&prg, location};
        return false;
    }
    ++d.uses;
    if (!runner.run(d)) {
        if (keepLine) declined = {&prg, location};
        return false;
    }
    if (described) *described = true;
    Runner::describe(d, info);
    if (d.lastFldLoc >= 0) prg.LastFldLoc = d.lastFldLoc;
    runner.noteElements(d);
    result = d.steps.back().target;
    return true;
}

namespace {

// A result other than an integer or logical read as a logical value.
[[gnu::noinline]] bool logicalOf(core::TPrgData& prg, std::int32_t fieldLoc) {
    core::TGetFldInfo info;
    prg.GetFld('F', fieldLoc, info);
    return info.typ ? core::valueReader().GetBoolValue(prg, info) : false;
}

// A final step's result, just stored, read as a logical value: an integer or logical by its
// lowest byte.
bool truthOf(core::TPrgData& prg, const Step& s, const std::uint8_t* base) {
    switch (s.spec->Typ) {
    case 'B': case 'I': case 'L': case 'R': return base[s.spec->Pos] != 0;
    default: return logicalOf(prg, s.target);
    }
}

}  // namespace

[[gnu::noinline]] Decoded* decoded::bindHandle(core::TPrgData& prg, std::int32_t location, core::ExprHandle& handle) {
    Decoded* d = &entryAt(prg, location);
    handle = {d, entriesEpoch};
    return d;
}

namespace {

// A condition whose expression is one comparison with the typed code Fn, inlined here.
template <StepFn Fn>
bool conditionOne(core::TPrgData& prg, core::TSpecLinePtr operand, core::ExprHandle& handle) {
    std::uint8_t* const base = core::addressSpace().at(0);
    if (handle.quick == core::storageEpoch) [[likely]] {
        // A comparison stores a logical value.
        if (const Step* s = runQuickOne<Fn>(prg, handle, base)) [[likely]] return base[s->spec->Pos] != 0;
    }
    return runDecodedCondition(prg, operand, handle);
}

// The code for a condition whose expression is d: its own for a one-comparison shape.
core::ConditionRunner conditionFor(const Decoded& d) {
    core::ConditionRunner runner = nullptr;
    if (d.steps.size() != 1) return runner;
    const StepFn fn = d.steps.front().fn;
    Runner::forEachComparison([&]<StepFn Fn>() {
        if (fn == Fn) runner = conditionOne<Fn>;
    });
    return runner;
}

}  // namespace

bool runDecodedCondition(core::TPrgData& prg, core::TSpecLinePtr operand, core::ExprHandle& handle) {
    std::uint8_t* const base = core::addressSpace().at(0);
    // As found at the current storage epoch.
    if (handle.quick == core::storageEpoch) [[likely]] {
        if (const Step* s = runQuick(prg, handle, base)) [[likely]] return truthOf(prg, *s, base);
    }
    if (operand.Typ == 'X') {
        if (const Step* final = runBound(prg, operand.Loc, handle, base)) {
            handle.condition = conditionFor(*static_cast<const Decoded*>(handle.entry));
            return truthOf(prg, *final, base);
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

std::uint32_t decodedUses(core::TPrgData& prg, std::int32_t location) {
    const Decoded* d = cacheOf(prg).find(location);
    return d ? d->uses : 0;
}

}  // namespace qv::lang
