/*
 * Drives the command loop of Windows-style programs and the ways of entering it for one routine.
 * RunWinRtn turns a label into a code position, RunWinPrgLoc pushes a frame and runs RunWinPrg,
 * and afterRoutine puts the caller's position back and carries out a pending quit. State travels
 * in the fields of the current program, PrgData, which a handler may change or free, so the code
 * fetches or checks the program again after each command and routine.
 */
#include "screens/programstart/win_routines.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/trace/trace_log.h"
#include "language/values/field_values.h"
#include "screens/programstart/windowed_part.h"
#include "screens/routines/routine_scope.h"
#include "screens/programstart/program_start.h"
#include "screens/programstart/program_start_texts.h"

#include <string>

namespace qv::ui {

using core::PrgData;
using core::TPrgData;

namespace {

// Fetches and runs one command; a fatal error raised inside stops the program here, at
// its boundary.
void runOneCommand(TPrgData& prg) {
    try {
        prg.GetCmd();
        const std::uint16_t cmd = prg.PrgInfo.CmdNum;
        core::TraceLog& trace = core::traceLog();
        if (trace.on()) trace.writeCommand(core::commandKeyword(cmd), prg.PrgLineNum, prg.GetPrgName());
        // The handler is looked up for each command, so a table entry replaced while the program
        // runs takes effect at the next command.
        const core::CommandHandler handler = core::dispatch().command(cmd);
        if (!handler) core::raiseNoCommandHandler(prg, cmd);
        handler();
        // The handler may have freed the program, so its address is checked against the live
        // programs before the object is touched.
        if (cmd == core::QuitCmdNum && core::isLiveProgram(&prg)) prg.QuitPrg = true;
    } catch (const core::RunError& error) {
        core::reportRunError(error);
        if (core::isLiveProgram(&prg)) prg.QuitPrg = true;
    }
}

// The pointer may be stale here; it is only compared and looked up, not followed.
bool stillCurrent(TPrgData* prg) { return prg && core::isLiveProgram(prg) && PrgData == prg; }

// Position and loop flag are restored only if the routine left the same program current; otherwise
// they belong to another program or a freed one.
void afterRoutine(TPrgData* prg, std::int32_t savedPtr) {
    if (!stillCurrent(prg)) return;
    prg->ExitLoop = false;
    prg->FPrgPtr = savedPtr;
    if (prg->QuitPrg) r_win_quit();
}

}  // namespace

void RunWinPrg() {
    if (!PrgData) return;
    PrgData->EscPressed = false;
    while (TPrgData* prg = PrgData) {
        if (prg->QuitPrg) return;
        // The mark goes through TempDataUsedHldr, so temporary data a command used is given back
        // after it, unless the handler moved the held mark.
        prg->TempDataUsedHldr = prg->TempDataUsed;
        runOneCommand(*prg);
        // A handler may have ended the program or made another one current.
        prg = PrgData;
        if (!prg || prg->UDFReturn) return;
        prg->TempDataUsed = prg->TempDataUsedHldr;
        if (prg->ExitLoop) {
            prg->ExitLoop = false;
            return;
        }
        prg->PrgPtrHldr = 0;
        if (prg->ChainWaiting) {
            programStart().RunNewPrg(prg->ChainProgramName);
            return;
        }
        if (prg->TrapWaiting) core::interpreterSeams().runWaitingTrap(*prg);
        // A pop-up menu asked for waits for the routine's end, so its commands run first.
        if (prg->DoPM && !prg->ScrnArray.empty() && !windowedPart().popupMenuPending(*prg)) core::interpreterSeams().processMessages();
    }
}

// The label position replaces the program's own for the length of the routine. Both pushes must
// succeed before the loop starts, and the position is restored either way. The inner block ends
// the RoutineScope before afterRoutine can quit the program.
void RunWinPrgLoc(std::int32_t position) {
    TPrgData* prg = PrgData;
    if (position < 0 || !prg) return;
    const std::int32_t saved = prg->FPrgPtr;
    prg->FPrgPtr = position;
    auto& seams = core::interpreterSeams();
    {
        RoutineScope scope;
        if (seams.pushStack(*prg, core::MinusTwo) && seams.pushStack(*prg, prg->TempDataUsedHldr)) RunWinPrg();
    }
    afterRoutine(prg, saved);
}

void RunWinPrgLocChain(std::int32_t position) {
    TPrgData* prg = PrgData;
    if (position < 0 || !prg) return;
    const std::int32_t saved = prg->FPrgPtr;
    prg->FPrgPtr = position;
    RunWinPrg();
    afterRoutine(prg, saved);
}

void RunWinRtn(std::string_view labelName) {
    if (!PrgData) return;
    RunWinPrgLoc(PrgData->GetLabelByName(labelName));
}

void r_win_quit() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    // A program's forms are the windowed part's.
    WindowedPart* windows = prg->WinPrg && prg->WinForm ? loadedWindowedPart() : nullptr;
    if (!windows || !windows->isForm(*prg->WinForm)) {
        // Without a form there is no close message to wait for: the program ends now.
        programStart().freePrg(prg);
        return;
    }
    // RunWinPrg returns at once while QuitPrg is set, so it is cleared to let routines still run
    // until the form handles its quit message. With a modal form open the quit is dropped and the
    // program goes on.
    prg->QuitPrg = false;
    if (prg->ModalFormCount > 0) {
        core::DoWarnErrDirect(std::string(start_text::kModalFormsActive));
        return;
    }
    prg->QuitMsg = true;
    windows->postQuit(*prg->WinForm);
}

// Only the low byte of the value counts: 257 gives 1 and is true, 256 gives 0 and is false.
bool CheckBoolRetValue() {
    TPrgData* prg = PrgData;
    if (!prg || prg->FromFld.typ == 0) return true;
    return (lang::GetIntValue(prg->FromFld) & 0xFF) != 0;
}

}  // namespace qv::ui
