/*
 * Lets a loaded program grow in memory: constants, operand blocks, command records, labels and
 * fields are added to the program's own buffers. A compile that may have to be undone calls mark()
 * first; rollback() then releases the new field storage and puts the remembered lists and sizes
 * back. A declared field's Pos first holds the location of its initial constant and only after
 * allocation its storage, so the constants must still be in place when storage is given out. Macro
 * texts take a shorter path, through a cache kept with the program.
 */
#include "language/compiler/prg_compile_target.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/errors/error_report.h"
#include "language/compiler/compiler_messages.h"
#include "language/compiler/expr_front_ends.h"
#include "language/compiler/init_values.h"
#include "language/compiler/label_links.h"
#include "language/compiler/rt_compile_messages.h"
#include "language/expr/calc_expr.h"

namespace qv::lang {
namespace {

// The cast matters where char is signed: a mark above 127 would otherwise compare as a negative
// number and not match.
bool isFreeSlot(const core::TFldSpec& f) {
    return static_cast<std::uint8_t>(f.Name[0]) == core::runfile::FreeSlotMark;
}

// Storage of the fields that compiles added. A field with its allocation flag owns the block
// its Pos starts, and the program releases it when it ends; this list is for a rollback.
struct CompiledFieldStorage final : core::ProgramState {
    // Kept in order of allocation, so the blocks made since a mark are those at the tail.
    std::vector<core::Addr> blocks;
};

// The compiled operand of each macro text of a program.
struct MacroTexts final : core::ProgramState {
    // Cached operands hold locations, which mean something only in the program they were compiled
    // into; hence one cache for each program.
    MacroExprCache cache;
};

}  // namespace

struct PrgCompileTarget::Mark {
    core::TPci pci{};
    // Contents are kept, not just the count, because putLabel() can change records that were there
    // before the compile.
    std::vector<core::TLabelStruct> labels;
    std::vector<core::TFldSpec> fields;
    std::int32_t extraFldsAdded = 0;
    std::size_t storageBlocks = 0;
};

ProgramStyle PrgCompileTarget::style() const {
    ProgramStyle s;
    s.fldSpecSize = prg_.PrgFldSpecSize;
    s.wordFunctionCodes = !prg_.FOldRunPrgStyle;
    s.udfStart = udfStart(prg_.UDFStart20());
    s.numTempFlds = std::max(1, prg_.NumTempFlds());
    return s;
}

std::int32_t PrgCompileTarget::putConst(std::span<const std::uint8_t> entry) {
    return prg_.PutConst(static_cast<std::int32_t>(entry.size()), entry.data());
}

void PrgCompileTarget::dropConstTail(std::size_t bytes) {
    // The drop is limited to what the buffer holds, so the size cannot go below zero. Only the
    // size moves; the bytes stay where they are.
    prg_.FPci.ConstSize -= static_cast<std::int32_t>(std::min<std::size_t>(bytes, static_cast<std::size_t>(std::int32_t{prg_.FPci.ConstSize})));
}

std::int32_t PrgCompileTarget::fieldNumber(std::string_view name, Diagnostics& diag) {
    const std::int32_t loc = prg_.FindFldByName(name);
    // FindFldByName gives a byte offset into the specs; with specs of 50 bytes, offset 150 is
    // field 3.
    if (loc >= 0) return loc / prg_.PrgFldSpecSize;
    diag.error(std::string(compiler_msg::FieldNotFound1) + std::string(name) + compiler_msg::FieldNotFound2, {});
    // 0 is also the number of the first field, so the failure shows only in diag.
    return 0;
}

std::optional<std::int32_t> PrgCompileTarget::userFunction(std::string_view name) {
    const std::int32_t n = labelCount();
    for (std::int32_t i = 1; i <= n; ++i) {
        if (labelRecordName(label(i)) != name) continue;
        // The scan meets the oldest record of a name first; the links lead from there to the
        // definition in force.
        return followLabelLinks(i, n, [this](std::int32_t k) { return label(k); });
    }
    return std::nullopt;
}

ProgramTarget::Append PrgCompileTarget::appendCommand(std::uint16_t number, std::uint8_t exit, std::uint8_t slSize,
                                                      std::span<const std::uint8_t> operands) {
    // The operand block goes in first because the command record must hold its location. If the
    // record then finds no room, setting SpecSize back to this value drops the block again, so a
    // CodeFull result leaves no orphaned operands.
    const std::int32_t at = prg_.FPci.SpecSize;
    if (!prg_.AddToSL(static_cast<std::int32_t>(operands.size()), operands.data())) return Append::SpecFull;
    if (!prg_.AddToCode(core::TPrgPtr{number, exit, slSize, at})) {
        prg_.FPci.SpecSize = at;
        return Append::CodeFull;
    }
    return Append::Done;
}

bool PrgCompileTarget::patchSpec(std::int32_t location, std::span<const std::uint8_t> bytes) {
    // The sums are made in 64 bits so that a large location cannot overflow. The end must lie
    // within both the used size and the real buffer.
    if (location < 0 || std::int64_t{location} + static_cast<std::int64_t>(bytes.size()) > prg_.FPci.SpecSize ||
        std::int64_t{location} + static_cast<std::int64_t>(bytes.size()) > static_cast<std::int64_t>(prg_.SpecRTBuffer.size()))
        return false;
    std::memcpy(prg_.SpecRTBuffer.data() + location, bytes.data(), bytes.size());
    prg_.CodeWritten();
    return true;
}

std::int32_t PrgCompileTarget::addLabel(const core::TLabelStruct& label) {
    const std::int32_t before = prg_.FPci.NumLabels;
    prg_.AddToLabels(label);
    // An unchanged count is how a full table shows itself. Otherwise the new count is also the
    // 1-based number of the label just added.
    if (prg_.FPci.NumLabels == before) return 0;
    // Compiled labels are found by name (forms bind routines by their label names).
    prg_.FPci.IncLabels = true;
    return prg_.FPci.NumLabels;
}

std::int32_t PrgCompileTarget::fieldEnd() const {
    const std::int32_t n = std::min<std::int32_t>(std::int32_t{prg_.FPci.NumFlds}, static_cast<std::int32_t>(prg_.FieldList().size()));
    std::int32_t end = prg_.FPci.NumTempFlds;
    // Free slots between used ones are passed over, not treated as the end: with 5 temporaries and
    // slots 5, 6 and 8 in use, the result is 9. Without program fields it is the number of
    // temporaries.
    for (std::int32_t i = prg_.FPci.NumTempFlds; i < n; ++i)
        if (!isFreeSlot(prg_.FieldList()[i])) end = i + 1;
    return end;
}

core::TFldSpec PrgCompileTarget::field(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(prg_.FieldList().size())) return core::TFldSpec{};
    return prg_.FieldList()[index];
}

