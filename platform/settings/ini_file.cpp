/*
 * Holds a settings file as its original lines, so saving gives back every untouched line byte for
 * byte, comments and malformed lines included. parse() splits the text and parseLine() classifies
 * each line, also for lines added later. Lookups go through sectionBody() and findEntry(), and
 * values are trimmed and unquoted only when read. Writers change single lines and set modified_,
 * which saveAs() clears once the file is written. Names match without regard to case, and of
 * repeated names lookups use the first.
 */
#include "platform/settings/ini_file.h"

#include "platform/codepage/codepage.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace qv::platform {
namespace {

constexpr std::size_t npos = std::string::npos;
// Settings files are small; anything this big is not one.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A '\r' is dropped only at the end: one without a '\n' after it, as in a last line "a=1\r", is
// still in the raw text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The value as a profile lookup returns it: trimmed, one pair of matching quotes removed.
std::string_view cookValue(std::string_view raw) {
    std::string_view v = trim(raw);
    // The trim comes first, so blanks inside the quotes survive. The length test keeps a lone
    // quote from being taken as both ends of a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}

// A line break inside a name or value would turn into extra lines at the next load.
bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The whole text must be one number in the 32-bit range; "12abc" and an empty text give nothing.
// The sign stands before the prefix, so "-$10" is -16.
std::optional<std::int32_t> parseInteger(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // A bare "0x" is too short for this branch; it is tried as decimal and refused at the x.
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // An unsigned target accepts no sign, so a second one, as in "+-5", fails here. Stopping
    // before the end of the text is a failure too.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if (base == 16) {
        // Hexadecimal spells the 32 bits: $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
        auto bits = static_cast<std::uint32_t>(magnitude);
        // Unsigned negation wraps: -$1 becomes 0xFFFFFFFF, which is -1.
        if (negative) bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    if (negative) {
        if (magnitude > 2147483648ull) return std::nullopt;
        // The negative range reaches one further, to 2147483648, a magnitude that does not fit 32
        // signed bits; hence the negation in 64 bits.
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > 2147483647ull) return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

}  // namespace

// The early returns leave the kind at its default, so blank lines, comments and lines without a
// usable name are kept as raw text and found by no lookup.
IniFile::Line IniFile::parseLine(std::string raw, std::string ending) {
    Line line;
    line.raw = std::move(raw);
    line.ending = std::move(ending);
    const std::string_view s = line.raw;
    std::size_t lead = 0;
    while (lead < s.size() && isBlank(s[lead])) ++lead;
    if (lead == s.size() || s[lead] == ';' || s[lead] == '#') return line;
    if (s[lead] == '[') {
        const std::size_t close = s.find(']', lead + 1);
        if (close == npos) return line;  // malformed: kept, never matched
        line.kind = LineKind::Section;
        // "[ Main ] ; note" is named "Main"; what follows the bracket lives on in the raw text
        // only.
        line.name = std::string(trim(s.substr(lead + 1, close - lead - 1)));
        return line;
    }
    // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c".
    const std::size_t eq = s.find('=', lead);
    if (eq == npos) return line;
    const std::string_view key = trim(s.substr(lead, eq - lead));
    if (key.empty()) return line;
    line.kind = LineKind::Entry;
    line.name = std::string(key);
    // An offset into raw, blanks included: in "  Port = 5" the "=" is at 7, so this is 8. value()
    // and writeString() both cut the line there.
    line.valueStart = eq + 1;
    return line;
}

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    std::size_t pos = 0;
    // An editor's UTF-8 byte-order mark would make the first section's header unreadable.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        // Remembered so that text() can put the mark back.
        ini.byteOrderMark_ = true;
        pos = 3;
    }
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == npos) {
            // A last line without a line feed gets an empty ending, so text() adds none. A text
            // that does end in one leaves no extra empty line.
            ini.lines_.push_back(parseLine(std::string(text.substr(pos)), ""));
            break;
        }
        std::size_t end = nl;
        std::string ending = "\n";
        // The first test keeps an empty line from looking back into the line before it, or in
        // front of the text.
        if (end > pos && text[end - 1] == '\r') {
            --end;
            ending = "\r\n";
        }
        ini.lines_.push_back(parseLine(std::string(text.substr(pos, end - pos)), std::move(ending)));
        pos = nl + 1;
    }
    return ini;
}

