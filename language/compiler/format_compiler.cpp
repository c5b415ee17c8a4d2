// Embedded screen and report formats: stored while the source compiles, compiled into
// constants afterwards, and their locations written into the MOUNT operands.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "language/compiler/compiler_messages.h"
#include "language/compiler/format_limits.h"
#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"

namespace qv::lang {
namespace {

inline constexpr std::size_t kMaxFormats = MaxFormatsPerProgram;
inline constexpr std::size_t kMaxMounts = MaxMountsPerProgram;
inline constexpr std::size_t kFormatWorkSize = MaxCompiledFormatSize;

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}
std::string trim(std::string s) {
    s = rtrim(std::move(s));
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}
// Characters from..to (1-based, inclusive), as far as the line has them.
std::string chars(const std::string& line, std::size_t from, std::size_t to) {
    // Guards substr, which throws when the start lies beyond the end. A line cut short gives what
    // it has: columns 19 to 21 of a 20-character line give two characters.
    if (from > line.size()) return {};
    return line.substr(from - 1, std::min(line.size(), to) - (from - 1));
}
// The whole trimmed text must be a number: "12A" fails although out may already hold 12, so
// callers must test the result before using the value.
bool number(const std::string& text, int& out) {
    const std::string t = trim(text);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}
// Low byte first, whatever the host's byte order; the unsigned cast makes -1 come out as four 255
// bytes.
void put32(std::vector<std::uint8_t>& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
bool isBackslashLine(const std::string& l) { return !l.empty() && l[0] == '\\'; }

}  // namespace

// Copies one format's lines into the shared ScreenLineArray and notes where they begin. Nothing is
// compiled yet; CompileScreenReportFormats does that later from the stored lines. The name is
// upper-cased, trimmed and cut to 8 characters because MOUNT entries are matched against it by
// exact comparison.
void TRTCompilerFull::SaveFormat(const SourceItem& item) {
    const std::string name = [&] {
        std::string n = item.formatHeader.size() > 3 ? item.formatHeader.substr(3) : std::string();
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return trim(n).substr(0, 8);
    }();
    if (ScreenList.size() >= kMaxFormats) return CompileError(rtcomp_msg::TooManyFormats, name);
    TScreenStruct s;
    s.Name = name;
    s.Typ = static_cast<char>(std::toupper(static_cast<unsigned char>(item.formatType())));
    // Index of the header line. The compile methods start at ElemNum + 2, past the header and the
    // line after it.
    s.ElemNum = static_cast<std::int32_t>(ScreenLineArray.size());
    std::vector<std::string> lines{item.formatHeader};
    lines.insert(lines.end(), item.formatLines.begin(), item.formatLines.end());
    // The closing line of two backslashes is where the compile methods stop; without it they would
    // read on into the next format's lines.
    lines.push_back("\\\\");
    int at = std::max(0, item.line - 1);
    for (auto l : lines) {
        if (static_cast<std::int32_t>(ScreenLineArray.size()) > settings_.screenBuffLines) {
            CompileError(rtcomp_msg::ScreenBufferFull, {});
            FatalError = true;
            return;
        }
        l = rtrim(l);
        // A stored line is never empty: CompileReport looks at the character at l.size() - 1
        // without testing for an empty line.
        if (l.empty()) l = " ";
        if (!Fmt3) std::replace(l.begin(), l.end(), '\x7f', ' ');
        ScreenLineArray.push_back(l);
        // A stop asked for here ends the compile after this line.
        if (progress_ && progress_->formatLineStored(at++)) {
            FatalError = true;
            return;
        }
    }
    // Reached only when all lines are stored, so a format cut short by a full buffer or a stop is
    // not listed for compiling.
    ScreenList.push_back(s);
}

// The format may not be compiled yet, so only the operand's place is remembered;
// CompileScreenReportFormats patches it once the locations are known. The name is cut to 8
// characters to agree with SaveFormat.
void TRTCompilerFull::LookupMount(std::string_view name, char typ, std::int32_t location) {
    if (MountList.size() >= kMaxMounts) return CompileError(rtcomp_msg::TooManyMounts, name);
    MountList.push_back({std::string(name.substr(0, 8)), typ, location, 0});
}

// Builds the count word, an optional text block (0xC2, lines each ended by 13, then 0), one block
// per "\FIELDS" section that has records (0xC6, records, 0) and the end tag. Lines of other
// sections are read past without effect.
std::optional<std::vector<std::uint8_t>> TRTCompilerFull::CompileScreen(const TScreenStruct& fmt) {
    // Room for the count word, which withScreenCount fills in at the end.
    std::vector<std::uint8_t> b{0, 0};
    std::size_t i = static_cast<std::size_t>(fmt.ElemNum) + 2;
    int count = 0;
    std::vector<std::uint8_t> text;
    for (; i < ScreenLineArray.size() && !isBackslashLine(ScreenLineArray[i]); ++i) {
        text.insert(text.end(), ScreenLineArray[i].begin(), ScreenLineArray[i].end());
        text.push_back(13);
    }
    if (!text.empty()) {
        b.push_back(0xC2);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
    }
    while (i < ScreenLineArray.size() && ScreenLineArray[i] != "\\\\") {
        const bool fields = trim(ScreenLineArray[i]) == "\\FIELDS";
        ++i;
        std::vector<std::uint8_t> sec;
        for (; i < ScreenLineArray.size() && !isBackslashLine(ScreenLineArray[i]); ++i) {
            if (!fields) continue;
            const std::string& l = ScreenLineArray[i];
            TParseResult r;
            // An X in column 50 marks an expression, written between "==A" and the next "==":
            // "==AQTY * PRICE==" compiles QTY * PRICE. Other lines name a field in columns 1 to
            // 15.
            if (chars(l, 50, 50) == "X") {
                std::string e;
                if (auto a = l.find("==A"); a != std::string::npos) {
                    e = l.substr(a + 3);
                    if (auto z = e.find("=="); z != std::string::npos) e = e.substr(0, z);
                }
                r = expr(trim(e));
            } else {
                std::string name = trim(chars(l, 1, 15));
                int elem = 0;
                // A positive number in columns 38 to 42 becomes a subscript, so 7 turns NAME into
                // NAME[7]; a blank or zero leaves the name alone.
                if (number(chars(l, 38, 42), elem) && elem > 0) name += "[" + std::to_string(elem) + "]";
                r = fieldRef(name);
            }
            int col = 0, row = 0, color = 0;
            if (!number(chars(l, 19, 21), col) || !number(chars(l, 22, 24), row) || !number(chars(l, 25, 27), color)) {
                CompileError(rtcomp_msg::FatalDuringCompile, l);
                FatalError = true;
                return std::nullopt;
            }
            // Each record takes 16 bytes: operand type, 32-bit location, column, row, color and
            // two zero 32-bit words. The line counts columns and rows from 1, the record from 0.
            sec.push_back(static_cast<std::uint8_t>(r.typ));
            put32(sec, r.loc);
            sec.push_back(static_cast<std::uint8_t>(col - 1));
            sec.push_back(static_cast<std::uint8_t>(row - 1));
            sec.push_back(static_cast<std::uint8_t>(color));
            put32(sec, 0);
            put32(sec, 0);
            ++count;
        }
        if (!sec.empty()) {
            b.push_back(0xC6);
            b.insert(b.end(), sec.begin(), sec.end());
            b.push_back(0);
        }
    }
    // The section list ends with a tag 0, so a reader never runs past the format.
    b.push_back(0);
    return withScreenCount(std::move(b), count);
}

// Builds a 0xC2 block of chained text lines, then at most one 0xC6 block of field records. Unlike
// a screen, a report carries no count word, and fields are placed by printed row, not by source
// line.
std::optional<std::vector<std::uint8_t>> TRTCompilerFull::CompileReport(const TScreenStruct& fmt) {
    const bool typeB = fmt.Typ == 'B';
    std::size_t i = static_cast<std::size_t>(fmt.ElemNum) + 2;
    std::vector<std::string> text;
    for (; i < ScreenLineArray.size() && !isBackslashLine(ScreenLineArray[i]); ++i) text.push_back(ScreenLineArray[i]);
    // Row of each text line among the printed rows.
    std::vector<int> rowOf(text.size() + 1, 0);
    int printed = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const std::string& l = text[k];
        const std::size_t at = typeB ? (l.size() >= 2 ? l.size() - 2 : std::string::npos) : l.size() - 1;
        const bool noRow = at != std::string::npos && static_cast<unsigned char>(l[at]) >= 250;
        if (!noRow) rowOf[k + 1] = printed++;
    }
    std::vector<std::uint8_t> b{0xC2};
    for (const auto& l0 : text) {
        const std::string l = rtrim(l0);
        if (!l.empty() && static_cast<unsigned char>(l.back()) > 128) continue;
        // Each line starts with the offset of the next one, counted from the 0xC2 tag: a first
        // line "AB" gives 1 + 4 + 2 + 1 = 8. The offset 0 written after the loop ends the chain.
        const std::size_t next = b.size() + 4 + l.size() + 1;
        put32(b, static_cast<std::int32_t>(next));
        b.insert(b.end(), l.begin(), l.end());
        b.push_back(13);
    }
    put32(b, 0);
    b.push_back(13);
    // The reader takes one field section, the last thing it reads: the records of every
    // "\FIELDS" section go into it.
    bool anyFields = false;
    std::vector<std::uint8_t> sec;
    while (i < ScreenLineArray.size() && ScreenLineArray[i] != "\\\\") {
        const bool fields = trim(ScreenLineArray[i]) == "\\FIELDS";
        anyFields = anyFields || fields;
        ++i;
        for (; i < ScreenLineArray.size() && !isBackslashLine(ScreenLineArray[i]); ++i) {
            if (!fields) continue;
            const std::string& l = ScreenLineArray[i];
            std::string kind;
            // Type R has its kind in column 96, with the expression from column 97; type B uses
            // 102 and 103. An expression may take up to 128 characters.
            if (fmt.Typ == 'R' && l.size() >= 96) kind = chars(l, 96, 96);
            else if (l.size() >= 102) kind = chars(l, 102, 102);
            TParseResult r;
            if (kind == "X") r = expr(trim(chars(l, typeB ? 103 : 97, (typeB ? 103 : 97) + 127)));
            else {
                std::string name = trim(chars(l, 1, 15));
                int elem = 0;
                // The element number stands in columns 37 to 41 here, one column earlier than on a
                // screen.
                if (number(chars(l, 37, 41), elem) && elem > 0) name += "[" + std::to_string(elem) + "]";
                r = fieldRef(name);
            }
            int col = 0, line = 0;
            if (!number(chars(l, 19, 21), col) || !number(chars(l, 22, 24), line)) {
                CompileError(rtcomp_msg::FatalDuringCompile, l);
                FatalError = true;
                return std::nullopt;
            }
            // Field lines count text lines from 1, which is why rowOf has an unused entry 0. A
            // number outside the text falls back to row 0.
            const int row = line >= 1 && static_cast<std::size_t>(line) < rowOf.size() ? rowOf[line] : 0;
            sec.push_back(static_cast<std::uint8_t>(r.typ));
            put32(sec, r.loc);
            sec.push_back(static_cast<std::uint8_t>(col - 1));
            sec.push_back(static_cast<std::uint8_t>(row));
            sec.push_back(0);
            put32(sec, 0);
            put32(sec, 0);
        }
    }
    if (anyFields) {
        b.push_back(0xC6);
        b.insert(b.end(), sec.begin(), sec.end());
    }
    // Ends the field records and is read as the end tag; without fields it ends the format.
    b.push_back(0);
    return b;
}