void PrgCompileTarget::putField(std::int32_t index, const core::TFldSpec& spec) {
    if (index < 0 || index >= static_cast<std::int32_t>(prg_.FieldList().size())) return;
    prg_.ChangeFieldList()[index] = spec;
}

std::int32_t PrgCompileTarget::addField(const core::TFldSpec& spec) {
    // The first free extra slot; the list grows by its step when none is left.
    for (std::int32_t i = std::max<std::int32_t>(std::int32_t{prg_.FPci.NumTempFlds}, prg_.FPci.NumFlds - prg_.FPci.NumExtraFlds);; ++i) {
        if (i >= prg_.FPci.NumFlds && !prg_.InitAutoAddFlds()) return -1;
        if (i >= static_cast<std::int32_t>(prg_.FieldList().size())) return -1;
        if (isFreeSlot(prg_.FieldList()[i])) {
            prg_.ChangeFieldList()[i] = spec;
            ++prg_.ExtraFldsAdded;
            return i;
        }
    }
}

bool PrgCompileTarget::allocateField(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(prg_.FieldList().size())) return false;
    core::TFldSpec& f = prg_.ChangeFieldList()[index];
    const bool init = f.InitValFlg;
    // Pos has two meanings: until storage exists it is the constant's location. It must be read
    // here, before the block's address replaces it.
    const auto initLoc = static_cast<std::int32_t>(f.Pos);
    const std::int64_t elements = f.ArrayNum > 0 ? f.ArrayNum : 1;
    // An array of 10 elements of 8 bytes takes 80 bytes, and an element size of 0 counts as 1. The
    // product is made in 64 bits so that the limit below sees the true size.
    const std::int64_t bytes = std::int64_t{std::max<std::int32_t>(std::int32_t{f.Isize}, 1)} * elements;
    if (bytes > 0x7fffffff) return false;
    const core::Addr block = core::addressSpace().allocate(static_cast<std::size_t>(bytes));
    // A new block reads as zeros already: clearing it would only touch pages a field may never use.
    if (!block) return false;
    f.Pos = block;
    f.Alloc = 1;
    f.RdyToUse = true;
    prg_.state<CompiledFieldStorage>().blocks.push_back(block);
    // Conversion writes through the spec, so Pos and the ready flag have to be set before this
    // call.
    if (init) ApplyInitValue(prg_, f, initLoc);
    return true;
}

