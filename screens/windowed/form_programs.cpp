/*
 * Takes a form file to a running screen and back: a form is loaded, handed to its program's
 * ScrnArray, has its events bound between the open-files and start routines, and is later closed
 * through FormCloseQuery. Main forms and further forms take nearly the same path, but a main form
 * is shown here and its closing ends the program. Program routines run in the middle of these
 * steps and may end the program, so its liveness is tested again after them. The installed hooks
 * let the forms call back into the runner and make the activated form's program the current one.
 */
#include "screens/windowed/form_programs.h"

#include "core/errors/error_report.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "screens/forms/alarm_ring.h"
#include "screens/forms/form_application.h"
#include "screens/forms/form_files.h"
#include "screens/forms/form_hub.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/menu_components.h"
#include "screens/forms/qel_form.h"
#include "screens/programstart/program_start.h"
#include "screens/programstart/program_start_texts.h"
#include "screens/programstart/win_routines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace qv::ui {

// The result doubles as a type test: bindEvents takes null to mean that the component is no timer.
QTimer* timerOf(FormComponent& c);

namespace fs = std::filesystem;
using core::PrgData;
using core::TPrgData;

namespace {

constexpr std::string_view kReportRunningClose =
    "You have a report running for this program and cannot exit until it is done.";

// True while a form file loads. The activation hook returns at once while it is set, so each way
// out of a load must clear it, or no form could make its program current again.
bool DuringFormCreate = false;

std::string upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char can hold for non-ASCII letters.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The position of "<component>.<event>", -1 when the program has no such label.
std::int32_t eventLabel(TPrgData& prg, const FormComponent& c, std::string_view event) {
    // A component Timer1 with the event Call is looked up as TIMER1.CALL.
    return prg.GetLabelByName(upper(c.name() + "." + std::string(event)));
}

// The platform's classes: clicks of menus and buttons, the timers' ".Call" and the alarm
// clocks' ".Ring" labels (the system's own controls are bound by the hub).
void bindEvents(TQELForm& form, TPrgData& prg) {
    for (const auto& owned : form.components()) {
        FormComponent* c = owned.get();
        if (dynamic_cast<HolderComponent*>(c)) continue;
        if (auto* item = dynamic_cast<MenuItemComponent*>(c)) {
            // The window is the connection's context object, so Qt drops the connection when the
            // window is destroyed and the captured form and component are not reached after that.
            QObject::connect(item->action(), &QAction::triggered, form.window(), [&form, c] { MenuClick(form, *c); });
            continue;
        }
        if (QTimer* timer = timerOf(*c)) {
            const std::int32_t pos = eventLabel(prg, *c, "Call");
            // Position 0 is a valid label; only a negative one leaves the timer unconnected.
            if (pos >= 0)
                QObject::connect(timer, &QTimer::timeout, form.window(), [&form, pos] {
                    // The program is read from the form at each tick and tested, because it may
                    // have ended since the binding.
                    TPrgData* p = form.LocalPrgData;
                    if (p && core::isLiveProgram(p)) form.post(kMsgDoRunRtn, pos);
                });
            continue;
        }
        if (c->className() == "TAlarmClock") {
            const std::int32_t pos = eventLabel(prg, *c, "Ring");
            if (pos >= 0)
                watchAlarmClock(form, *c, [pos](TQELForm& f) {
                    TPrgData* p = f.LocalPrgData;
                    if (p && core::isLiveProgram(p)) f.post(kMsgDoRunRtn, pos);
                });
            continue;
        }
        // The cast gives null for a component without a widget or with another kind of widget,
        // which then stays unbound.
        if (auto* button = qobject_cast<QAbstractButton*>(c->widget()))
            QObject::connect(button, &QAbstractButton::clicked, form.window(), [&form, c] { MenuClick(form, *c); });
    }
}

// Runs a label with DuringInitialSetup set, which keeps activations of the program's forms from
// switching programs or posting display routines. The routine may free the program, so the flag is
// cleared only if it still lives, and callers must test that again before touching prg.
void runSetupRoutine(TPrgData& prg, const std::string& label) {
    prg.DuringInitialSetup = true;
    RunWinRtn(label);
    if (core::isLiveProgram(&prg)) prg.DuringInitialSetup = false;
}

}  // namespace