// Handles formats in which "&" marks each field's place in the text and the names follow on
// separate lines. Markers are gathered from top to bottom and left to right, and names take them
// in that order, so the order of the names decides where each field lands.
std::optional<std::vector<std::uint8_t>> TRTCompilerFull::CompileMarkerFormat(const TScreenStruct& fmt) {
    const bool screen = fmt.Typ == 'S';
    struct Marker {
        int col, row;
    };
    std::vector<Marker> markers;
    std::size_t i = static_cast<std::size_t>(fmt.ElemNum) + 2;
    std::vector<std::uint8_t> b;
    if (screen) b = {0, 0};
    std::vector<std::uint8_t> text;
    for (int row = 0; i < ScreenLineArray.size() && !isBackslashLine(ScreenLineArray[i]); ++i, ++row) {
        std::string l = ScreenLineArray[i];
        // "QTY: & OF &" gives columns 5 and 10, already counted from 0, so they go into the
        // records unchanged. The blank put in place of the marker keeps the rest of the line in
        // position.
        for (std::size_t at = l.find('&'); at != std::string::npos; at = l.find('&', at + 1)) {
            markers.push_back({static_cast<int>(at), row});
            l[at] = ' ';
        }
        // The same chain of offsets as in CompileReport; the leading 1 stands for the 0xC2 tag,
        // which is added only afterwards.
        if (!screen) put32(text, static_cast<std::int32_t>(1 + text.size() + 4 + l.size() + 1));
        text.insert(text.end(), l.begin(), l.end());
        text.push_back(13);
    }
    if (screen) {
        if (!text.empty()) {
            b.push_back(0xC2);
            b.insert(b.end(), text.begin(), text.end());
            b.push_back(0);
        }
    } else {
        b.push_back(0xC2);
        b.insert(b.end(), text.begin(), text.end());
        put32(b, 0);
        b.push_back(13);
    }
    // The line that ends the text opens the field lines, unless it ends the format.
    int count = 0;
    std::vector<std::uint8_t> sec;
    const bool fieldLines = i < ScreenLineArray.size() && ScreenLineArray[i] != "\\\\";
    if (fieldLines) {
        std::size_t next = 0;
        for (++i; i < ScreenLineArray.size() && !isBackslashLine(ScreenLineArray[i]); ++i) {
            std::istringstream names(ScreenLineArray[i]);
            for (std::string name; names >> name;) {
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // Too many names give up the whole format, while markers left without a name
                // simply stay blank.
                if (next >= markers.size()) {
                    CompileError(rtcomp_msg::MoreNamesThanMarkers, fmt.Name + " Field: " + name);
                    return std::nullopt;
                }
                const Marker m = markers[next++];
                const TParseResult r = fieldRef(name);
                sec.push_back(static_cast<std::uint8_t>(r.typ));
                put32(sec, r.loc);
                sec.push_back(static_cast<std::uint8_t>(m.col));
                sec.push_back(static_cast<std::uint8_t>(m.row));
                sec.push_back(0);
                put32(sec, 0);
                put32(sec, 0);
            }
            ++count;
        }
    }
    // A screen gets a field block only when it has records; a report gets one as soon as the field
    // part is opened, even if it names nothing.
    if (screen ? !sec.empty() : fieldLines) {
        b.push_back(0xC6);
        b.insert(b.end(), sec.begin(), sec.end());
    }
    b.push_back(0);
    if (!screen) return b;
    if (!sec.empty()) b.push_back(0);   // the section list's end tag after the field block's 0
    return withScreenCount(std::move(b), count);
}

