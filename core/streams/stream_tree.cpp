/*
 * Builds, compares and converts the values that the stream readers and writers share, and holds
 * the name rules of the text form. A value is a kind plus the fields that kind uses. The factories
 * set both together, and number(), bytes() and operator== pick the field by the kind, so the two
 * must stay in step when a value is changed by hand. Names are matched by folding ASCII letters,
 * which keeps lookup independent of the locale.
 */
#include "core/streams/stream_tree.h"

#include "core/streams/extended_float.h"

#include <cstring>

namespace qv::core {

// Tries the ranges from narrow to wide: 127 becomes Int8, 128 Int16, 40000 Int32. The kind is part
// of equality, so the same number held in a wider kind compares unequal.
StreamValue StreamValue::ofInteger(std::int64_t v) {
    StreamValue s;
    s.integer = v;
    if (v >= -128 && v <= 127)
        s.kind = StreamValueKind::Int8;
    else if (v >= -32768 && v <= 32767)
        s.kind = StreamValueKind::Int16;
    else if (v >= INT32_MIN && v <= INT32_MAX)
        s.kind = StreamValueKind::Int32;
    else
        s.kind = StreamValueKind::Int64;
    return s;
}

StreamValue StreamValue::ofString(std::string bytes) {
    StreamValue s;
    s.kind = bytes.size() <= 255 ? StreamValueKind::String : StreamValueKind::LString;
    s.text = std::move(bytes);
    return s;
}

StreamValue StreamValue::ofWide(std::u16string units) {
    StreamValue s;
    s.kind = StreamValueKind::WString;
    s.wide = std::move(units);
    return s;
}

StreamValue StreamValue::ofIdent(std::string name) {
    StreamValue s;
    s.kind = StreamValueKind::Ident;
    s.text = std::move(name);
    return s;
}

StreamValue StreamValue::ofBool(bool v) {
    StreamValue s;
    s.kind = v ? StreamValueKind::True : StreamValueKind::False;
    return s;
}

StreamValue StreamValue::ofExtended(double v) {
    StreamValue s;
    s.kind = StreamValueKind::Extended;
    s.real = v;
    // Equality looks at these ten bytes and number() at real, so both are filled from the same v.
    s.extended = doubleToExtended(v);
    return s;
}

StreamValue StreamValue::ofReal(StreamValueKind kind, double v) {
    // Extended goes through ofExtended, because its ten stored bytes must be filled as well.
    if (kind == StreamValueKind::Extended) return ofExtended(v);
    StreamValue s;
    s.kind = kind;
    // Narrowed here, so that real holds what a float can store: 0.1 becomes about 0.100000001.
    s.real = kind == StreamValueKind::Single ? static_cast<double>(static_cast<float>(v)) : v;
    return s;
}

StreamValue StreamValue::ofCurrency(std::int64_t units) {
    StreamValue s;
    s.kind = StreamValueKind::Currency;
    s.integer = units;
    return s;
}

StreamValue StreamValue::ofBinary(std::string bytes) {
    StreamValue s;
    s.kind = StreamValueKind::Binary;
    s.text = std::move(bytes);
    return s;
}

StreamValue StreamValue::ofSet(std::vector<std::string> names) {
    StreamValue s;
    s.kind = StreamValueKind::Set;
    s.set = std::move(names);
    return s;
}

StreamValue StreamValue::ofList(std::vector<StreamValue> values) {
    StreamValue s;
    s.kind = StreamValueKind::List;
    s.list = std::move(values);
    return s;
}

StreamValue StreamValue::nil() {
    StreamValue s;
    s.kind = StreamValueKind::Nil;
    return s;
}

bool StreamValue::isInteger() const {
    return kind == StreamValueKind::Int8 || kind == StreamValueKind::Int16 || kind == StreamValueKind::Int32 ||
           kind == StreamValueKind::Int64;
}

bool StreamValue::isString() const {
    return kind == StreamValueKind::String || kind == StreamValueKind::LString || kind == StreamValueKind::WString ||
           kind == StreamValueKind::Utf8String;
}

bool StreamValue::isReal() const {
    return kind == StreamValueKind::Extended || kind == StreamValueKind::Single || kind == StreamValueKind::Double ||
           kind == StreamValueKind::Date || kind == StreamValueKind::Currency;
}

double StreamValue::number() const {
    if (isInteger()) return static_cast<double>(integer);
    // Tested before isReal(), which also accepts Currency but would lead to the unused real; 12500
    // units give 1.25.
    if (kind == StreamValueKind::Currency) return static_cast<double>(integer) / 10000.0;
    if (isReal()) return real;
    if (kind == StreamValueKind::True) return 1;
    return 0;
}

namespace {

// UTF-16 to code page 1252: the code page's characters come back as their bytes.
char toCodePage(char16_t u) {
    // Units below 0x80 and from 0xA0 to 0xFF equal their code-page bytes; bytes 0x80 to 0x9F need
    // the table.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    // Index i stands for byte 0x80 + i, so U+20AC at index 0 returns 0x80. A 0 marks a byte
    // without a character.
    static constexpr char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (high[i] == u && u != 0) return static_cast<char>(0x80 + i);
    return '?';
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xF0 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            n = 2;
        } else if (c >= 0x80) {
            // n stays 1, so this byte yields one replacement unit and decoding goes on at the next
            // byte.
            cp = 0xFFFD;
        }
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, which gives 0xD83D and
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

}  // namespace

std::u16string streamUtf8ToUtf16(std::string_view s) { return utf8ToUtf16(s); }

std::string StreamValue::bytes() const {
    switch (kind) {
        case StreamValueKind::String:
        case StreamValueKind::LString:
        case StreamValueKind::Ident:
            return text;
        case StreamValueKind::WString: {
            std::string out;
            for (char16_t u : wide) out += toCodePage(u);
            return out;
        }
        case StreamValueKind::Utf8String: {
            std::string out;
            // The conversion works per code unit, so a character held as a surrogate pair becomes
            // two question marks.
            for (char16_t u : utf8ToUtf16(text)) out += toCodePage(u);
            return out;
        }
        default:
            return {};
    }
}

bool StreamValue::operator==(const StreamValue& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case StreamValueKind::Int8:
        case StreamValueKind::Int16:
        case StreamValueKind::Int32:
        case StreamValueKind::Int64:
        case StreamValueKind::Currency:
            return integer == o.integer;
        case StreamValueKind::Extended:
            // Compared as stored bytes, since two different extended values can round to the same
            // double.
            return extended == o.extended;
        case StreamValueKind::Single:
        case StreamValueKind::Double:
        case StreamValueKind::Date:
            // The byte comparison lets a NaN equal itself; the second test lets 0.0 equal -0.0.
            return std::memcmp(&real, &o.real, sizeof real) == 0 || real == o.real;
        case StreamValueKind::String:
        case StreamValueKind::LString:
        case StreamValueKind::Ident:
        case StreamValueKind::Utf8String:
        case StreamValueKind::Binary:
            return text == o.text;
        case StreamValueKind::WString:
            return wide == o.wide;
        case StreamValueKind::Set:
            return set == o.set;
        case StreamValueKind::List:
            return list == o.list;
        case StreamValueKind::Collection:
            return items == o.items;
        // Null, False, True and Nil carry nothing beyond their kind.
        default:
            return true;
    }
}

// Searches in stream order, so of duplicate names the first wins. The pointer leads into
// properties and may dangle once that vector changes.
const StreamProperty* StreamObject::property(std::string_view propName) const {
    for (const auto& p : properties)
        if (sameStreamName(p.name, propName)) return &p;
    return nullptr;
}

bool sameStreamName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only a to z are folded; bytes from 0x80 up must match exactly, even where the code page
        // has both cases of a letter.
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool isStreamSymbolStart(char c) {
    // char may be signed, and then a byte such as 0xE9 would be negative and miss the 0x80 test.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0x80;
}

bool isStreamSymbolChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return isStreamSymbolStart(c) || (u >= '0' && u <= '9') || u == '.';
}

bool isStreamSymbol(std::string_view s) {
    if (s.empty() || !isStreamSymbolStart(s.front())) return false;
    for (char c : s)
        if (!isStreamSymbolChar(c)) return false;
    return true;
}

// In an object's body the text reader takes these words, in any case, for its end or the start of
// a child, so a property of such a name could not be read back.
bool isStreamPropertyName(std::string_view s) {
    for (std::string_view word : {"end", "object", "inherited", "inline"})
        if (sameStreamName(s, word)) return false;
    return isStreamSymbol(s);
}

}  // namespace qv::core
