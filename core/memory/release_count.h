#pragma once
// How many blocks the address space has released (reallocations included). While the count
// stands still, a range once found valid stays valid, so whoever keeps checked addresses can
// tell when to check them again.

#include <cstdint>

namespace qv::core {

namespace detail {
extern std::uint64_t addressSpaceReleaseCount;
}
// Inline: every decoded expression and command compares it before each use.
inline std::uint64_t addressSpaceReleases() noexcept { return detail::addressSpaceReleaseCount; }

}  // namespace qv::core