Result<IniFile> IniFile::load(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file counts as empty settings that remember their path, so a later save() can
        // create it.
        if (errno == ENOENT) {
            IniFile empty;
            empty.file_ = file;
            return empty;
        }
        return fail("Cannot read settings file " + file.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    // Asks about the open descriptor rather than the path, so what is checked is what gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail("Cannot read settings file " + file.string() + ": " +
                    (error ? std::strerror(error) : "not a regular file"));
    }
    if (st.st_size > kMaxFileSize) {
        ::close(fd);
        return fail("Cannot read settings file " + file.string() + ": file too large");
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return fail("Cannot read settings file " + file.string() + ": " + std::strerror(error));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, because the file may have grown since its size was taken.
        if (bytes.size() > static_cast<std::size_t>(kMaxFileSize)) {
            ::close(fd);
            return fail("Cannot read settings file " + file.string() + ": file too large");
        }
    }
    ::close(fd);
    IniFile ini = parse(bytes);
    ini.file_ = file;
    return ini;
}

// Gives the lines after the header as a half-open range, so the header itself is at first - 1. A
// section with nothing in it gives two equal positions; a missing one gives npos. Later sections
// of the same name are not looked at.
std::pair<std::size_t, std::size_t> IniFile::sectionBody(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != LineKind::Section || !cp1252EqualNoCase(lines_[i].name, trim(section))) continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && lines_[end].kind != LineKind::Section) ++end;
        return {i + 1, end};
    }
    return {npos, npos};
}

std::size_t IniFile::findEntry(std::string_view section, std::string_view key) const {
    const auto [first, last] = sectionBody(section);
    if (first == npos) return npos;
    for (std::size_t i = first; i < last; ++i)
        if (lines_[i].kind == LineKind::Entry && cp1252EqualNoCase(lines_[i].name, trim(key))) return i;
    return npos;
}

std::string IniFile::newLineEnding() const {
    // The first ending found decides for new lines, so a file with plain line feeds keeps that
    // style.
    for (const Line& line : lines_)
        if (!line.ending.empty()) return line.ending;
    return "\r\n";  // the files are shared with Windows-form tools
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const std::size_t i = findEntry(section, key);
    if (i == npos) return std::nullopt;
    return std::string(cookValue(std::string_view(lines_[i].raw).substr(lines_[i].valueStart)));
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto v = value(section, key);
    return v ? std::move(*v) : std::string(fallback);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    // Text that is no valid number falls back just as a missing key does.
    return parseInteger(*v).value_or(fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    // Numbers are tried first: any but 0 is true, so "-1" and "$1" are too. A text that is neither
    // a number nor a listed word gives the fallback.
    if (const auto n = parseInteger(*v)) return *n != 0;
    // Settings files written by hand say Y or Yes as often as 1 or True.
    for (std::string_view word : {"true", "y", "yes"})
        if (cp1252EqualNoCase(*v, word)) return true;
    for (std::string_view word : {"false", "n", "no"})
        if (cp1252EqualNoCase(*v, word)) return false;
    return fallback;
}

bool IniFile::sectionExists(std::string_view section) const { return sectionBody(section).first != npos; }

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    return findEntry(section, key) != npos;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.kind != LineKind::Section) continue;
        bool seen = false;
        // A section that occurs twice is listed once, in its first spelling and place.
        for (const auto& n : names) seen = seen || cp1252EqualNoCase(n, line.name);
        if (!seen) names.push_back(line.name);
    }
    return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    // Covers the first section of that name only, so the keys listed are those value() can find.
    const auto [first, last] = sectionBody(section);
    if (first == npos) return names;
    for (std::size_t i = first; i < last; ++i) {
        if (lines_[i].kind != LineKind::Entry) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || cp1252EqualNoCase(n, lines_[i].name);
        if (!seen) names.push_back(lines_[i].name);
    }
    return names;
}

