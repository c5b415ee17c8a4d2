/*
 * Translates a record to SQL column values and back. typedColumns decides whether the fields can
 * be columns at all; an empty result selects the single rec column in the functions after it.
 * kindOf picks the form of each field, and the column definition, the value written and the value
 * read all follow it. Writing puts the whole record in qv_raw whenever the typed values could not
 * rebuild it, and reading prefers qv_raw when it is not NULL. Table, SELECT and row decoding share
 * one order: qv_raw first, then the fields.
 */
#include "data/serverdb/record_columns.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "data/serverdb/server_engine.h"

namespace qv::data::serverdb {

namespace {

enum class Kind { Text, Unsigned, Signed, Double, Date, Time, Packed, Binary };

// The type letter counts only with a width its form can take; a mismatch falls back to Binary,
// which keeps the bytes as they are. A 'B' of 4 bytes becomes VARBINARY(4), not a number.
Kind kindOf(const keyed::FieldColumn& c) {
    switch (c.type) {
        case 'A':
        case 'V': return Kind::Text;
        case 'B': return c.bytes == 1 ? Kind::Unsigned : Kind::Binary;
        case 'I': return c.bytes == 2 ? Kind::Unsigned : Kind::Binary;
        case 'R': return c.bytes == 4 ? Kind::Signed : Kind::Binary;
        // A logical is the byte the program stored (0 false, 1 or 255 true), unchanged.
        case 'L': return c.bytes == 1 ? Kind::Unsigned : Kind::Binary;
        case 'N': return c.bytes == 8 ? Kind::Double : Kind::Binary;
        case 'D': return c.bytes == 4 ? Kind::Date : Kind::Binary;
        case 'T': return c.bytes == 4 ? Kind::Time : Kind::Binary;
        // Two digits a byte, the first half-byte 14 for a negative value.
        case 'O': return c.bytes <= 32 && c.decimals >= 0 && c.decimals <= 30 && std::uint32_t(c.decimals) < 2 * c.bytes
                             ? Kind::Packed
                             : Kind::Binary;
        // Memo links, file references and pictures are bytes to other programs too.
        default: return Kind::Binary;
    }
}

std::string upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return s;
}

// Names the table keeps for itself, in any letter case: four fixed ones, and K followed only by
// digits. K12 is taken; K and K1A are free.
bool ownColumn(const std::string& name) {
    const std::string u = upper(name);
    if (u == "RECNO" || u == "CHG" || u == "REC" || u == "QV_RAW") return true;
    return u.size() > 1 && u[0] == 'K' && std::all_of(u.begin() + 1, u.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Lowest byte first, for n up to 4: 0x34 0x12 gives 0x1234, which is 4660.
std::uint32_t le(const std::uint8_t* p, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

bool leapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The column's SQL value, or false when the bytes are not a value of its type.
bool sqlValue(const keyed::FieldColumn& c, const std::uint8_t* p, std::string& out) {
    switch (kindOf(c)) {
        case Kind::Text: {
            std::size_t n = c.bytes;
            while (n > 0 && p[n - 1] == ' ') --n;  // padded again on the way back
            out = n ? hexLiteral({reinterpret_cast<const char*>(p), n}) : std::string("''");
            return true;
        }
        case Kind::Unsigned: out = std::to_string(le(p, c.bytes)); return true;
        case Kind::Signed: out = std::to_string(std::int32_t(le(p, 4))); return true;
        case Kind::Double: {
            double v;
            std::memcpy(&v, p, 8);
            // NaN, infinity and negative zero are refused, so a record holding one is kept whole
            // in qv_raw.
            if (!std::isfinite(v) || (v == 0 && std::signbit(v))) return false;
            out = fmt::format("{}", v);  // the shortest text that reads back as the same double
            // Without a point or exponent the server would read an exact number; 3 goes as 3e0, a
            // floating-point literal.
            if (out.find_first_of(".e") == std::string::npos) out += "e0";
            return true;
        }
        case Kind::Date: {
            const unsigned day = p[0], month = p[1], year = unsigned(p[2]) | unsigned(p[3]) << 8;
            // Four zero bytes mean no date. They go as NULL, which putValue turns back into four
            // zeros.
            if (day == 0 && month == 0 && year == 0) return out = "NULL", true;
            static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // DATE's supported years run from 1000 to 9999. The 29th of February passes for 2000
            // but not for 1900, and the month is tested before it indexes kDays.
            if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1 ||
                day > kDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0))
                return false;
            out = fmt::format("'{:04}-{:02}-{:02}'", year, month, day);
            return true;
        }
        case Kind::Time: {
            // Smallest unit first: bytes 5, 30, 15, 9 give '09:15:30.05'.
            const unsigned hundredths = p[0], seconds = p[1], minutes = p[2], hours = p[3];
            if (hours > 23 || minutes > 59 || seconds > 59 || hundredths > 99) return false;
            out = fmt::format("'{:02}:{:02}:{:02}.{:02}'", hours, minutes, seconds, hundredths);
            return true;
        }
        case Kind::Packed: {
            std::string digits;
            // A first half-byte of 14 is the sign and takes the place of a digit. With 2 decimals,
            // 0xE1 0x23 gives digits 123 and then -1.23; any other half-byte above 9 is refused.
            const bool negative = (p[0] >> 4) == 14;
            for (std::uint32_t i = 0; i < 2 * c.bytes; ++i) {
                const unsigned nibble = i % 2 ? p[i / 2] & 15u : unsigned(p[i / 2] >> 4);
                if (i == 0 && negative) continue;
                if (nibble > 9) return false;
                digits.push_back(char('0' + nibble));
            }
            std::string body = digits;
            if (negative && body.find_first_not_of('0') == std::string::npos) return false;  // a "-0" the server has not
            // kindOf holds decimals below 2 * bytes, so this position stays at 0 or above even
            // when the sign has used one half-byte.
            if (c.decimals > 0) body.insert(body.size() - std::size_t(c.decimals), ".");
            out = (negative ? "-" : "") + body;
            return true;
        }
        case Kind::Binary: out = hexLiteral({reinterpret_cast<const char*>(p), c.bytes}); return true;
    }
    return false;
}

// The server's value back in the record; a NULL leaves the field as a new record has it.
bool putValue(const keyed::FieldColumn& c, const std::optional<std::string>& v, std::uint8_t* p) {
    const Kind kind = kindOf(c);
    // This fill is also the padding for text shorter than its field, restoring the spaces sqlValue
    // cut.
    std::memset(p, kind == Kind::Text ? ' ' : 0, c.bytes);
    if (!v) return true;
    switch (kind) {
        case Kind::Text:
        case Kind::Binary: std::memcpy(p, v->data(), std::min<std::size_t>(v->size(), c.bytes)); return true;
        case Kind::Unsigned:
        case Kind::Signed: {
            const long long n = std::strtoll(v->c_str(), nullptr, 10);
            for (std::uint32_t i = 0; i < c.bytes; ++i) p[i] = std::uint8_t(std::uint64_t(n) >> (8 * i));
            return true;
        }
        case Kind::Double: {
            const double d = std::strtod(v->c_str(), nullptr);
            std::memcpy(p, &d, 8);
            return true;
        }
        case Kind::Date: {
            unsigned y = 0, m = 0, d = 0;
            if (std::sscanf(v->c_str(), "%u-%u-%u", &y, &m, &d) != 3) return false;
            p[0] = std::uint8_t(d), p[1] = std::uint8_t(m), p[2] = std::uint8_t(y & 0xFF), p[3] = std::uint8_t(y >> 8);
            return true;
        }
        case Kind::Time: {
            unsigned h = 0, m = 0, s = 0, hs = 0;
            // The fraction may be absent, so three parts are enough and the hundredths stay 0.
            if (std::sscanf(v->c_str(), "%u:%u:%u.%u", &h, &m, &s, &hs) < 3) return false;
            p[0] = std::uint8_t(hs), p[1] = std::uint8_t(s), p[2] = std::uint8_t(m), p[3] = std::uint8_t(h);
            return true;
        }
        case Kind::Packed: {
            const bool negative = !v->empty() && (*v)[0] == '-';
            std::string digits;
            for (char ch : *v)
                if (ch >= '0' && ch <= '9') digits.push_back(ch);
            // A minus sign uses up one half-byte. For "-1.23" in 2 bytes, room is 3 and the digits
            // are 123; the character '0' + 14 put in front then yields 0xE1 0x23.
            const std::size_t room = 2 * c.bytes - (negative ? 1 : 0);
            if (digits.size() > room) return false;
            digits.insert(0, room - digits.size(), '0');
            if (negative) digits.insert(0, 1, char('0' + 14));
            for (std::uint32_t i = 0; i < c.bytes; ++i)
                p[i] = std::uint8_t((digits[2 * i] - '0') << 4 | (digits[2 * i + 1] - '0'));
            return true;
        }
    }
    return false;
}

std::string columnType(const keyed::FieldColumn& c) {
    switch (kindOf(c)) {
        case Kind::Text:
            return c.bytes <= 255 ? fmt::format("VARCHAR({}) CHARACTER SET latin1 COLLATE latin1_bin", c.bytes)
                                  : std::string("TEXT CHARACTER SET latin1 COLLATE latin1_bin");
        case Kind::Unsigned: return c.bytes == 1 ? "TINYINT UNSIGNED" : "SMALLINT UNSIGNED";
        case Kind::Signed: return "INT";
        case Kind::Double: return "DOUBLE";
        case Kind::Date: return "DATE";
        case Kind::Time: return "TIME(2)";
        // kindOf allows at most 32 bytes, so 64 digits, within the 65 that DECIMAL can hold.
        case Kind::Packed: return fmt::format("DECIMAL({},{})", 2 * c.bytes, c.decimals);
        case Kind::Binary: return fmt::format("VARBINARY({})", c.bytes);
    }
    return "LONGBLOB";
}

}  // namespace

std::vector<keyed::FieldColumn> typedColumns(const keyed::FileLayout& layout, std::vector<keyed::FieldColumn> fields) {
    if (fields.empty() || layout.variableLength()) return {};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    std::set<std::string> names;
    for (keyed::FieldColumn& c : fields) {
        // One unusable field gives up the whole typed form. The sum is taken in 64 bits so that a
        // large offset cannot wrap past the check.
        if (c.bytes == 0 || c.offset + std::uint64_t(c.bytes) > layout.recordLen) return {};
        spans.emplace_back(c.offset, c.offset + c.bytes);
        // Renaming comes before the length and duplicate tests, so REC beside a field already
        // called QV_REC is rejected as a duplicate.
        if (ownColumn(c.name)) c.name = "QV_" + c.name;
        if (c.name.empty() || c.name.size() > 64 || !names.insert(upper(c.name)).second) return {};
    }
    // Once the spans are sorted by start, comparing neighbours finds any overlap. Spans 0-4 and
    // 4-10 only touch and pass; 0-4 and 3-5 fail.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return {};
    return fields;
}

std::string recordColumnsSql(const std::vector<keyed::FieldColumn>& columns) {
    if (columns.empty()) return "rec LONGBLOB NOT NULL";
    std::string out = "qv_raw LONGBLOB NULL";
    for (const keyed::FieldColumn& c : columns) out += fmt::format(", {} {} NULL", quoteName(c.name), columnType(c));
    return out;
}

std::string recordSelectList(const ServerFile& f) {
    if (f.columns.empty()) return "rec";
    std::string out = "qv_raw";
    for (const keyed::FieldColumn& c : f.columns) out += ", " + quoteName(c.name);
    return out;
}

std::size_t recordColumnCount(const ServerFile& f) { return f.columns.empty() ? 1 : f.columns.size() + 1; }

bool recordFromRow(const ServerFile& f, const Row& row, std::size_t first, std::string& out) {
    if (row.size() < first + recordColumnCount(f)) return false;
    // A filled qv_raw wins over the field columns, because it is set when they cannot rebuild the
    // record. Without fields, row[first] is rec and must not be NULL.
    if (f.columns.empty() || row[first]) {
        if (!row[first]) return false;
        out = *row[first];
        return true;
    }
    // Gaps between fields stay zero here, which is why recordValues leaves qv_raw NULL only when
    // the gaps are zero.
    out.assign(f.layout.recordLen, '\0');
    auto* rec = reinterpret_cast<std::uint8_t*>(out.data());
    for (std::size_t i = 0; i < f.columns.size(); ++i)
        if (!putValue(f.columns[i], row[first + 1 + i], rec + f.columns[i].offset)) return false;
    return true;
}

std::vector<std::pair<std::string, std::string>> recordValues(const ServerFile& f, const std::uint8_t* bytes,
                                                              std::size_t length) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string whole = hexLiteral({reinterpret_cast<const char*>(bytes), length});
    if (f.columns.empty()) {
        out.emplace_back("rec", whole);
        return out;
    }
    // recordFromRow rebuilds exactly recordLen bytes from the columns, so a record of another
    // length has to be kept whole.
    bool typed = length == f.layout.recordLen;
    // Bytes that no field holds come back as zeros: anything else keeps the record whole.
    std::vector<bool> covered(length, false);
    for (const keyed::FieldColumn& c : f.columns)
        for (std::uint32_t i = 0; i < c.bytes && c.offset + i < length; ++i) covered[c.offset + i] = true;
    for (std::size_t i = 0; typed && i < length; ++i) typed = covered[i] || bytes[i] == 0;
    // The columns hold what are values of their types; qv_raw the record whenever a byte of it
    // is not one of those values.
    out.emplace_back("qv_raw", "NULL");
    for (const keyed::FieldColumn& c : f.columns) {
        std::string v = "NULL";
        // The bounds test comes first so that sqlValue does not read beyond a short record. A
        // failed field becomes NULL and forces qv_raw; the fields after it still get their values.
        if (c.offset + c.bytes > length || !sqlValue(c, bytes + c.offset, v)) {
            typed = false;
            v = "NULL";
        }
        out.emplace_back(quoteName(c.name), v);
    }
    if (!typed) out[0].second = whole;
    return out;
}

}  // namespace qv::data::serverdb
