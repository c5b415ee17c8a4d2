#include "language/compiler/init_values.h"

#include "core/program/prg_data.h"
#include "language/values/program_values.h"

namespace qv::lang {

bool ApplyInitValue(core::TPrgData& prg, const core::TFldSpec& spec, std::int32_t constLoc) {
    // The compiler writes only these kinds; anything else is refused rather than copied.
    const auto bytes = prg.constBytes();
    if (constLoc < 0 || constLoc >= prg.ConstSize() || static_cast<std::size_t>(constLoc) >= bytes.size())
        return false;
    switch (static_cast<char>(bytes[static_cast<std::size_t>(constLoc)])) {
    case 'B': case 'L': case 'I': case 'R': case 'A': case 'N':
        return ApplyInitConstant(prg, spec, constLoc);
    default:
        return false;
    }
}

}  // namespace qv::lang
