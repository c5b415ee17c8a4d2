/*
 * Assembles a compiled program file in memory, so that tests can make one without a compiler. Ops
 * encodes the operand bytes of a command; RunFileBuilder collects constants, buffers, fields,
 * commands and labels, and its adding methods return the location or number by which operands and
 * other entries refer to them. header() derives the size fields from what has been collected, and
 * build() writes the sections in file order. Both are const, so more can be added and the file
 * built again. The style chosen at construction decides record sizes and encodings, and with them
 * the field locations handed out.
 */
#include "tests/support/run_file_builder.h"

#include "core/runfile/run_file_codec.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace qv::test {

using namespace qv::core;

// Appends a five-byte reference, a kind and a location; like the other Ops methods it returns the
// object, so operands chain in the order the command reads them.
Ops& Ops::ref(char kind, std::int32_t loc) {
    std::uint8_t b[5];
    encodeSpecLinePtr(b, TSpecLinePtr{kind, loc});
    bytes_.insert(bytes_.end(), b, b + 5);
    return *this;
}
Ops& Ops::flag(char letter) {
    bytes_.push_back(static_cast<std::uint8_t>(letter));
    return *this;
}
Ops& Ops::i32(std::int32_t v) {
    std::uint8_t b[4];
    storeI32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
}
Ops& Ops::bytes(const std::vector<std::uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}
Ops& Ops::zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

