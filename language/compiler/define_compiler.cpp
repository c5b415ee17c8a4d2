// DEFINE: field declarations, and the field lookups the whole compiler uses.

#include <algorithm>
#include <charconv>
#include <cstring>

#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"

namespace qv::lang {
namespace {

// Gives the fixed 15-byte form in which field names are stored and compared: "QTY" becomes QTY and
// twelve blanks. Longer input is cut, so two names that agree in their first 15 characters count
// as the same field.
std::string padded15(std::string_view name) {
    std::string s(name.substr(0, 15));
    s.resize(15, ' ');
    return s;
}

// Succeeds only if the whole text is one decimal number that fits 32 bits. "12X", " 12", "+12" and
// an empty text are all refused.
bool toInt(std::string_view s, std::int32_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

struct TypeSizes {
    char typ;
    std::int32_t dsize, isize;
};
// Each row gives the type letter, its default display size and its internal size in bytes. A and O
// have no row: an A field is stored at its display size, and CompileDefine turns O into N or R
// once all options are read.
constexpr TypeSizes kSizes[] = {{'B', 3, 1}, {'L', 3, 1}, {'I', 5, 2}, {'R', 10, 4}, {'N', 10, 8},
                                {'D', 8, 4}, {'T', 13, 4}, {'P', 35, 14}, {'F', 10, 5}};

}  // namespace

// Finds the first field of that name visible from proc, where 0 stands for the global level, or
// gives -1. A file field matches from every procedure, a field from before this compile only from
// proc 0, and any other field only when its Alloc equals proc. A procedure's caller must therefore
// look a second time with 0 to see the globals, as FindFieldComp does.
std::int32_t TRTCompilerFull::FindFldMem(std::string_view name, std::int32_t proc) const {
    const std::string want = padded15(name);
    const std::int32_t end = target_->fieldEnd();
    for (std::int32_t i = target_->firstField(); i < end; ++i) {
        const core::TFldSpec f = target_->field(i);
        if (std::memcmp(f.Name, want.data(), 15) != 0) continue;
        // Fields from before this compile are global; this compile's keep their procedure.
        const bool global = i < fieldStart_ || f.FileFld;
        if (global ? proc == 0 || f.FileFld : f.Alloc == proc) return i;
    }
    return -1;
}

// Turns a dictionary record into a field list entry: the description is kept, while buffer number,
// key number and run state are set afresh, so no pointer, handle or expression location from the
// dictionary gets into the program. Needs dict_ to be set.
core::TFldSpec TRTCompilerFull::dictFieldSpec(const CompileDictionary::Field& d) {
    core::TFldSpec out = d.spec;
    const std::string n = padded15(std::string_view(d.spec.Name, 15));
    std::memcpy(out.Name, n.data(), 15);
    out.FileFld = true;
    out.DBFField = d.xbase;
    CompileDictionary::Key key;
    std::string_view keyName(d.spec.Name, 15);
    while (!keyName.empty() && (keyName.back() == ' ' || keyName.back() == 0)) keyName.remove_suffix(1);
    // The key lookup takes the name without its padding, hence the trimming of blanks and zero
    // bytes above. 0 means the field is no key.
    out.KeyNum = dict_->findKey(keyName, key) ? key.number : 0;
    out.FBuffNum = static_cast<std::uint8_t>(ChkFileBuff(d.bufferName) + 10);
    out.RdyToUse = out.InitValFlg = false;
    out.FileHndl = 0;
    out.PictTyp = 0;
    out.PictLoc = 0;
    out.ResetFlg = false;
    out.ValueExpTyp = 0;
    out.ValueExpLoc = 0;
    out.MemoFldArrayNum = -1;
    out.DBFFldPtr = 0;
    std::memset(out.DBFBuffer, 0, sizeof out.DBFBuffer);
    const std::size_t bl = std::min<std::size_t>(d.bufferName.size(), 8);
    // The buffer name is kept as a length byte followed by at most 8 characters; the memset before
    // it leaves the unused rest zero.
    out.DBFBuffer[0] = static_cast<std::uint8_t>(bl);
    std::memcpy(out.DBFBuffer + 1, d.bufferName.data(), bl);
    out.DBFFldStart = d.xbase ? d.dbfStart : 0;
    return out;
}

// Returns false, with out and bufferName untouched, if there is no dictionary or it lacks the
// name. The padded name replaces the dictionary's own so that FindFldMem matches the entry later.
bool TRTCompilerFull::FindFldBtrv(std::string_view name, core::TFldSpec& out, std::string* bufferName) {
    CompileDictionary::Field d;
    if (!dict_ || !dict_->findField(name, d)) return false;
    const std::string n = padded15(name);
    std::memcpy(d.spec.Name, n.data(), 15);
    out = dictFieldSpec(d);
    if (bufferName) *bufferName = d.bufferName;
    return true;
}

// Adds every field of the file that is not yet visible globally. Skipping the known ones keeps
// their indexes valid and makes a second call for the same file harmless.
void TRTCompilerFull::AddDictFileFields(const std::string& bufferName) {
    for (const auto& d : dict_->fieldsOfBuffer(bufferName)) {
        if (FindFldMem(std::string_view(d.spec.Name, 15), 0) >= 0) continue;
        const core::TFldSpec spec = dictFieldSpec(d);
        // The list is full: AddFldToList reported it.
        if (AddFldToList(spec) == 0) return;
    }
}

// Appends the field and returns its index. A full list is reported here and answered with 0, not
// -1, so callers can use the result as an index without a check.
std::int32_t TRTCompilerFull::AddFldToList(const core::TFldSpec& spec) {
    const std::int32_t i = target_->addField(spec);
    if (i < 0) {
        CompileError(rtcomp_msg::TooManyFields, std::string_view(spec.Name, 15));
        return 0;
    }
    // Keeps the lowest index added so far; a negative value means none yet.
    if (FieldListCntr < 0 || i < FieldListCntr) FieldListCntr = i;
    fieldOrigins_[i] = {SourceFileNum, SourceFileLineNum};
    return i;
}

// Resolves a name used in the source, trying the current procedure's fields, then the globals,
// then the dictionary. An unknown name still gets an entry, so the result is never negative and
// code can refer to a field before its DEFINE.
std::int32_t TRTCompilerFull::FindFieldComp(std::string_view name) {
    if (InProc)
        if (auto i = FindFldMem(name, procNum_); i >= 0) return i;
    if (auto i = FindFldMem(name, 0); i >= 0) return i;
    core::TFldSpec spec{};
    std::string buffer;
    if (FindFldBtrv(name, spec, &buffer)) {
        if (!policy_.wholeDictionaryFile) return AddFldToList(spec);
        AddDictFileFields(buffer);
        // The file's fields went in together, so the index of the wanted one has to be looked up
        // again.
        if (auto i = FindFldMem(name, 0); i >= 0) return i;
        // A dictionary that cannot list the file: the field alone.
        if (dict_->fieldsOfBuffer(buffer).empty()) return AddFldToList(spec);
        CompileError(rtcomp_msg::DictFieldNotAdded, name);
        return 0;
    }
    // The placeholder has a name and nothing else. Its Typ of 0 is what lets CompileDefine fill it
    // in later instead of reporting a duplicate.
    const std::string n = padded15(name);
    std::memcpy(spec.Name, n.data(), 15);
    return AddFldToList(spec);
}

// t holds the words of the command and p the position of the command word: the name list follows
// it, then the options. All options are gathered in one spec shared by the names, and the named
// fields enter the list only in the last loop, so an error that returns early defines none of
// them.
void TRTCompilerFull::CompileDefine(const std::vector<std::string>& t, std::size_t p) {
    // 1. The names.
    std::vector<std::string> names;
    {
        const std::string list = p + 1 < t.size() ? t[p + 1] : std::string();
        std::size_t start = 0;
        // Blank entries are skipped, so "A, B,,C" gives three names. Reading stops at 14 names and
        // ignores the rest of the list.
        while (start <= list.size() && !list.empty()) {
            auto k = list.find(',', start);
            std::string n = list.substr(start, k == std::string::npos ? std::string::npos : k - start);
            while (!n.empty() && n.front() == ' ') n.erase(n.begin());
            while (!n.empty() && n.back() == ' ') n.pop_back();
            if (!n.empty()) names.push_back(n);
            if (k == std::string::npos || names.size() >= 14) break;
            start = k + 1;
        }
    }
    if (names.empty()) return CompileError(rtcomp_msg::DefineNoNames, {});
    for (const auto& n : names) {
        const char c = n[0];
        if (!((c >= 'A' && c <= 'Z') || c == '_')) return CompileError(rtcomp_msg::FieldNameAlpha, n);
        if (n.size() > 15) return CompileError(rtcomp_msg::FieldNameLength, n);
    }
    core::TFldSpec spec{};
    // Procedure 0 makes the fields global. LOCAL can still change this below, but only inside a
    // procedure.
    std::int32_t proc = (InProc && MakeAllLoc) ? procNum_ : 0;
    bool typeGiven = false, sizeGiven = false, decGiven = false, valueGiven = false;
    // 3. Options.
    std::size_t i = p + 2;
    while (i < t.size()) {
        const std::string& word = t[i];
        const std::string value = i + 1 < t.size() ? t[i + 1] : std::string();
        const int n = CheckOption(word);
        if (word == "UP") { spec.UpcaseFlg = true; ++i; continue; }
        if (word == "RESET") { spec.ResetFlg = true; ++i; continue; }
        if (word == "LOCAL") { if (InProc) proc = procNum_; ++i; continue; }
        // The remaining options take a value, so two words are consumed. The two error branches at
        // the end step back by one, because the word after an unknown option may itself be an
        // option.
        i += 2;
        if (word == "TYPE") {
            const char c = value.empty() ? 0 : value[0];
            if (std::string_view("ABDFILNOPRT").find(c) == std::string_view::npos || c == 0)
                return CompileError(rtcomp_msg::FieldTypeLetters, value);
            spec.Typ = c;
            typeGiven = true;
            for (const auto& s : kSizes)
                if (s.typ == c) {
                    // SIZE and TYPE may come in either order. With SIZE 12 TYPE N the display size
                    // stays 12 and the internal size becomes 8; TYPE N SIZE 12 ends the same,
                    // since SIZE touches the internal size only when it is 0 or the type is A.
                    if (!sizeGiven) spec.Dsize = s.dsize;
                    spec.Isize = s.isize;
                }
            if (c == 'A') spec.Isize = spec.Dsize;
        } else if (word == "SIZE") {
            std::int32_t v = 0;
            // The loader refuses larger sizes as a damaged run file.
            if (!toInt(value, v) || v < 0 || v > (64 << 20)) return CompileError(rtcomp_msg::SizeError, value);
            spec.Dsize = v;
            sizeGiven = true;
            if (spec.Isize == 0 || spec.Typ == 'A') spec.Isize = v;
        } else if (word == "DEC") {
            std::int32_t v = 0;
            if (!toInt(value, v) || v < 0) return CompileError(rtcomp_msg::DecSizeError, value);
            if (v > 8) return CompileError(rtcomp_msg::MaxDec, value);
            spec.Dec = static_cast<std::uint8_t>(v);
            decGiven = true;
        } else if (word == "ARRAY") {
            std::int32_t v = 0;
            if (!toInt(value, v) || v < 0 || v > 65535) return CompileError(rtcomp_msg::ArrayError, value);
            spec.ArrayNum = v;
        } else if (word == "PICT") {
            const TParseResult r = expr(value);
            spec.PictTyp = r.typ;
            spec.PictLoc = r.loc;
        } else if (word == "VALUE") {
            const TParseResult r = expr(value);
            spec.ValueExpTyp = r.typ;
            spec.ValueExpLoc = r.loc;
            valueGiven = true;
        } else if (word == "DUP") {
            core::TFldSpec model{};
            std::string buffer;
            if (!FindFldBtrv(value, model, &buffer)) return;
            if (policy_.wholeDictionaryFile) AddDictFileFields(buffer);
            // The model comes from the dictionary, not from fields defined in the program. Options
            // written after DUP override what is copied here.
            spec.Typ = model.Typ;
            spec.Dsize = model.Dsize;
            spec.Isize = model.Isize ? model.Isize : model.Dsize;
            spec.Dec = model.Dec;
            spec.UpcaseFlg = model.UpcaseFlg;
            spec.ArrayNum = model.ArrayNum;
            spec.PictTyp = model.PictTyp;
            spec.PictLoc = model.PictLoc;
            spec.ResetFlg = false;
            typeGiven = true;
            sizeGiven = true;
        } else if (word == "INIT") {
            const std::string detail = word + " " + value;
            if (!typeGiven) return CompileError(rtcomp_msg::InitBeforeType, detail);
            if (spec.Typ == 'D' || spec.Typ == 'O' || spec.Typ == 'T')
                return CompileError(std::string(rtcomp_msg::InitForType1) + spec.Typ + rtcomp_msg::InitForType2, detail);
            if (spec.Typ == 'A' && !sizeGiven) return CompileError(rtcomp_msg::InitBeforeSize, detail);
            std::string text = value;
            if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
                text = text.substr(1, text.size() - 2);
            TParseResult r;
            if (spec.Typ == 'B') r = expr(text + "B");
            else if (spec.Typ == 'I') r = expr(text + "!");
            else if (spec.Typ == 'R') r = expr(text + "R");
            else r = {'C', alphaConst(text)};
            // Only a constant will do, since Pos keeps its location in the constant buffer. A
            // field or a compiled expression has another type letter and is refused.
            if (r.typ != 'C' || r.loc < 0) return CompileError(rtcomp_msg::InitValueBad, detail);
            spec.InitValFlg = true;
            spec.Pos = static_cast<std::uint32_t>(r.loc);
        } else if (n != 0) {
            CompileError(rtcomp_msg::NotPartOfCommand, word);
            --i;
        } else {
            CompileError(rtcomp_msg::NotAllowedOption, word);
            --i;
        }
    }
    // 4. and 5. Defaults and the O type.
    if (!typeGiven) {
        // Without a type the field is a number of 8 bytes, 20 wide with 2 decimals. SIZE 12 alone
        // gives width 12 and replaces the internal size that SIZE had set.
        spec.Typ = 'N';
        spec.Dsize = sizeGiven ? spec.Dsize : 20;
        spec.Isize = 8;
        if (!decGiven) spec.Dec = 2;
    }
    if (spec.Typ == 'O') {
        spec.Typ = decGiven ? 'N' : 'R';
        spec.Isize = decGiven ? 8 : 4;
        CompileError(rtcomp_msg::TypeChangedFromO, std::string(1, spec.Typ), true);
    }
    // A number shows in at most 255 characters; the loader refuses more as damage.
    if (spec.Typ != 'A' && spec.Dsize > 255) return CompileError(rtcomp_msg::SizeError, std::to_string(spec.Dsize));
    // 6.
    if (valueGiven && (names.size() > 1 || spec.ArrayNum >= 2)) return CompileError(rtcomp_msg::ValueAndMany, {});
    spec.Alloc = static_cast<std::uint8_t>(proc & 0xFF);
    // 7.
    for (const auto& name : names) {
        core::TFldSpec s = spec;
        const std::string n = padded15(name);
        std::memcpy(s.Name, n.data(), 15);
        const std::int32_t at = FindFldMem(name, proc);
        if (at >= 0) {
            // A Typ of 0 marks the placeholder FindFieldComp made for an earlier use. It is filled
            // in at the same index, so code already compiled against that index stays right. Any
            // other match is a duplicate, which is skipped while the remaining names go on.
            if (target_->field(at).Typ != 0) {
                CompileError(rtcomp_msg::AlreadyDefined, name, true);
                continue;
            }
            target_->putField(at, s);
            continue;
        }
        AddFldToList(s);
    }
}

}  // namespace qv::lang
