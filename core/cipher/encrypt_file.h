#pragma once
// Enciphering a form, source or library file for delivery (the run time's `TCryptoForm`
// routine). The developer's dialog uses the same table with report templates added.

#include "platform/host.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::core {

enum class CipherKeyKind { Form, Source };

struct EncipherKind {
    std::string_view inputExt;   // upper case, with the dot
    std::string_view outputExt;
    CipherKeyKind key;
};

// .DFM -> .DCY (form key), .SRC -> .SCY, .LIB -> .LCY (source phrase).
std::span<const EncipherKind> runtimeEncipherKinds();
// The run time's kinds plus .RTM -> .RCY (form key).
std::span<const EncipherKind> developerEncipherKinds();

// The entry for a file name's extension (compared in upper case); nullopt when none fits.
std::optional<EncipherKind> encipherKindFor(const std::filesystem::path& file,
                                            std::span<const EncipherKind> kinds);
// The key kind for an enciphered file's name, by its extension: .DCY and .RCY are forms.
CipherKeyKind keyKindForOutput(const std::filesystem::path& output);

// `TCryptoForm.DoEncryptFile`: enciphers `file` to the same name with the output extension,
// asking through `host` before replacing an existing output. True on success; every failure
// has shown its box.
bool DoEncryptFile(platform::Host& host, const std::filesystem::path& file, std::string_view phrase);

}  // namespace qv::core