namespace {
std::string upper(std::string s) {
    // toupper is undefined for negative values, so a char above 127 must pass through unsigned
    // char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Bytes one element takes in storage, as opposed to its display size. 'O' takes half of dsize
// rounded up, so 5 gives 3; letters not listed take 4.
std::int32_t internalSize(char typ, std::int32_t dsize) {
    switch (typ) {
    case 'A': case 'V': return dsize;
    case 'B': case 'L': return 1;
    case 'I': return 2;
    case 'F': return 5;
    case 'N': return 8;
    case 'P': return 14;
    case 'O': return (dsize + 1) / 2;
    default: return 4;
    }
}
}  // namespace

// Temporary fields are added first and so hold the lowest field locations; header() relies on this
// when it skips the first NumTempFlds entries.
RunFileBuilder::RunFileBuilder(Style style, std::int32_t numTempFlds) : style_(style) {
    std::memcpy(pci_.ProType, style == Style::Windows ? runfile::NewStyleTag : runfile::OldStyleTag, 5);
    pci_.NumTempFlds = numTempFlds;
    pci_.NewFldSpec = style == Style::Windows;
    pci_.IncLabels = true;
    pci_.UDFsStartAt20 = style == Style::Windows;
    // No form until winForm() stores a constant; 0 could not mean this, as it is the location of
    // the first constant.
    pci_.WinFormLoc = -1;
    pci_.TempFldSize = 65535;
    for (std::int32_t n = 0; n < numTempFlds; ++n) {
        TFldSpec t{};
        setPadded(t.Name, std::string(1, runfile::TempFieldMark) + "TEMP" + std::to_string(n));
        t.RdyToUse = true;
        fields_.push_back(t);
    }
}

// The unit of all field locations: field() multiplies by it and spec() divides by it.
std::int32_t RunFileBuilder::fieldSpecSize() const {
    return static_cast<std::int32_t>(style_ == Style::Windows ? runfile::FldSpecSize : runfile::FldSpecOldSize);
}

// Turns on the four extra bytes per command and the table of source names in the built file.
RunFileBuilder& RunFileBuilder::debug(std::vector<std::string> sourceNames) {
    pci_.DebugFlg = true;
    sourceNames_ = std::move(sourceNames);
    return *this;
}
RunFileBuilder& RunFileBuilder::mainMenu(bool on) { pci_.MainMenuPrg = on; return *this; }
// Overrides the default the constructor took from the style.
RunFileBuilder& RunFileBuilder::objUsed(bool on) { pci_.UDFsStartAt20 = on; return *this; }
RunFileBuilder& RunFileBuilder::incLabels(bool on) { pci_.IncLabels = on; return *this; }
// The name becomes an ordinary 'A' constant and the header keeps its location; a second call
// leaves the first constant in place.
RunFileBuilder& RunFileBuilder::winForm(const std::string& formName) {
    pci_.WinFormLoc = constAlpha(formName);
    return *this;
}
RunFileBuilder& RunFileBuilder::formsEncrypted(const std::string& phrase) {
    pci_.WinFormsEncrypted = true;
    pci_.WinEncryptLoc = constAlpha(phrase);
    return *this;
}
RunFileBuilder& RunFileBuilder::lastProcNum(std::int32_t n) { pci_.LastProcNum = n; return *this; }
RunFileBuilder& RunFileBuilder::tempFldSize(std::int32_t n) { pci_.TempFldSize = n; return *this; }
// Replaces the sum header() would compute, so a test can declare a size that differs from the
// fields.
RunFileBuilder& RunFileBuilder::defFldSegSize(std::int32_t n) { defFldSegSize_ = n; return *this; }

// Returns the byte offset where the constant starts. Equal constants are not shared:
// constAlpha("AB") takes 4 + 2 bytes, so the next constant starts 6 further on.
std::int32_t RunFileBuilder::putConst(const std::vector<std::uint8_t>& bytes) {
    const auto at = static_cast<std::int32_t>(constants_.size());
    constants_.insert(constants_.end(), bytes.begin(), bytes.end());
    return at;
}

// Layout: type letter, decimals, a 16-bit size, then the data.
std::int32_t RunFileBuilder::constTyped(char typ, std::uint8_t dec, std::uint16_t dsize,
                                        const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> c{static_cast<std::uint8_t>(typ), dec, 0, 0};
    storeU16(c.data() + 2, dsize);
    c.insert(c.end(), data.begin(), data.end());
    return putConst(c);
}
std::int32_t RunFileBuilder::constAlpha(const std::string& text) {
    return constTyped('A', 0, static_cast<std::uint16_t>(text.size()), std::vector<std::uint8_t>(text.begin(), text.end()));
}
// The data is the double's own eight bytes whatever dsize says; dsize only fills the size field.
std::int32_t RunFileBuilder::constNum(double value, std::uint8_t dec, std::uint16_t dsize) {
    std::vector<std::uint8_t> d(8);
    std::memcpy(d.data(), &value, 8);
    return constTyped('N', dec, dsize, d);
}
// The short constants carry a type letter and the value, with no decimals or size: two bytes here,
// three for constInt, five for constLong.
std::int32_t RunFileBuilder::constByte(std::uint8_t v) { return putConst({'B', v}); }
std::int32_t RunFileBuilder::constLogical(bool v) { return putConst({'L', static_cast<std::uint8_t>(v ? 1 : 0)}); }
std::int32_t RunFileBuilder::constInt(std::uint16_t v) {
    std::vector<std::uint8_t> c{'I', 0, 0};
    storeU16(c.data() + 1, v);
    return putConst(c);
}
std::int32_t RunFileBuilder::constLong(std::int32_t v) {
    std::vector<std::uint8_t> c{'R', 0, 0, 0, 0};
    storeI32(c.data() + 1, v);
    return putConst(c);
}
// A bare byte without a type letter, so the reader must already know what is stored there.
std::int32_t RunFileBuilder::constChar(char c) { return putConst({static_cast<std::uint8_t>(c)}); }
// References lie back to back, the i-th at 5 * i; three of them take 15 bytes.
std::int32_t RunFileBuilder::constRefs(const std::vector<TSpecLinePtr>& refs) {
    std::vector<std::uint8_t> c(refs.size() * 5);
    for (std::size_t i = 0; i < refs.size(); ++i) encodeSpecLinePtr(c.data() + 5 * i, refs[i]);
    return putConst(c);
}
std::int32_t RunFileBuilder::constRaw(const std::vector<std::uint8_t>& bytes) { return putConst(bytes); }

// Finds a buffer by name, ignoring case, or adds it. Numbers are 1-based, so the first buffer is
// 1.
std::int32_t RunFileBuilder::buffer(const std::string& name) {
    const std::string want = upper(name);
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        // The stored name fills eight characters without a terminator, so the length is given and
        // the padding blanks are removed before comparing.
        std::string have(buffers_[i].Name, 8);
        while (!have.empty() && have.back() == ' ') have.pop_back();
        if (have == want) return static_cast<std::int32_t>(i + 1);
    }
    // build() writes a table of exactly BufferCount entries, so one more would have no place.
    if (buffers_.size() == runfile::BufferCount) throw std::length_error("100 file buffers at most");
    TBufferList b{};
    setPadded(b.Name, want);
    buffers_.push_back(b);
    return static_cast<std::int32_t>(buffers_.size());
}

// Returns the field's byte offset in the field table: the third entry is at twice the spec size,
// counting the temporary fields.
std::int32_t RunFileBuilder::field(const std::string& name, char typ, std::int32_t dsize, const FieldOptions& o) {
    TFldSpec f{};
    setPadded(f.Name, upper(name));
    f.Typ = typ;
    f.Dec = o.dec;
    f.Dsize = dsize;
    f.ArrayNum = o.array;
    // The whole array's storage: an 'N' field with array 3 takes 8 * 3 = 24 bytes, and array 0
    // counts as a single element.
    f.Isize = internalSize(typ, dsize) * (o.array > 0 ? o.array : 1);
    f.ResetFlg = o.reset;
    f.UpcaseFlg = o.upcase;
    f.PictTyp = o.pictTyp;
    f.PictLoc = o.pictLoc;
    f.ValueExpTyp = o.valueExpTyp;
    f.ValueExpLoc = o.valueExpLoc;
    f.MemoFldArrayNum = o.memoIndex;
    f.Alloc = o.alloc;
    // For a field with an initial value, Pos carries the location given in init.
    if (o.init) {
        f.InitValFlg = true;
        f.Pos = static_cast<std::uint32_t>(*o.init);
    }
    fields_.push_back(f);
    return static_cast<std::int32_t>(fields_.size() - 1) * fieldSpecSize();
}

