#pragma once
// The event hub of program forms: binds a loaded form's components to the program's fields
// and labels, moves values between controls and fields both ways, and runs the program's
// routines for the components' events (enter and leave with Pre, Post and validity, changes,
// clicks, navigator buttons). Routines run through the nested runner; every entry point
// guards against running inside a refresh it caused.

#include "controls/editcore/navigator_logic.h"
#include "core/program/get_fld_info.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::core {
class TPrgData;
}

namespace qv::ui {

class FormComponent;
class TQELForm;
class TQELTimeEnter;

// The binding of one control to a program field.
struct TWinScrnFld {
    char FldTyp = 0;             // 'F' bound, 0 not
    std::int32_t FldLoc = 0;
    char ArrayTyp = 0;           // 'F': the element comes from the field at ArrayLoc
    std::int32_t ArrayLoc = 0;
    bool TypZ = false;
    std::int32_t ArrayElemOffset = 0;
    core::TGetFldInfo FldInfo;
};

// Binds every component of a loaded form to the program (fields, labels, traps, validity).
void SetupScrnFlds(TQELForm& form, core::TPrgData& prg);
// Copies every bound field of the current form into its control.
void RefreshWinScreen();
// Stores a control's value into its field; redisplay puts the stored form back.
void UpdateData(FormComponent& control, bool redisplay);
// Stores a text into a bound field; the result is the text to show ("ERR" for a bad date).
std::string UpdateFldValue(const TWinScrnFld& binding, const std::string& text);
// A time entry's text for its field (clock times with the AM/PM text of the 12-hour layouts,
// or elapsed hours from seconds), and its text stored back; the time picker's time stored.
std::string GetWinTimeStr(TQELTimeEnter& t, const TWinScrnFld& binding);
std::string UpdateFldValueT2(const TQELTimeEnter& t, const TWinScrnFld& binding, const std::string& text);
void UpdateFldValueT(const TWinScrnFld& binding, std::uint32_t packedTime);
// The current element of a binding (0-based).
std::int32_t GetArrayElement(const TWinScrnFld& binding);
// The field's display text for a type letter and location at a 0-based element.
std::string GetWinString(char typ, std::int32_t loc, std::int32_t element, bool noFormat = false);
// Every validity expression of the current form's field controls; the first failure shows
// its message, takes the focus and gives false.
bool CheckValids();
// The control entered: its Pre label, help text and the form's last field.
void FldEnter(TQELForm& form, FormComponent& c);
// A click on a menu item, button or other clickable component: "<Name>.Click" is posted.
void MenuClick(TQELForm& form, FormComponent& c);
// Message 2026: the control's Pre label.
void CheckPre(TQELForm& form, std::int64_t componentIndex);
// The binding of a component, nullptr when it has none.
const TWinScrnFld* bindingOf(const FormComponent& c);

// Texts of the hub.
inline constexpr std::string_view kValidCaption = "Valid Error Message";
inline constexpr std::string_view kValidDefaultMsg = "The valid check for this field returned false, please re-enter.";
inline constexpr std::string_view kRecordLockedMsg = "The record is locked by another user and cannot be edited.";

}  // namespace qv::ui
