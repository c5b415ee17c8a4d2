// Capacities of a program's compiled formats, shared by the compiler that refuses what does
// not fit and by the MOUNT reader that sizes its buffer from them.
#pragma once

#include <cstddef>

namespace qv::lang {

inline constexpr std::size_t MaxFormatsPerProgram = 20;
inline constexpr std::size_t MaxMountsPerProgram = 40;
// One compiled format, size word and end tags included: the MOUNT buffer holds this much.
inline constexpr std::size_t MaxCompiledFormatSize = 20000;

}  // namespace qv::lang
