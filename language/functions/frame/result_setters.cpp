#include "language/functions/frame/result_setters.h"

#include "core/errors/message_numbers.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "language/expr/expr_code.h"
#include "language/functions/frame/function_table.h"
#include "language/functions/frame/function_frame.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace qv::lang {

namespace {

struct FrameState;
// The program whose state was asked for last: a decoded MOD records its value at every step.
// A state going away forgets itself here, so an address reused by a later program never
// finds the old one.
struct LastFrame {
    const core::TPrgData* prg = nullptr;
    FrameState* state = nullptr;
};
LastFrame lastFrame;

// Per program: the last function value and the scratch cell a result is staged in before
// it is stored (the store reads its source from the address space).
struct FrameState final : core::ProgramState {
    ~FrameState() override {
        if (lastFrame.state == this) lastFrame = {};
    }
    LastFunctionValue last;
    core::AddressBlock scratch;
};

[[gnu::noinline]] FrameState& findFrameState(core::TPrgData& prg) {
    FrameState& st = prg.state<FrameState>();
    lastFrame = {&prg, &st};
    return st;
}

inline FrameState& frameState(core::TPrgData& prg) {
    if (lastFrame.prg == &prg) [[likely]]
        return *lastFrame.state;
    return findFrameState(prg);
}

// The receive field when it is a ready expression temporary with room for `size` bytes in the
// temporary area: resolving it could run nothing and would find it there, so it is not
// resolved (only the last field resolved is set, as resolving sets it). Null otherwise.
core::TFldSpec* tempReceiver(core::TPrgData& prg, std::int32_t recvLoc, std::int32_t size) {
    core::TFldSpec* t = prg.TempFieldSpec(recvLoc);
    if (!t || !t->RdyToUse || t->ValueExpTyp != 0 || prg.GetTempRemain() < size) return nullptr;
    prg.LastFldLoc = recvLoc;
    return t;
}

// Takes `size` bytes of the temporary area for the temporary t and re-declares it to the
// value's shape there, as the value layer stores into one; the bytes are the caller's to fill.
std::span<std::uint8_t> takeTemp(core::TPrgData& prg, core::TFldSpec& t, char typ, std::size_t size,
                                 std::int32_t dsize, std::uint8_t dec) {
    const core::Addr dest = prg.GetCurTempDataPtr();
    std::span<std::uint8_t> out;
    if (size > 0) out = core::addressSpace().bytes(dest, size);
    const auto isize = static_cast<std::int32_t>(size);
    core::TPrgData::ChgFldSpec(t, typ, dec, isize, dsize, dest);
    prg.TempDataUsed += isize;
    return out;
}

// Stores bytes as a value of the given shape: straight into the temporary area when the
// receive field is a temporary, else staged in the program's scratch cell (the store reads
// its source from the address space).
void store(core::TPrgData& prg, std::int32_t recvLoc, char typ, std::span<const std::uint8_t> bytes,
           std::int32_t dsize, std::uint8_t dec = 0) {
    const auto size = static_cast<std::int32_t>(bytes.size());
    if (core::TFldSpec* t = tempReceiver(prg, recvLoc, size)) {
        const auto out = takeTemp(prg, *t, typ, bytes.size(), dsize, dec);
        if (!out.empty()) std::memmove(out.data(), bytes.data(), out.size());
        return;
    }
    core::TGetFldInfo target;
    prg.GetFld('F', recvLoc, target);
    if (target.fileHndl == -1 && prg.GetTempRemain() >= size) {
        // A temporary receives the value in the temporary area, re-declared to its shape,
        // as the value layer stores into one: the bytes go there directly, unstaged.
        const core::Addr dest = prg.GetCurTempDataPtr();
        if (size > 0) std::memmove(core::addressSpace().bytes(dest, bytes.size()).data(), bytes.data(), bytes.size());
        prg.ChgFld(recvLoc, typ, dec, size, dsize, dest);
        prg.TempDataUsed += size;
        return;
    }
    FrameState& st = frameState(prg);
    const std::size_t need = std::max<std::size_t>(bytes.size(), 1);
    if (st.scratch.size() < need) {
        core::AddressBlock fresh(std::max<std::size_t>(need, 64));
        if (!fresh) throw core::RunError(core::no_memory_avail);
        st.scratch = std::move(fresh);
    }
    if (!bytes.empty()) std::memcpy(st.scratch.data(), bytes.data(), bytes.size());
    const core::TGetFldInfo source =
        fieldInfo(typ, st.scratch.addr(), dsize, static_cast<std::int32_t>(bytes.size()), dec);
    SaveFldValue(prg, target, recvLoc, source);
}

void store(std::int32_t recvLoc, char typ, std::span<const std::uint8_t> bytes, std::int32_t dsize,
           std::uint8_t dec = 0) {
    store(framePrg(), recvLoc, typ, bytes, dsize, dec);
}

template <std::size_t N>
void remember(core::TPrgData& prg, char typ, const std::array<std::uint8_t, N>& bytes) {
    static_assert(N <= 20);
    LastFunctionValue& last = frameState(prg).last;
    last.FOValTyp = typ;
    last.FOValHldr.fill(0);
    std::copy(bytes.begin(), bytes.end(), last.FOValHldr.begin());
}

template <std::size_t N>
void remember(char typ, const std::array<std::uint8_t, N>& bytes) {
    static_assert(N <= 20);
    LastFunctionValue& last = frameState(framePrg()).last;
    last.FOValTyp = typ;
    last.FOValHldr.fill(0);
    std::copy(bytes.begin(), bytes.end(), last.FOValHldr.begin());
}

void rememberText(core::TPrgData& prg, std::span<const std::uint8_t> text) {
    LastFunctionValue& last = frameState(prg).last;
    last.FOValTyp = 'A';
    // Sized first, then copied: the same length call after call makes this one copy, and the
    // string keeps its capacity.
    last.FOValStr.resize(text.size());
    if (!text.empty()) std::memcpy(last.FOValStr.data(), text.data(), text.size());
}

template <std::size_t N, class T>
std::array<std::uint8_t, N> littleEndian(T value) {
    std::array<std::uint8_t, N> b{};
    auto u = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < N; ++i) b[i] = static_cast<std::uint8_t>(u >> (8 * i));
    return b;
}

}  // namespace