// Builds a plain field first and then turns it into a field of a file buffer, adding the buffer
// when its name is new.
std::int32_t RunFileBuilder::fileField(const std::string& name, char typ, std::int32_t dsize,
                                       const std::string& bufferName, std::int32_t offset, std::uint8_t keyNum,
                                       const FieldOptions& o) {
    const std::int32_t loc = field(name, typ, dsize, o);
    TFldSpec& f = fields_.back();
    const std::int32_t num = buffer(bufferName);
    f.FileFld = true;
    // Pos now means the offset in the buffer, so the initial value flag must be cleared or the
    // offset would be taken for an initial value.
    f.Pos = static_cast<std::uint32_t>(offset);
    f.InitValFlg = false;
    f.KeyNum = keyNum;
    // Buffer numbers are shifted by style: the first buffer is stored as 11 for Windows and as 10
    // otherwise.
    f.FBuffNum = static_cast<std::uint8_t>(style_ == Style::Windows ? num + 10 : num + 9);
    if (style_ == Style::Windows) {
        f.DBFField = true;
        setBufferName(f, upper(bufferName));
    }
    return loc;
}

// Gives direct access to a field by the location field() returned; at() throws beyond the table.
// Adding another field may move the entries, so the reference should not be kept.
TFldSpec& RunFileBuilder::spec(std::int32_t byteLoc) { return fields_.at(byteLoc / fieldSpecSize()); }

// Returns the 0-based command index, the same count labels use for their position.
std::int32_t RunFileBuilder::command(std::uint16_t cmdNum, const std::vector<std::uint8_t>& operands,
                                     std::uint16_t line, std::uint16_t prgNum, std::uint8_t exit) {
    // The operand length is stored in a single byte.
    if (operands.size() > 255) throw std::length_error("255 operand bytes at most");
    Command c;
    // The last member, the operand position, stays 0 here; build() fills it in once the preceding
    // commands are laid out.
    c.rec = TPrgPtr{cmdNum, exit, static_cast<std::uint8_t>(operands.size()), 0};
    c.operands = operands;
    c.line = line;
    c.prgNum = prgNum;
    commands_.push_back(std::move(c));
    return static_cast<std::int32_t>(commands_.size() - 1);
}

// For references, also ahead of the definition: an unknown name gets an entry with position -1
// that label() fills in later. Numbers are 1-based, and the first entry of that name wins.
std::int32_t RunFileBuilder::labelNumber(const std::string& name) {
    const std::string want = upper(name);
    for (std::size_t i = 0; i < labels_.size(); ++i)
        if (labelName(labels_[i]) == want) return static_cast<std::int32_t>(i + 1);
    TLabelStruct l{};
    setLabelName(l, want);
    l.ProgPtr = -1;
    labels_.push_back(l);
    return static_cast<std::int32_t>(labels_.size());
}

// Defines the label at the next command to be added. A pending forward reference is completed in
// place, so the number already handed out stays valid; otherwise a new entry is added and linked
// to an earlier definition of the same name.
std::int32_t RunFileBuilder::label(const std::string& name) {
    const std::string want = upper(name);
    const auto here = static_cast<std::int32_t>(commands_.size());
    std::int32_t last = 0;
    // No early exit, so this finds the latest entry of the name, to which a redefinition must be
    // linked.
    for (std::size_t i = 0; i < labels_.size(); ++i)
        if (labelName(labels_[i]) == want) last = static_cast<std::int32_t>(i + 1);
    if (last && labels_[last - 1].ProgPtr == -1) {   // referenced before, now defined
        labels_[last - 1].ProgPtr = here;
        return last;
    }
    TLabelStruct l{};
    setLabelName(l, want);
    l.ProgPtr = here;
    l.LineNum = 1;
    labels_.push_back(l);
    const auto num = static_cast<std::int32_t>(labels_.size());
    if (last) {
        // The two links count differently: if entry 1 is redefined as entry 2, entry 1 gets
        // FirstUsed 1 (0-based) and entry 2 gets Previous 1 (1-based).
        labels_[last - 1].FirstUsed = num - 1;   // 0-based index of the redefinition
        labels_.back().Previous = last;
    }
    return num;
}

