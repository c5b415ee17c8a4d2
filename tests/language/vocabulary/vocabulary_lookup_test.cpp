/*
 * Pins the built-in vocabulary: the sizes of its lists, the numbers its words stand for and
 * selected rows that the compiler relies on. The lookups turn a word into a number or a table
 * entry, and an unknown word gives 0 or a null pointer. The last test compares the position
 * constants in specline with the rows of the table, so that the two cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include "language/vocabulary/specline.h"
#include "language/vocabulary/vocabulary.h"

namespace qv::lang {
namespace {

// Returns the first matching entry, which points into cmd and so lives as long as cmd does, or
// null. CheckOption gives 0 for an unknown word, the same number as "main", so pass words that the
// vocabulary has.
const TCStruct* option(const TCmdStruct& cmd, std::string_view word) {
    int n = word == "main" ? 0 : CheckOption(word);
    for (const auto& e : cmd.Options)
        if (e.O == n) return &e;
    return nullptr;
}

TEST(Vocabulary, ListsHaveTheirFixedSizes) {
    EXPECT_EQ(CmdList().size(), 249u);
    EXPECT_EQ(optionWord(317), "WAITFOROS");
    // 317 is the last option number; one past it gives an empty text and is not an error.
    EXPECT_TRUE(optionWord(318).empty());
    EXPECT_EQ(trapName(128), "ENTER_KEY");
    EXPECT_EQ(functionName(325), "EXPORTGRID");
}

TEST(Vocabulary, CommandSearchIsExactAndSharesNumbers) {
    ASSERT_NE(findCommandEntry("?"), nullptr);
    EXPECT_EQ(findCommandEntry("?")->Num, 1);
    // Several keywords may carry one number, so a number does not lead back to a single keyword.
    EXPECT_EQ(findCommandEntry("PMSG")->Num, 1);
    EXPECT_EQ(findCommandEntry("ELSE")->Num, special::AbsJmp.Num);
    EXPECT_EQ(findCommandEntry("open"), nullptr);  // keywords are upper case
    EXPECT_EQ(findCommandEntry("OPE"), nullptr);
    // Compares addresses: the search returns the entry in the list itself, not a copy.
    EXPECT_EQ(&CmdList()[0], findCommandEntry("*"));
    EXPECT_FALSE(findCommandEntry("NOP")->hasMainOperand());
    EXPECT_TRUE(findCommandEntry("OPEN")->hasMainOperand());
    EXPECT_FALSE(findCommandEntry("CLRLNE")->hasMainOperand());  // first token is an option word
}

TEST(Vocabulary, WordLookupsReturnFirstNumberOrZero) {
    struct Case { std::string_view word; int option, trap, function; };
    // The three lists are numbered independently: "ESC" is option 96, trap 11 and function 52. A
    // number means something just together with its list.
    for (auto c : {Case{"AT", 1, 0, 0}, Case{"RET_TRUE", 294, 0, 0}, Case{"=", 52, 0, 0},
                   Case{"ESC", 96, 11, 52}, Case{"INT", 25, 12, 122}, Case{"RETVAL", 0, 0, 161},
                   Case{"FAX", 0, 0, 266}, Case{"MOUSE_LBD", 0, 122, 0}, Case{"", 0, 0, 0},
                   Case{"NOSUCH", 0, 0, 0}}) {
        EXPECT_EQ(CheckOption(c.word), c.option) << c.word;
        EXPECT_EQ(findTrap(c.word), c.trap) << c.word;
        EXPECT_EQ(findFunction(c.word), c.function) << c.word;
    }
    EXPECT_EQ(functionHandlerName(161), "rf_retval");
    EXPECT_EQ(functionHandlerName(266), "-");
    EXPECT_TRUE(functionName(180).empty());  // a slot no word reaches
}

TEST(Vocabulary, ModifierLettersOfIfAndTrap) {
    EXPECT_EQ(CheckSpecOpt(IfOptions(), "RET"), 'E');
    EXPECT_EQ(CheckSpecOpt(IfOptions(), "THEN"), 'T');
    EXPECT_EQ(CheckSpecOpt(TrapOptions(), "RET_FALSE"), 'F');
    // IF and TRAP have separate lists of modifiers. "DO" belongs to IF alone, so for TRAP the
    // result is 0, meaning no letter.
    EXPECT_EQ(CheckSpecOpt(TrapOptions(), "DO"), 0);
    EXPECT_EQ(CheckSpecOpt(IfOptions(), "DO"), 'D');
}

TEST(Vocabulary, RowsCarryTheLayoutTheCompilerNeeds) {
    const auto& trap = *findCommandEntry("TRAP");
    ASSERT_NE(option(trap, "RET_TRUE"), nullptr);
    EXPECT_EQ(option(trap, "RET_TRUE")->D, 23);
    EXPECT_EQ(option(trap, "RET_TRUE")->S, 5);
    EXPECT_EQ(option(trap, "RET_TRUE")->C, "T");
    const auto& scroll = *findCommandEntry("SCROLL");
    // An ASSERT, since the next lines index the first default and would read past an empty list.
    ASSERT_EQ(scroll.Dflts.size(), 1u);
    EXPECT_EQ(scroll.Dflts[0].D, 9);
    EXPECT_EQ(scroll.Dflts[0].S, 25);
    EXPECT_EQ(scroll.Dflts[0].C, "UDLR");
    const auto& menu = *findCommandEntry("MENU");
    EXPECT_EQ(menu.Dflts[0].D, 23);
    EXPECT_EQ(menu.Dflts[0].C, "S");
    EXPECT_TRUE(findCommandEntry("IF")->SpclCmp);
    EXPECT_EQ(special::EqualCmd.Size, 10);
    EXPECT_EQ(option(special::EqualCmd, "=")->S, 5);
    EXPECT_TRUE(special::StartScan.Name.empty());
}

TEST(Vocabulary, SpecLinePositionsMatchTheRows) {
    using namespace specline;
    // Checked while compiling. Positions count within one command's block, so constants of
    // different commands may be equal, as the two with value 16 are.
    static_assert(open_fn_typ == 0 && open_fn_loc == 1 && open_cc_typ == 5 && open_lok_typ == 10 &&
                  open_err_lbl == 11 && find_typ == 15 && find_err_lbl == 16 && if_goto_gosub == 16);
    const auto& open = *findCommandEntry("OPEN");
    // Ties the constants to the table: moving an operand in the "OPEN" row without changing its
    // constant fails here.
    EXPECT_EQ(option(open, "LOCK")->S, open_lock_flg);
    EXPECT_EQ(option(open, "ERR")->S, open_err_lbl);
}

}  // namespace
}  // namespace qv::lang
