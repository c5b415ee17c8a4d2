#include "screens/programstart/start_up_wiring.h"

#include "core/interpreter/dispatch.h"
#include "core/program/operand_services.h"
#include "core/startup/startup_pieces.h"
#include "language/functions/frame/function_table.h"

#include <gtest/gtest.h>

#include <vector>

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

// The numbers of the string, sound code and wildcard, date and time, numeric, file, field,
// record, program-state, environment, path, library, compile, system and process functions.
TEST(StartUpWiring, EveryBuiltInFunctionOfTheLanguageGroupsHasItsHandler) {
    core::ScopedDispatch tables;
    core::dispatch().clear();
    fillDispatchTables();
    const std::vector<std::uint32_t> numbers = {
        // strings
        12, 13, 14, 15, 16, 17, 18, 19, 28, 29, 37, 38, 39, 44, 72, 78, 96, 102, 103, 123, 131, 135, 136, 137,
        141, 142, 143, 145, 159, 160, 165, 175, 285, 286,
        // dates and times
        2, 10, 23, 24, 25, 26, 27, 32, 33, 34, 35, 82, 83, 84, 85, 89, 90, 117, 118, 124, 150, 316,
        // numbers
        7, 36, 40, 41, 42, 43, 45, 56, 57, 58, 59, 74, 75, 86, 97, 104, 105, 106, 107, 108, 109, 110, 111, 112,
        113, 114, 122, 127, 128, 283,
        // files, records and directories
        8, 47, 48, 49, 51, 54, 61, 63, 64, 71, 73, 76, 81, 93, 98, 99, 100, 101, 125, 140, 149, 164, 174, 176, 323,
        // fields, arrays and pointers
        21, 22, 30, 31, 66, 91, 92, 95, 119, 120, 129, 130, 139, 144, 168,
        // records, keys and memo files
        247, 260, 261, 264, 267, 268,
        // program state
        1, 60, 62, 65, 77, 79, 87, 88, 134, 138, 148, 151, 152, 153, 154, 155, 156, 161, 162, 163, 166, 167, 284,
        // environment
        181, 182, 183, 185, 186, 187, 188, 189, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 203, 221, 270, 271, 272, 273,
        // paths, digests, network
        225, 228, 230, 281, 291, 292, 294, 322,
        // libraries and run-time compile
        254, 255, 256, 257, 258,
        // system, integration, windows and processes
        11, 67, 115, 116, 121, 126, 146, 287, 324, 325, 236, 238, 239, 240, 282, 295, 297, 300, 304, 305, 306,
        307, 308, 309, 310, 314, 315, 317, 318, 319, 320, 321, 289, 290,
        // screen, keyboard, mouse, list and print state
        3, 4, 5, 6, 9, 20, 46, 50, 52, 53, 55, 68, 69, 70, 80, 94, 132, 133, 147, 157, 158, 169, 170, 171, 172, 177, 178, 179};
    for (const std::uint32_t n : numbers) {
        EXPECT_NE(core::dispatch().function(n), nullptr) << n;
        EXPECT_FALSE(lang::isFunctionStandIn(core::dispatch(), n)) << n;
    }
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
