/*
 * Checks that GetTrapNum turns a key code and its shift set into the right trap number. One test
 * walks the language's own key list and compares each key with a table of trap names, resolved to
 * numbers through the vocabulary. The other passes raw codes with literal trap numbers, covering
 * shift combinations and keys that have no trap. Zero means no trap throughout.
 */
#include "core/shared/function_keys.h"
#include "core/traps/key_traps.h"
#include "language/vocabulary/vocabulary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qv::core {
namespace {

// Every named key of the language and the trap it reaches (by trap name; "" = none).
// TAB and BCKTAB are the Tab key (9): the TAB traps come from key code 5 instead.
const std::map<std::string, std::string> ExpectedTrapOfKey = {
    {"F1", "F1"}, {"F2", "F2"}, {"F3", "F3"}, {"F4", "F4"}, {"F5", "F5"}, {"F6", "F6"}, {"F7", "F7"},
    {"F8", "F8"}, {"F9", "F9"}, {"F10", "F10"},
    {"SF1", "SF1"}, {"SF2", "SF2"}, {"SF3", "SF3"}, {"SF4", "SF4"}, {"SF5", "SF5"}, {"SF6", "SF6"},
    {"SF7", "SF7"}, {"SF8", "SF8"}, {"SF9", "SF9"}, {"SF10", "SF10"},
    {"^F1", "CTL_F1"}, {"^F2", "CTL_F2"}, {"^F3", "CTL_F3"}, {"^F4", "CTL_F4"}, {"^F5", "CTL_F5"},
    {"^F6", "CTL_F6"}, {"^F7", "CTL_F7"}, {"^F8", "CTL_F8"}, {"^F9", "CTL_F9"}, {"^F10", "CTL_F10"},
    {"@F1", "ALT_F1"}, {"@F2", "ALT_F2"}, {"@F3", "ALT_F3"}, {"@F4", "ALT_F4"}, {"@F5", "ALT_F5"},
    {"@F6", "ALT_F6"}, {"@F7", "ALT_F7"}, {"@F8", "ALT_F8"}, {"@F9", "ALT_F9"}, {"@F10", "ALT_F10"},
    {"ESC", "ESC"}, {"UP", "UPAR"}, {"DOWN", "DNAR"}, {"LTA", "LT_A"}, {"RTA", "RT_A"}, {"HOME", "HOME"},
    {"END", "END"}, {"PGUP", "PG_UP"}, {"^PGUP", "CTL_PG_UP"}, {"PGDN", "PG_DN"}, {"^PGDN", "CTL_PG_DN"},
    {"INSERT", "INSRT"}, {"DELETE", "DEL_KEY"}, {"WDLT", "WD_LT"}, {"WDRT", "WD_RT"}, {"TAB", ""}, {"BCKTAB", ""},
};

// Looks in the table first, then builds the letter keys' names by rule: "^A" gives "CTL_A" and
// "@Q" gives "ALT_Q".
std::string expectedFor(const FKey& k) {
    const std::string name(k.Name);
    if (auto it = ExpectedTrapOfKey.find(name); it != ExpectedTrapOfKey.end()) return it->second;
    // ^A..^Z and @A..@Z
    if (name.size() == 2 && name[0] == '^') return std::string("CTL_") + name[1];
    if (name.size() == 2 && name[0] == '@') return std::string("ALT_") + name[1];
    // Reports without leaving, since the ASSERT macros cannot be used in a function that returns a
    // value. A key newly added to the list ends up here until it gets an expectation.
    ADD_FAILURE() << "no expectation for key " << name;
    return "";
}

TEST(GetTrapNum, EveryNamedKeyReachesItsTrap) {
    for (const FKey& k : FKeys) {
        SCOPED_TRACE(std::string(k.Name));
        const std::string trap = expectedFor(k);
        // A misspelt trap name also looks up as 0, so the assertion below keeps it from passing as
        // a key meant to have no trap.
        const int want = trap.empty() ? 0 : lang::findTrap(trap);
        ASSERT_TRUE(trap.empty() || want != 0) << "trap " << trap << " missing from the vocabulary";
        EXPECT_EQ(GetTrapNum(k.Key, k.SS), want);
    }
}

TEST(GetTrapNum, ShiftSetIsComparedAsAWhole) {
    struct Case {
        std::int32_t key;
        std::uint8_t ss;
        std::int32_t trap;
    };
    // With one modifier the key must have a trap for exactly that modifier, so Shift with Return
    // gives 0. Two modifiers together fall back to the plain key: Ctrl+Shift+F1 gives 1 like F1
    // alone, and Ctrl+Shift+A gives 0 because a plain letter has no trap.
    const Case cases[] = {
        {vk::F1, ssCtrl | ssShift, 1},        // a combination counts as no shift
        {vk::F10, ssAlt | ssCtrl, 10},
        {'A', ssCtrl | ssShift, 0},           // letters only trap with one modifier
        {'A', ssNone, 0},
        {'Q', ssAlt, 61},
        {'Z', ssCtrl, 60},
        {vk::TabTrapKey, ssNone, 28},
        {vk::TabTrapKey, ssShift, 29},
        {vk::TabTrapKey, ssShift | ssCtrl, 28},
        {vk::Return, ssNone, 128},
        {vk::Return, ssCtrl | ssAlt, 128},
        {vk::Return, ssShift, 0},             // one modifier with a key its row does not name
        {vk::Up, ssCtrl, 0},
        {vk::Escape, ssAlt, 0},
        {vk::F12, ssNone, 16},
        {vk::F12, ssShift | ssAlt, 16},
        {vk::F11, ssNone, 0},
        {vk::Tab, ssNone, 0},
        {0, ssNone, 0},
        {-1, ssNone, 0},
    };
    for (const Case& c : cases) {
        // The cast prints the shift set as a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " shift " << int(c.ss));
        EXPECT_EQ(GetTrapNum(c.key, c.ss), c.trap);
    }
}

}  // namespace
}  // namespace qv::core
