/*
 * Converts between bytes and Base64 text with nettle, sizing each buffer beforehand. Decoding is
 * strict: it rejects what nettle would tolerate before handing the text over.
 */
#include "core/cipher/base64_text.h"

#include <nettle/base64.h>

#include <cstdint>

namespace qv::core {

std::string base64Encode(std::string_view bytes) {
    std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(text.data(), bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
    // Whitespace is not part of the alphabet; nettle would skip it silently.
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') return std::nullopt;
    if (text.size() % 4 != 0) return std::nullopt;
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // This is an upper bound, cut to the real length at the end: "TQ==" reserves 3 bytes and keeps
    // 1.
    std::string bytes(BASE64_DECODE_LENGTH(text.size()), '\0');
    std::size_t length = bytes.size();
    if (!base64_decode_update(&ctx, &length, reinterpret_cast<std::uint8_t*>(bytes.data()), text.size(),
                              text.data()))
        return std::nullopt;
    // Fails when the text stops in the middle of a group or its padding is incomplete.
    if (!base64_decode_final(&ctx)) return std::nullopt;
    bytes.resize(length);
    return bytes;
}

}  // namespace qv::core
