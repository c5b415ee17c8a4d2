/*
 * Turns the bytes of a run file, or of an old-style overlay, into a RunFileImage, refusing input
 * whose sizes do not add up. readRunFile decodes the header, picks the old or new layout by its
 * tag, derives each section's start from the sizes before it, and checks those ranges before it
 * copies or decodes a section. Decoded records then go through helpers that return an error text
 * or nullopt, and damaged wraps such a text into a result without an image. readOverlay does the
 * same for a shorter layout, and applyOverlay puts its image in front of a program's.
 */
#include "core/runfile/run_file_reader.h"

#include "core/runfile/run_file_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv::core {

namespace {

using runfile::CodeOffset;

RunFileReadResult damaged(std::string detail) {
    RunFileReadResult r;
    r.problem = RunFileProblem::Damaged;
    r.detail = std::move(detail);
    return r;
}

// The tag is compared as five raw bytes, since a five-letter tag such as QWINB leaves no room in
// the array for a terminating zero.
bool tagIs(const TPci& h, const char (&tag)[5]) { return std::memcmp(h.ProType, tag, 5) == 0; }

// A section [start, start + size) that must lie inside the file.
bool fits(std::int64_t start, std::int64_t size, std::size_t fileSize) {
    // A section may end exactly at the end of the file, so an empty one there passes: in a file of
    // 500 bytes, start 500 with size 0 fits and with size 1 does not.
    return start >= 0 && size >= 0 && start + size <= static_cast<std::int64_t>(fileSize);
}

std::vector<std::uint8_t> slice(std::span<const std::uint8_t> bytes, std::int64_t start, std::int64_t size) {
    return {bytes.begin() + start, bytes.begin() + start + size};
}

// Checks of the header counts that do not depend on the file's length.
std::optional<std::string> checkCounts(const TPci& h) {
    // Signs matter because the section starts are sums of these sizes: a negative one would move a
    // later section back over an earlier one.
    if (h.CodeSize < 0) return "negative code size";
    if (h.ConstSize < 0) return "negative constant size";
    if (h.SpecSize < 0) return "negative spec size";
    if (h.LabelSize < 0 || h.NumLabels < 0) return "negative label count";
    if (h.NumFlds < 0 || h.NumExtraFlds < 0 || h.NumTempFlds < 0) return "negative field count";
    if (h.NumTempFlds > h.NumFlds) return "more temporary fields than fields";
    if (h.PrgNames < 0) return "negative name table size";
    if (h.DefFldSegSize < 0 || h.DefFldSegSize > MaxFieldSegment) return "field storage size out of range";
    return std::nullopt;
}

// Each command's operands (and debug bytes) must lie inside the run file's spec buffer.
template <class Rec>
std::optional<std::string> checkRecords(const std::vector<Rec>& code, std::int32_t specSize, bool debug) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        const Rec& r = code[i];
        if (r.SLSize == 0 && r.SLPtr == 0) continue;   // the closing empty record
        // Formed in 64 bits, so a large SLPtr cannot wrap to a small value and pass. With debug
        // set, the debug bytes after the operands must fit as well, so specSize has to be the size
        // that includes them.
        const std::int64_t end = std::int64_t{r.SLPtr} + r.SLSize + (debug ? runfile::DebugBytes : 0);
        if (r.SLPtr < 0 || end > specSize)
            return "command " + std::to_string(i) + " has operands outside the run file's spec buffer";
    }
    return std::nullopt;
}

bool sameLabelName(const TLabelStruct& a, const TLabelStruct& b) {
    // Name[0] holds the length. Equal lengths are required first, so the limit of 32 that
    // checkLabels has put on one name covers the memcmp on both.
    return a.Name[0] == b.Name[0] && std::memcmp(a.Name + 1, b.Name + 1, a.Name[0]) == 0;
}

