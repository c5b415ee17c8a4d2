/*
 * Checks the bounds of the command and function tables, and that a ScopedDispatch keeps its
 * registrations to itself.
 */
#include "core/interpreter/dispatch.h"

#include <gtest/gtest.h>

namespace qv::core {
namespace {

void cmdA() {}
void fnA(lang::TFuncOps&) {}

TEST(Dispatch, RegistrationIsRangeCheckedAndUnregisteredSlotsAreEmpty) {
    Dispatch d;
    EXPECT_TRUE(d.registerCommand(0, cmdA));
    EXPECT_TRUE(d.registerCommand(254, cmdA));
    EXPECT_FALSE(d.registerCommand(255, cmdA));
    EXPECT_FALSE(d.registerCommand(65535, cmdA));
    EXPECT_EQ(d.command(254), &cmdA);
    // Number 208 is in range but has no handler, while 255 is out of range; a caller gets nullptr
    // for both and can't tell them apart.
    EXPECT_EQ(d.command(208), nullptr);
    EXPECT_EQ(d.command(255), nullptr);
    EXPECT_EQ(d.command(70000), nullptr);
    EXPECT_TRUE(d.registerFunction(325, fnA));
    EXPECT_TRUE(d.registerFunction(511, fnA));
    EXPECT_FALSE(d.registerFunction(512, fnA));
    EXPECT_EQ(d.function(266), nullptr);
    EXPECT_EQ(d.function(512), nullptr);
    d.clear();
    EXPECT_EQ(d.command(0), nullptr);
}

TEST(Dispatch, ScopedTablesPutTheProcessTablesBack) {
    {
        // The inner block ends the scope first, so the lookup after it reads the process tables.
        ScopedDispatch scope;
        registerCommand(200, cmdA);
        EXPECT_EQ(dispatch().command(200), &cmdA);
    }
    EXPECT_EQ(dispatch().command(200), nullptr);
}

}  // namespace
}  // namespace qv::core
