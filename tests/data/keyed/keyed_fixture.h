#pragma once
// Helpers for driving the record manager through its entry function: create buffers, one open
// file per client, and records of a small fixed layout.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/keyed/record_manager.h"

namespace qv::test::keyed {

namespace rm = qv::data::keyed;

struct SegDef {
    std::uint16_t pos;  // 1-based
    std::uint16_t len;
    std::uint16_t flags;
    std::uint8_t type = 0;
    std::uint8_t nullValue = 0;
};

inline constexpr std::uint16_t kDup = 0x01, kMod = 0x02, kNull = 0x08, kSeg = 0x10, kDesc = 0x40, kExt = 0x100,
                               kNoCase = 0x400;

inline void putLe16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}
inline void putLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline std::uint32_t getLe32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(s[at + i]);
    return v;
}

// Keys as lists of segments (the segmented flag is set between them here).
inline std::string makeSpec(std::uint16_t recordLen, const std::vector<std::vector<SegDef>>& keys,
                            std::uint16_t pageSize = 1024, std::uint16_t fileFlags = 0) {
    std::string s(16, '\0');
    putLe16(s, 0, recordLen);
    putLe16(s, 2, pageSize);
    putLe16(s, 4, std::uint16_t(keys.size()));
    putLe16(s, 10, fileFlags);
    for (const auto& key : keys) {
        for (std::size_t i = 0; i < key.size(); ++i) {
            std::string seg(16, '\0');
            putLe16(seg, 0, key[i].pos);
            putLe16(seg, 2, key[i].len);
            putLe16(seg, 4, std::uint16_t(key[i].flags | (i + 1 < key.size() ? kSeg : 0)));
            seg[10] = char(key[i].type);
            seg[11] = char(key[i].nullValue);
            s += seg;
        }
    }
    return s;
}

struct Result {
    std::int16_t status;
    std::string data;
    std::string key;
};

inline rm::ClientId clientId(std::uint8_t n) {
    rm::ClientId id{};
    id[0] = 'T';
    id[15] = n;
    return id;
}

// One open of a file by one client.
class Opened {
public:
    explicit Opened(rm::ClientId client = clientId(1)) : client_(client) {}
    rm::PositionBlock pb{};

    Result call(std::uint16_t op, std::string data, std::string key = std::string(255, '\0'),
                std::int8_t keyNumber = 0) {
        std::uint32_t len = std::uint32_t(data.size());
        std::int16_t st = rm::recordManagerCall(op, pb, data.empty() ? nullptr : data.data(), len,
                                                key.empty() ? nullptr : key.data(), std::uint8_t(key.size()),
                                                keyNumber, client_);
        if (len <= data.size()) data.resize(len);
        return {st, data, key};
    }
    // A call in the caller's buffers, for loops of many calls (walks): `data` is cleared to
    // `capacity` bytes and cut to the length the call gives back, `key` is read and written
    // in place.
    std::int16_t step(std::uint16_t op, std::string& data, std::uint32_t capacity, std::string& key,
                      std::int8_t keyNumber = 0) {
        data.assign(capacity, '\0');
        std::uint32_t len = capacity;
        std::int16_t st = rm::recordManagerCall(op, pb, data.empty() ? nullptr : data.data(), len,
                                                key.empty() ? nullptr : key.data(), std::uint8_t(key.size()),
                                                keyNumber, client_);
        if (len <= data.size()) data.resize(len);
        return st;
    }
    std::int16_t open(const std::filesystem::path& file, std::int8_t mode = 0, const std::string& owner = "") {
        std::string name = file.string();
        name.resize(255, '\0');
        std::string o = owner;
        o.push_back('\0');
        return call(rm::op::Open, o, name, mode).status;
    }
    std::int16_t close() { return call(rm::op::Close, "").status; }
    const rm::ClientId& client() const { return client_; }

private:
    rm::ClientId client_;
};

inline std::int16_t createFile(const std::filesystem::path& file, const std::string& spec,
                               std::int8_t mode = rm::create_mode::NoOverwrite, rm::ClientId id = clientId(1)) {
    rm::PositionBlock pb{};
    std::string name = file.string();
    name.resize(255, '\0');
    std::string data = spec;
    std::uint32_t len = std::uint32_t(data.size());
    return rm::recordManagerCall(rm::op::Create, pb, data.data(), len, name.data(), 255, mode, id);
}

// The sample layout: 32 bytes.
//   0..3  number   key 0: integer, unique, modifiable
//   4..13 name     key 1: string, duplicates, case-insensitive, modifiable
//  14..17 score    key 2: integer, descending, duplicates, modifiable
//  18..25 code     key 3: string, duplicates, null when all blanks, modifiable
inline constexpr std::uint16_t kRecLen = 32;
inline std::string sampleSpec() {
    return makeSpec(kRecLen, {{{1, 4, kMod | kExt, 1}},
                              {{5, 10, kDup | kMod | kNoCase, 0}},
                              {{15, 4, kDup | kMod | kDesc | kExt, 1}},
                              {{19, 8, kDup | kMod | kNull, 0, ' '}}});
}
inline std::string sampleRecord(std::int32_t number, const std::string& name, std::int32_t score,
                                const std::string& code = "") {
    std::string r(kRecLen, '\0');
    putLe32(r, 0, std::uint32_t(number));
    std::string n = name;
    n.resize(10, ' ');
    r.replace(4, 10, n);
    putLe32(r, 14, std::uint32_t(score));
    std::string c = code;
    c.resize(8, ' ');
    r.replace(18, 8, c);
    return r;
}
inline std::int32_t recordNumber(const std::string& r) { return std::int32_t(getLe32(r, 0)); }
inline std::string intKey(std::int32_t v) {
    std::string k(255, '\0');
    putLe32(k, 0, std::uint32_t(v));
    return k;
}
inline std::string textKey(const std::string& text, std::size_t width) {
    std::string k = text;
    k.resize(width, ' ');
    k.resize(255, '\0');
    return k;
}
inline std::string recordBuffer() { return std::string(kRecLen, '\0'); }

}  // namespace qv::test::keyed
