#pragma once
// Two process-wide counters that whoever keeps resolved storage or decoded code compares
// with one load before each use. Each moves whenever any of the finer counts it stands for
// moves, so an unchanged epoch means all of them are unchanged; a moved one only sends the
// keeper to compare the finer counts again.

#include <cstdint>

namespace qv::core {

// Any program's field-list generation, and every address-space release.
inline std::uint64_t storageEpoch = 1;
// Any program's code generation, and every change of the command decoders.
inline std::uint64_t codeEpoch = 1;

}  // namespace qv::core
