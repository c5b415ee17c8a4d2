/*
 * Looks up a class's property rows by name and converts between stream values and the members
 * those rows reach. Setters built by PropertyRows call the read functions, which check a value's
 * kind and range; getters use the value functions for the opposite direction. Each read function
 * writes its out argument only after accepting the whole value, so a refused value leaves the
 * object's member as it was.
 */
#include "reports/model/property_table.h"

#include "core/settings/colors.h"

#include <array>
#include <limits>

namespace qv::reports {

using core::StreamValue;
using core::StreamValueKind;

void PropertyTable::add(PropertyDef def) { rows_.push_back(std::move(def)); }

// Base rows go in front, so this table's own rows still win in find whether they were added before
// or after this call. The base must be a different table, because a vector cannot insert its own
// range.
void PropertyTable::inherit(const PropertyTable& base) { rows_.insert(rows_.begin(), base.rows_.begin(), base.rows_.end()); }

// The pointer leads into rows_, so a later add or inherit can leave it dangling.
const PropertyDef* PropertyTable::find(std::string_view name) const {
    // Later rows win, so a class can replace a row it inherited.
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
        if (core::sameStreamName(it->name, name)) return &*it;
    return nullptr;
}

bool readInteger(const StreamValue& v, std::int64_t& out) {
    if (!v.isInteger()) return false;
    out = v.integer;
    return true;
}

bool readInt32(const StreamValue& v, int& out) {
    // The range is tested before narrowing, so 2147483648 is refused instead of wrapping to a
    // negative number.
    if (!v.isInteger() || v.integer < std::numeric_limits<int>::min() || v.integer > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v.integer);
    return true;
}

bool readBoolean(const StreamValue& v, bool& out) {
    if (v.kind != StreamValueKind::True && v.kind != StreamValueKind::False) return false;
    out = v.kind == StreamValueKind::True;
    return true;
}

bool readFloat(const StreamValue& v, double& out) {
    if (!v.isInteger() && !v.isReal()) return false;
    out = v.number();
    return true;
}

bool readText(const StreamValue& v, std::string& out) {
    // Identifiers are taken too, because reference and event rows write their names as identifiers
    // and read them back through here.
    if (!v.isString() && v.kind != StreamValueKind::Ident) return false;
    out = v.bytes();
    return true;
}

bool readEnum(const StreamValue& v, std::span<const std::string> ids, int& out) {
    if (v.kind != StreamValueKind::Ident) return false;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (core::sameStreamName(ids[i], v.text)) {
            out = static_cast<int>(i);
            return true;
        }
    return false;
}

bool readSet(const StreamValue& v, std::span<const std::string> ids, int& out) {
    if (v.kind != StreamValueKind::Set) return false;
    int bits = 0;
    for (const auto& name : v.set) {
        int bit = -1;
        // Bit 31 would be the sign bit of an int, so only the first 31 identifiers can be set. One
        // unknown name refuses the whole set. With the font styles, [fsBold, fsUnderline] gives 1
        // | 4 = 5.
        if (!readEnum(StreamValue::ofIdent(name), ids, bit) || bit >= 31) return false;
        bits |= 1 << bit;
    }
    out = bits;
    return true;
}

bool readColor(const StreamValue& v, std::int32_t& out) {
    if (v.isInteger()) {
        // Both the signed and unsigned spellings of a 32-bit colour are accepted: 4294967295 and
        // -1 store the same bits, and the cast below turns the former into -1.
        if (v.integer < std::numeric_limits<std::int32_t>::min() || v.integer > std::numeric_limits<std::uint32_t>::max())
            return false;
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.integer));
        return true;
    }
    if (v.kind != StreamValueKind::Ident) return false;
    const auto c = core::StringToColor(v.text);
    if (!c) return false;
    out = *c;
    return true;
}

namespace {
struct NamedCharset {
    std::string_view name;
    int value;
};
constexpr std::array<NamedCharset, 18> kCharsets{{
    {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130}, {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161}, {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186}, {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222}, {"EASTEUROPE_CHARSET", 238},
}};
}  // namespace

bool readCharset(const StreamValue& v, int& out) {
    if (v.isInteger()) {
        // A number without a name in kCharsets is still accepted, and charsetValue writes it back
        // as a number: 200 stays 200.
        if (v.integer < 0 || v.integer > 255) return false;
        out = static_cast<int>(v.integer);
        return true;
    }
    if (v.kind != StreamValueKind::Ident) return false;
    for (const auto& c : kCharsets)
        if (core::sameStreamName(c.name, v.text)) {
            out = c.value;
            return true;
        }
    if (core::sameStreamName(v.text, "OEM_CHARSET")) {
        out = 255;
        return true;
    }
    return false;
}

StreamValue charsetValue(int charset) {
    for (const auto& c : kCharsets)
        if (c.value == charset) return StreamValue::ofIdent(std::string(c.name));
    if (charset == 255) return StreamValue::ofIdent("OEM_CHARSET");
    return StreamValue::ofInteger(charset);
}

bool readStrings(const StreamValue& v, std::vector<std::string>& out) {
    if (v.kind != StreamValueKind::List) return false;
    // Lines are gathered aside so that a non-string element halfway through cannot leave out
    // partly filled. An empty list succeeds and clears it.
    std::vector<std::string> lines;
    for (const auto& e : v.list) {
        if (!e.isString()) return false;
        lines.push_back(e.bytes());
    }
    out = std::move(lines);
    return true;
}

StreamValue enumValue(std::span<const std::string> ids, int ordinal) {
    // An ordinal outside the list is written as a number instead of indexing past the end.
    if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < ids.size()) return StreamValue::ofIdent(ids[ordinal]);
    return StreamValue::ofInteger(ordinal);
}

StreamValue setValue(std::span<const std::string> ids, int bits) {
    std::vector<std::string> names;
    // The limit of 31 matches readSet and keeps the shift off the sign bit. Bits beyond the
    // identifiers are not written.
    for (std::size_t i = 0; i < ids.size() && i < 31; ++i)
        if (bits & (1 << i)) names.push_back(ids[i]);
    return StreamValue::ofSet(std::move(names));
}

StreamValue stringsValue(const std::vector<std::string>& lines) {
    std::vector<StreamValue> list;
    list.reserve(lines.size());
    for (const auto& l : lines) list.push_back(StreamValue::ofString(l));
    return StreamValue::ofList(std::move(list));
}

}  // namespace qv::reports
