#include "library/output/visual_control.h"

#include "core/errors/error_report.h"
#include "core/program/prg_data.h"

namespace qv::core {

namespace {
struct WindowListState final : ProgramState {
    TVisualControl vc;
};
}  // namespace

TVisualControl& programWindows(TPrgData& prg) { return prg.state<WindowListState>().vc; }

TVisualControl::TVisualControl() = default;

TVisualControl::~TVisualControl() {
    for (auto& w : FVCArray)
        if (w) screenServices().FreeWindow(w->handle);
}

bool TVisualControl::Add(std::unique_ptr<TWindow> window) {
    if (!window) return false;
    if (FVCCntr > MaxWindows) {
        screenServices().FreeWindow(window->handle);
        DoWarnErrDirect("No more than 200 windows can be open in one program.  The window was not opened.");
        return false;
    }
    FVCArray[static_cast<std::size_t>(FVCCntr)] = std::move(window);
    ++FVCCntr;
    WindExists = true;
    return true;
}

TWindow* TVisualControl::GetWindow(std::int32_t index) const {
    if (index < 1 || index >= FVCCntr) return nullptr;
    return FVCArray[static_cast<std::size_t>(index)].get();
}

TWindow* TVisualControl::GetActive() const {
    if (ForceOn || FVCCntr == 1) return BaseWind;
    if (Winact) return Winact;
    for (std::int32_t i = FVCCntr - 1; i >= 1; --i) {
        TWindow* w = FVCArray[static_cast<std::size_t>(i)].get();
        if (w && !w->SCOFlg && !w->Windef) return w;
    }
    return BaseWind;
}

std::int32_t TVisualControl::Saves(bool internal) {
    const std::int32_t result = FVCCntr;
    if (FVCCntr > 1 && Winact) {
        if (TWindow* newest = GetWindow(FVCCntr - 1)) newest->WinactHldr = Winact;
    }
    if (internal && FSavesCntr < MaxSaves) FSavesArray[static_cast<std::size_t>(FSavesCntr++)] = FVCCntr;
    SavesFlag = true;
    return result;
}

void TVisualControl::freeAt(std::int32_t index) {
    auto& slot = FVCArray[static_cast<std::size_t>(index)];
    if (!slot || slot.get() == BaseWind) return;
    TWindow* gone = slot.get();
    if (Winact == gone) Winact = nullptr;
    if (LastWind == gone) LastWind = BaseWind;
    for (auto& w : FVCArray)
        if (w && w->WinactHldr == gone) w->WinactHldr = nullptr;
    screenServices().FreeWindow(gone->handle);
    slot.reset();
}

void TVisualControl::Redisplay(std::int32_t toCount, bool internal) {
    TWindow* before = GetActive();
    Winact = nullptr;
    SavesFlag = false;
    // The base window stays, and with it its slot.
    const std::int32_t floor = BaseWind && FVCArray[1].get() == BaseWind ? 2 : 1;
    std::int32_t target = -1;
    if (internal) {
        if (FSavesCntr > 0) target = FSavesArray[static_cast<std::size_t>(--FSavesCntr)];
    } else if (toCount > 0 && toCount <= FVCCntr) {
        target = toCount;
    }
    if (target > 0) {
        target = std::max(target, floor);
        for (std::int32_t i = FVCCntr - 1; i >= target; --i) freeAt(i);
        if (target < FVCCntr) FVCCntr = target;
    }
    if (FVCCntr > floor) {
        TWindow* newest = GetWindow(FVCCntr - 1);
        Winact = newest ? newest->WinactHldr : nullptr;
        if (Winact) {
            if (before && before != Winact && before->EnabledSetTo.value_or(true)) {
                screenServices().DoSetEnabled(before->handle, false);
                before->EnabledSetTo = false;
            }
            screenServices().BringWindowToFront(Winact->handle);
        }
        if (TWindow* now = GetActive(); now && now->EnabledSetTo.value_or(true)) {
            screenServices().DoSetEnabled(now->handle, true);
            now->EnabledSetTo = true;
        }
    } else {
        FSavesCntr = 0;
    }
}

void TVisualControl::SetSCOFlg(std::int32_t count, bool internal) {
    if (internal && FSavesCntr > 0) count = FSavesArray[static_cast<std::size_t>(--FSavesCntr)];
    if (TWindow* w = GetWindow(count)) w->SCOFlg = true;
}

TWindow* TVisualControl::GetWindSpecs(TCellPos& position) {
    TWindow* window = GetActive();
    if (!window) return nullptr;
    position = window->CurrLoc;
    if (!ForceOn) {
        position.Y += window->TOffset;
        return window;
    }
    const TCellPos absolute = position;
    for (std::int32_t i = FVCCntr - 1; i >= 1; --i) {
        TWindow* w = GetWindow(i);
        if (w && w->AbsLoc.contains(absolute.X, absolute.Y)) {
            position = {absolute.X - w->AbsLoc.Left + 1, absolute.Y - w->AbsLoc.Top + 1};
            w->CurrLoc = absolute;
            return w;
        }
    }
    return window;
}

void TVisualControl::Destroy(bool noBaseWind) {
    auto& s = screenServices();
    if (!BaseWind || noBaseWind) {
        for (std::int32_t i = FVCCntr - 1; i >= 1; --i) {
            auto& slot = FVCArray[static_cast<std::size_t>(i)];
            if (!slot) continue;
            if (slot->EnabledSetTo == false) s.DoSetEnabled(slot->handle, true);
            s.FreeWindow(slot->handle);
            slot.reset();
        }
    } else {
        s.DoSetEnabled(BaseWind->handle, true);
        for (auto& slot : FVCArray) {
            if (!slot) continue;
            // The base window's children go with it.
            if (slot.get() == BaseWind) s.FreeWindow(slot->handle);
            slot.reset();
        }
    }
    FVCCntr = 1;
    FSavesCntr = 0;
    BaseWind = LastWind = Winact = nullptr;
    WindExists = false;
}

}  // namespace qv::core
