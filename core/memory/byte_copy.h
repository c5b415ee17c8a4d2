#pragma once
// Copies and clears of short byte runs on hot paths. Where the compiler can see a bound on
// the length (a fixed-size line, a checked size) it expands memcpy/memset into a `rep`
// string instruction, which takes dozens of cycles to start; the library routines handle
// such runs in a few vector moves. Hiding the length from the optimiser keeps the call.

#include <cstddef>
#include <cstring>

namespace qv::core {

inline std::size_t opaqueLength(std::size_t n) {
#if defined(__GNUC__)
    asm("" : "+r"(n));
#endif
    return n;
}

inline void copyBytes(void* dest, const void* src, std::size_t n) { std::memcpy(dest, src, opaqueLength(n)); }
inline void zeroBytes(void* dest, std::size_t n) { std::memset(dest, 0, opaqueLength(n)); }

}  // namespace qv::core
