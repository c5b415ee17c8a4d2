#pragma once
// The enciphered file format shared by .SCY, .LCY, .DCY, .RCY and .RWN: the check header, then
// the content, one full-block feedback stream keyed by the kind's phrase.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qv::core {

// Content moves in chunks of this size, each handed to the cipher in kCipherPart pieces. Both
// are multiples of the block, so the chunking never changes the stream.
inline constexpr std::size_t kCipherChunk = 32768;
inline constexpr std::size_t kCipherPart = 8192;

// Header plus enciphered content, under `phrase` (the key phrase itself, already built).
// `chunkDone`, when given, hears the bytes done after each chunk.
std::string encipherContent(std::string_view plain, std::string_view phrase,
                            const std::function<void(std::size_t done)>& chunkDone = {});

// Deciphers `input` (header + content) under `phrase`. Appends the content to `out` and returns
// true when the header matches; on a short input or a wrong phrase returns false and leaves
// `out` untouched.
bool decipherContent(std::string_view input, std::string_view phrase, std::string& out);

}  // namespace qv::core
