#pragma once
// Creating a keyed file from its published create layout (the INIFLE command).

#include "data/dbfile/btrv.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::data {

// Set when the user cancelled a create or an overwrite.
extern bool IniFileCancel;

// Creates the file; asks first when askFirst, and asks before overwriting an existing file.
// The status is left in btrv.FStat.
void CreateFile(TBtrv& btrv, core::TPrgData* prg, std::string_view fileName, std::span<const std::uint8_t> specs,
                bool askFirst);

}  // namespace qv::data
