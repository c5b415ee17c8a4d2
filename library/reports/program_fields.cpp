#include "library/reports/program_fields.h"

#include "language/values/program_values.h"

namespace qv::reports {

std::optional<core::WinFldBinding> ProgramFields::find(std::string_view name) {
    core::WinFldBinding b;
    if (prg_.FindWinFld(name, b) < 0) return std::nullopt;
    return b;
}

std::string ProgramFields::text(const core::WinFldBinding& b, bool currentElement) {
    const std::int32_t element = currentElement ? lang::BoundArrayElement(prg_, b.ArrayTyp, b.ArrayLoc,
                                                                          b.ArrayElemOffset, b.FldInfo.arrayNum)
                                                : b.ArrayElemOffset;
    std::string s = lang::GetWinString(prg_, b.field.FldTyp, b.field.FldLoc, element);
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
}

}  // namespace qv::reports
