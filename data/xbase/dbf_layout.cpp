/*
 * Converts between the bytes of a dBASE table header and a DbfHeader, and works out the layout of
 * new tables. For a new table, layoutFields must run before encodeDbfHeader, because the encoder
 * sizes its buffer from the headerLength computed there. Reading goes the other way through
 * decodeDbfHeader, which recomputes column offsets from the widths and checks them against the
 * stored record length. The decoder is more lenient than layoutFields about names, widths and
 * decimals, so a table can be readable although the same columns would be refused for a new one.
 */
#include "data/xbase/dbf_layout.h"

#include <cctype>
#include <cstring>

#include "data/xbase/le_codec.h"

namespace qv::data::xbase {

// Decided by the columns and not by the version byte; layoutFields derives the version from this
// answer.
bool DbfHeader::hasMemo() const {
    for (const auto& f : fields)
        if (f.type == 'M') return true;
    return false;
}

namespace {

bool validType(char t) { return t == 'C' || t == 'N' || t == 'F' || t == 'D' || t == 'L' || t == 'M'; }

// The rules for columns of new tables, stopping at the first one broken; the name must already be
// in upper case only for the later duplicate check, not for this one.
bool validColumn(const FieldDef& f, std::string& why) {
    if (f.name.empty() || f.name.size() > 10) { why = "bad column name"; return false; }
    for (unsigned char c : f.name)
        if (!(std::isalnum(c) || c == '_')) { why = "bad column name " + f.name; return false; }
    if (!validType(f.type)) { why = std::string("bad column type ") + f.type; return false; }
    const int max = f.type == 'C' ? 254 : 20;
    if (f.length < 1 || f.length > max) { why = "bad column length for " + f.name; return false; }
    if (f.type == 'D' && f.length != 8) { why = "date column " + f.name + " must have length 8"; return false; }
    if (f.type == 'L' && f.length != 1) { why = "logical column " + f.name + " must have length 1"; return false; }
    if (f.type == 'M' && f.length != 10) { why = "memo column " + f.name + " must have length 10"; return false; }
    const bool numeric = f.type == 'N' || f.type == 'F';
    // A number with decimals needs room for the point and one digit before it: length 10 allows up
    // to 8 decimals, length 3 allows 1, and lengths 1 and 2 allow none.
    const bool decimalsOk = numeric ? (f.decimals == 0 || (f.decimals > 0 && f.decimals <= f.length - 2)) : f.decimals == 0;
    if (!decimalsOk) {
        why = "bad decimals for " + f.name;
        return false;
    }
    return true;
}

}  // namespace

bool layoutFields(DbfHeader& header, std::string& why) {
    if (header.fields.empty() || header.fields.size() > kMaxFields) { why = "bad number of columns"; return false; }
    // Byte 0 of a record is the deletion flag, so the first column starts at 1.
    int offset = 1;
    for (auto& f : header.fields) {
        // Folding to upper case comes before the duplicate check below, so Name and NAME count as
        // the same column.
        for (auto& c : f.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!validColumn(f, why)) return false;
        f.offset = offset;
        offset += f.length;
        // The record length is stored in 16 bits; checking inside the loop keeps the cast further
        // down from cutting it.
        if (offset > 65535) { why = "record too long"; return false; }
    }
    for (std::size_t i = 0; i < header.fields.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (header.fields[i].name == header.fields[j].name) { why = "duplicate column " + header.fields[i].name; return false; }
    header.recordLength = static_cast<std::uint16_t>(offset);
    // Three columns give 32 + 96 + 1 = 129 bytes. Even kMaxFields columns give 65505, which still
    // fits 16 bits.
    header.headerLength = static_cast<std::uint16_t>(32 + 32 * header.fields.size() + 1);
    header.version = header.hasMemo() ? kDbfVersionMemo : kDbfVersionPlain;
    return true;
}

std::optional<DbfHeader> decodeDbfHeader(std::span<const std::uint8_t> bytes, std::size_t fileSize,
                                         std::string& why) {
    if (bytes.size() < 32) { why = "file too short for a table header"; return std::nullopt; }
    DbfHeader h;
    h.version = bytes[0];
    if (h.version != kDbfVersionPlain && h.version != kDbfVersionMemo && h.version != kDbfVersionDb3Memo &&
        h.version != 0x04 && h.version != 0x8C) {
        why = "not a dBASE table (version byte)";
        return std::nullopt;
    }
    h.year = 1900 + bytes[1];
    h.month = bytes[2];
    h.day = bytes[3];
    h.recordCount = loadU32(&bytes[4]);
    h.headerLength = loadU16(&bytes[8]);
    h.recordLength = loadU16(&bytes[10]);
    h.hasMdx = bytes[28] != 0;
    h.languageDriver = bytes[29];
    // The smallest header has one descriptor and the terminator, 65 bytes. Requiring the whole
    // header inside bytes is what lets the loop below index it without further checks of the span.
    if (h.headerLength < 32 + 32 + 1 || h.headerLength > bytes.size() || h.headerLength > fileSize) {
        why = "bad header length";
        return std::nullopt;
    }
    if (h.recordLength < 2) { why = "bad record length"; return std::nullopt; }
    if (h.recordCount > kMaxRecordCount) { why = "bad record count"; return std::nullopt; }
    int offset = 1;
    std::size_t pos = 32;
    while (pos < h.headerLength && bytes[pos] != kDbfHeaderEnd) {
        // A descriptor must lie wholly inside the header, or the reads at pos + 11 to pos + 17
        // could leave it.
        if (pos + 32 > h.headerLength) { why = "column descriptors run past the header"; return std::nullopt; }
        FieldDef f;
        const char* name = reinterpret_cast<const char*>(&bytes[pos]);
        f.name.assign(name, strnlen(name, 11));
        // Some writers pad names with blanks instead of zeros.
        while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
        f.type = static_cast<char>(bytes[pos + 11]);
        f.length = bytes[pos + 16];
        f.decimals = bytes[pos + 17];
        if (!validType(f.type) || f.length < 1) { why = "bad column descriptor " + f.name; return std::nullopt; }
        // Only numeric columns use the decimals byte, so whatever another type stores there is
        // dropped.
        if (f.type != 'N' && f.type != 'F') f.decimals = 0;
        f.offset = offset;
        offset += f.length;
        h.fields.push_back(std::move(f));
        pos += 32;
    }
    // Reaching the header's end without meeting the terminator is an error, as is a terminator
    // with no column before it.
    if (pos >= h.headerLength || h.fields.empty()) { why = "no column terminator"; return std::nullopt; }
    // offset already counts the deletion flag: columns of 8 and 10 bytes need a record length of
    // 19.
    if (offset != h.recordLength) { why = "column widths do not add up to the record length"; return std::nullopt; }
    // A writer killed between writing a record and its count leaves more bytes than counted;
    // fewer bytes than counted is damage.
    const std::uint64_t needed = h.headerLength + static_cast<std::uint64_t>(h.recordCount) * h.recordLength;
    // The product was formed in 64 bits, so large counts cannot wrap. With a 97-byte header and 10
    // records of 19 bytes, 287 bytes are needed: 286 is refused, 288 accepted.
    if (needed > fileSize) { why = "file shorter than its record count"; return std::nullopt; }
    return h;
}

// headerLength must cover 32 bytes, 32 per column and the terminator, since the writes below rely
// on it. Bytes beyond the terminator stay zero.
std::vector<std::uint8_t> encodeDbfHeader(const DbfHeader& h) {
    std::vector<std::uint8_t> out(h.headerLength, 0);
    DbfHeaderBytes hb{};
    hb.version = h.version;
    hb.year = static_cast<std::uint8_t>(h.year >= 1900 ? h.year - 1900 : 0);
    hb.month = static_cast<std::uint8_t>(h.month);
    hb.day = static_cast<std::uint8_t>(h.day);
    storeU32(hb.recordCount, h.recordCount);
    storeU16(hb.headerLength, h.headerLength);
    storeU16(hb.recordLength, h.recordLength);
    hb.mdxFlag = h.hasMdx ? 1 : 0;
    hb.languageDriver = h.languageDriver;
    std::memcpy(out.data(), &hb, sizeof hb);
    std::size_t pos = 32;
    for (const auto& f : h.fields) {
        DbfFieldBytes fb{};
        // At most 10 characters are copied, so the eleventh byte stays zero and ends the name.
        std::memcpy(fb.name, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        fb.type = f.type;
        fb.length = static_cast<std::uint8_t>(f.length);
        fb.decimals = static_cast<std::uint8_t>(f.decimals);
        std::memcpy(&out[pos], &fb, sizeof fb);
        pos += 32;
    }
    out[pos] = kDbfHeaderEnd;
    return out;
}

}  // namespace qv::data::xbase
