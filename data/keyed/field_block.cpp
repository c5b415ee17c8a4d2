/*
 * Turns a list of record fields into a marked text block and back. Writing puts a magic line
 * before one tab-separated line per field and closes with a zero byte; reading checks the magic,
 * looks for the zero byte within the given bounds and hands the text between them to the line
 * parser. One bad line makes the whole read fail, so no partial list comes out.
 */
#include "data/keyed/field_block.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace qv::data::keyed {

namespace {

constexpr char kMagic[] = "QVFIELDS\n";
// Leaves out the literal's own terminating zero, which the block does not contain at this place.
constexpr std::size_t kMagicSize = sizeof kMagic - 1;

}  // namespace

std::string fieldText(const std::vector<FieldColumn>& fields) {
    std::string out;
    for (const FieldColumn& f : fields)
        out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\n", f.name, f.type, f.offset, f.bytes, f.size, f.decimals);
    return out;
}

std::string fieldBlock(const std::vector<FieldColumn>& fields) {
    // The text ends with a zero byte, so a buffer longer than the block reads the same.
    return kMagic + fieldText(fields) + std::string(1, '\0');
}

std::optional<std::vector<FieldColumn>> readFieldText(const std::string& text) {
    std::vector<FieldColumn> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        FieldColumn f;
        char type = 0;
        char name[64] = {};
        unsigned offset = 0, bytes = 0;
        int size = 0, decimals = 0;
        // A name over 63 characters stops short of its tab, and an empty one matches nothing, so
        // either converts fewer than six items.
        if (std::sscanf(line.c_str(), "%63[^\t]\t%c\t%u\t%u\t%d\t%d", name, &type, &offset, &bytes, &size, &decimals) != 6)
            return std::nullopt;
        f.name = name;
        f.type = type;
        f.offset = offset;
        f.bytes = bytes;
        f.size = size;
        f.decimals = decimals;
        if (f.bytes == 0) return std::nullopt;
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<std::vector<FieldColumn>> readFieldBlock(const std::uint8_t* data, std::size_t length, std::size_t at) {
    // Testing at > length first keeps length - at from wrapping round.
    if (!data || at > length || length - at < kMagicSize || std::memcmp(data + at, kMagic, kMagicSize) != 0)
        return std::nullopt;
    const char* text = reinterpret_cast<const char*>(data + at + kMagicSize);
    const std::size_t room = length - at - kMagicSize;
    const std::size_t n = strnlen(text, room);
    // No zero byte in the remaining room means that the block is cut off.
    if (n == room) return std::nullopt;
    return readFieldText(std::string(text, n));
}

}  // namespace qv::data::keyed