std::optional<std::string> checkLabels(const std::vector<TLabelStruct>& labels) {
    const auto n = static_cast<std::int64_t>(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // FirstUsed indexes this table directly and 0 means no link, so the record at index 0
        // cannot be the target of one. The messages count labels from 1.
        if (labels[i].FirstUsed < 0 || labels[i].FirstUsed >= n)
            return "label " + std::to_string(i + 1) + " names a redefinition outside the table";
        if (labels[i].Name[0] > 32) return "label " + std::to_string(i + 1) + " has a name too long";
        // A link to a label of another name would send a jump somewhere else entirely.
        if (labels[i].FirstUsed > 0 && !sameLabelName(labels[i], labels[static_cast<std::size_t>(labels[i].FirstUsed)]))
            return "label " + std::to_string(i + 1) + " is redefined by a label of another name";
    }
    // Every chain ends: each record has one successor, so a walk that meets a record of its
    // own walk is a loop.
    std::vector<std::uint32_t> walkOf(labels.size(), 0);
    // walkOf holds the number of the walk that visited a record, i + 1, or 0 for none. If record 1
    // links to 2 and 2 back to 1, walk 2 marks both, meets its own mark at record 1 and reports a
    // loop. A walk that runs into an earlier walk's mark stops, since that chain was already seen
    // to end.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t at = i; walkOf[at] == 0;) {
            walkOf[at] = static_cast<std::uint32_t>(i + 1);
            if (labels[at].FirstUsed <= 0) break;
            at = static_cast<std::size_t>(labels[at].FirstUsed);
            if (walkOf[at] == i + 1) return "the redefinitions of label " + std::to_string(i + 1) + " form a loop";
        }
    }
    return std::nullopt;
}

// Sizes a program could really have: display sizes by type, array counts, storage.
constexpr std::int32_t MaxFieldStorage = 64 << 20;
constexpr std::int32_t MaxTextSize = MaxFieldStorage;  // text shows as it is stored
constexpr std::int32_t MaxNumberDisplay = 255;
constexpr std::int32_t MaxArrayCount = 65535;

bool isNumberType(char typ) { return std::string_view("BDFILNOPRT").find(typ) != std::string_view::npos; }

std::optional<std::string> checkFields(const std::vector<TFldSpec>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TFldSpec& f = fields[i];
        const std::string which = "field " + std::to_string(i);
        if (f.Dsize < 0 || f.Isize < 0 || f.ArrayNum < 0) return which + " has a negative size";
        // Number types get the small display limit of 255; the rest, type 0 included, may be as
        // wide as the largest storage.
        if (f.Dsize > (f.Typ != 0 && isNumberType(f.Typ) ? MaxNumberDisplay : MaxTextSize))
            return which + " has a display size out of range";
        if (f.ArrayNum > MaxArrayCount) return which + " has too many array elements";
        if (f.Isize > MaxFieldStorage) return which + " has a storage size out of range";
    }
    return std::nullopt;
}

std::optional<std::string> checkConstLoc(std::int32_t loc, std::int32_t constSize, const char* what) {
    // -1 stands for no position and passes. Otherwise the position must name an existing byte:
    // with constSize 10 the values 0 to 9 pass, and an empty buffer admits none.
    if (loc == -1) return std::nullopt;
    if (loc < 0 || loc >= constSize) return std::string(what) + " is outside the constant buffer";
    return std::nullopt;
}

}  // namespace

std::string notAProgramMessage() {
    return "This is not a QEL Vantage 7i program.  \r\n\r\nYou may need to recompile this program.\r\n\r\n"
           "NOTE: A copy of QV7RUNTIME.EXE may remain in memory if this was run from QEL Pro 7";
}

std::string damagedRunFileMessage(const std::string& fileName, const std::string& detail) {
    return "The run file " + fileName + " is damaged and cannot be loaded: " + detail + ".";
}

