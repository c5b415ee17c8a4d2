#pragma once
// TVisualControl: the character-cell windows of an old-style program in creation order. It
// decides which window output goes to, keeps save marks so that a program can remove every
// window opened after a mark, and turns absolute screen positions into a window's own.
//
// Index 1 is the first window (the base window when the program has one); FVCCntr is the
// next free index, so the windows are 1..FVCCntr-1. The base window and the free slot are
// never freed by a restore.

#include "core/services/screen_services.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace qv::core {

class TPrgData;

struct TCellRect {
    std::int32_t Left = 1, Top = 1, Right = 1, Bottom = 1;
    bool contains(std::int32_t col, std::int32_t row) const {
        return col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
};

struct TCellPos {
    std::int32_t X = 1;   // column
    std::int32_t Y = 1;   // row
};

// The engine's side of one window; the cells themselves belong to the screens layer, which
// draws them for `handle`.
struct TWindow {
    TWindowHandle handle = TWindowHandle::none;
    std::int32_t MaxRows = 0, MaxCols = 0;
    TCellRect AbsLoc;
    TCellPos CurrLoc;
    std::int32_t LOffset = 0, TOffset = 0;
    bool SCOFlg = false;    // closed for output
    bool Windef = false;    // defined, not activated
    TWindow* WinactHldr = nullptr;
    // What the program last set with DoSetEnabled; nullopt: never set.
    std::optional<bool> EnabledSetTo;
};

class TVisualControl {
public:
    static constexpr std::int32_t MaxWindows = 200;
    static constexpr std::int32_t MaxSaves = 20;

    TVisualControl();
    ~TVisualControl();
    TVisualControl(const TVisualControl&) = delete;
    TVisualControl& operator=(const TVisualControl&) = delete;

    // Takes the window; false (warning, window freed) when 200 are open already.
    bool Add(std::unique_ptr<TWindow> window);
    // The base window is the first one added by CreateBaseWindow.
    void SetBaseWind(TWindow* window) { BaseWind = LastWind = window; }

    TWindow* GetActive() const;
    std::int32_t GetWindowCount() const { return FVCCntr - 1; }
    // 1-based; nullptr outside 1..count.
    TWindow* GetWindow(std::int32_t index) const;
    std::int32_t NextFree() const { return FVCCntr; }
    std::int32_t SavesCount() const { return FSavesCntr; }

    std::int32_t Saves(bool internal);
    void Redisplay(std::int32_t toCount, bool internal);
    void SetSCOFlg(std::int32_t count, bool internal);
    // The active window and its output position (absolute positions with ForceOn).
    TWindow* GetWindSpecs(TCellPos& position);
    // Frees the windows the program owns (the screens own the rest through the base window).
    void Destroy(bool noBaseWind);

    TWindow* BaseWind = nullptr;
    TWindow* LastWind = nullptr;
    bool WindExists = false;
    bool ForceOn = false;
    // The program's WINACT window and its saves flag.
    TWindow* Winact = nullptr;
    bool SavesFlag = false;

private:
    void freeAt(std::int32_t index);

    std::array<std::unique_ptr<TWindow>, MaxWindows + 1> FVCArray{};   // [0] unused
    std::int32_t FVCCntr = 1;
    std::array<std::int32_t, MaxSaves> FSavesArray{};
    std::int32_t FSavesCntr = 0;
};

// The program's window list (old-style programs).
TVisualControl& programWindows(TPrgData& prg);

}  // namespace qv::core
