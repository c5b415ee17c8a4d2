#pragma once
// The run file's reader and writer over the shared byte-order helpers: every read is
// checked against the end.

#include "platform/bytes/byte_order.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

using platform::loadI32;
using platform::loadU16;
using platform::loadU32;
using platform::storeI32;
using platform::storeU16;
using platform::storeU32;

// Sequential reader over a byte span. A read past the end sets failed() and yields zeros,
// so a decoder can read a whole record and check once.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t offset = 0)
        : bytes_(bytes), pos_(offset) {}

    bool failed() const { return failed_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return pos_ <= bytes_.size() ? bytes_.size() - pos_ : 0; }

    std::uint8_t u8() {
        const std::uint8_t* p = take(1);
        return p ? p[0] : 0;
    }
    char chr() { return static_cast<char>(u8()); }
    bool boolean() { return u8() != 0; }
    std::uint16_t u16() {
        const std::uint8_t* p = take(2);
        return p ? loadU16(p) : 0;
    }
    std::int32_t i32() {
        const std::uint8_t* p = take(4);
        return p ? loadI32(p) : 0;
    }
    std::uint32_t u32() {
        const std::uint8_t* p = take(4);
        return p ? loadU32(p) : 0;
    }
    std::uint64_t u64() {
        const std::uint64_t low = u32();
        return low | (static_cast<std::uint64_t>(u32()) << 32);
    }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    // `n` bytes as they are; empty (and failed) when fewer remain, so a damaged length
    // never allocates more than the input holds.
    std::string text(std::size_t n) {
        const std::uint8_t* p = take(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
    template <std::size_t N>
    void chars(char (&out)[N]) {
        const std::uint8_t* p = take(N);
        if (p) std::memcpy(out, p, N);
        else std::memset(out, 0, N);
    }
    void skip(std::size_t n) { take(n); }

private:
    const std::uint8_t* take(std::size_t n) {
        if (failed_ || n > remaining()) {
            failed_ = true;
            return nullptr;
        }
        const std::uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
    bool failed_ = false;
};

// Appending writer.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void chr(char c) { u8(static_cast<std::uint8_t>(c)); }
    void boolean(bool b) { u8(b ? 1 : 0); }
    void u16(std::uint16_t v) {
        std::uint8_t b[2];
        storeU16(b, v);
        out_.insert(out_.end(), b, b + 2);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u32(std::uint32_t v) {
        std::uint8_t b[4];
        storeU32(b, v);
        out_.insert(out_.end(), b, b + 4);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void text(std::string_view t) {
        out_.insert(out_.end(), reinterpret_cast<const std::uint8_t*>(t.data()),
                    reinterpret_cast<const std::uint8_t*>(t.data()) + t.size());
    }
    template <std::size_t N>
    void chars(const char (&in)[N]) {
        out_.insert(out_.end(), reinterpret_cast<const std::uint8_t*>(in),
                    reinterpret_cast<const std::uint8_t*>(in) + N);
    }
    void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }

private:
    std::vector<std::uint8_t>& out_;
};

// Fills a fixed character field with text, blank padded (or cut).
template <std::size_t N>
void setPadded(char (&field)[N], std::string_view text, char pad = ' ') {
    for (std::size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : pad;
}
template <std::size_t N>
std::string fieldText(const char (&field)[N]) { return std::string(field, N); }

}  // namespace qv::core