MainFormOutcome startWithMainForm(TPrgData& prg, const std::string& formName, bool chained, TPrgData* caller) {
    auto owned = std::make_unique<TQELForm>();
    TQELForm& form = *owned;
    DuringFormCreate = true;
    form.LocalPrgData = &prg;
    form.DFMName = bareName(formName);
    form.ProgramName = bareName(prg.CurrentPrgName);
    // The form file sits beside the run file unless the name says where it is.
    const bool rooted = formName.find(":\\") != std::string::npos || formName.find("\\\\") != std::string::npos ||
                        formName.front() == '/';
    // With the run file /apps/pay/run, the name main.frm becomes /apps/pay/main.frm, and
    // sub/main.frm also stays below /apps/pay.
    const std::string path = rooted ? formName : (fs::path(prg.CurrentPrgName).parent_path() / formName).string();
    if (!CheckAndLoadForm(prg, path, form)) {
        DuringFormCreate = false;
        // The form goes first, as it still points to the program that is freed next.
        owned.reset();
        programStart().freePrg(&prg);
        return MainFormOutcome::Failed;
    }
    DuringFormCreate = false;
    form.setTag(0);
    // A remembered place, when there is one, replaces this one as the form shows.
    form.ConvertPos();
    // Only ownership moves; the form keeps its address, so the reference stays usable.
    prg.ScrnArray.push_back(std::move(owned));
    prg.WinForm = &form;
    // SetOnCloseLoc for the main form.
    form.PrgDataHldr = &prg;
    form.MainForm = true;
    const std::string closeLabel = form.textValue("OnClose");
    form.ClosePrgLoc = closeLabel.empty() ? -1 : prg.GetLabelByName(upper(closeLabel));
    std::string startLabel = upper(form.textValue("OnStart"));

    prg.PrgAdded = true;
    // Set before any routine of the new program runs, so that a late activation of the caller's
    // form cannot make the caller current again.
    if (chained && caller && core::isLiveProgram(caller)) caller->ChainWaiting = true;
    prg.ExitLoop = false;

    if (const std::string open = form.textValue("OpenFiles"); !open.empty()) runSetupRoutine(prg, upper(open));
    // This test comes first because the next ones read prg, which may already be gone.
    if (!core::isLiveProgram(&prg)) return MainFormOutcome::Ended;
    if (prg.QuitMsg) return MainFormOutcome::Ended;
    if (prg.QuitPrg) {
        programStart().freePrg(&prg);
        return MainFormOutcome::Ended;
    }
    bindEvents(form, prg);
    SetupScrnFlds(form, prg);
    // A main form without OnStart falls back to the standard start label; CreateScreen runs no
    // start routine in that case.
    if (startLabel.empty()) startLabel = std::string(start_text::kStartLabel);
    runSetupRoutine(prg, startLabel);
    if (!core::isLiveProgram(&prg)) return MainFormOutcome::Ended;
    if (prg.QuitMsg) return MainFormOutcome::Ended;
    if (prg.QuitPrg) {
        programStart().freePrg(&prg);
        return MainFormOutcome::Ended;
    }
    // The start routine may have created further forms, each of which makes itself WinForm, so the
    // main form is put back before the refresh.
    prg.WinForm = &form;
    RefreshWinScreen();
    // A form without components is loaded but not shown.
    if (!form.components().empty()) {
        form.showForm();
        if (prg.ChainWaiting) form.bringToFront();
    }
    return MainFormOutcome::Shown;
}

// Works on the current program and owns the form from the call on, so a failed load destroys it.
// The firstField result is meaningful only when a form is returned.
TQELForm* CreateScreen(std::unique_ptr<TQELForm> owned, const std::string& formName, bool disableCurrent,
                       FormComponent** firstField) {
    if (firstField) *firstField = nullptr;
    TPrgData* prgPtr = PrgData;
    if (!prgPtr || !core::isLiveProgram(prgPtr) || formName.empty()) return nullptr;
    TPrgData& prg = *prgPtr;
    auto* current = dynamic_cast<TQELForm*>(prg.WinForm);
    if (current) current->LastFld = current->PreFldHldr = nullptr;
    TQELForm& form = *owned;
    const std::string before = form.name();
    DuringFormCreate = true;
    // A bare name is beside the run file.
    const bool hasDirectory = formName.find_first_of("\\/:") != std::string::npos;
    // Any slash, backslash or colon makes the name a path used as it stands, so sub/main.frm is
    // not looked up beside the run file here, unlike for a main form.
    const std::string path = hasDirectory ? formName : (fs::path(prg.CurrentPrgName).parent_path() / formName).string();
    form.LocalPrgData = &prg;
    // A load that leaves the form's name unchanged counts as failed too.
    if (!CheckAndLoadForm(prg, path, form) || form.name() == before) {
        DuringFormCreate = false;
        return nullptr;
    }
    form.DFMName = bareName(formName);
    form.ProgramName = bareName(prg.CurrentPrgName);
    // Done only after a successful load, so a failure leaves the current window usable.
    if (disableCurrent && current) current->window()->setEnabled(false);
    form.window()->hide();
    DuringFormCreate = false;
    form.values["No_Refresh"] = core::StreamValue::ofBool(false);
    form.InOnDisplay = false;
    form.ConvertPos();
    FormComponent* first = nullptr;
    if (const auto active = form.value("ActiveControl"); active.kind != core::StreamValueKind::Nil)
        first = form.findComponent(active.bytes());
    if (firstField) *firstField = first;
    prg.ScrnArray.push_back(std::move(owned));
    prg.WinForm = &form;
    form.PrgDataHldr = &prg;
    form.MainForm = false;
    const std::string closeLabel = form.textValue("OnClose");
    form.ClosePrgLoc = closeLabel.empty() ? -1 : prg.GetLabelByName(upper(closeLabel));
    const std::string startLabel = upper(form.textValue("OnStart"));
    prg.ExitLoop = false;
    if (const std::string open = form.textValue("OpenFiles"); !open.empty()) runSetupRoutine(prg, upper(open));
    if (!core::isLiveProgram(&prg) || prg.FindWinForm(form.name()) < 0) return nullptr;
    bindEvents(form, prg);
    SetupScrnFlds(form, prg);
    if (!startLabel.empty()) runSetupRoutine(prg, startLabel);
    if (!core::isLiveProgram(&prg) || prg.FindWinForm(form.name()) < 0) return nullptr;
    prg.WinForm = &form;
    RefreshWinScreen();
    return &form;
}

