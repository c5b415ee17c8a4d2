#pragma once
// Reading a whole file into memory, for the callers that load a file at once (enciphered
// sources and forms, stored streams).

#include <filesystem>
#include <optional>
#include <string>

namespace qv::platform {

// The bytes of a regular file; nullopt when it is missing, not a regular file (a directory
// would otherwise read as empty), or a read fails part way.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace qv::platform
