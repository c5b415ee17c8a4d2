#pragma once
// Why a file command failed, as a sentence that follows its message: a status number alone
// ("KREC - 18", "Status: -210") tells a user nothing. Empty when nothing more is known.

#include <cstdint>
#include <string>

namespace qv::data {

// A keyed file's record-manager status; `path` is the file, whose disk is looked at when
// the status could mean it is full.
std::string keyedStatusCause(std::int32_t status, const std::string& path);
// An xBase table's library code, the same way.
std::string tableCodeCause(std::int32_t code, const std::string& path);

}  // namespace qv::data
