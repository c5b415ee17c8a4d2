#include "screens/programstart/start_up_wiring.h"

#include "core/interpreter/dispatch.h"
#include "core/program/operand_services.h"
#include "core/startup/startup_pieces.h"
#include "language/functions/frame/function_table.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

TEST(StartUpWiring, EveryFamilyLandsInTheTables) {
    core::ScopedDispatch tables;
    core::dispatch().clear();
    fillDispatchTables();
    struct Case {
        std::uint32_t number;
        const char* what;
    } commands[] = {
        {0, "NOP"},     {15, "="},      {22, "GOTO"},  {32, "RET"},   {48, "CHAIN"},  {55, "TRAP"},
        {59, "IF"},     {73, "FUNC"},   {74, "CMD"},   {75, "user command"},     {87, "QUIT"},
        {42, "MID"},    {139, "TRIM"},  {154, "TRACE"}, {234, "QUIT_ALL"}, {113, "PARAM"},
        {64, "OPENV"},  {26, "FINDV"},  {49, "SAVE"},  {8, "CLOSE"},
    };
    for (const auto& c : commands) EXPECT_NE(core::dispatch().command(c.number), nullptr) << c.what;
    // The function frame puts a handler (or its stand-in) under every function number.
    EXPECT_NE(core::dispatch().function(lang::kNopFunctionNumber), nullptr);
    EXPECT_NE(core::dispatch().function(lang::kRetvalFunctionNumber), nullptr);
    EXPECT_TRUE(lang::isFunctionStandIn(core::dispatch(), 2) || core::dispatch().function(2) != nullptr);
}

TEST(StartUpWiring, PiecesAreFilled) {
    core::StartUpPieces pieces;
    fillStartUpPieces(pieces);
    EXPECT_TRUE(pieces.fillDispatchTables);
    EXPECT_TRUE(pieces.createDatabase);
    EXPECT_TRUE(pieces.openDictionary);
    EXPECT_TRUE(pieces.closeDictionary);
    EXPECT_TRUE(pieces.openMemoFile);
    EXPECT_TRUE(pieces.prepareCompiler);
}

// The seams whose defaults fail loudly are all replaced once the tables are filled.
TEST(StartUpWiring, NoSeamIsLeftAtItsLoudDefault) {
    core::ScopedDispatch tables;
    core::setValueReader(nullptr);
    core::setExpressionEvaluator(nullptr);
    ASSERT_FALSE(core::valueReaderInstalled());
    fillDispatchTables();
    EXPECT_TRUE(core::valueReaderInstalled());
    EXPECT_TRUE(core::expressionEvaluatorInstalled());
}

}  // namespace
}  // namespace qv::ui