TPci RunFileBuilder::header() const {
    TPci h = pci_;
    const bool win = style_ == Style::Windows;
    const std::int32_t recSize = win ? 8 : 7;
    // One more than the commands, for the empty record that ends the code: three commands take 32
    // bytes in Windows style, 28 in the old one.
    h.CodeSize = recSize * static_cast<std::int32_t>(commands_.size() + 1);
    h.ConstSize = static_cast<std::int32_t>(constants_.size());
    std::int32_t spec = 0;
    // In debug mode each command also carries a line and a program number, two bytes each.
    for (const auto& c : commands_) spec += static_cast<std::int32_t>(c.operands.size()) + (h.DebugFlg ? 4 : 0);
    h.SpecSize = spec;
    h.NumLabels = static_cast<std::int32_t>(labels_.size());
    h.LabelSize = h.NumLabels * (win ? 53 : 4);
    h.NumFlds = static_cast<std::int32_t>(fields_.size());
    h.TempFlds = h.NumTempFlds * fieldSpecSize();
    h.FldNameSize = h.NumFlds * fieldSpecSize();
    h.PrgNames = h.DebugFlg ? 60 * static_cast<std::int32_t>(sourceNames_.size()) : 0;
    std::int32_t seg = 0;
    // The default segment holds neither temporary fields, fields of file buffers nor type 'V', so
    // their sizes are left out of the sum.
    for (std::size_t i = static_cast<std::size_t>(h.NumTempFlds); i < fields_.size(); ++i)
        if (!fields_[i].FileFld && fields_[i].Typ != 'V') seg += fields_[i].Isize;
    h.DefFldSegSize = defFldSegSize_.value_or(seg);
    return h;
}

std::vector<std::uint8_t> RunFileBuilder::build() const {
    const TPci h = header();
    const bool win = style_ == Style::Windows;
    std::vector<std::uint8_t> out;
    ByteWriter w(out);
    TPci inFile = h;
    // The written header counts operand bytes only, though the debug bytes are still in the
    // section: two debug commands with 6 operand bytes give 14 from header() and 6 in the file.
    if (h.DebugFlg) inFile.SpecSize -= 4 * static_cast<std::int32_t>(commands_.size());
    encodePci(w, inFile);
    // Pads the header to its full block, so the buffer table starts at a fixed offset.
    w.zeros(runfile::HeaderBlockSize - runfile::HeaderSize);
    for (std::size_t i = 0; i < runfile::BufferCount; ++i)
        encodeBufferList(w, i < buffers_.size() ? buffers_[i] : TBufferList{});
    // Code: the records, then one empty record.
    std::int32_t specPos = 0;
    std::vector<std::uint8_t> spec;
    for (const auto& c : commands_) {
        TPrgPtr r = c.rec;
        // Operands start where the previous command's ended, including its debug bytes: after 6
        // operand bytes the next start is 6, or 10 in debug mode.
        r.SLPtr = specPos;
        if (win) encodePrgPtr(w, r);
        else encodePrgPtrOld(w, TPrgPtrOld{static_cast<std::uint8_t>(r.CmdNum), r.Exit, r.SLSize, r.SLPtr});
        spec.insert(spec.end(), c.operands.begin(), c.operands.end());
        if (h.DebugFlg) {
            std::uint8_t d[4];
            storeU16(d, c.line);
            storeU16(d + 2, c.prgNum);
            spec.insert(spec.end(), d, d + 4);
        }
        specPos = static_cast<std::int32_t>(spec.size());
    }
    // The empty closing record that CodeSize already counts.
    w.zeros(win ? 8 : 7);
    w.bytes(constants_);
    w.bytes(spec);
    if (win) {
        for (const auto& l : labels_) encodeLabel(w, l);
    } else {
        // The old style stores byte offsets into the code, 7 per record, so command 3 becomes 21;
        // an undefined label stays -1.
        for (const auto& l : labels_) w.i32(l.ProgPtr < 0 ? -1 : l.ProgPtr * 7);
        if (h.IncLabels)
            for (const auto& l : labels_) {
                TLabelSpecOld n{};
                setPadded(n.Name, labelName(l));
                n.PrgLoc = l.ProgPtr * 7;
                encodeLabelOld(w, n);
            }
    }
    if (h.DebugFlg)
        for (const auto& n : sourceNames_) {
            char e[60];
            setPadded(e, n);
            w.chars(e);
        }
    // Written in the order they were added, since the locations handed out by field() are offsets
    // into this table.
    for (const auto& f : fields_) {
        if (win) encodeFldSpec(w, f);
        else encodeFldSpecOld(w, f);
    }
    return out;
}

}  // namespace qv::test
