/*
 * Maps a type letter to its storage size; letters match as capitals only, so 'a' takes the default
 * 4.
 */
#include "core/shared/field_sizes.h"

namespace qv::core {

std::int32_t GetInternalSize(char type, std::int32_t displaySize) {
    switch (type) {
    case 'A': case 'V': return displaySize;
    case 'B': case 'L': return 1;
    case 'I': return 2;
    case 'F': return 5;
    case 'N': return 8;
    case 'P': return 14;
    case 'O': return (displaySize + 1) / 2;
    default: return 4;
    }
}

}  // namespace qv::core