bool IniFile::writeString(std::string_view sectionIn, std::string_view keyIn, std::string_view value) {
    const std::string_view section = trim(sectionIn);
    const std::string_view key = trim(keyIn);
    // Refuses, before anything changes, names that parseLine() would read back differently: a key
    // "a=b" would return as "a", and one starting with ";" as a comment.
    if (key.empty() || hasLineBreak(sectionIn) || hasLineBreak(keyIn) || hasLineBreak(value)) return false;
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos) return false;
    if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;

    if (const std::size_t i = findEntry(section, key); i != npos) {
        Line& line = lines_[i];
        // Keep the key as spelled and the blanks after "=" as they were.
        std::size_t keep = line.valueStart;
        while (keep < line.raw.size() && isBlank(line.raw[keep])) ++keep;
        // Setting 7 on "Port =  5" keeps the first 8 characters and gives "Port =  7". The part up
        // to valueStart is unchanged, so the line need not be parsed again.
        std::string raw = line.raw.substr(0, keep);
        raw += value;
        // Writing the value already there does not mark the settings as modified.
        if (raw != line.raw) {
            line.raw = std::move(raw);
            modified_ = true;
        }
        return true;
    }

    const std::string ending = newLineEnding();
    Line entry = parseLine(std::string(key) + "=" + std::string(value), ending);
    auto [first, last] = sectionBody(section);
    if (first == npos) {
        // Without this, a last line lacking an ending would run together with the new header.
        if (!lines_.empty() && lines_.back().ending.empty()) lines_.back().ending = ending;
        lines_.push_back(parseLine("[" + std::string(section) + "]", ending));
        lines_.push_back(std::move(entry));
    } else {
        // After the section's last entry, so comments that lead into the next section stay with it.
        std::size_t at = first;
        // With no entries in the section, the new line goes directly below its header.
        for (std::size_t i = first; i < last; ++i)
            if (lines_[i].kind == LineKind::Entry) at = i + 1;
        // The position is at least first, so at - 1 is the header or a line of the body, never
        // before the list.
        if (lines_[at - 1].ending.empty()) lines_[at - 1].ending = ending;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    }
    modified_ = true;
    return true;
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::eraseKey(std::string_view section, std::string_view key) {
    const auto [first, last] = sectionBody(section);
    if (first == npos) return false;
    bool erased = false;
    // Runs backwards so that an erase does not shift lines still to be visited. The comparison
    // comes before the decrement, so the line at first is included and an empty body is skipped.
    // Repeated keys all go; otherwise the next one would take effect.
    for (std::size_t i = last; i-- > first;) {
        if (lines_[i].kind == LineKind::Entry && cp1252EqualNoCase(lines_[i].name, trim(key))) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    }
    modified_ = modified_ || erased;
    return erased;
}

bool IniFile::eraseSection(std::string_view section) {
    bool erased = false;
    // Searched again after every erase, since positions have moved, until no section of that name
    // is left.
    for (auto [first, last] = sectionBody(section); first != npos; std::tie(first, last) = sectionBody(section)) {
        // Starts at the header, one before the body. Comments up to the next header go too.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first - 1), lines_.begin() + static_cast<std::ptrdiff_t>(last));
        erased = true;
    }
    modified_ = modified_ || erased;
    return erased;
}

std::string IniFile::text() const {
    std::string out = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    for (const Line& line : lines_) {
        out += line.raw;
        out += line.ending;
    }
    return out;
}

Result<void> IniFile::save(std::optional<mode_t> mode) {
    if (file_.empty()) return fail("Cannot save settings: no file name");
    return saveAs(file_, mode);
}

Result<void> IniFile::saveAs(const std::filesystem::path& file, std::optional<mode_t> mode) {
    Result<void> written = writeFileAtomically(file, text(), mode);
    // Only a successful write changes the state: after a failure the settings stay modified and
    // keep their former file name. After a success, later save() calls go to the new file.
    if (written) {
        file_ = file;
        modified_ = false;
    }
    return written;
}

}  // namespace qv::platform