// True lets the window close. A negative tag skips every check, and a running report refuses the
// close before the program's own close routine is asked.
bool FormCloseQuery(TQELForm& form) {
    if (form.Tag() < 0) return true;
    if (PrgData && PrgData->ReportRunning) {
        core::DoWarnErrDirect(kReportRunningClose);
        return false;
    }
    if (form.ClosePrgLoc >= 0) {
        RunWinPrgLoc(form.ClosePrgLoc);
        if (!CheckBoolRetValue()) return false;
        // Once the routine has agreed, it is forgotten, so a repeated query does not run it twice.
        form.ClosePrgLoc = -1;
    }
    TPrgData* owner = form.LocalPrgData;
    if (form.MainForm && owner && core::isLiveProgram(owner)) {
        // The program's end releases its forms; the window stays until then.
        TPrgData* current = PrgData;
        // The quit routine takes no program argument, so the form's owner is made current first.
        if (current != owner) PrgData = owner;
        r_win_quit();
        return false;
    }
    if (owner && core::isLiveProgram(owner)) {
        form.release();
        owner->CloseWinForm(&form);
    }
    return true;
}

// Fills the shared hook table through which the forms reach the runner.
void installFormProgramHooks() {
    auto& hooks = formProgramHooks();
    hooks.runWinPrgLoc = [](std::int32_t pos) { RunWinPrgLoc(pos); };
    hooks.checkBoolRetValue = [] { return CheckBoolRetValue(); };
    hooks.freeProgram = [](TPrgData* prg) { programStart().freePrg(prg); };
    hooks.runNewPrg = [](const std::string& name) { programStart().RunNewPrg(name); };
    hooks.runOldPrg = [](const std::string& name) { programStart().RunOldPrg(name); };
    hooks.closeQuery = [](TQELForm& form) { return FormCloseQuery(form); };
    hooks.activated = [](TQELForm& form) {
        // DoOnActivate: the activated form's program becomes current (not while a form loads
        // or the program sets itself up).
        TPrgData* prg = form.LocalPrgData;
        if (DuringFormCreate || !prg || !core::isLiveProgram(prg) || prg->DuringInitialSetup) return;
        // Neither side of a chain takes over by activation while the caller waits: the window
        // system's activations come late, and a waiting program made current runs the target's
        // clicks in its own code.
        if (PrgData && PrgData->ChainWaiting && PrgData != prg) return;
        // Say A chained to B and waits. With B current, activating A's form stops here; with A
        // still current, activating B's form stopped at the test above.
        if (prg->ChainWaiting && PrgData != prg) return;
        if (PrgData != prg) {
            PrgData = prg;
            // Error reports must follow the switch of the current program.
            core::setErrorSubject(prg);
        }
        if (prg->WinForm != &form) prg->WinForm = &form;
        // This runs on each accepted activation, even when the program was already current.
        if (const std::string label = form.textValue("OnDisplayScreen"); !label.empty()) {
            const std::int32_t pos = prg->GetLabelByName(upper(label));
            if (pos >= 0) form.post(kMsgDoOnDisplay, pos);
        }
    };
}

}  // namespace qv::ui