LastFunctionValue& lastFunctionValue(core::TPrgData& prg) { return frameState(prg).last; }

void SaveByte(std::uint8_t value, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    const auto b = littleEndian<1>(value);
    store(prg, recvLoc, 'B', b, 3);
    remember('B', b);
}

void SaveInt(std::uint16_t value, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    const auto b = littleEndian<2>(value);
    store(prg, recvLoc, 'I', b, 5);
    remember('I', b);
}

void RememberInt(core::TPrgData& prg, std::uint16_t value) {
    LastFunctionValue& last = frameState(prg).last;
    last.FOValTyp = 'I';
    last.FOValHldr = {};
    last.FOValHldr[0] = static_cast<std::uint8_t>(value);
    last.FOValHldr[1] = static_cast<std::uint8_t>(value >> 8);
}

void SaveRec(std::int32_t value, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    const auto b = littleEndian<4>(static_cast<std::uint32_t>(value));
    store(prg, recvLoc, 'R', b, 12);
    remember('R', b);
}

void SaveNum(std::int32_t recvLoc, double value) {
    core::TPrgData& prg = framePrg();
    std::array<std::uint8_t, 8> b{};
    std::memcpy(b.data(), &value, 8);
    const core::TGetFldInfo& num = NumFld();
    store(prg, recvLoc, 'N', b, num.dsize, num.dec);
    remember('N', b);
}

void SaveDate(TQELDate value, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    std::array<std::uint8_t, 4> b{};
    storeDate(b.data(), value);
    store(prg, recvLoc, 'D', b, 8);
    remember('D', b);
}

void SaveTime(TQELTime value, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    std::array<std::uint8_t, 4> b{};
    storeTime(b.data(), value);
    store(prg, recvLoc, 'T', b, 10);
    remember('T', b);
}

void SaveLogical(bool value, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    const std::array<std::uint8_t, 1> b{static_cast<std::uint8_t>(value ? 1 : 0)};
    store(prg, recvLoc, 'L', b, 3);
    remember('L', std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(value ? 255 : 0)});
}

void SaveAlpha(std::string_view text, std::size_t length, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    const std::string_view kept = text.substr(0, std::min(length, text.size()));
    if (core::TFldSpec* t = tempReceiver(prg, recvLoc, static_cast<std::int32_t>(kept.size()))) {
        // The text may be an operand's own storage, even where it goes: it is copied first and
        // remembered from its copy.
        const auto out = takeTemp(prg, *t, 'A', kept.size(), static_cast<std::int32_t>(kept.size()), 0);
        if (!out.empty()) std::memmove(out.data(), kept.data(), out.size());
        rememberText(prg, out);
        return;
    }
    // Resolving the receive field may run code that changes the operand the text came from.
    const std::string staged(kept);
    const auto* p = reinterpret_cast<const std::uint8_t*>(staged.data());
    store(prg, recvLoc, 'A', std::span<const std::uint8_t>(p, staged.size()), static_cast<std::int32_t>(staged.size()));
    LastFunctionValue& last = frameState(framePrg()).last;
    last.FOValTyp = 'A';
    last.FOValStr.assign(staged);
}

