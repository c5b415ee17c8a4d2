#pragma once
// The decipher routines of the main form, and the developer's run-file encipher routines, over
// memory streams (std::string holds the bytes). Each returns true when the phrase was accepted;
// on false the output is not changed (the in-place variants leave the stream empty).
//
// File names here are host paths; callers resolve program-side names first.

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::core {

// Set by the form routines to their result.
extern bool DecryptSuccess;

// .SCY / .LCY under the source phrase.
bool DecryptSource(std::string_view input, std::string& out);
bool DecryptSourceFile(const std::filesystem::path& file, std::string& out);
bool DecryptSourceStream(std::string& stream);

// .DCY / .RCY under the form key made from `phrase`.
bool DecryptForm(std::string_view input, std::string& out, std::string_view phrase);
bool DecryptFormFile(const std::filesystem::path& file, std::string_view phrase, std::string& out);
bool DecryptFormStream(std::string& stream, std::string_view phrase);

// .RWN under the run-file phrase; `phrase` is accepted for the callers' sake and ignored.
bool DecryptRWN(std::string_view input, std::string& out, std::string_view phrase = {});
bool DecryptRWNFile(const std::filesystem::path& file, std::string_view phrase, std::string& out);
bool DecryptRWNStream(std::string& stream, std::string_view phrase = {});

// The developer's run-file writer: enciphers the stream in place under the run-file phrase.
bool EncryptStream(std::string& stream);
// EncryptStream, then writes the stream to `file` (created or truncated); true only when both worked.
bool EncryptStreamToFile(const std::filesystem::path& file, std::string& stream);

}  // namespace qv::core
