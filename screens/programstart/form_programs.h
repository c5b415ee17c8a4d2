#pragma once
// The forms side of Windows-style programs: loading a program's main form, running its
// open-files and start routines around the binding, showing it, and closing program forms.

#include <string>

namespace qv::core {
class TPrgData;
}

namespace qv::ui {

class TQELForm;

enum class MainFormOutcome { Shown, Ended, Failed };
// RunNewPrg's steps for a program that names a main form; the program is current.
MainFormOutcome startWithMainForm(core::TPrgData& prg, const std::string& formName, bool chained, core::TPrgData* caller);

// FormCloseQuery of every program form.
bool FormCloseQuery(TQELForm& form);
// Installs the runner's hooks into the forms.
void installFormProgramHooks();

}  // namespace qv::ui
