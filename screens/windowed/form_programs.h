#pragma once
// The forms side of Windows-style programs: loading a program's main form, running its
// open-files and start routines around the binding, showing it, and closing program forms.

#include "screens/programstart/windowed_part.h"

#include <memory>
#include <string>

namespace qv::core {
class TPrgData;
}

namespace qv::ui {

class FormComponent;
class TQELForm;

// RunNewPrg's steps for a program that names a main form; the program is current.
MainFormOutcome startWithMainForm(core::TPrgData& prg, const std::string& formName, bool chained, core::TPrgData* caller);

// Loads a further form of the current program, binds it and runs its labels; the form then
// belongs to the program (its ScrnArray) and is returned hidden. nullptr when it did not
// load (the form is gone). firstField: the control to enter once the form is shown.
TQELForm* CreateScreen(std::unique_ptr<TQELForm> form, const std::string& formName, bool disableCurrent,
                       FormComponent** firstField = nullptr);

// FormCloseQuery of every program form.
bool FormCloseQuery(TQELForm& form);
// Installs the runner's hooks into the forms.
void installFormProgramHooks();

}  // namespace qv::ui
