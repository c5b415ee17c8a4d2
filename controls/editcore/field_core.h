#pragma once
// What every field control shares, held by each control: the program locations of its
// events, validity settings, default value, key traps and hint, entry colour and font, and the
// decision what a key does. The control never runs program code: it posts messages to its form.

#include "controls/editcore/control_types.h"
#include "controls/editcore/property_table.h"
#include "core/traps/trap_types.h"
#include "platform/host.h"

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv::ui {

// Window messages the controls post.
namespace msg {
inline constexpr std::uint32_t Enter = 2026;
inline constexpr std::uint32_t Trap = 2027;
inline constexpr std::uint32_t MouseMove = 2104;
inline constexpr std::uint32_t LeftDown = 2105;
inline constexpr std::uint32_t RightDown = 2106;
inline constexpr std::uint32_t LeftUp = 2107;
inline constexpr std::uint32_t RightUp = 2108;
inline constexpr std::uint32_t GridKey = 4034;
}  // namespace msg

// Which of the shared key steps a class takes on key down.
struct KeySteps {
    bool returnOnKeyDown = true;    // Return with ReturnIsTab handled here (else on key press)
    bool markEnter = true;          // has DoMarkEnter
    bool gridKeys = true;           // posts the six navigation keys to its grid
    bool traps = true;              // has a trap table
    bool escRule = true;            // an Esc trap sets ValidUserEsc
};

enum class KeyAction : std::uint8_t {
    Platform,        // let the platform control have the key
    MarkEnter,       // call DoMarkEnter with the grid; swallow
    Tab,             // post a Tab key-down to the control itself; swallow
    GridKey,         // post 4034 with the key to the grid; swallow
    Trap,            // post 2027 with the label location to the form; swallow
    Hint,            // show KeyTrapHint in a box; swallow
};
struct KeyDecision {
    KeyAction action = KeyAction::Platform;
    std::int32_t value = 0;     // the key for GridKey, the label location for Trap
};

class FieldCore {
public:
    FieldCore();

    // Published settings.
    std::string FieldName;
    std::int32_t DispPrgLoc = -1, ClickPrgLoc = -1, ChangePrgLoc = -1, PrePrgLoc = -1, PostPrgLoc = -1,
                 ValidPrgLoc = -1;
    std::string ValidMsg;
    bool ValidCheckOnExit = false;
    bool ValidUserEsc = false;
    std::int32_t ValidExprLoc = 0;
    char ValidExprTyp = 0;
    std::string DfltValue;
    std::int32_t Group = 0;
    bool NoClickOn = false, NoClickOff = false;
    bool ReturnIsTab = true;
    std::string KeyTrapHint;
    std::string HelpStatusBar;          // the name of the status bar component
    std::string HelpStatusBarMsg;
    std::string FocusOnObject;
    bool PreRetFalse = false;
    FontDesc EntryFont;
    TColor EntryBGColor = clr::White;
    bool EntryUseDflt = true;

    const std::string& ValidExpr() const { return validExpr_; }
    // An empty text clears the compiled check too.
    void SetValidExpr(std::string text);
    const std::string& KeyTraps() const { return keyTraps_; }
    // Stores the text and tells OnTrapChange, which parses it (the loader's parser).
    void ResetTraps(std::string text);

    // Run-time state.
    core::TrapTable FTraps{};
    bool FTrapsActive = false;
    std::function<void()> OnTrapChange;
    std::function<void(platform::WindowHandle grid)> DoMarkEnter;
    platform::WindowHandle FSGridPtr = 0;    // the grid this control is the fast-search editor of
    void* DataPtr = nullptr;
    std::any FWinScrnFld;                    // the binding record; the form loader's

    // Trap n (1..128) to run the label at loc; clears nothing else.
    void setTrap(std::int32_t n, std::int32_t loc);
    void clearTraps();

    // The parser the loader installs as OnTrapChange: "TRAPNAME|LABEL|TRAPNAME|LABEL...",
    // names in any case. labelLocation gives a label's code position (-1 when missing);
    // warn shows a warning text. controlName is used in the warnings.
    void parseKeyTraps(std::string_view controlName, const std::function<std::int32_t(std::string_view)>& labelLocation,
                       const std::function<void(const std::string&)>& warn);

    // Key down: what the shared steps do with a virtual key and shift set.
    KeyDecision keyDown(std::int32_t virtualKey, std::uint8_t shift, const KeySteps& steps);

private:
    std::string validExpr_;
    std::string keyTraps_;
};

// The field-control rows every class shares (those it lacks are left out by flags).
struct CommonRows {
    bool valid = true;     // ValidCheckOnExit, ValidUserEsc, ValidExpr, ValidExprLoc, ValidExprTyp
    bool traps = true;     // KeyTraps, KeyTrapHint
    bool group = true;     // Group, NoClickOn, NoClickOff
};
// Adds the shared rows to a table; core(h) reaches the holder's FieldCore.
void addFieldRows(PropertyTable& table, const std::function<FieldCore&(PropertyHolder&)>& core, CommonRows rows);

// Texts of the field controls.
inline constexpr std::string_view kTrapHintCaption = "Current Key Trap Hints";
std::string unknownTrapText(std::string_view trap, std::string_view control);
std::string unknownTrapLabelText(std::string_view label, std::string_view control);

}  // namespace qv::ui
