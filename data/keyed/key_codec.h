#pragma once
// Key values in memcmp order: every segment is encoded to the same number of bytes so that
// comparing encoded keys byte by byte orders them as the key type orders its values.

#include <cstdint>
#include <string>

#include "data/keyed/file_layout.h"

namespace qv::data::keyed {

// The encoded key of a record, or false when the key is null there (not indexed).
bool encodeKeyFromRecord(const KeyDef& key, const std::uint8_t* record, std::string& out);
// The encoded key of a caller's key value (segments back to back, as in the key buffer).
void encodeKeyFromValue(const KeyDef& key, const std::uint8_t* value, std::string& out);
// The key value of a record as the key buffer returns it (the raw segment bytes).
void rawKeyFromRecord(const KeyDef& key, const std::uint8_t* record, std::uint8_t* out);

}  // namespace qv::data::keyed
