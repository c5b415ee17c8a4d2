/*
 * Checks the logic that edit controls share, without any window. A key press goes through keyDown,
 * which only returns a decision and a value for the control to act on; traps, hint text, flags and
 * the control's KeySteps settle which. Traps are set one by one or parsed from a text of name and
 * label pairs. The last test reaches the same fields by name through a property table.
 */
#include "controls/editcore/field_core.h"
#include "controls/editcore/property_table.h"

#include "core/traps/key_traps.h"
#include "language/vocabulary/vocabulary.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

using core::ssAlt;
using core::ssNone;
using core::ssShift;
namespace vk = core::vk;

// The first flag lets Return act as Tab and the third lets keys go to the grid; the cases below
// switch each off alone.
constexpr KeySteps kAll{true, true, true, true, true};

TEST(FieldCore, StartsWithTheSharedInitialSettings) {
    FieldCore c;
    // Program locations start at -1, whereas an emptied check expression resets its location to 0.
    EXPECT_EQ(c.DispPrgLoc, -1);
    EXPECT_EQ(c.PrePrgLoc, -1);
    EXPECT_EQ(c.PostPrgLoc, -1);
    EXPECT_TRUE(c.ReturnIsTab);
    EXPECT_TRUE(c.EntryUseDflt);
    EXPECT_EQ(c.EntryBGColor, 0xFFFFFF);
    EXPECT_FALSE(c.FTrapsActive);
    for (const auto& t : c.FTraps) EXPECT_EQ(t.Status, core::TTrapStatus::tsDefault);
}

TEST(FieldCore, KeyDecisions) {
    FieldCore c;
    // Trap numbers count from 1, so anything not above 0 is no trap and must not reach setTrap.
    const int f2 = lang::findTrap("F2");
    ASSERT_GT(f2, 0);
    c.setTrap(f2, 77);
    c.KeyTrapHint = "F2 looks up";
    c.FSGridPtr = 9;
    struct Case {
        std::int32_t key;
        std::uint8_t shift;
        KeySteps steps;
        KeyAction action;
        std::int32_t value;
    };
    const KeySteps noGrid{true, true, false, true, true};
    const KeySteps returnOnPress{false, true, true, true, true};
    // The value depends on the action: the label location for a trap (77 for F2), the key itself
    // for the grid, otherwise 0. F1 + 1 is F2, and F1 + 2 is F3, which has no trap and is left to
    // the platform.
    const Case cases[] = {
        {vk::Return, ssNone, kAll, KeyAction::Tab, 0},
        {vk::Return, ssNone, returnOnPress, KeyAction::Platform, 0},
        {vk::Down, ssNone, kAll, KeyAction::GridKey, vk::Down},
        {vk::Prior, ssNone, kAll, KeyAction::GridKey, vk::Prior},
        {vk::Down, ssShift, kAll, KeyAction::Platform, 0},       // shifted keys stay in the edit
        {vk::Left, ssNone, kAll, KeyAction::Platform, 0},        // never sent to the grid
        {vk::Down, ssNone, noGrid, KeyAction::Platform, 0},
        {vk::F1 + 1, ssNone, kAll, KeyAction::Trap, 77},
        {vk::F1, ssAlt, kAll, KeyAction::Hint, 0},
        {vk::F1 + 2, ssNone, kAll, KeyAction::Platform, 0},
    };
    for (const auto& k : cases) {
        KeyDecision d = c.keyDown(k.key, k.shift, k.steps);
        EXPECT_EQ(d.action, k.action) << k.key << "/" << int(k.shift);
        EXPECT_EQ(d.value, k.value) << k.key;
    }
    // A DoMarkEnter handler takes Return ahead of the Tab step, but only while ReturnIsTab is on;
    // the last check still has the handler set.
    c.DoMarkEnter = [](platform::WindowHandle) {};
    EXPECT_EQ(c.keyDown(vk::Return, ssNone, kAll).action, KeyAction::MarkEnter);
    c.ReturnIsTab = false;
    EXPECT_EQ(c.keyDown(vk::Return, ssNone, kAll).action, KeyAction::Platform);
}

TEST(FieldCore, HintNeedsTrapsAndText) {
    FieldCore c;
    c.KeyTrapHint = "hint";
    EXPECT_EQ(c.keyDown(vk::F1, ssAlt, kAll).action, KeyAction::Platform);   // no trap: the platform's
    // A trap on some other key is enough; Alt+F1 needs none of its own.
    c.setTrap(lang::findTrap("F5"), 3);
    EXPECT_EQ(c.keyDown(vk::F1, ssAlt, kAll).action, KeyAction::Hint);
    c.KeyTrapHint.clear();
    EXPECT_EQ(c.keyDown(vk::F1, ssAlt, kAll).action, KeyAction::Platform);
}

