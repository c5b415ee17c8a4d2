#pragma once
// Where a received attachment is saved. Its name comes from outside: only a plain file name
// counts (its last component, no "..", no separators or control characters), and an
// existing file is never replaced: a free name "NAME(n).EXT" is taken instead.

#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::lang::mail {

// The plain file name an attachment name allows; nullopt when it allows none.
std::optional<std::string> safeAttachmentName(std::string_view name);

// Writes the bytes as a new file in dir under the name, or a free variant of it; the file
// name written.
platform::Result<std::string> saveAttachment(const std::filesystem::path& dir, std::string_view name,
                                             std::string_view bytes);

}  // namespace qv::lang::mail