RunFileReadResult readRunFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < runfile::HeaderSize) return damaged("the file is shorter than its header");
    ByteReader hr(bytes);
    RunFileImage img;
    img.pci = decodePci(hr);
    // h is a reference into img.pci, so the SpecSize stored further down, debug words included, is
    // what each later use of h.SpecSize sees.
    const TPci& h = img.pci;
    if (tagIs(h, runfile::NewStyleTag)) img.oldStyle = false;
    else if (tagIs(h, runfile::OldStyleTag)) img.oldStyle = true;
    else {
        RunFileReadResult r;
        r.problem = RunFileProblem::NotAProgram;
        return r;
    }
    if (auto bad = checkCounts(h)) return damaged(*bad);
    if (bytes.size() < CodeOffset) return damaged("the file is shorter than its buffer table");

    ByteReader br(bytes, runfile::BufferTableOffset);
    for (auto& b : img.buffers) b = decodeBufferList(br);

    // Section offsets, in 64 bits so no sum can wrap.
    const bool old = img.oldStyle;
    const std::int64_t recSize = old ? runfile::PrgPtrOldSize : runfile::PrgPtrSize;
    // New-style code must divide evenly. Old-style code may have bytes left over: they form no
    // record but still count in constStart, so a CodeSize of 20 gives two 7-byte records and
    // constants 20 bytes after codeStart.
    if (!old && h.CodeSize % recSize != 0) return damaged("the code size is not a whole number of commands");
    const std::int64_t numRecs = h.CodeSize / recSize;
    const std::int64_t codeStart = CodeOffset;
    const std::int64_t constStart = codeStart + h.CodeSize;
    const std::int64_t specStart = constStart + h.ConstSize;
    const std::int64_t labelRec = old ? runfile::LabelOffsetOldSize : runfile::LabelRecordSize;
    if (std::int64_t{h.NumLabels} * labelRec != h.LabelSize)
        return damaged("the label table size does not match the label count");
    const std::int64_t labelNamesSize =
        old && h.IncLabels ? std::int64_t{h.NumLabels} * runfile::LabelSpecOldSize : 0;
    const std::int64_t prgNamesSize = h.DebugFlg ? h.PrgNames : 0;
    if (prgNamesSize % runfile::PrgNameSize != 0) return damaged("the name table size is not a whole number of names");
    const std::int64_t fldSize = h.NewFldSpec ? runfile::FldSpecSize : runfile::FldSpecOldSize;
    const std::int64_t numFields = std::int64_t{h.NumFlds} + h.NumExtraFlds;

    // The header's spec size leaves out the debug words that follow each command's operands
    // in the file; the buffer read holds them. Whether the last, empty record carries them
    // is settled by the file's length (files written before counted them in the size).
    std::int64_t specBytes = h.SpecSize;
    // The last record is read below, ahead of the general range checks, so the code's own range is
    // tested here first.
    if (h.DebugFlg && numRecs > 0 && fits(codeStart, h.CodeSize, bytes.size())) {
        const auto last = bytes.subspan(static_cast<std::size_t>(codeStart + (numRecs - 1) * recSize),
                                        static_cast<std::size_t>(recSize));
        const bool closing = std::all_of(last.begin(), last.end(), [](std::uint8_t b) { return b == 0; });
        const std::int64_t words = std::int64_t(runfile::DebugBytes);
        // With a closing record, the words of the other records are tried first, then those of all
        // records; without one, the reverse. The final 0 is for a size that already counts them.
        // With 5 records, the last all zero, this tries 4, 5 and 0 times DebugBytes.
        const std::int64_t tried[] = {words * (closing ? numRecs - 1 : numRecs), words * (closing ? numRecs : numRecs - 1), 0};
        const auto end = [&](std::int64_t extra) {
            return specStart + h.SpecSize + extra + h.LabelSize + labelNamesSize + prgNamesSize + numFields * fldSize;
        };
        // The first candidate stands when no total equals the file's length, for instance with
        // extra bytes at the end; the range checks below then judge it.
        specBytes += tried[0];
        for (const std::int64_t extra : tried)
            if (end(extra) == static_cast<std::int64_t>(bytes.size())) {
                specBytes = h.SpecSize + extra;
                break;
            }
        if (specBytes > INT32_MAX) return damaged("the spec buffer is too large");
        img.pci.SpecSize = static_cast<std::int32_t>(specBytes);
    }
    const std::int64_t labelsStart = specStart + specBytes;
    const std::int64_t labelNamesStart = labelsStart + h.LabelSize;
    const std::int64_t prgNamesStart = labelNamesStart + labelNamesSize;
    const std::int64_t fieldsStart = prgNamesStart + prgNamesSize;

    if (!fits(codeStart, h.CodeSize, bytes.size())) return damaged("the code runs past the end of the file");
    if (!fits(constStart, h.ConstSize, bytes.size())) return damaged("the constants run past the end of the file");
    if (!fits(specStart, h.SpecSize, bytes.size())) return damaged("the run file's spec buffer runs past the end of the file");
    if (!fits(labelsStart, h.LabelSize + labelNamesSize, bytes.size()))
        return damaged("the labels run past the end of the file");
    if (!fits(prgNamesStart, prgNamesSize, bytes.size())) return damaged("the name table runs past the end of the file");
    if (!fits(fieldsStart, numFields * fldSize, bytes.size()))
        return damaged("the field specs run past the end of the file");

    img.codeStart = static_cast<std::int32_t>(codeStart);
    img.constStart = static_cast<std::int32_t>(constStart);
    img.specStart = static_cast<std::int32_t>(specStart);
    img.labelsStart = static_cast<std::int32_t>(labelsStart);
    img.labelNamesStart = static_cast<std::int32_t>(labelNamesStart);
    img.prgNamesStart = static_cast<std::int32_t>(prgNamesStart);
    img.fieldsStart = static_cast<std::int32_t>(fieldsStart);

    ByteReader cr(bytes, codeStart);
    if (old) {
        img.oldCode.reserve(numRecs);
        for (std::int64_t i = 0; i < numRecs; ++i) img.oldCode.push_back(decodePrgPtrOld(cr));
        if (auto bad = checkRecords(img.oldCode, h.SpecSize, h.DebugFlg)) return damaged(*bad);
    } else {
        img.code.reserve(numRecs);
        for (std::int64_t i = 0; i < numRecs; ++i) img.code.push_back(decodePrgPtr(cr));
        if (auto bad = checkRecords(img.code, h.SpecSize, h.DebugFlg)) return damaged(*bad);
    }
    img.constants = slice(bytes, constStart, h.ConstSize);
    img.spec = slice(bytes, specStart, h.SpecSize);

    ByteReader lr(bytes, labelsStart);
    img.labels.reserve(h.NumLabels);
    if (old) {
        for (std::int32_t i = 0; i < h.NumLabels; ++i) {
            TLabelStruct l{};
            const std::int32_t offset = lr.i32();
            // Old label entries are byte offsets into the code, so offset 21 becomes record index
            // 3. Negative offsets are caught first because plain division would turn -3 into 0,
            // the first record.
            l.ProgPtr = offset < 0 ? -1 : offset / static_cast<std::int32_t>(runfile::PrgPtrOldSize);
            img.labels.push_back(l);
        }
        // lr now stands just past the offsets, where the names begin, so the offset loop has to
        // finish first.
        if (h.IncLabels) {
            for (std::int32_t i = 0; i < h.NumLabels; ++i) {
                TLabelSpecOld n = decodeLabelOld(lr);
                // The name lookups work on the label records: give them the old names.
                std::string name(n.Name, sizeof n.Name);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
                setLabelName(img.labels[i], name);
                img.oldLabelNames.push_back(n);
            }
        }
    } else {
        for (std::int32_t i = 0; i < h.NumLabels; ++i) img.labels.push_back(decodeLabel(lr));
        if (auto bad = checkLabels(img.labels)) return damaged(*bad);
    }

    for (std::int64_t i = 0; i < prgNamesSize / std::int64_t(runfile::PrgNameSize); ++i) {
        const auto* p = reinterpret_cast<const char*>(bytes.data() + prgNamesStart + i * runfile::PrgNameSize);
        img.prgNames.emplace_back(p, runfile::PrgNameSize);
    }

    ByteReader fr(bytes, fieldsStart);
    img.fields.reserve(numFields);
    for (std::int64_t i = 0; i < numFields; ++i)
        img.fields.push_back(h.NewFldSpec ? decodeFldSpec(fr) : decodeFldSpecOld(fr));
    if (auto bad = checkFields(img.fields)) return damaged(*bad);

    if (!old) {
        if (auto bad = checkConstLoc(h.WinFormLoc, h.ConstSize, "the form name")) return damaged(*bad);
        if (h.WinFormsEncrypted && h.WinEncryptLoc != 0)
            if (auto bad = checkConstLoc(h.WinEncryptLoc, h.ConstSize, "the form pass phrase")) return damaged(*bad);
    }
    // A last check behind the size tests: a decoder that asked for more bytes than its reader had
    // turns the whole result into an error.
    if (hr.failed() || br.failed() || cr.failed() || lr.failed() || fr.failed())
        return damaged("a section is shorter than its size");

    RunFileReadResult r;
    r.image = std::move(img);
    return r;
}