void SaveAlphaFilled(std::size_t length, std::int32_t recvLoc, AlphaFill fill, void* context) {
    core::TPrgData& prg = framePrg();
    if (core::TFldSpec* t = tempReceiver(prg, recvLoc, static_cast<std::int32_t>(length))) {
        const auto out = takeTemp(prg, *t, 'A', length, static_cast<std::int32_t>(length), 0);
        if (!out.empty()) fill(context, out);
        rememberText(prg, out);
        return;
    }
    std::string staged(length, '\0');
    if (length > 0) fill(context, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(staged.data()), length));
    const auto* p = reinterpret_cast<const std::uint8_t*>(staged.data());
    store(prg, recvLoc, 'A', std::span<const std::uint8_t>(p, length), static_cast<std::int32_t>(length));
    LastFunctionValue& last = frameState(framePrg()).last;
    last.FOValTyp = 'A';
    last.FOValStr.assign(staged);
}

void SaveNull(std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    const std::array<std::uint8_t, 1> b{0};
    store(prg, recvLoc, 'A', b, 1);
    LastFunctionValue& last = frameState(framePrg()).last;
    last.FOValTyp = 'A';
    last.FOValStr = std::string(1, '\0');
}

void SaveFPtr(const OperandRef& ref, std::int32_t recvLoc) {
    std::array<std::uint8_t, 5> b{};
    b[0] = static_cast<std::uint8_t>(ref.typ);
    const auto loc = littleEndian<4>(static_cast<std::uint32_t>(ref.loc));
    std::copy(loc.begin(), loc.end(), b.begin() + 1);
    core::TPrgData& prg = framePrg();
    store(prg, recvLoc, 'F', b, 10);
    remember('F', b);
}

void SavePPtr(const std::array<std::uint8_t, 14>& ptr, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    store(prg, recvLoc, 'P', ptr, 35);
    remember('P', ptr);
}

}  // namespace qv::lang

namespace qv::lang {

// RETVAL hands back the last function value in its own receive field. CalcExpr leaves the
// operand block of the previous call in place for it.
void rf_retval(TFuncOps& fo) {
    const LastFunctionValue last = frameState(framePrg()).last;
    const auto& h = last.FOValHldr;
    auto held = [&](std::size_t n) { return std::span<const std::uint8_t>(h.data(), n); };
    switch (last.FOValTyp) {
    case 'A': {
        const auto* p = reinterpret_cast<const std::uint8_t*>(last.FOValStr.data());
        store(fo.RecvFld, 'A', std::span<const std::uint8_t>(p, last.FOValStr.size()),
              static_cast<std::int32_t>(last.FOValStr.size()));
        break;
    }
    case 'B': store(fo.RecvFld, 'B', held(1), 3); break;
    case 'D': store(fo.RecvFld, 'D', held(4), 8); break;
    case 'F': store(fo.RecvFld, 'F', held(5), 10); break;
    case 'I': store(fo.RecvFld, 'I', held(2), 5); break;
    case 'L': store(fo.RecvFld, 'L', held(1), 3); break;
    case 'N': store(fo.RecvFld, 'N', held(8), 16, 4); break;
    case 'P': store(fo.RecvFld, 'P', held(14), 35); break;
    case 'R': store(fo.RecvFld, 'R', held(4), 10); break;
    case 'T': store(fo.RecvFld, 'T', held(4), 10); break;
    default: break;
    }
}

}  // namespace qv::lang

namespace qv::lang {

void SaveOperandValue(const core::TGetFldInfo& value, std::int32_t recvLoc) {
    core::TPrgData& prg = framePrg();
    SaveFldValue(prg, 'F', recvLoc, value);
    // What was stored is what the receive field now holds, whatever the source's type.
    core::TGetFldInfo got;
    prg.GetFld('F', recvLoc, got);
    LastFunctionValue& last = frameState(prg).last;
    last.FOValTyp = got.typ;
    last.FOValHldr.fill(0);
    if (got.typ == 0 || got.loc == 0) return;
    const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(got.isize, 0));
    const auto stored = core::addressSpace().bytes(got.loc, std::min(n, core::addressSpace().extent(got.loc)));
    if (got.typ == 'A') {
        last.FOValStr.assign(stored.begin(), stored.end());
        return;
    }
    std::copy_n(stored.begin(), std::min(stored.size(), last.FOValHldr.size()), last.FOValHldr.begin());
    if (got.typ == 'L') last.FOValHldr[0] = last.FOValHldr[0] ? 255 : 0;
}

}  // namespace qv::lang
