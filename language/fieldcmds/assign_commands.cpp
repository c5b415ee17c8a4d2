// =, INC and DEC.

#include "core/interpreter/decoded_commands.h"
#include "core/memory/address_space.h"
#include "core/services/screen_services.h"
#include "core/runfile/run_file_codec.h"
#include "core/shared/short_bytes.h"
#include "language/expr/decoded_run.h"
#include "language/fieldcmds/field_access.h"
#include "language/fieldcmds/field_commands.h"
#include "language/fieldcmds/field_messages.h"
#include "language/values/external_fields.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"
#include "platform/codepage/codepage.h"
#include "platform/host.h"

#include <algorithm>
#include <cstring>

namespace qv::lang {

using namespace fieldcmd;

namespace {

constexpr std::int32_t kTarget = 0, kSource = 5;

// The source of an alpha-to-alpha assignment: its characters up to its display size or its
// first NUL. Old-style programs cut at the NUL only when the text ends in one after a
// printable character.
std::string alphaSource(const core::TGetFldInfo& src, bool oldStyle) {
    const auto raw = textOf(src);
    std::string text(raw.begin(), raw.end());
    const std::size_t nul = text.find('\0');
    if (nul == std::string::npos) return text;
    if (oldStyle) {
        const bool endsInNul = !text.empty() && text.back() == '\0';
        const bool printableBefore = text.size() >= 2 && static_cast<unsigned char>(text[text.size() - 2]) >= 32;
        if (!(endsInNul && printableBefore)) return text;
    }
    text.resize(nul);
    return text;
}

void upcase(std::string& s) {
    for (auto& c : s) c = static_cast<char>(platform::cp1252Upper(static_cast<unsigned char>(c)));
}

void equalStore(core::TPrgData& p, const core::TGetFldInfo& target, std::int32_t targetLoc,
                const core::TGetFldInfo& source) {
    if (source.typ == 0) return;
    const ValueMode mode = valueMode(p);
    // A temporary takes whatever is stored, whatever it held before.
    if (target.fileHndl == -1) {
        if (p.GetTempRemain() < source.isize) {
            platform::host().showMessage({std::string(fieldmsg::Unit6Caption), std::string(fieldmsg::NoTempMemory),
                                          platform::MsgButtons::Ok, platform::MsgIcon::Information, true});
            return;
        }
        SaveFldValue(p, target, targetLoc, source);
        return;
    }
    if (target.typ == 0) return;
    if (!isAlphaOperand(target)) {
        SaveFldValue(p, target, targetLoc, source);
        return;
    }
    std::string text = (source.typ == 'A' || source.typ == 'V') ? alphaSource(source, p.FOldRunPrgStyle)
                                                                 : GetStrValue(source, mode);
    const std::size_t room = isXbase(target) ? static_cast<std::size_t>(std::max(target.dsize, 0)) : textOf(target).size();
    text = FitNumberText(source, std::move(text), room);
    if (target.IsUpper) upcase(text);
    if (isXbase(target)) {
        externalFields().xbaseAssign(target, text);
        return;
    }
    auto out = textOf(target);
    std::fill(out.begin(), out.end(), ' ');
    std::copy_n(text.begin(), std::min(text.size(), out.size()), out.begin());
}

// "@object.property" names a property of an object of the current form.
void setObjectEqual(std::string_view name, const core::TSpecLinePtr& source) {
    name.remove_prefix(1);
    const std::size_t dot = name.find('.');
    const std::string_view object = dot == std::string_view::npos ? name : name.substr(0, dot);
    const std::string_view property = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    core::screenServices().SetObjectPropValue(object, property, source.Typ, source.Loc);
}

// INC and DEC on their resolved field: B, I and R wrap in their own sizes, an xBase C field is
// stored through its table, other types stay as they are.
void stepField(core::TPrgData& p, const core::TGetFldInfo& f, std::int32_t delta) {
    switch (f.typ) {
    case 'B': {
        auto b = storage(f, 1);
        b[0] = static_cast<std::uint8_t>(b[0] + delta);
        break;
    }
    case 'I': {
        auto b = storage(f, 2);
        const auto v = static_cast<std::uint16_t>((b[0] | b[1] << 8) + delta);
        b[0] = static_cast<std::uint8_t>(v);
        b[1] = static_cast<std::uint8_t>(v >> 8);
        break;
    }
    case 'R': {
        auto b = storage(f, 4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{b[i]} << (8 * i);
        v += static_cast<std::uint32_t>(delta);
        for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
        break;
    }
    case 'C': {
        const std::int64_t v = std::int64_t{GetIntValue(f, valueMode(p))} + delta;
        externalFields().xbaseAssignLong(f, static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
        break;
    }
    default:
        break;
    }
}

void step(std::int32_t delta) {
    core::TPrgData& p = prg();
    core::TGetFldInfo f;
    p.GetSLFld(0, f);
    stepField(p, f, delta);
    refreshForm();
}

}  // namespace

void r_equal() {
    core::TPrgData& p = prg();
    const core::TSpecLinePtr t = p.GetSLInfo(kTarget);
    const core::TSpecLinePtr s = p.GetSLInfo(kSource);
    if (t.Typ == 'C') {
        const std::string name = p.GetString('C', t.Loc);
        if (!name.empty() && name[0] == '@') setObjectEqual(name, s);
        return;
    }
    core::TGetFldInfo target;
    p.GetFld(t.Typ, t.Loc, target);
    // An element target is refreshed through its array's base field.
    const core::TSpecLinePtr shown = (t.Typ == 'Y' || t.Typ == 'q') ? p.BaseFld : t;
    const std::int32_t element = target.elemNum;
    core::TGetFldInfo source;
    p.GetFld(s.Typ, s.Loc, source);
    equalStore(p, target, t.Loc, source);
    if (t.Typ == 'M') refreshForm();
    else refreshSingle(shown.Typ, shown.Loc, element);
}

namespace {

// The bytes of the target's storage that storeResult writes.
std::size_t storedBytes(const core::TGetFldInfo& target) {
    switch (target.typ) {
    case 'N': return 8;
    case 'A': return static_cast<std::size_t>(std::max(target.dsize, 0));
    default: return static_cast<std::size_t>(std::max(target.isize, 0));
    }
}

// What equalStore does with a decoded expression's result of the target's own type in
// program storage, without the result's descriptor. False, nothing stored, for the rest.
// checked: the target's storage was found valid while the storage epoch stands. The types
// are tried in the order programs store them most; Known: the result's type when the caller
// knows it.
template <char Known = 0>
[[gnu::always_inline]] inline bool storeResult(core::TPrgData& p, const core::DecodedCommand& d,
                                               const core::TGetFldInfo& target, const core::TFldSpec& r,
                                               bool checked, std::uint8_t* base) {
    const char typ = Known ? Known : target.typ;
    if (target.fileHndl == -1 || target.typ != typ || r.Typ != typ) return false;
    const std::uint8_t* src = base + r.Pos;
    std::uint8_t* const known = checked ? base + target.loc : nullptr;
    const auto out = [&](std::size_t n) __attribute__((always_inline)) {
        return known ? known : core::addressSpace().bytes(target.loc, n).data();
    };
    if (typ == 'R' && target.isize == 4 && r.Isize == 4) {
        std::uint8_t b[4];   // the usual long: no call
        std::memcpy(b, src, 4);
        std::memcpy(out(4), b, 4);
        return true;
    }
    if (Known == 'R') return false;
    if (typ == 'N') {
        double x;
        std::memcpy(&x, src, 8);
        const RoundLimits limits{d.roundScale, {d.wholeLimit[0], d.wholeLimit[1]}};
        x = roundToField(x, target.dsize, target.dec, limits);
        std::memcpy(out(8), &x, 8);
        return true;
    }
    if (Known == 'N') return false;
    if (typ == 'A') {
        const std::int32_t dsize = r.Dsize;
        if (target.IsUpper || target.dsize <= 0 || dsize < 0) return false;
        std::string_view text(reinterpret_cast<const char*>(src), static_cast<std::size_t>(dsize));
        if (const std::size_t nul = core::bytes::findZero(src, text.size()); nul != text.size()) [[unlikely]] {
            // Old-style programs cut at the NUL only after a printable last character.
            const bool cut = !p.FOldRunPrgStyle ||
                             (text.size() >= 2 && static_cast<unsigned char>(text[text.size() - 2]) >= 32 &&
                              text.back() == '\0');
            if (cut) text = text.substr(0, nul);
        }
        const std::size_t size = static_cast<std::size_t>(target.dsize);
        std::uint8_t* const dest = out(size);
        const auto* o = reinterpret_cast<const char*>(dest);
        if (!text.empty() && text.data() < o + size && o < text.data() + text.size()) return false;
        core::bytes::fill(dest, ' ', size);
        core::bytes::copy(dest, reinterpret_cast<const std::uint8_t*>(text.data()), std::min(text.size(), size));
        return true;
    }
    if (Known) return false;
    switch (typ) {
    case 'B': case 'I': case 'R': case 'D': case 'T': case 'L': {
        // Same storage type: a byte copy, never past either field.
        const auto tsize = static_cast<std::size_t>(std::max(target.isize, 0));
        const std::int32_t isize = r.Isize;   // packed: no reference to it
        const std::size_t n = std::min(tsize, static_cast<std::size_t>(std::max(isize, 0)));
        if (tsize == 0) return true;
        std::uint8_t* const dest = out(tsize);
        if (n) std::memmove(dest, src, n);
        if (n < tsize) std::memset(dest + n, 0, tsize - n);
        return true;
    }
    default:
        return false;
    }
}

// The target resolved afresh after any field-list change or release; false when it is no
// longer a plain field (the generic = runs then).
[[gnu::noinline]] bool resolveTarget(core::TPrgData& p, core::DecodedCommand& d) {
    const std::int32_t loc = d.ops[0].Loc;
    const std::uint64_t epoch = core::storageEpoch;
    if (d.fieldGen != p.FieldGeneration()) {
        if (!core::plainField(p, loc)) return false;
        p.GetFld('F', loc, d.field);
        d.fieldGen = p.FieldGeneration();
        const RoundLimits limits = roundLimits(d.field.dsize, d.field.dec);
        d.roundScale = limits.scale;
        d.wholeLimit[0] = limits.whole[0];
        d.wholeLimit[1] = limits.whole[1];
    } else {
        p.LastFldLoc = loc;   // as resolving it does
    }
    // Unchecked stores from here on only into storage that is there; else each store checks
    // and reports.
    const std::size_t n = storedBytes(d.field);
    d.fieldStamp = n == 0 || core::addressSpace().valid(d.field.loc, n) ? epoch : 0;
    return true;
}

// A result of another type than the target's, stored through its descriptor.
[[gnu::noinline]] void storeDescribed(core::TPrgData& p, core::DecodedCommand& d, std::int32_t resultLoc) {
    core::TGetFldInfo source;
    p.GetFld('F', resultLoc, source);
    equalStore(p, d.field, d.ops[0].Loc, source);
}

// A source the decoded expression does not run: resolved as the generic = resolves it.
[[gnu::noinline]] bool equalFromOperand(core::TPrgData& p, core::DecodedCommand& d) {
    const core::TSpecLinePtr t = d.ops[0], s = d.ops[1];
    // Copied: a nested command (a function of the source) may decode this entry afresh.
    const core::TGetFldInfo target = d.field;
    core::TGetFldInfo source;
    p.GetFld(s.Typ, s.Loc, source);
    equalStore(p, target, t.Loc, source);
    refreshSingle(t.Typ, t.Loc, target.elemNum);
    return true;
}

core::DecodedHandler equalFor(const decoded::Decoded& e);

[[gnu::noinline]] bool equalChecked(core::TPrgData& p, core::DecodedCommand& d) {
    if (d.fieldStamp != core::storageEpoch) [[unlikely]] {
        if (!resolveTarget(p, d)) return false;
    } else {
        p.LastFldLoc = d.ops[0].Loc;   // as resolving it does
    }
    // A decoded expression runs no nested code: the entry stays as it is.
    if (d.ops[1].Typ == 'X' && decoded::evaluatorInstalled()) {
        std::uint8_t* const base = core::addressSpace().at(0);
        if (const decoded::Step* final = decoded::runBound(p, d.ops[1].Loc, d.exprs[1], base)) {
            if (!storeResult(p, d, d.field, *final->spec, d.fieldStamp == core::storageEpoch, base))
                storeDescribed(p, d, final->target);
            refreshSingle(d.ops[0].Typ, d.ops[0].Loc, d.field.elemNum);
            // From now on the code for the expression's shape, while it keeps it.
            d.run = equalFor(*static_cast<const decoded::Decoded*>(d.exprs[1].entry));
            return true;
        }
    }
    return equalFromOperand(p, d);
}

// An = whose expression is one step with the typed code Fn storing a Typ, inlined here.
template <decoded::StepFn Fn, char Typ>
bool equalOne(core::TPrgData& p, core::DecodedCommand& d) {
    const std::uint64_t epoch = core::storageEpoch;
    if (d.exprs[1].quick == epoch && d.fieldStamp == epoch) [[likely]] {
        std::uint8_t* const base = core::addressSpace().at(0);
        if (const decoded::Step* s = decoded::runQuickOne<Fn>(p, d.exprs[1], base)) [[likely]] {
            if (!storeResult<Typ>(p, d, d.field, *s->spec, true, base)) storeDescribed(p, d, s->target);
            refreshSingle(d.ops[0].Typ, d.ops[0].Loc, d.field.elemNum);
            return true;
        }
    }
    return equalChecked(p, d);
}

// The usual = first: target and source as found at the current storage epoch.
bool equalDecoded(core::TPrgData& p, core::DecodedCommand& d) {
    const std::uint64_t epoch = core::storageEpoch;
    if (d.exprs[1].quick == epoch && d.fieldStamp == epoch) [[likely]] {
        std::uint8_t* const base = core::addressSpace().at(0);
        if (const decoded::Step* s = decoded::runQuick(p, d.exprs[1], base)) [[likely]] {
            if (!storeResult(p, d, d.field, *s->spec, true, base)) storeDescribed(p, d, s->target);
            refreshSingle(d.ops[0].Typ, d.ops[0].Loc, d.field.elemNum);
            return true;
        }
    }
    return equalChecked(p, d);
}

// An element of a plain array as the target, by a plain long field or a literal. The entry's
// words keep the ten bytes of the element's two references as decoded (checked at every run:
// a constant can be rewritten in place), its field the array as resolving it describes it.
constexpr std::size_t kElementRefs = 10;
static_assert(sizeof(core::DecodedCommand::words) >= kElementRefs);

// The array and its index resolved afresh when the storage epoch moved; false when either is
// no longer what the decoder took (the generic = runs then, and reports what it meets).
[[gnu::noinline]] bool resolveElementTarget(core::TPrgData& p, core::DecodedCommand& d, core::TSpecLinePtr base,
                                            core::TSpecLinePtr index) {
    const core::AddressSpace& space = core::addressSpace();
    if (!core::plainField(p, base.Loc)) return false;
    if (index.Typ == 'F') {
        if (!core::plainField(p, index.Loc)) return false;
        const core::TFldSpec& i = p.FieldList()[static_cast<std::size_t>(p.fieldIndex(index.Loc))];
        if (i.DBFField || i.Typ != 'R' || i.Isize != 4 || i.ArrayNum > 0 || !space.valid(i.Pos, 4)) return false;
    }
    const core::TFldSpec& f = p.FieldList()[static_cast<std::size_t>(p.fieldIndex(base.Loc))];
    if (f.DBFField || f.ArrayNum <= 0 || f.Isize <= 0) return false;
    const std::uint64_t epoch = core::storageEpoch;
    const std::int32_t keep = p.LastFldLoc;
    p.GetFld('F', base.Loc, d.field);
    p.LastFldLoc = keep;
    // Every element's storage is there: the stores below write without asking again.
    const std::uint64_t bytes = std::uint64_t(static_cast<std::uint32_t>(d.field.isize)) * f.ArrayNum;
    if (d.field.fileHndl == -1 || bytes > 0xffffffffULL || !space.valid(d.field.loc, static_cast<std::size_t>(bytes)))
        return false;
    const RoundLimits limits = roundLimits(d.field.dsize, d.field.dec);
    d.roundScale = limits.scale;
    d.wholeLimit[0] = limits.whole[0];
    d.wholeLimit[1] = limits.whole[1];
    d.fieldGen = p.FieldGeneration();
    d.fieldStamp = epoch;
    return true;
}

// What the generic = does for an element target: the element resolved (index, then array),
// the source, the store, the array's field refreshed at that element.
bool equalElement(core::TPrgData& p, core::DecodedCommand& d) {
    const std::int32_t loc = d.ops[0].Loc;
    const auto consts = p.constBytes();
    if (static_cast<std::size_t>(loc) + kElementRefs > consts.size() ||
        std::memcmp(consts.data() + loc, d.words, kElementRefs) != 0) [[unlikely]]
        return false;
    const auto* refs = reinterpret_cast<const std::uint8_t*>(d.words);
    const core::TSpecLinePtr base = core::decodeSpecLinePtr(refs), index = core::decodeSpecLinePtr(refs + 5);
    if (d.fieldStamp != core::storageEpoch) [[unlikely]] {
        if (!resolveElementTarget(p, d, base, index)) return false;
    }
    std::uint8_t* const mem = core::addressSpace().at(0);
    const std::int32_t n =
        index.Typ == 'N' ? (p.FOldRunPrgStyle ? static_cast<std::int32_t>(static_cast<std::uint16_t>(index.Loc)) : index.Loc)
                         : core::loadI32(mem + p.FieldList()[static_cast<std::size_t>(p.fieldIndex(index.Loc))].Pos);
    if (n > d.field.arrayNum) return false;   // the generic = reports it
    core::TGetFldInfo target = d.field;
    target.loc += static_cast<core::Addr>(n > 0 ? n - 1 : 0) * static_cast<core::Addr>(target.isize);
    target.elemNum = n;
    target.FldSpecLoc = 0;
    p.BaseFld = base;
    p.ArrayFld = index;
    p.LastFldLoc = base.Loc;
    const core::TSpecLinePtr s = d.ops[1];
    if (s.Typ == 'X' && decoded::evaluatorInstalled()) {
        if (const decoded::Step* final = decoded::runBound(p, s.Loc, d.exprs[1], mem)) {
            if (!storeResult(p, d, target, *final->spec, true, mem)) {
                core::TGetFldInfo source;
                p.GetFld('F', final->target, source);
                equalStore(p, target, loc, source);
            }
            refreshSingle(base.Typ, base.Loc, n);
            return true;
        }
    }
    core::TGetFldInfo source;
    p.GetFld(s.Typ, s.Loc, source);
    equalStore(p, target, loc, source);
    refreshSingle(base.Typ, base.Loc, n);
    return true;
}

// An element target the handler above covers: a plain array by a plain field or a literal.
bool decodeElementTarget(core::TPrgData& p, core::DecodedCommand& d) {
    const std::int32_t loc = d.ops[0].Loc;
    const auto consts = p.constBytes();
    if (loc < 0 || static_cast<std::size_t>(loc) + kElementRefs > consts.size()) return false;
    const core::TSpecLinePtr base = core::decodeSpecLinePtr(consts.data() + loc);
    const core::TSpecLinePtr index = core::decodeSpecLinePtr(consts.data() + loc + 5);
    if (base.Typ != 'F' || !core::plainField(p, base.Loc)) return false;
    if (index.Typ != 'N' && (index.Typ != 'F' || !core::plainField(p, index.Loc))) return false;
    std::memcpy(d.words, consts.data() + loc, kElementRefs);
    d.fieldStamp = 0;
    return true;
}

// The handler for an = whose expression is e: its own code for a one-step shape that has one.
core::DecodedHandler equalFor(const decoded::Decoded& e) {
    core::DecodedHandler handler = equalDecoded;
    if (e.steps.size() != 1) return handler;
    const decoded::StepFn fn = e.steps.front().fn;
    decoded::Runner::forEachValueStep([&]<decoded::StepFn Fn, char Typ>() {
        if (fn == Fn) handler = equalOne<Fn, Typ>;
    });
    return handler;
}

}  // namespace

namespace {

// INC and DEC of a plain field, resolved once per storage epoch.
template <std::int32_t Delta>
bool stepDecoded(core::TPrgData& p, core::DecodedCommand& d) {
    if (d.fieldStamp != core::storageEpoch) [[unlikely]] {
        if (!resolveTarget(p, d)) return false;
    } else {
        p.LastFldLoc = d.ops[0].Loc;   // as resolving it does
    }
    // An xBase field: the generic path reads its value from the table afresh.
    if (d.field.typ == 'C') return false;
    stepField(p, d.field, Delta);
    refreshForm();
    return true;
}

template <std::int32_t Delta>
core::DecodedHandler decodeStep(core::TPrgData& p, core::DecodedCommand& d) {
    d.ops[0] = p.GetSLInfo(0);
    return d.ops[0].Typ == 'F' && core::plainField(p, d.ops[0].Loc) ? stepDecoded<Delta> : nullptr;
}

}  // namespace

core::DecodedHandler decode_inc(core::TPrgData& p, core::DecodedCommand& d) { return decodeStep<+1>(p, d); }
core::DecodedHandler decode_dec(core::TPrgData& p, core::DecodedCommand& d) { return decodeStep<-1>(p, d); }

core::DecodedHandler decode_equal(core::TPrgData& p, core::DecodedCommand& d) {
    d.ops[0] = p.GetSLInfo(kTarget);
    d.ops[1] = p.GetSLInfo(kSource);
    if (d.ops[0].Typ == 'Y') return decodeElementTarget(p, d) ? equalElement : nullptr;
    return d.ops[0].Typ == 'F' && core::plainField(p, d.ops[0].Loc) ? equalDecoded : nullptr;
}

void r_inc_fld() { step(+1); }
void r_dec_fld() { step(-1); }

}  // namespace qv::lang