TEST(FieldCore, EscTrapSetsValidUserEscOnlyWithTheExitCheck) {
    FieldCore c;
    c.setTrap(lang::findTrap("ESC"), 12);
    EXPECT_EQ(c.keyDown(vk::Escape, ssNone, kAll).action, KeyAction::Trap);
    EXPECT_FALSE(c.ValidUserEsc);
    c.ValidCheckOnExit = true;
    c.keyDown(vk::Escape, ssNone, kAll);
    EXPECT_TRUE(c.ValidUserEsc);
    FieldCore box;   // a check box has no exit check rule
    box.ValidCheckOnExit = true;
    box.setTrap(lang::findTrap("ESC"), 12);
    // Same trap and flag as above, but with other steps: the trap still applies while ValidUserEsc
    // stays unset.
    box.keyDown(vk::Escape, ssNone, KeySteps{true, false, false, true, false});
    EXPECT_FALSE(box.ValidUserEsc);
}

TEST(FieldCore, KeyTrapsTextIsParsedInPairsWithWarnings) {
    FieldCore c;
    std::vector<std::string> warnings;
    // ResetTraps stores the text and calls this handler, which does the parsing, so without it no
    // label would be looked up.
    c.OnTrapChange = [&] {
        c.parseKeyTraps("EDIT1", [](std::string_view label) { return label == "LOOKUP" ? 40 : label == "DONE" ? 50 : -1; },
                        [&](const std::string& w) { warnings.push_back(w); });
    };
    c.setTrap(lang::findTrap("F9"), 5);
    // Names and labels are put in capitals before the lookup, so "lookup" finds LOOKUP. A pair
    // with an unknown name or label is dropped whole, which keeps the pairs after it in step: esc
    // still gets 50.
    c.ResetTraps("f2|lookup|NOSUCHKEY|DONE|F3|missing|esc|done");
    EXPECT_EQ(c.KeyTraps(), "f2|lookup|NOSUCHKEY|DONE|F3|missing|esc|done");
    EXPECT_TRUE(c.FTrapsActive);
    // The array counts from 0 and trap numbers from 1, hence the subtraction. The braces make a
    // plain copy, as EXPECT_EQ binds its arguments by reference.
    EXPECT_EQ(std::int32_t{c.FTraps[lang::findTrap("F2") - 1].LblLoc}, 40);
    EXPECT_EQ(std::int32_t{c.FTraps[lang::findTrap("ESC") - 1].LblLoc}, 50);
    EXPECT_EQ(c.FTraps[lang::findTrap("F9") - 1].Status, core::TTrapStatus::tsDefault);   // cleared first
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "The trap name: NOSUCHKEY in the object: EDIT1is not available.  The trap will be ignored.");
    EXPECT_EQ(warnings[1], "The trap label: MISSING in the object: EDIT1is not available.  The trap will be ignored.");
    c.ResetTraps("");
    EXPECT_FALSE(c.FTrapsActive);
}

TEST(FieldCore, EmptyValidExprClearsTheCompiledCheck) {
    FieldCore c;
    c.SetValidExpr("QTY > 0");
    // Filled in by hand as if the expression had been compiled, so that the reset has something to
    // clear.
    c.ValidExprTyp = 'X';
    c.ValidExprLoc = 120;
    c.SetValidExpr("");
    EXPECT_EQ(c.ValidExprTyp, 0);
    EXPECT_EQ(c.ValidExprLoc, 0);
}

struct Holder : PropertyHolder {
    FieldCore core;
    const PropertyTable& propertyTable() const override {
        // Built once and shared by all Holders, so the rows reach a field through the holder
        // passed in and store no object's address. The cast in the accessor is valid only for a
        // Holder.
        static const PropertyTable t = [] {
            PropertyTable t;
            addFieldRows(t, [](PropertyHolder& h) -> FieldCore& { return static_cast<Holder&>(h).core; }, {});
            return t;
        }();
        return t;
    }
};

TEST(PropertyTable, NamesCompareWithoutCaseAndTextsConvert) {
    Holder h;
    // Text is converted to a number with its leading spaces skipped.
    EXPECT_TRUE(h.setProp("prepRGLOC", PropValue::ofString("  42")));
    EXPECT_EQ(h.core.PrePrgLoc, 42);
    EXPECT_EQ(h.prop("PREPRGLOC")->integer, 42);
    EXPECT_TRUE(h.setProp("ReturnIsTab", PropValue::ofBool(false)));
    EXPECT_FALSE(h.core.ReturnIsTab);
    EXPECT_TRUE(h.setProp("EntryFont.Height", PropValue::ofInt(-16)));
    // A negative height is in pixels: 16 * 72 / 96 = 12 points at 96 dots an inch.
    EXPECT_EQ(h.core.EntryFont.size, 12);
    EXPECT_TRUE(h.setProp("ValidExprTyp", PropValue::ofString("X")));
    EXPECT_EQ(h.core.ValidExprTyp, 'X');
    // An unknown name is reported by the return value, with false when setting and an empty result
    // when reading.
    EXPECT_FALSE(h.setProp("NoSuchSetting", PropValue::ofInt(1)));
    EXPECT_FALSE(h.prop("NoSuchSetting"));
    const PropInfo* style = h.propertyTable().find("entryfont.style");
    ASSERT_TRUE(style);
    EXPECT_EQ(PropertyTable::identifierValue(*style, "FSITALIC"), 1);
}

}  // namespace
}  // namespace qv::ui
