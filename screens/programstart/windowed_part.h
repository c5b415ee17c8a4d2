#pragma once
// The windowed part of the run time: everything that needs Qt (the main form, program
// forms and their controls, the data grid, charts, printing through Qt, the data dialogs).
// A run with windows loads it at once; a batch run only when a program first asks for
// something of it (a form, a form command or function, a print job, a dialog), so that a
// batch run that needs none of it never maps a Qt library.
//
// In the run time the part is a plug-in beside the executable (qv7windows.so) that uses the
// engine inside the executable; a program that links the part in (the tests, the tools)
// finds it in the process and loads nothing.

#include <cstdint>
#include <string>

namespace qv::core {
class Dispatch;
class PrinterServices;
class PrintUi;
class ProgramForm;
class ScreenServices;
class TPrgData;
}  // namespace qv::core

namespace qv::data {
class FMgrDialog;
}

namespace qv::lang {
class ConversionProgress;
}

namespace qv::platform {
struct WindowMessage;
}

namespace qv::ui {

enum class MainFormOutcome { Shown, Ended, Failed };

class WindowedPart {
public:
    virtual ~WindowedPart() = default;

    // The run with windows: the main form and its event loop; the process's exit code.
    virtual int runWindows(int argc, char** argv) = 0;

    // The hooks the forms call back into the program runner with.
    virtual void installHooks() = 0;
    // The part's command and function families (form commands, form functions, the data grid).
    virtual void fillTables(core::Dispatch& tables) = 0;
    // The Qt-drawn base form view, installed where an application already exists.
    virtual void installBaseFormView() = 0;

    // The seams the part answers: program forms' screen services, the printer and the
    // windows of printing, the file-manager chooser and the conversion progress window.
    virtual core::ScreenServices& formScreens() = 0;
    virtual core::PrinterServices& printer() = 0;
    virtual core::PrintUi& printUi() = 0;
    virtual data::FMgrDialog& fileMgrDialog() = 0;
    virtual lang::ConversionProgress& conversionProgress() = 0;
    // Closes what the part opened for printing and the data dialogs.
    virtual void closeWindows() = 0;

    // The application behind forms in a run without the main form.
    virtual bool ensureFormApplication() = 0;
    // False when the programs were stopped because nobody was there to use their forms.
    virtual bool runFormsUntilDone(int (*runningPrograms)()) = 0;
    virtual void endFormApplication() = 0;
    // True while a Qt application exists (the forms' messages then go through it).
    virtual bool hasApplication() = 0;
    virtual void postMessage(const platform::WindowMessage& m) = 0;
    virtual std::int64_t sendMessage(const platform::WindowMessage& m) = 0;
    virtual void pumpEvents() = 0;

    // RunNewPrg's steps for a program that names a main form; the program is current.
    virtual MainFormOutcome startWithMainForm(core::TPrgData& prg, const std::string& formName, bool chained,
                                              core::TPrgData* caller) = 0;
    // A pop-up menu asked for on one of the program's forms is still to be shown.
    virtual bool popupMenuPending(core::TPrgData& prg) = 0;
    // True for a program form of the part's (a form that takes the quit message).
    virtual bool isForm(const core::ProgramForm& form) = 0;
    // QUIT of a Windows-style program with a form: the form closes the program on its message.
    virtual void postQuit(core::ProgramForm& form) = 0;
};

// The part, loaded on first use. A part that cannot be loaded ends the process with a
// message naming it: there is no run without it once a program needs a window.
WindowedPart& windowedPart();
// The part when it is in the process already, else nullptr (no window of it exists then).
// Inline: the batch host asks on every pump, after every command.
namespace detail {
extern WindowedPart* loadedPart;
}
inline WindowedPart* loadedWindowedPart() { return detail::loadedPart; }
// True when the part is linked into this program: taking it loads nothing.
bool windowedPartInProcess();
// The wiring's steps once the part is in (its hooks, its table entries).
void setWindowedPartLoaded(void (*wiring)(WindowedPart&));

}  // namespace qv::ui

// The plug-in's entry: its one part.
extern "C" qv::ui::WindowedPart* qv7_windowed_part();
