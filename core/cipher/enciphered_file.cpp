/*
 * Writes and reads the enciphered format: an 8-byte check header, then content of unchanged
 * length. Both directions build a key from the phrase, run the header through one feedback stream
 * and then carry on with the content in that same stream. The order matters, because the stream's
 * state after the header is what the content starts from.
 */
#include "core/cipher/enciphered_file.h"

#include "core/cipher/block_feedback.h"
#include "core/cipher/check_header.h"

#include <algorithm>
#include <string.h>

namespace qv::core {

// Keeps every full part a whole number of 16-byte blocks; only the last part of the content may
// end inside one.
static_assert(kCipherChunk % kCipherPart == 0 && kCipherPart % kCipherBlock == 0);

namespace {
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs the content through the stream chunk by chunk, part by part, the way the files were
// always written; the result equals one pass over the whole content.
template <class Step>
void inParts(std::size_t size, Step step, const std::function<void(std::size_t)>& chunkDone = {}) {
    // For 40000 bytes the first chunk is four parts of 8192, the second one part of 7232, and
    // chunkDone hears 32768 and then 40000. Empty content makes no step and no call.
    for (std::size_t chunk = 0; chunk < size; chunk += kCipherChunk) {
        const std::size_t chunkEnd = std::min(size, chunk + kCipherChunk);
        for (std::size_t part = chunk; part < chunkEnd; part += kCipherPart)
            step(part, std::min(chunkEnd, part + kCipherPart) - part);
        if (chunkDone) chunkDone(chunkEnd);
    }
}
}  // namespace

std::string encipherContent(std::string_view plain, std::string_view phrase,
                            const std::function<void(std::size_t done)>& chunkDone) {
    TwofishKey key(phrase);
    BlockFeedback stream(key);
    std::string out(CheckHeader::kSize + plain.size(), '\0');
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());

    auto header = CheckHeader::random().encode();
    stream.encipher(header, std::span<std::uint8_t>(dst, CheckHeader::kSize));
    // The buffer still holds the header in clear; explicit_bzero is used because a plain memset
    // before the end of its life could be optimised away.
    explicit_bzero(header.data(), header.size());

    const auto src = bytesOf(plain);
    inParts(plain.size(), [&](std::size_t at, std::size_t n) {
        stream.encipher(src.subspan(at, n), std::span<std::uint8_t>(dst + CheckHeader::kSize + at, n));
    }, chunkDone);
    return out;
}

bool decipherContent(std::string_view input, std::string_view phrase, std::string& out) {
    // Exactly 8 bytes is still valid input: a header with empty content.
    if (input.size() < CheckHeader::kSize) return false;
    TwofishKey key(phrase);
    BlockFeedback stream(key);
    const auto src = bytesOf(input);

    std::array<std::uint8_t, CheckHeader::kSize> header{};
    stream.decipher(src.first(CheckHeader::kSize), header);
    // Acceptance rests on the header alone; the content bytes are not checked.
    const bool accepted = CheckHeader::decode(header).matches();
    explicit_bzero(header.data(), header.size());
    if (!accepted) return false;

    const auto content = src.subspan(CheckHeader::kSize);
    // With 100 bytes already in `out` and 58 bytes of input, the 50 content bytes land at
    // 100..149. The resize may move the buffer, so the pointer is taken after it and `input` must
    // not be a view of `out`.
    const std::size_t base = out.size();
    out.resize(base + content.size());
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data()) + base;
    inParts(content.size(), [&](std::size_t at, std::size_t n) {
        stream.decipher(content.subspan(at, n), std::span<std::uint8_t>(dst + at, n));
    });
    return true;
}

}  // namespace qv::core
