/*
 * Feeds ChkKeys a table of key inputs and compares all four result fields, then checks the switch
 * that installs it. SetChkKeys returns the state it found, and handing that value back restores
 * it, so uses can nest.
 */
#include "core/chaining/chain_commands.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

TEST(KeyHook, KeysDuringEnterAndArrowCodes) {
    // With the first flag set, 9 and 13 end the entry, while 38 and 40 do so only if the second is
    // set too. With the first clear and the third set, 38 becomes 990 but stays unhandled.
    const struct {
        KeyHookInput in;
        bool handled;
        int key;
        bool enterExit, upArrow;
    } cases[] = {
        {{9, true, false, false}, true, 9, true, false},
        {{13, true, false, true}, true, 13, true, false},
        {{38, true, true, false}, true, 38, true, true},
        {{40, true, true, false}, true, 40, true, false},
        {{38, true, false, true}, false, 38, false, false},   // no arrow codes during ENTER
        {{65, true, false, false}, false, 65, false, false},
        {{37, false, false, true}, false, 992, false, false},
        {{38, false, false, true}, false, 990, false, false},
        {{39, false, false, true}, false, 993, false, false},
        {{40, false, false, true}, false, 991, false, false},
        {{45, false, false, true}, false, 994, false, false},
        {{46, false, false, true}, false, 995, false, false},
        {{37, false, false, false}, false, 37, false, false},
        {{13, false, false, true}, false, 13, false, false},
    };
    for (const auto& c : cases) {
        const KeyHookResult r = ChkKeys(c.in);
        EXPECT_EQ(r.handled, c.handled) << c.in.key;
        EXPECT_EQ(r.key, c.key) << c.in.key;
        EXPECT_EQ(r.enterExit, c.enterExit) << c.in.key;
        EXPECT_EQ(r.doCheckUpArrow, c.upArrow) << c.in.key;
    }
}

TEST(KeyHook, SwitchedOnAndBackAsItWas) {
    // The hook outlives a single call, so the test needs a clean start and removes it at the end.
    ASSERT_EQ(installedKeyHook(), nullptr);
    const bool outer = SetChkKeys(true);
    EXPECT_FALSE(outer);
    EXPECT_EQ(installedKeyHook(), &ChkKeys);
    // A nested old-style program finds it on and leaves it on.
    const bool nested = SetChkKeys(true);
    EXPECT_TRUE(nested);
    SetChkKeys(nested);
    EXPECT_EQ(installedKeyHook(), &ChkKeys);
    SetChkKeys(outer);
    EXPECT_EQ(installedKeyHook(), nullptr);
}

}  // namespace
}  // namespace qv::core
