#pragma once
// Where the report bridge takes the values of a program's fields: found by name once, read
// each time a row is written. The program's implementation is program_fields.h.

#include "core/program/prg_data.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::reports {

class ReportFields {
public:
    virtual ~ReportFields() = default;
    // The field's binding, as the forms bind controls; nullopt when the program has none.
    virtual std::optional<core::WinFldBinding> find(std::string_view name) = 0;
    // The field's text now, without trailing blanks: at the element the binding's index field
    // gives at this moment (currentElement), or at its fixed element.
    virtual std::string text(const core::WinFldBinding& binding, bool currentElement) = 0;
};

}  // namespace qv::reports
