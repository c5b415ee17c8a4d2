#pragma once
// The screen services of forms that the engine reaches through core::ScreenServices:
// refreshing the current form from the program's fields, its validity checks, and published
// properties and string lists of its components by name. The rest answers as a run without
// screens does.

#include "core/services/screen_services.h"

namespace qv::ui {

class FormComponent;
class TQELForm;

class FormScreenServices : public core::NullScreenServices {
public:
    // A Windows-style program's form is refreshed from its fields; other screens are not ours.
    void RefreshForm() override;
    void RefreshWinScreen() override;
    void RefreshSingleField(char typ, std::int32_t loc, std::int32_t arrayNum) override;
    bool CheckValids() override;
    std::string GetWinString(char typ, std::int32_t loc, std::int32_t arrayOfst) override;
    // A memo's Lines, a list's or combo box's Items (stored as "Items.Strings" too).
    std::optional<std::vector<std::string>> GetObjectStrings(std::string_view object, std::string_view property) override;
    bool SetObjectStrings(std::string_view object, std::string_view property, const std::vector<std::string>& lines) override;
    core::PropOutcome GetObjectPropInfo(std::string_view object, std::string_view property, core::PropKind& kind) override;
    core::PropOutcome GetObjectPropValue(std::string_view object, std::string_view property, core::TProperty& value) override;
    core::PropOutcome SetObjectProp(std::string_view object, std::string_view property, std::int32_t value) override;
    core::PropOutcome SetObjectProp_2(std::string_view object, std::string_view property, double value) override;
    core::PropOutcome SetObjectProp_3(std::string_view object, std::string_view property, std::string_view value) override;
    // The operand's value, by the property's kind (integer, logical or text).
    core::PropOutcome SetObjectPropValue(std::string_view object, std::string_view property, char typ, std::int32_t loc) override;
    // A popup menu (the one class programs may add) on the current form.
    std::string AddObject(std::string_view name, std::string_view className) override;
};

FormScreenServices& formScreenServices();

// The current program's current form, or nullptr.
TQELForm* currentForm();
// A component of the current form by name: the form itself when no component has the name
// and the name is the first letters of the form's name.
core::PropOutcome findObject(std::string_view object, FormComponent*& found);

}  // namespace qv::ui
