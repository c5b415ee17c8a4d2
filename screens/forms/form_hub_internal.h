#pragma once
// What the form hub's files share: the refresh state, a component's field control and
// routines, and the steps on fields that the refresh and the events take.

#include "controls/widgets/choice_controls.h"
#include "core/program/prg_data.h"
#include "screens/forms/form_hub.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/qel_form.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::ui {
class TQELNavigator;
}

namespace qv::ui::form_hub_detail {

// Above 0 while a refresh or a change check runs: changes the refresh causes are not the
// user's, and a refresh does not start inside another.
inline int DuringRefresh = 0;
// The entry control whose text the next refresh leaves alone (the user is typing in it).
inline std::string DontChange;
// Set while the hub itself rewrites a control's text.
inline bool FCheckMaskActive = false;

struct RefreshGuard {
    RefreshGuard() { ++DuringRefresh; }
    ~RefreshGuard() { --DuringRefresh; }
    RefreshGuard(const RefreshGuard&) = delete;
    RefreshGuard& operator=(const RefreshGuard&) = delete;
};

inline std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

inline std::int32_t eventLabel(core::TPrgData& prg, const FormComponent& c, std::string_view event) {
    return prg.GetLabelByName(upper(c.name() + "." + std::string(event)));
}

inline void runLoc(std::int32_t pos) {
    if (pos >= 0 && formProgramHooks().runWinPrgLoc) formProgramHooks().runWinPrgLoc(pos);
}

inline FieldControl* fieldOf(const FormComponent& c) {
    auto* h = dynamic_cast<const HolderComponent*>(&c);
    return h ? dynamic_cast<FieldControl*>(h->holder()) : nullptr;
}

template <class T>
T* holderAs(const FormComponent& c) {
    auto* h = dynamic_cast<const HolderComponent*>(&c);
    return h ? dynamic_cast<T*>(h->holder()) : nullptr;
}

inline bool isChoice(const FieldControl* f) {
    return dynamic_cast<const TQELCheckBox*>(f) || dynamic_cast<const TQELRadioButton*>(f);
}

// The binding's field at its current element; false when unbound or not resolvable.
bool resolve(core::TPrgData& prg, const TWinScrnFld& b, core::TGetFldInfo& info);
// A number stored into a bound field, a bound field read as a choice's state, and the
// settings' characters for yes and no.
double UpdateFldValueNum(const TWinScrnFld& b, double value);
bool GetWinBool(const TWinScrnFld& b);
char yesChar(bool yes);

// The events SetupScrnFlds gives the components.
void FldExit(TQELForm& form, FormComponent& c);
void CheckForChanges(TQELForm& form, FormComponent& c);
void NavClick(TQELForm& form, FormComponent& c, TQELNavigator& nav, int button);

}  // namespace qv::ui::form_hub_detail