// Expects the first two bytes of b to be reserved for the count. They must be filled before the
// size word goes in front, as that shifts them by two. The size includes its own word: 100 bytes
// become 102.
std::vector<std::uint8_t> TRTCompilerFull::withScreenCount(std::vector<std::uint8_t> b, int count) const {
    b[0] = static_cast<std::uint8_t>(count);
    b[1] = static_cast<std::uint8_t>(count >> 8);
    if (target_->screenFormatSizeWord()) {
        const std::size_t total = b.size() + 2;
        b.insert(b.begin(), {static_cast<std::uint8_t>(total), static_cast<std::uint8_t>(total >> 8)});
    }
    return b;
}

// Runs after the source is compiled, in two passes: first every format is compiled and stored as a
// constant, then the MOUNT operands are patched with the resulting locations. A format that yields
// no body ends the work before any operand is patched.
void TRTCompilerFull::CompileScreenReportFormats() {
    for (auto& fmt : ScreenList) {
        if (FatalError) return;
        auto body = Fmt3 ? CompileMarkerFormat(fmt) : fmt.Typ == 'S' ? CompileScreen(fmt) : CompileReport(fmt);
        if (!body) return;
        // Not fatal: the remaining formats are still compiled, so their errors are reported too.
        if (body->size() > kFormatWorkSize) {
            CompileError(rtcomp_msg::FormatTooLarge, fmt.Name);
            continue;
        }
        fmt.Loc = target_->putConst(*body);
        if (fmt.Loc < 0) {
            CompileError(compiler_msg::ConstBufferFull, {});
            FatalError = true;
            return;
        }
    }
    for (const auto& m : MountList) {
        // Name and type must both agree, and type 0 matches nothing. If two formats share both,
        // the first one stored is taken.
        auto it = std::find_if(ScreenList.begin(), ScreenList.end(),
                               [&](const TScreenStruct& f) { return f.Name == m.Name && f.Typ == m.Typ && m.Typ != 0; });
        if (it == ScreenList.end()) {
            CompileError(rtcomp_msg::MountWithoutFormat, m.Name);
            continue;
        }
        std::int32_t loc = it->Loc;
        if (!target_->mountNamesFormatDirectly()) {
            // Old-style programs: the operand names a cell that holds the format's location.
            std::vector<std::uint8_t> cell;
            put32(cell, loc);
            loc = target_->putConst(cell);
        }
        // The operand is five bytes, the type and the location: 300 gives 'C', 44, 1, 0, 0.
        std::vector<std::uint8_t> op{'C'};
        put32(op, loc);
        target_->patchSpec(m.ElemNum, op);
    }
}

}  // namespace qv::lang
