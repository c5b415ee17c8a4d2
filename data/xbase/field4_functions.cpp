// Column values in a handle's record buffer, memo values, and expressions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/xbase/data4_helpers.h"
#include "data/xbase/julian_date.h"

namespace qv::data::xbase {

namespace {

// The common gate of the functions below: a null field or a handle that is no longer valid gives
// null, which they turn into an empty value or e4parm. The index itself is not range-checked.
const FieldDef* defOf(FIELD4* f) {
    if (!f || !isValidHandle(f->data)) return nullptr;
    return &f->data->table->header.fields[static_cast<std::size_t>(f->index)];
}

// Points straight into the record buffer, where columns follow each other without terminators, so
// def.length must bound every access.
char* bytesOf(FIELD4* f, const FieldDef& def) { return f->data->record.data() + def.offset; }

// A column as stored, right-aligned digits with at most 15 of them and a point: the whole
// digits over a power of ten, both exact as doubles, so the one division rounds as strtod
// does. Anything else (an exponent, stray bytes, stars) is left to strtod.
bool plainNumber(std::string_view raw, double& out) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    while (i < raw.size() && raw[i] == ' ') ++i;
    const bool negative = i < raw.size() && raw[i] == '-';
    if (negative) ++i;
    std::uint64_t whole = 0;
    // decimals stays -1 until a point is seen, then counts digits after it. For "  -12.50" whole
    // becomes 1250 and decimals 2, and 1250 / 100 gives -12.5.
    int digits = 0, decimals = -1;
    for (; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c >= '0' && c <= '9') {
            whole = whole * 10 + static_cast<unsigned>(c - '0');
            // Leading zeros count as well. The limit also keeps decimals within the table of
            // powers.
            if (++digits > 15) return false;
            if (decimals >= 0) ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    while (i < raw.size() && raw[i] == ' ') ++i;
    // A blank column or a lone minus sign has no digits and is refused here, as is anything left
    // over after the trailing blanks.
    if (digits == 0 || i != raw.size()) return false;
    const double v = static_cast<double>(whole) / kTens[decimals > 0 ? decimals : 0];
    out = negative ? -v : v;
    return true;
}

// Blanks around the text are dropped first, so they do not count towards the width: " 12 " fits a
// column of 2, while "123" there becomes "**".
void putRightAligned(char* p, int width, std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::memset(p, ' ', static_cast<std::size_t>(width));
    if (static_cast<int>(text.size()) > width) {
        std::memset(p, '*', static_cast<std::size_t>(width));  // does not fit
        return;
    }
    std::memcpy(p + width - static_cast<int>(text.size()), text.data(), text.size());
}

// "%*.*f" for a value whose scaled value v * 10^dec is a whole number below 2^52 as the
// product is rounded: the exact product lies within a quarter of that number, so printf's
// rounding gives the same digits. False when the value needs printf.
bool formatWhole(double v, int dec, char* out, int& length) {
    static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (dec < 0 || dec > 15) return false;
    const double scaled = v * kPowers[dec];
    // Written as a negated comparison so that NaN is refused too. Negative zero goes to printf,
    // which keeps its sign.
    if (!(std::fabs(scaled) < 4503599627370496.0) || scaled != std::trunc(scaled) || (scaled == 0 && std::signbit(v))) return false;
    std::uint64_t n = static_cast<std::uint64_t>(std::fabs(scaled));
    char digits[24];
    int count = 0;
    // Digits come out lowest first and are padded to dec + 1 places. For 0.05 with 2 decimals the
    // scaled value is 5, padded to 5, 0, 0 and written backwards as 0.05.
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count < dec + 1) digits[count++] = '0';  // a zero before the point at least
    length = 0;
    if (scaled < 0) out[length++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        out[length++] = digits[i];
        if (i == dec && dec > 0) out[length++] = '.';
    }
    return true;
}

std::string formatNumber(double v, int width, int dec) {
    char buf[400];
    // Infinity and NaN have no digits to store, so the column is filled with stars, as for a
    // number that is too wide.
    if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(width), '*');
    // A saved amount or count mostly is such a value: printf costs more than the save.
    int length = 0;
    if (width >= 0 && width < 100 && formatWhole(v, dec, buf, length)) {
        if (length > width) return std::string(static_cast<std::size_t>(width), '*');
        std::string s(static_cast<std::size_t>(width - length), ' ');
        return s.append(buf, static_cast<std::size_t>(length));
    }
    std::snprintf(buf, sizeof buf, "%*.*f", width, dec, v);
    std::string s(buf);
    // Shorter results were already padded by the format, so the string has exactly width
    // characters when it leaves here.
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return s;
}

}  // namespace

