/*
 * Wraps decipherContent and encipherContent for the three kinds of enciphered file, each with its
 * own phrase. The file variants read all bytes and pass them to the memory variant, while the
 * stream variants replace the caller's string. The form routines also record their result in
 * DecryptSuccess; the source and run-file routines leave it alone.
 */
#include "core/cipher/decrypt_routines.h"

#include "core/cipher/cipher_phrases.h"
#include "core/cipher/enciphered_file.h"
#include "platform/files/whole_file.h"

#include <fstream>
#include <optional>

namespace qv::core {

bool DecryptSuccess = false;

namespace {
// The input is moved out first because decipherContent appends to its output while it reads the
// input, so the two must not share storage.
bool inPlace(std::string& stream, std::string_view phrase) {
    const std::string copy = std::move(stream);
    // A moved-from string has unspecified content, and anything left in it would end up in front
    // of the deciphered text.
    stream.clear();
    return decipherContent(copy, phrase, stream);
}
}  // namespace

bool DecryptSource(std::string_view input, std::string& out) {
    return decipherContent(input, cipherPhrases().sourcePhrase, out);
}

bool DecryptSourceFile(const std::filesystem::path& file, std::string& out) {
    const auto bytes = platform::readWholeFile(file);
    return bytes && DecryptSource(*bytes, out);
}

bool DecryptSourceStream(std::string& stream) { return inPlace(stream, cipherPhrases().sourcePhrase); }

bool DecryptForm(std::string_view input, std::string& out, std::string_view phrase) {
    DecryptSuccess = decipherContent(input, formKeyPhrase(phrase), out);
    return DecryptSuccess;
}

bool DecryptFormFile(const std::filesystem::path& file, std::string_view phrase, std::string& out) {
    const auto bytes = platform::readWholeFile(file);
    // DecryptForm is not reached here, so the flag must be cleared by hand or it would keep the
    // result of an earlier call.
    if (!bytes) return DecryptSuccess = false;
    return DecryptForm(*bytes, out, phrase);
}

bool DecryptFormStream(std::string& stream, std::string_view phrase) {
    DecryptSuccess = inPlace(stream, formKeyPhrase(phrase));
    return DecryptSuccess;
}

bool DecryptRWN(std::string_view input, std::string& out, std::string_view) {
    return decipherContent(input, cipherPhrases().runFilePhrase, out);
}

bool DecryptRWNFile(const std::filesystem::path& file, std::string_view phrase, std::string& out) {
    const auto bytes = platform::readWholeFile(file);
    return bytes && DecryptRWN(*bytes, out, phrase);
}

bool DecryptRWNStream(std::string& stream, std::string_view) {
    return inPlace(stream, cipherPhrases().runFilePhrase);
}

// The stream grows by the 8 header bytes: 100 bytes in, 108 out.
bool EncryptStream(std::string& stream) {
    stream = encipherContent(stream, cipherPhrases().runFilePhrase);
    return true;
}

// The stream stays enciphered even when the file cannot be written, so a second call with the same
// string would encipher it twice.
bool EncryptStreamToFile(const std::filesystem::path& file, std::string& stream) {
    if (!EncryptStream(stream)) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(stream.data(), static_cast<std::streamsize>(stream.size()));
    // Closing flushes the last buffered bytes, so the test below also catches an error in that
    // final write.
    out.close();
    return !out.fail();
}

}  // namespace qv::core
