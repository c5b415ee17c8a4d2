/*
 * Holds the settings and key rules that entry controls share, with no widget involved. Key traps
 * pass through two stages: their text is stored first, and parseKeyTraps then turns it into a
 * table of program locations for keyDown to look in. keyDown only decides on an action and leaves
 * carrying it out to the caller. addFieldRows makes the same fields readable and settable by name
 * through a property table.
 */
#include "controls/editcore/field_core.h"

#include "core/traps/key_traps.h"
#include "language/vocabulary/vocabulary.h"

#include <cmath>

namespace qv::ui {
namespace {

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

bool isGridKey(std::int32_t vk) {
    using namespace core::vk;
    return vk == Prior || vk == Next || vk == End || vk == Home || vk == Up || vk == Down;
}

}  // namespace

FieldCore::FieldCore() = default;

void FieldCore::SetValidExpr(std::string text) {
    validExpr_ = std::move(text);
    // The type and location belong to the expression, so they must not outlast it.
    if (validExpr_.empty()) {
        ValidExprTyp = 0;
        ValidExprLoc = 0;
    }
}

void FieldCore::ResetTraps(std::string text) {
    // Only the text changes here; the trap table stays as it was until parseKeyTraps runs. The
    // callback comes after the store so that it can read the new text.
    keyTraps_ = std::move(text);
    if (OnTrapChange) OnTrapChange();
}

void FieldCore::setTrap(std::int32_t n, std::int32_t loc) {
    // Trap numbers start at 1 and places in the table at 0; a number outside the table is ignored.
    if (n < 1 || n > core::kTrapCount) return;
    FTraps[static_cast<std::size_t>(n - 1)] = core::TTrap{loc, core::TTrapStatus::tsGosub};
    FTrapsActive = true;
}

void FieldCore::clearTraps() {
    FTraps = {};
    FTrapsActive = false;
}

void FieldCore::parseKeyTraps(std::string_view controlName,
                              const std::function<std::int32_t(std::string_view)>& labelLocation,
                              const std::function<void(const std::string&)>& warn) {
    // Starts from nothing, so a trap taken out of the text does not stay active, and keyDown skips
    // the table when no pair proves valid.
    clearTraps();
    std::vector<std::string> names;
    std::string piece;
    for (char c : keyTraps_) {
        if (c == '|') {
            names.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) names.push_back(piece);
    // Names and labels come in pairs: "A|B|C" gives A with B, and the leftover C is dropped
    // without a warning.
    for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
        std::string trap = upperAscii(names[i]);
        std::string label = upperAscii(names[i + 1]);
        // An unknown name or label costs only its own pair; the pairs after it still go in.
        int n = lang::findTrap(trap);
        if (n < 1 || n > core::kTrapCount) {
            if (warn) warn(unknownTrapText(trap, controlName));
            continue;
        }
        // Without a lookup function each label counts as unknown. Location 0 is a valid one.
        std::int32_t loc = labelLocation ? labelLocation(label) : -1;
        if (loc < 0) {
            if (warn) warn(unknownTrapLabelText(label, controlName));
            continue;
        }
        setTrap(n, loc);
    }
}

KeyDecision FieldCore::keyDown(std::int32_t key, std::uint8_t shift, const KeySteps& steps) {
    using namespace core::vk;
    // The order of the tests settles which rule wins: Return as Tab comes before a trap on Return,
    // and grid movement before a trap on the same key.
    if (key == Return && ReturnIsTab && steps.returnOnKeyDown) {
        if (steps.markEnter && DoMarkEnter) return {KeyAction::MarkEnter, 0};
        return {KeyAction::Tab, 0};
    }
    // With a shift state other than ssNone the key passes on, so a trap can still take it.
    if (steps.gridKeys && FSGridPtr != 0 && shift == core::ssNone && isGridKey(key)) return {KeyAction::GridKey, key};
    if (steps.traps && FTrapsActive) {
        std::int32_t n = core::GetTrapNum(key, shift);
        if (n >= 1 && n <= core::kTrapCount) {
            const auto& t = FTraps[static_cast<std::size_t>(n - 1)];
            if (t.Status == core::TTrapStatus::tsGosub) {
                // This flag is the one field that keyDown changes; the trap is returned all the
                // same.
                if (steps.escRule && key == Escape && shift == core::ssNone && ValidCheckOnExit) ValidUserEsc = true;
                return {KeyAction::Trap, t.LblLoc};
            }
        }
        // Reached only while traps are active, and a trap set on this key would have returned
        // already.
        if (key == F1 && shift == core::ssAlt && !KeyTrapHint.empty()) return {KeyAction::Hint, 0};
    }
    return {};
}

std::string unknownTrapText(std::string_view trap, std::string_view control) {
    return "The trap name: " + std::string(trap) + " in the object: " + std::string(control) +
           "is not available.  The trap will be ignored.";
}
std::string unknownTrapLabelText(std::string_view label, std::string_view control) {
    return "The trap label: " + std::string(label) + " in the object: " + std::string(control) +
           "is not available.  The trap will be ignored.";
}

void addFieldRows(PropertyTable& table, const std::function<FieldCore&(PropertyHolder&)>& coreOf, CommonRows rows) {
    // Getters get a const holder but coreOf takes a mutable one, so the const is cast away for
    // them, and they only read. coreOf is copied because the rows go on using it after this call.
    auto c = [coreOf](const PropertyHolder& h) -> FieldCore& { return coreOf(const_cast<PropertyHolder&>(h)); };
    TableBuilder<PropertyHolder> b(table);
    b.text("FieldName", [c](auto& h) { return c(h).FieldName; }, [c](auto& h, const std::string& v) { c(h).FieldName = v; });
    // Adds an integer row for the field that m points to. The row's own functions copy c and m,
    // while b is taken by reference, so loc itself must not outlive this call.
    auto loc = [&](const char* name, std::int32_t FieldCore::*m) {
        b.integer(name, [c, m](auto& h) { return c(h).*m; },
                  [c, m](auto& h, std::int64_t v) { c(h).*m = static_cast<std::int32_t>(v); });
    };
    loc("DispPrgLoc", &FieldCore::DispPrgLoc);
    loc("ClickPrgLoc", &FieldCore::ClickPrgLoc);
    loc("ChangePrgLoc", &FieldCore::ChangePrgLoc);
    loc("PrePrgLoc", &FieldCore::PrePrgLoc);
    loc("PostPrgLoc", &FieldCore::PostPrgLoc);
    loc("ValidPrgLoc", &FieldCore::ValidPrgLoc);
    b.text("ValidMsg", [c](auto& h) { return c(h).ValidMsg; }, [c](auto& h, const std::string& v) { c(h).ValidMsg = v; });
    if (rows.valid) {
        b.boolean("ValidCheckOnExit", [c](auto& h) { return c(h).ValidCheckOnExit; }, [c](auto& h, bool v) { c(h).ValidCheckOnExit = v; });
        b.boolean("ValidUserEsc", [c](auto& h) { return c(h).ValidUserEsc; }, [c](auto& h, bool v) { c(h).ValidUserEsc = v; });
        // Goes through the setter so that an empty text also clears the type and location.
        b.text("ValidExpr", [c](auto& h) { return c(h).ValidExpr(); }, [c](auto& h, const std::string& v) { c(h).SetValidExpr(v); });
        loc("ValidExprLoc", &FieldCore::ValidExprLoc);
        b.character("ValidExprTyp", [c](auto& h) { return c(h).ValidExprTyp; }, [c](auto& h, char v) { c(h).ValidExprTyp = v; });
    }
    b.text("DfltValue", [c](auto& h) { return c(h).DfltValue; }, [c](auto& h, const std::string& v) { c(h).DfltValue = v; });
    if (rows.group) {
        loc("Group", &FieldCore::Group);
        b.boolean("NoClickOn", [c](auto& h) { return c(h).NoClickOn; }, [c](auto& h, bool v) { c(h).NoClickOn = v; });
        b.boolean("NoClickOff", [c](auto& h) { return c(h).NoClickOff; }, [c](auto& h, bool v) { c(h).NoClickOff = v; });
    }
    b.boolean("ReturnIsTab", [c](auto& h) { return c(h).ReturnIsTab; }, [c](auto& h, bool v) { c(h).ReturnIsTab = v; });
    if (rows.traps) {
        b.text("KeyTraps", [c](auto& h) { return c(h).KeyTraps(); }, [c](auto& h, const std::string& v) { c(h).ResetTraps(v); });
        b.text("KeyTrapHint", [c](auto& h) { return c(h).KeyTrapHint; }, [c](auto& h, const std::string& v) { c(h).KeyTrapHint = v; });
    }
    b.text("HelpStatusBar", [c](auto& h) { return c(h).HelpStatusBar; }, [c](auto& h, const std::string& v) { c(h).HelpStatusBar = v; });
    b.text("HelpStatusBarMsg", [c](auto& h) { return c(h).HelpStatusBarMsg; }, [c](auto& h, const std::string& v) { c(h).HelpStatusBarMsg = v; });
    b.text("FocusOnObject", [c](auto& h) { return c(h).FocusOnObject; }, [c](auto& h, const std::string& v) { c(h).FocusOnObject = v; });
    b.boolean("PreRetFalse", [c](auto& h) { return c(h).PreRetFalse; }, [c](auto& h, bool v) { c(h).PreRetFalse = v; });
    // A system colour that arrives as the positive number 0x80000005 becomes the negative TColor
    // with the same 32 bits.
    b.color("EntryBGColor", [c](auto& h) { return c(h).EntryBGColor; }, [c](auto& h, std::int64_t v) { c(h).EntryBGColor = static_cast<TColor>(v); });
    b.boolean("EntryUseDflt", [c](auto& h) { return c(h).EntryUseDflt; }, [c](auto& h, bool v) { c(h).EntryUseDflt = v; });
    b.text("EntryFont.Name", [c](auto& h) { return c(h).EntryFont.name; }, [c](auto& h, const std::string& v) { c(h).EntryFont.name = v; });
    // This row and EntryFont.Height set the same field, so the one set last wins. Size 8 reads as
    // height -11 (10.67 rounded), and -11 gives back size 8 (8.25 rounded).
    b.integer("EntryFont.Size", [c](auto& h) { return c(h).EntryFont.size; }, [c](auto& h, std::int64_t v) { c(h).EntryFont.size = static_cast<int>(v); });
    // Stored forms give the height in pixels at 96 per inch, negative for the character height.
    b.integer("EntryFont.Height", [c](auto& h) { return -static_cast<std::int64_t>(std::lround(c(h).EntryFont.size * 96.0 / 72.0)); },
              [c](auto& h, std::int64_t v) { c(h).EntryFont.size = static_cast<int>(std::lround(std::abs(static_cast<double>(v)) * 72.0 / 96.0)); });
    // The names stand in the order of FontDesc's style bits 1, 2, 4 and 8.
    b.bitset("EntryFont.Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, [c](auto& h) { return c(h).EntryFont.style; },
             [c](auto& h, std::int64_t v) { c(h).EntryFont.style = static_cast<int>(v); });
    b.color("EntryFont.Color", [c](auto& h) { return c(h).EntryFont.color; }, [c](auto& h, std::int64_t v) { c(h).EntryFont.color = static_cast<TColor>(v); });
}

}  // namespace qv::ui
