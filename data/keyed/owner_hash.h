#pragma once
// Owner names are kept as a salted PBKDF2-SHA256 hash, never as the name itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::data::keyed {

// The stored record: access mode, salt, iteration count, hash.
std::string makeOwnerRecord(std::string_view name, std::uint8_t accessMode);
// False for a malformed record.
bool ownerRecordMode(const std::string& record, std::uint8_t& accessMode);
bool ownerMatches(const std::string& record, std::string_view name);

}  // namespace qv::data::keyed
