/*
 * Turns a deliverable file into its enciphered twin beside it. DoEncryptFile picks the kind from
 * the extension table, settles missing phrases and overwriting with the user, then reads,
 * enciphers and writes the whole file in memory-sized steps of one each. The target is replaced
 * only after the complete result has been written to a temporary file, so the checks and the
 * enciphering can fail without touching an existing output.
 */
#include "core/cipher/encrypt_file.h"

#include "core/cipher/cipher_phrases.h"
#include "core/cipher/cipher_texts.h"
#include "core/cipher/enciphered_file.h"
#include "platform/files/whole_file.h"

#include <array>
#include <fstream>
#include <system_error>

namespace qv::core {

namespace {
// The order counts: runtimeEncipherKinds() takes the first three entries, so the developer-only
// .RTM entry must stay behind them. Input extensions must be upper case, since the lookup compares
// them exactly.
constexpr std::array<EncipherKind, 4> kKinds = {{
    {".DFM", ".DCY", CipherKeyKind::Form},
    {".SRC", ".SCY", CipherKeyKind::Source},
    {".LIB", ".LCY", CipherKeyKind::Source},
    {".RTM", ".RCY", CipherKeyKind::Form},
}};

// Takes the last extension only: "a.v2.src" gives ".SRC", and a name without an extension gives an
// empty string, which matches no table entry.
std::string upperExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

void box(platform::Host& host, std::string_view text, std::string_view caption, platform::MsgIcon icon) {
    platform::MessageBoxRequest request;
    request.text = std::string(text);
    request.caption = std::string(caption);
    request.icon = icon;
    host.showMessage(request);
}

// Writes beside the target and renames, so a failed write never leaves a half file in its place.
bool writeReplacing(const std::filesystem::path& output, std::string_view bytes) {
    // "main.DCY" is first written as "main.DCY.qvpart" in the same directory, which keeps the
    // rename within one directory.
    std::filesystem::path temp = output;
    temp += ".qvpart";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The close comes before the test so that a failed final flush counts as a failed write.
        out.close();
        if (out.fail()) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    // Replaces an existing target, so the old output stays in place up to this call.
    std::filesystem::rename(temp, output, ec);
    if (ec) {
        // Reusing `ec` is fine because the failure is already decided; the outcome of the removal
        // is not looked at.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
}  // namespace

std::span<const EncipherKind> runtimeEncipherKinds() { return std::span(kKinds).first(3); }

std::span<const EncipherKind> developerEncipherKinds() { return kKinds; }

std::optional<EncipherKind> encipherKindFor(const std::filesystem::path& file,
                                            std::span<const EncipherKind> kinds) {
    const std::string ext = upperExtension(file);
    for (const auto& kind : kinds)
        if (ext == kind.inputExt) return kind;
    return std::nullopt;
}

// Any extension other than the two form ones, unknown or empty included, falls to the source key.
CipherKeyKind keyKindForOutput(const std::filesystem::path& output) {
    const std::string ext = upperExtension(output);
    return ext == ".DCY" || ext == ".RCY" ? CipherKeyKind::Form : CipherKeyKind::Source;
}

bool DoEncryptFile(platform::Host& host, const std::filesystem::path& file, std::string_view phrase) {
    using platform::MsgIcon;
    namespace t = cipher_texts;
    std::error_code ec;
    // The error_code form does not throw on a file system error; the file then counts as missing.
    if (!std::filesystem::exists(file, ec)) {
        box(host, t::kInputMissing, t::kInputMissingCaption, MsgIcon::Error);
        return false;
    }
    const auto kind = encipherKindFor(file, runtimeEncipherKinds());
    if (!kind) {
        box(host, t::kWrongType, t::kWrongTypeCaption, MsgIcon::Error);
        return false;
    }
    // Only form keys are made from the caller's phrase. Source and library files use the
    // configured source phrase, so an empty one passes here.
    if (kind->key == CipherKeyKind::Form && phrase.empty()) {
        box(host, t::kNeedPhrase, t::kNeedPhraseCaption, MsgIcon::Information);
        return false;
    }
    std::filesystem::path output = file;
    // Only the last extension changes, and it takes the table's upper case: "main.src" becomes
    // "main.SCY".
    output.replace_extension(std::string(kind->outputExt));
    if (std::filesystem::exists(output, ec)) {
        platform::MessageBoxRequest ask;
        ask.text = std::string(t::kOverwrite);
        ask.caption = std::string(t::kOverwriteCaption);
        ask.buttons = platform::MsgButtons::YesNoCancel;
        ask.icon = MsgIcon::Question;
        // No, Cancel and any other answer end the call without a further box.
        if (host.showMessage(ask) != platform::MsgResult::Yes) return false;
    }

    // The input is read whole before anything is written, so an unreadable file leaves the old
    // output as it was.
    const auto plain = platform::readWholeFile(file);
    if (!plain) {
        box(host, t::kOpenInput, t::kOpenInputCaption, MsgIcon::Error);
        return false;
    }
    // The key follows the output's extension, not a substring of its name.
    const std::string key = keyKindForOutput(output) == CipherKeyKind::Form ? formKeyPhrase(phrase)
                                                                            : cipherPhrases().sourcePhrase;
    const std::string enciphered = encipherContent(*plain, key);
    if (!writeReplacing(output, enciphered)) {
        box(host, t::kCreateOutput, t::kCreateOutputCaption, MsgIcon::Error);
        return false;
    }
    return true;
}

}  // namespace qv::core
