/*
 * Holds the program image while the shared compiler fills it, and refuses whatever would pass a
 * capacity. Constants, operands, labels and fields are appended, and the offset or number handed
 * back is how later code refers to them, so entries keep their places. Labels and file buffers are
 * numbered from 1, which leaves 0 free to mean failure; fields are numbered from 0, with the
 * temporaries in front, and use -1. A mark keeps a copy of the image that a rollback puts back.
 */
#include "developer/compile/run_file_target.h"

#include <algorithm>
#include <cstring>

#include "core/runfile/run_file_codec.h"
#include "language/compiler/compiler_messages.h"
#include "language/compiler/label_links.h"

namespace qv::ui {
namespace {

// Head room the compiler keeps free in the run-code, spec and constant buffers.
constexpr std::int32_t CodeReserve = 100;
// Applies to constants and operands alike, though appendCommand lets a single command reach into
// it.
constexpr std::int32_t ByteReserve = 100;

// Field names are compared as exactly 15 characters: a shorter name is padded with blanks and a
// longer one is cut, so names that differ only after the 15th character are the same field.
std::string fieldKey(std::string_view name) {
    std::string k(name.substr(0, 15));
    k.resize(15, ' ');
    return k;
}

}  // namespace

// Settings of zero or less are lifted to a usable minimum. A runCodeSize of 99 gives 9900 records;
// a numberOfFields of 600 gives 660 entries, since the temporaries come on top. The file buffer
// count keeps its default.
CompileStores CompileStores::from(const lang::CompilerSettings& s) {
    CompileStores c;
    c.runCodeRecords = std::max(1, s.runCodeSize) * 100;
    c.specBytes = std::max(1, s.compiledCodeSize) * 1024;
    c.constBytes = std::max(1, s.constBuffSize) * 1024;
    c.labelEntries = std::max(1, s.numberOfLabels);
    c.fieldEntries = std::max(0, s.numberOfFields) + TempFieldCount;
    return c;
}

core::TFldSpec temporaryField(std::int32_t n) {
    core::TFldSpec f{};
    const std::string name = std::string(1, core::runfile::TempFieldMark) + "TEMP" + std::to_string(n);
    core::setPadded(f.Name, name);
    // Written without storage (the loader gives it its place) but marked ready, as loaders
    // that take the field description as it stands expect.
    f.RdyToUse = true;
    return f;
}

core::TPci initialHeader(bool debug) {
    core::TPci h{};
    std::memcpy(h.ProType, core::runfile::NewStyleTag, sizeof h.ProType);
    h.DebugFlg = debug;
    h.NewFldSpec = true;
    h.UDFsStartAt20 = true;
    h.WinFormLoc = -1;
    // This is a size in bytes, the count of temporaries times the size of one field description,
    // while NumTempFlds is the plain count.
    h.TempFlds = TempFieldCount * static_cast<std::int32_t>(core::runfile::FldSpecSize);
    h.NumTempFlds = TempFieldCount;
    h.TempFldSize = DefaultTempFldSize;
    return h;
}

// The temporaries must be the first entries, because firstField and fieldNumber take index 60 as
// the start of the program's own fields.
RunFileTarget::RunFileTarget(CompileStores stores, bool debug) : stores_(stores) {
    image_.pci = initialHeader(debug);
    for (std::int32_t n = 0; n < TempFieldCount; ++n) image_.fields.push_back(temporaryField(n));
}

// Gives the offset at which the entry begins, or -1 with nothing changed. With 1024 constant bytes
// and 900 used, an entry of 24 bytes still fits and one of 25 does not, because 100 bytes stay
// free.
std::int32_t RunFileTarget::putConst(std::span<const std::uint8_t> entry) {
    const auto used = static_cast<std::int64_t>(image_.constants.size());
    if (stores_.constBytes - ByteReserve < used + static_cast<std::int64_t>(entry.size())) return -1;
    image_.constants.insert(image_.constants.end(), entry.begin(), entry.end());
    return static_cast<std::int32_t>(used);
}

void RunFileTarget::dropConstTail(std::size_t bytes) {
    // Asking for more bytes than there are empties the buffer instead of wrapping the unsigned
    // difference.
    image_.constants.resize(bytes > image_.constants.size() ? 0 : image_.constants.size() - bytes);
}

// The search skips the temporaries. The 0 returned for an unknown name is also the index of the
// first temporary, so the reported error is what tells the failure.
std::int32_t RunFileTarget::fieldNumber(std::string_view name, lang::Diagnostics& diag) {
    const std::string key = fieldKey(name);
    for (std::size_t i = TempFieldCount; i < image_.fields.size(); ++i)
        if (std::memcmp(image_.fields[i].Name, key.data(), 15) == 0) return static_cast<std::int32_t>(i);
    diag.error(std::string(lang::compiler_msg::FieldNotFound1) + std::string(name) + lang::compiler_msg::FieldNotFound2);
    return 0;
}

// The first label with exactly this name is taken, and its links are followed to the number that
// is returned.
std::optional<std::int32_t> RunFileTarget::userFunction(std::string_view name) {
    const std::int32_t n = labelCount();
    for (std::int32_t i = 1; i <= n; ++i) {
        if (lang::labelRecordName(label(i)) != name) continue;
        return lang::followLabelLinks(i, n, [this](std::int32_t k) { return label(k); });
    }
    return std::nullopt;
}

lang::ProgramTarget::Append RunFileTarget::appendCommand(std::uint16_t number, std::uint8_t exit, std::uint8_t slSize,
                                                        std::span<const std::uint8_t> operands) {
    // Fewer than the reserve of records left: the run-code buffer is full.
    if (codeCount() > stores_.runCodeRecords - CodeReserve) return Append::CodeFull;
    const auto spec = static_cast<std::int64_t>(image_.spec.size());
    const std::int64_t left = stores_.specBytes - spec;
    // More than the reserve must be left before the command, but its operands may use part of it:
    // with 150 bytes left, 140 bytes of operands are accepted, and the next command is refused
    // with 10 left.
    if (left <= ByteReserve || left < static_cast<std::int64_t>(operands.size())) return Append::SpecFull;
    // The command records where its operands begin, which is the operand buffer's size before they
    // are added. Both capacity tests come earlier, so a refused command leaves no half entry.
    image_.code.push_back(core::TPrgPtr{number, exit, slSize, static_cast<std::int32_t>(spec)});
    image_.spec.insert(image_.spec.end(), operands.begin(), operands.end());
    return Append::Done;
}

// Overwrites operand bytes already there and never lengthens the buffer. The end is computed in 64
// bits, so a large location cannot overflow past the test.
bool RunFileTarget::patchSpec(std::int32_t location, std::span<const std::uint8_t> bytes) {
    if (location < 0 || std::int64_t{location} + static_cast<std::int64_t>(bytes.size()) >
                            static_cast<std::int64_t>(image_.spec.size()))
        return false;
    std::copy(bytes.begin(), bytes.end(), image_.spec.begin() + location);
    return true;
}

// Label 1 lies at index 0 of the vector. A number out of range gives an empty label, and putLabel
// ignores such a number.
core::TLabelStruct RunFileTarget::label(std::int32_t number) const {
    if (number < 1 || number > labelCount()) return core::TLabelStruct{};
    return image_.labels[static_cast<std::size_t>(number - 1)];
}

void RunFileTarget::putLabel(std::int32_t number, const core::TLabelStruct& label) {
    if (number < 1 || number > labelCount()) return;
    image_.labels[static_cast<std::size_t>(number - 1)] = label;
}

// Returns the new label's number, or 0 when full: a table of 600 entries takes 599 labels.
std::int32_t RunFileTarget::addLabel(const core::TLabelStruct& label) {
    // Entry 0 of the table is never filled, so it holds one label fewer than its entries.
    if (labelCount() >= stores_.labelEntries - 1) return 0;
    image_.labels.push_back(label);
    image_.pci.IncLabels = true;
    return labelCount();
}

core::TFldSpec RunFileTarget::field(std::int32_t index) const {
    if (index < 0 || index >= fieldEnd()) return core::TFldSpec{};
    return image_.fields[static_cast<std::size_t>(index)];
}

void RunFileTarget::putField(std::int32_t index, const core::TFldSpec& spec) {
    if (index < 0 || index >= fieldEnd()) return;
    image_.fields[static_cast<std::size_t>(index)] = spec;
}

// With 660 entries the program's own fields get indexes 60 to 658, and the next one is refused
// with -1.
std::int32_t RunFileTarget::addField(const core::TFldSpec& spec) {
    // The last entry of the list is never used.
    if (fieldEnd() >= stores_.fieldEntries - 1) return -1;
    image_.fields.push_back(spec);
    return fieldEnd() - 1;
}

// Call it once per field, since it replaces the element size by the total: an Isize of 10 with an
// ArrayNum of 5 becomes 50, and a second call would make it 250. An ArrayNum of 0 counts as one
// element. On failure the field and the segment total stay as they were.
bool RunFileTarget::allocateField(std::int32_t index) {
    if (index < 0 || index >= fieldEnd()) return false;
    core::TFldSpec& f = image_.fields[static_cast<std::size_t>(index)];
    // In the file a field's internal size covers all its elements; the loader divides again.
    const std::int32_t isize = f.Isize, elements = f.ArrayNum;   // packed: no references
    const std::int64_t bytes = std::int64_t{isize} * std::max<std::int32_t>(elements, 1);
    const std::int64_t total = std::int64_t{image_.pci.DefFldSegSize} + bytes;
    if (bytes < 0 || total > core::MaxFieldSegment) return false;
    f.Alloc = 0;
    f.Isize = static_cast<std::int32_t>(bytes);
    image_.pci.DefFldSegSize = static_cast<std::int32_t>(total);
    return true;
}

// Finds or adds a buffer by its name, padded or cut to 8 characters, and returns its number from
// 1. A known name gets its old number even when the table is full; a new one then gets 0.
std::int32_t RunFileTarget::fileBuffer(std::string_view name) {
    const std::string want = [&] {
        std::string w(name.substr(0, 8));
        w.resize(8, ' ');
        return w;
    }();
    for (std::int32_t i = 0; i < bufferCount_; ++i)
        if (std::memcmp(image_.buffers[static_cast<std::size_t>(i)].Name, want.data(), 8) == 0) return i + 1;
    if (bufferCount_ >= stores_.fileBuffers) return 0;
    core::TBufferList& b = image_.buffers[static_cast<std::size_t>(bufferCount_)];
    std::memcpy(b.Name, want.data(), 8);
    b.BuffPtr = 0;
    b.FileHndl = 0;
    return ++bufferCount_;
}

// The developer's message names the table's last entry, not the buffer that did not fit.
std::string RunFileTarget::fullBufferName(std::string_view asked) const {
    if (bufferCount_ == 0) return std::string(asked);
    const auto& last = image_.buffers[static_cast<std::size_t>(bufferCount_ - 1)].Name;
    return std::string(last, sizeof last);
}

// Copies the whole image, and a new mark replaces the earlier one. The Windows-style flag is not
// part of it.
void RunFileTarget::mark() { mark_ = std::make_unique<Mark>(Mark{image_, bufferCount_}); }

void RunFileTarget::rollback() {
    if (!mark_) return;
    image_ = mark_->image;
    bufferCount_ = mark_->bufferCount;
    // The mark is used up, so a second rollback without a new mark does nothing.
    mark_.reset();
}

}  // namespace qv::ui
