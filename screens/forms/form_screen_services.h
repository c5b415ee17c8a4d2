#pragma once
// The screen services of forms that the engine reaches through core::ScreenServices:
// published properties of the current form's components by name. The rest answers as a run
// without screens does until its own Part is built.

#include "core/services/screen_services.h"

namespace qv::ui {

class FormComponent;
class TQELForm;

class FormScreenServices final : public core::NullScreenServices {
public:
    core::PropOutcome GetObjectPropInfo(std::string_view object, std::string_view property, core::PropKind& kind) override;
    core::PropOutcome GetObjectPropValue(std::string_view object, std::string_view property, core::TProperty& value) override;
    core::PropOutcome SetObjectProp(std::string_view object, std::string_view property, std::int32_t value) override;
    core::PropOutcome SetObjectProp_2(std::string_view object, std::string_view property, double value) override;
    core::PropOutcome SetObjectProp_3(std::string_view object, std::string_view property, std::string_view value) override;
    // The operand's value, by the property's kind (integer, logical or text).
    core::PropOutcome SetObjectPropValue(std::string_view object, std::string_view property, char typ, std::int32_t loc) override;
};

FormScreenServices& formScreenServices();

// The current program's current form, or nullptr.
TQELForm* currentForm();
// A component of the current form by name: the form itself when no component has the name
// and the name is the first letters of the form's name.
core::PropOutcome findObject(std::string_view object, FormComponent*& found);

}  // namespace qv::ui
