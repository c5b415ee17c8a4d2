#pragma once
// The value layer's reach into storage it does not own: xBase table fields, the memo
// store and the picture formatter of the screens. Each owner installs its implementation;
// until then the stand-in reads empty values and stores nothing.

#include "core/program/get_fld_info.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::lang {

class ExternalFields {
public:
    virtual ~ExternalFields() = default;

    // An xBase field (typ 'C'): its raw text, its integer and its double.
    virtual std::string xbaseText(const core::TGetFldInfo&) { return {}; }
    virtual std::int32_t xbaseInt(const core::TGetFldInfo&) { return 0; }
    virtual double xbaseDouble(const core::TGetFldInfo&) { return 0.0; }
    // Stores into an xBase field, by the field's own type.
    virtual void xbaseAssign(const core::TGetFldInfo&, std::string_view) {}
    virtual void xbaseAssignLong(const core::TGetFldInfo&, std::int32_t) {}
    virtual void xbaseAssignDouble(const core::TGetFldInfo&, double) {}
    virtual void xbaseMemoAssign(const core::TGetFldInfo&, std::string_view) {}

    // A memo field (typ 'M').
    virtual std::string memoText(const core::TGetFldInfo&) { return {}; }
    // Adds a memo slot for the field; the slot number, or -1 when it cannot.
    virtual std::int32_t addNewMemoFld(const core::TGetFldInfo&) { return -1; }
    virtual void updateMemoFldValue(const core::TGetFldInfo&, std::int32_t /*slot*/, std::string_view) {}

    // The display formatter for a number field with a picture; false when there is none,
    // and the value is then shown in fixed notation.
    virtual bool formatWithPicture(const core::TGetFldInfo&, double /*value*/, std::string& /*out*/) {
        return false;
    }
};

ExternalFields& externalFields();
void setExternalFields(ExternalFields* fields);  // nullptr: the stand-in

}  // namespace qv::lang
