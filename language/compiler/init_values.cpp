#include "language/compiler/init_values.h"

#include "core/program/prg_data.h"
#include "core/runfile/le_codec.h"
#include "language/values/program_values.h"

namespace qv::lang {

bool ApplyInitValue(core::TPrgData& prg, const core::TFldSpec& spec, std::int32_t constLoc) {
    const std::int32_t size = prg.ConstSize();
    if (constLoc < 0 || constLoc >= size) return false;
    const std::uint8_t* c = prg.constBytes().data() + constLoc;
    const char t = static_cast<char>(c[0]);
    TGetFldInfo src;
    switch (t) {
    case 'B': case 'L':
        if (constLoc + 2 > size) return false;
        src = fieldInfo(t, prg.constAddr(constLoc + 1), 3, 1);
        break;
    case 'I':
        if (constLoc + 3 > size) return false;
        src = fieldInfo('I', prg.constAddr(constLoc + 1), 5, 2);
        break;
    case 'R':
        if (constLoc + 5 > size) return false;
        src = fieldInfo('R', prg.constAddr(constLoc + 1), 10, 4);
        break;
    case 'A': {
        if (constLoc + 4 > size) return false;
        const std::int32_t n = core::loadU16(c + 2);
        if (constLoc + 4 + n > size) return false;
        src = fieldInfo('A', prg.constAddr(constLoc + 4), n, n);
        break;
    }
    case 'N':
        if (constLoc + 12 > size) return false;
        src = fieldInfo('N', prg.constAddr(constLoc + 4), core::loadU16(c + 2), 8, c[1]);
        break;
    default:
        return false;
    }
    TGetFldInfo dst = fieldInfo(spec.Typ, spec.Pos, spec.Dsize, spec.Isize, spec.Dec);
    SaveFldValue(prg, dst, 0, src);
    return true;
}

}  // namespace qv::lang
