// Ending a program: the teardown in its fixed order and handing control back. Also the form
// list of a Windows-style program.

#include "core/program/prg_data.h"

#include "core/program/held_blocks.h"
#include "core/program/live_programs.h"
#include "core/program/reset_fields.h"
#include "core/program/run_time_globals.h"
#include "platform/host.h"

#include <algorithm>

namespace qv::core {

TPrgData::~TPrgData() { Destroy(); }

void TPrgData::Destroy() {
    FieldListChange change(*this);
    if (destroyed_) return;
    destroyed_ = true;
    ProgramSeams& seams = programSeams();

    if (!ProgramFound) {
        // A program that never loaded has nothing to close and no control to hand back.
        if (!WinPrg && --BaseFormCntr == 0) seams.releaseBaseWindow();
        states_.clear();
        forgetResetFields(*this);
        releaseHeldBlocks(*this);
        if (errorSubject() == this) setErrorSubject(nullptr);
        if (PrgData == this) PrgData = nullptr;
        unregisterLiveProgram(this);
        return;
    }

    // 1. Does the application end with this program?
    bool appEnds = UseAsMainMenu() || ThisIsFirstPrg;
    if (!WinPrg && BaseFormCntr > 1) appEnds = false;

    // 2. The program to return to.
    TPrgData* returnTo = nullptr;
    if (isLiveProgram(ChainedFrom)) returnTo = ChainedFrom;
    else if (isLiveProgram(LastPrg) && seams.inProgramList(*LastPrg)) returnTo = LastPrg;
    if (returnTo) returnTo->ChainWaiting = false;

    // 3. Settings, transactions, searches, printing, output, report, serial port.
    seams.rollbackXbaseTransaction(*this);
    seams.closeDirectorySearches(*this);
    seams.endPrintJob(*this);
    seams.closeOutputFile(*this);
    seams.freeReport(*this);
    seams.closeSerialPort(*this);

    // A chained program's reset fields hand their values back to the caller.
    returnResetFields(*this);

    // 4. Storage allocated at run time. Such a field owns the block its Pos starts; storage
    // inside the program's own segments or another program's is not its to free.
    if (FldsAllocated) {
        AddressSpace& space = addressSpace();
        const auto ownSegment = [&](Addr a) {
            for (const auto& seg : FDefPtr)
                if (seg && a >= seg.addr() && a < seg.addr() + seg.size()) return true;
            return false;
        };
        for (std::int32_t i = FPci.NumTempFlds; i < static_cast<std::int32_t>(FFieldList.size()); ++i) {
            TFldSpec& f = FFieldList[i];
            if (!f.Alloc || f.FileFld || !f.RdyToUse || f.Pos == 0 || ownSegment(f.Pos)) continue;
            if (space.blockOf(f.Pos).start == f.Pos && !space.held(f.Pos)) space.release(f.Pos);
            f.Pos = 0;
            f.RdyToUse = false;
        }
    }
    releaseHeldBlocks(*this);
    // A field list that no longer matches its count means the instance is unusable.
    if (static_cast<std::int64_t>(FFieldList.size()) != FPci.NumFlds && !TerminateApp) {
        platform::host().showMessage({"qv7runtime unit3",
                                      "A likely pathing problem has been detected and the program is unable to "
                                      "internally allocate fields.  The application will now terminate.",
                                      platform::MsgButtons::Ok, platform::MsgIcon::Error, true});
        TerminateApp = true;
        platform::host().terminateApplication();
        if (errorSubject() == this) setErrorSubject(nullptr);
        if (PrgData == this) PrgData = nullptr;
        unregisterLiveProgram(this);
        return;
    }

    // 5. Files, then the storage.
    if (FFileBuffStart != 0 || seams.xbaseInUse(*this)) seams.closePrgFiles(*this);
    TempDataBlock.reset();
    TempData = 0;
    for (auto& seg : FDefPtr) seg.reset();
    FDefSize.fill(0);

    // 6. Forms or the old-style screen.
    if (WinPrg) CloseWinFormAll();
    else seams.closeOldStyleScreen(*this);

    // 7. The program list and the base window.
    if (!CallPrg && PrgAdded) seams.removeFromProgramList(*this);
    if (!WinPrg && --BaseFormCntr == 0) seams.releaseBaseWindow();

    // 8. Libraries, buffers, the shared slot.
    seams.freeLibraries(*this);
    DLLArray.fill(0);
    CodeRTBuffer.clear();
    OldCodeRTBuffer.clear();
    ConstRTBuffer.reset();
    literalCells_.reset();
    SpecRTBuffer.clear();
    CodeWritten();
    LabelRTBuffer.clear();
    OldLabelRTBuffer.clear();
    PrgNameRTBuffer.clear();
    seams.clearSharedHandleSlot(*this);
    states_.clear();
    if (errorSubject() == this) setErrorSubject(nullptr);
    if (MainMenuPrgPtr == this) {
        MainMenuPrgPtr = nullptr;
        MainMenuPrgActive = false;
    }
    const bool wasCurrent = PrgData == this || PrgData == nullptr;
    if (PrgData == this) PrgData = nullptr;
    unregisterLiveProgram(this);

    // 9. Hand control back.
    if (wasCurrent) {
        if (!WinPrg && returnTo && returnTo->WinPrg) {
            // the Windows-style caller's own code takes over
        } else if (returnTo) {
            PrgData = returnTo;
            if (returnTo->WinPrg) {
                returnTo->ExitLoop = false;
                seams.resumeWinCaller(*returnTo);
            } else {
                seams.resumeOldCaller(*returnTo, WinPrg);
            }
        } else if (seams.programMenuCount() == 1 && MainMenuPrgActive && isLiveProgram(MainMenuPrgPtr)) {
            PrgData = MainMenuPrgPtr;
        } else {
            seams.activateLastProgramMenuEntry();
        }
    }

    // 10.
    if (appEnds) seams.closeMainForm();
}

void TPrgData::jumpToLabel(std::int32_t labelNumber) {
    FPrgPtr = FixupLabel(labelNumber);
}

std::int32_t TPrgData::FindWinForm(std::string_view name) const {
    for (std::size_t i = 0; i < ScrnArray.size(); ++i)
        if (ScrnArray[i]->formName() == name) return static_cast<std::int32_t>(i);
    return -1;
}

void TPrgData::SetFormActive(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(ScrnArray.size())) return;
    WinForm = ScrnArray[index].get();
    WFBorderIcons = WinForm->borderIcons();
    if (!WinForm->enabled()) WinForm->enable();
    WinForm->bringToFront();
}

void TPrgData::RedisplayAllForms() {
    for (auto& form : ScrnArray) form->bringToFront();
    if (WinForm) WinForm->bringToFront();
}

void TPrgData::CloseWinForm(ProgramForm* form) {
    auto it = std::find_if(ScrnArray.begin(), ScrnArray.end(), [&](const auto& f) { return f.get() == form; });
    if (it == ScrnArray.end()) return;
    if (WinForm == form) WinForm = nullptr;
    ScrnArray.erase(it);
}

void TPrgData::CloseWinFormAll() {
    while (!ScrnArray.empty()) {
        if (WinForm == ScrnArray.back().get()) WinForm = nullptr;
        ScrnArray.pop_back();
    }
    WinForm = nullptr;
}

}  // namespace qv::core