char f4type(FIELD4* f) {
    const auto* def = defOf(f);
    return def ? def->type : 0;
}

std::string f4name(FIELD4* f) {
    const auto* def = defOf(f);
    return def ? def->name : std::string();
}

int f4len(FIELD4* f) {
    const auto* def = defOf(f);
    return def ? def->length : 0;
}

int f4decimals(FIELD4* f) {
    const auto* def = defOf(f);
    return def ? def->decimals : 0;
}

// The stored width is returned in full, padding blanks included; callers that want trimmed text
// must trim it.
std::string f4str(FIELD4* f) {
    const auto* def = defOf(f);
    if (!def) return {};
    if (def->type == 'M') return f4memoStr(f);
    return std::string(bytesOf(f, *def), static_cast<std::size_t>(def->length));
}

int f4assign(FIELD4* f, std::string_view text) {
    const auto* def = defOf(f);
    if (!def) return e4parm;
    char* p = bytesOf(f, *def);
    const auto width = static_cast<std::size_t>(def->length);
    switch (def->type) {
    // Memo text never goes into the record buffer. This branch returns directly because
    // f4memoAssignN sets the changed flag itself, and in one case leaves it unset on purpose.
    case 'M': return f4memoAssign(f, text);
    case 'N':
    case 'F': putRightAligned(p, def->length, text); break;
    default:
        // Text shorter than the column is padded with blanks and longer text is cut, whereas a
        // number that does not fit becomes stars.
        std::memset(p, ' ', width);
        std::memcpy(p, text.data(), std::min(width, text.size()));
    }
    f->data->changed = true;
    return r4success;
}

int f4assignDouble(FIELD4* f, double value) {
    const auto* def = defOf(f);
    if (!def) return e4parm;
    switch (def->type) {
    // The value is taken as a day number; any fraction is cut off by the cast.
    case 'D': return f4assign(f, date4assign(static_cast<long>(value)));
    case 'L': return f4assign(f, value != 0 ? "T" : "F");
    case 'M': return f4memoAssign(f, formatNumber(value, 0, def->decimals));
    case 'C': {
        std::string s = formatNumber(value, 0, 0);
        if (value != std::floor(value)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.10g", value);
            s = buf;
        }
        return f4assign(f, s);
    }
    default: {
        const std::string s = formatNumber(value, def->length, def->decimals);
        // Copies exactly def->length characters, which formatNumber guarantees, and no terminator,
        // which would land in the next column.
        std::memcpy(bytesOf(f, *def), s.data(), static_cast<std::size_t>(def->length));
        f->data->changed = true;
        return r4success;
    }
    }
}

int f4assignInt(FIELD4* f, int value) { return f4assignDouble(f, static_cast<double>(value)); }
int f4assignLong(FIELD4* f, long value) { return f4assignDouble(f, static_cast<double>(value)); }