// An overlay has no buffer table, labels or source names: its code starts straight after the
// header block, and field specs of the old size follow the spec bytes. Another tag counts as
// damage here, not as NotAProgram.
RunFileReadResult readOverlay(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < runfile::HeaderBlockSize) return damaged("the overlay is shorter than its header");
    ByteReader hr(bytes);
    RunFileImage img;
    img.pci = decodePci(hr);
    img.oldStyle = true;
    const TPci& h = img.pci;
    if (!tagIs(h, runfile::OldStyleTag)) return damaged("the overlay is not an old-style run file");
    if (auto bad = checkCounts(h)) return damaged("overlay: " + *bad);
    const std::int64_t numRecs = h.CodeSize / std::int64_t(runfile::PrgPtrOldSize);
    const std::int64_t codeStart = runfile::HeaderBlockSize;
    const std::int64_t constStart = codeStart + h.CodeSize;
    const std::int64_t specStart = constStart + h.ConstSize;
    const std::int64_t fieldsStart = specStart + h.SpecSize;
    const std::int64_t numFields = std::int64_t{h.NumFlds} + h.NumExtraFlds;
    // The three sizes are known to be non-negative, so one test of their sum covers code,
    // constants and spec bytes.
    if (!fits(codeStart, h.CodeSize + std::int64_t{h.ConstSize} + h.SpecSize, bytes.size()) ||
        !fits(fieldsStart, numFields * std::int64_t(runfile::FldSpecOldSize), bytes.size()))
        return damaged("the overlay's parts run past the end of the file");
    ByteReader cr(bytes, codeStart);
    for (std::int64_t i = 0; i < numRecs; ++i) img.oldCode.push_back(decodePrgPtrOld(cr));
    // No debug bytes are expected after the operands, whatever the overlay's DebugFlg says.
    if (auto bad = checkRecords(img.oldCode, h.SpecSize, false)) return damaged("overlay: " + *bad);
    img.constants = slice(bytes, constStart, h.ConstSize);
    img.spec = slice(bytes, specStart, h.SpecSize);
    ByteReader fr(bytes, fieldsStart);
    for (std::int64_t i = 0; i < numFields; ++i) img.fields.push_back(decodeFldSpecOld(fr));
    if (auto bad = checkFields(img.fields)) return damaged("overlay: " + *bad);
    RunFileReadResult r;
    r.image = std::move(img);
    return r;
}

// The overlay must be a different image, since insert reads from it while program grows. Each call
// prepends again, and the part offsets in program keep describing its own file.
void applyOverlay(RunFileImage& program, const RunFileImage& overlay) {
    auto prepend = [](auto& mine, const auto& theirs) { mine.insert(mine.begin(), theirs.begin(), theirs.end()); };
    prepend(program.oldCode, overlay.oldCode);
    prepend(program.constants, overlay.constants);
    prepend(program.spec, overlay.spec);
    prepend(program.fields, overlay.fields);
    TPci& h = program.pci;
    h.CodeSize = static_cast<std::int32_t>(program.oldCode.size() * runfile::PrgPtrOldSize);
    h.ConstSize = static_cast<std::int32_t>(program.constants.size());
    h.SpecSize = static_cast<std::int32_t>(program.spec.size());
    // NumFlds takes in the overlay's extra fields too while NumExtraFlds stays, so their sum still
    // equals fields.size(): 10 + 2 with an overlay of 5 becomes 15 + 2.
    h.NumFlds += static_cast<std::int32_t>(overlay.fields.size());
    h.fBrz51Active = true;
}

}  // namespace qv::core
