#pragma once
// Bytes a field of a given type letter takes in storage.

#include <cstdint>

namespace qv::core {

// A and V: the display size; B, L: 1; I: 2; F: 5; N: 8; P: 14; O: (display size + 1) / 2;
// every other type: 4.
std::int32_t GetInternalSize(char type, std::int32_t displaySize);

}  // namespace qv::core