double f4double(FIELD4* f) {
    const auto* def = defOf(f);
    if (!def) return 0;
    const std::string_view raw(bytesOf(f, *def), static_cast<std::size_t>(def->length));
    switch (def->type) {
    case 'D': return static_cast<double>(date4long(raw));
    case 'L': return (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y') ? 1 : 0;
    // Conversion stops at the first character that is not part of a number, and a memo without a
    // leading number gives 0.
    case 'M': return std::strtod(f4memoStr(f).c_str(), nullptr);
    default: {
        if (double v = 0; plainNumber(raw, v)) return v;
        // strtod needs a terminated string; run on the buffer itself it could read on into the
        // digits of the next column.
        const std::string s(raw);
        const double v = std::strtod(s.c_str(), nullptr);
        // Text such as "inf" or an exponent too large for a double gives 0 instead of a non-finite
        // value.
        return std::isfinite(v) ? v : 0;
    }
    }
}

int f4int(FIELD4* f) {
    const double v = f4double(f);
    // Converting a double outside the range of int is undefined, so large values stop at the
    // limits; others lose their fraction, 2.9 giving 2 and -2.9 giving -2.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

int f4assignField(FIELD4* to, FIELD4* from) {
    const auto* dt = defOf(to);
    const auto* df = defOf(from);
    if (!dt || !df) return e4parm;
    if (dt->type == 'M' || df->type == 'M') return f4memoAssign(to, f4memoStr(from));
    // With the same type, length and decimals the stored bytes are copied unchanged, so stars or
    // unusual spacing survive, which a trip through a double would lose.
    if (dt->type == df->type && dt->length == df->length && dt->decimals == df->decimals) {
        std::memcpy(bytesOf(to, *dt), bytesOf(from, *df), static_cast<std::size_t>(dt->length));
        to->data->changed = true;
        return r4success;
    }
    // A numeric target takes the value and formats it for its own width and decimals; the other
    // types take the stored text, cut or padded by f4assign.
    if (dt->type == 'N' || dt->type == 'F') return f4assignDouble(to, f4double(from));
    return f4assign(to, f4str(from));
}

std::string f4memoStr(FIELD4* f) {
    const auto* def = defOf(f);
    if (!def || def->type != 'M') return {};
    // A value held in the handle wins over the block named in the record, so an assigned memo is
    // seen before it is saved.
    if (auto it = f->data->memos.find(f->index); it != f->data->memos.end()) return it->second.bytes;
    const std::uint32_t block = memoBlockOf(bytesOf(f, *def), def->length);
    if (block == 0) return {};
    auto value = f->data->table->memo.read(block);
    // The caller sees an empty string for both a missing and an unreadable memo; the error code or
    // f4memoDamaged tells them apart.
    if (!value) {
        setError(f->data->code, e4memo);
        return {};
    }
    // The value is not kept in the handle's memos, so another call reads the file again.
    return std::move(*value);
}

// A memo held in the handle counts as intact, whatever its block contains. Unlike f4memoStr this
// sets no error.
bool f4memoDamaged(FIELD4* f) {
    const auto* def = defOf(f);
    if (!def || def->type != 'M' || f->data->memos.count(f->index)) return false;
    const std::uint32_t block = memoBlockOf(bytesOf(f, *def), def->length);
    return block != 0 && !f->data->table->memo.read(block);
}

std::string d4fileNameOnly(DATA4* d) { return isValidHandle(d) ? d->table->dbfPath.filename().string() : std::string{}; }

long f4memoLen(FIELD4* f) { return static_cast<long>(f4memoStr(f).size()); }

int f4memoAssignN(FIELD4* f, const char* bytes, std::size_t length) {
    const auto* def = defOf(f);
    // A null pointer is accepted with length 0, which empties the memo.
    if (!def || def->type != 'M' || (!bytes && length)) return e4parm;
    if (length > kMaxMemoLength) return setError(f->data->code, e4memo);
    // A damaged memo read back as nothing and saved again is not a change: it stays for repair.
    if (length == 0 && f4memoDamaged(f)) return r4success;
    // The new value stays in the handle for now; the block number in the record buffer is not
    // touched here.
    f->data->memos[f->index].bytes.assign(bytes ? bytes : "", length);
    f->data->changed = true;
    return r4success;
}

int f4memoAssign(FIELD4* f, std::string_view text) { return f4memoAssignN(f, text.data(), text.size()); }

// The caller owns the result and releases it with expr4free. It keeps a plain pointer to the
// handle, so the handle must outlive it.
EXPR4* expr4parse(DATA4* d, std::string_view text) {
    if (!isValidHandle(d)) return nullptr;
    std::string why;
    auto e = TagExpression::parse(text, d->table->header.fields, why);
    if (!e) {
        setError(d->code, e4expr);
        return nullptr;
    }
    auto* x = new EXPR4;
    x->data = d;
    x->expr = std::move(e);
    return x;
}

std::string expr4str(EXPR4* e) {
    if (!e || !e->expr) return {};
    // Evaluated on the record buffer as it stands, unsaved changes included. Only the expression
    // is checked here, not whether the handle is still valid.
    return e->expr->text(std::span<const char>(e->data->record.data(), e->data->table->header.recordLength));
}

int expr4lenCB(EXPR4* e) { return e && e->expr ? e->expr->keyLength() : 0; }
void expr4free(EXPR4* e) { delete e; }

}  // namespace qv::data::xbase