std::int32_t PrgCompileTarget::fileBuffer(std::string_view name) {
    // Names are cut or padded to 8 characters: CUSTOMER1 is looked up as CUSTOMER, and AR gets six
    // spaces.
    std::string want(name.substr(0, 8));
    want.resize(8, ' ');
    for (std::size_t i = 0; i < prg_.FileBufferList.size(); ++i) {
        auto& b = prg_.FileBufferList[i];
        if (std::memcmp(b.Name, want.data(), 8) == 0) return static_cast<std::int32_t>(i + 1);
    }
    // A blank slot is taken only after the whole list was searched for the name; taking one
    // earlier could enter the same file twice.
    for (std::size_t i = 0; i < prg_.FileBufferList.size(); ++i) {
        auto& b = prg_.FileBufferList[i];
        const bool empty = std::all_of(std::begin(b.Name), std::end(b.Name), [](char c) { return c == 0 || c == ' '; });
        if (!empty) continue;
        std::memcpy(b.Name, want.data(), 8);
        b.BuffPtr = 0;
        b.FileHndl = 0;
        return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

void PrgCompileTarget::mark() {
    auto m = std::make_shared<Mark>();
    m->pci = prg_.FPci;
    // The count is held between zero and the real buffer size, so the copy stays inside the
    // buffer.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int32_t>(0, std::int32_t{prg_.FPci.NumLabels})), prg_.LabelRTBuffer.size());
    m->labels.assign(prg_.LabelRTBuffer.begin(), prg_.LabelRTBuffer.begin() + static_cast<std::ptrdiff_t>(n));
    m->fields = prg_.FieldList();
    m->extraFldsAdded = prg_.ExtraFldsAdded;
    m->storageBlocks = prg_.state<CompiledFieldStorage>().blocks.size();
    mark_ = std::move(m);
}

void PrgCompileTarget::rollback() {
    if (!mark_) return;
    const Mark& m = *mark_;
    // Field storage first: the specs restored below no longer point at it.
    auto& blocks = prg_.state<CompiledFieldStorage>().blocks;
    while (blocks.size() > m.storageBlocks) {
        core::addressSpace().release(blocks.back());
        blocks.pop_back();
    }
    prg_.ChangeFieldList() = m.fields;
    prg_.ExtraFldsAdded = m.extraFldsAdded;
    std::copy(m.labels.begin(), m.labels.end(), prg_.LabelRTBuffer.begin());
    // Clears the labels added since the mark. This relies on NumLabels still being the count after
    // the compile, so it must come before the count is restored below.
    for (std::size_t i = m.labels.size(); i < prg_.LabelRTBuffer.size() &&
                                          i < static_cast<std::size_t>(std::max<std::int32_t>(0, std::int32_t{prg_.FPci.NumLabels})); ++i)
        prg_.LabelRTBuffer[i] = core::TLabelStruct{};
    // Only the members the compile moves are put back; the rest of FPci keeps its present values.
    // Lowering the sizes is what drops appended code, operands and constants.
    prg_.FPci.CodeSize = m.pci.CodeSize;
    prg_.FPci.SpecSize = m.pci.SpecSize;
    prg_.FPci.ConstSize = m.pci.ConstSize;
    prg_.FPci.NumLabels = m.pci.NumLabels;
    prg_.FPci.NumFlds = m.pci.NumFlds;
    prg_.FPci.NumExtraFlds = m.pci.NumExtraFlds;
    prg_.FPci.LastProcNum = m.pci.LastProcNum;
    prg_.FPci.IncLabels = m.pci.IncLabels;
    prg_.FPci.TempFldSize = m.pci.TempFldSize;
    // A mark serves one rollback; a second call finds none and returns at once.
    mark_.reset();
}

namespace {

// Messages of a single expression compiled while a program runs: shown, never fatal.
class ShownDiagnostics final : public Diagnostics {
public:
    void report(std::string_view message, std::string_view text, bool warning) override {
        core::DoErrMsgBox(std::string(message) + std::string(text), {}, warning);
    }
};

std::optional<core::TSpecLinePtr> macroHook(core::TPrgData& prg, std::string_view text) {
    PrgCompileTarget target(prg);
    ShownDiagnostics diag;
    const TParseResult r = prg.state<MacroTexts>().cache.resolve(target, text, diag);
    // Type 0 stands for a text that gave no operand; the caller then gets an empty result instead
    // of a location.
    if (r.typ == 0) return std::nullopt;
    return core::TSpecLinePtr{r.typ, r.loc};
}

}  // namespace

void installRTParseExpr() { setRTParseExprHook(&macroHook); }

}  // namespace qv::lang
