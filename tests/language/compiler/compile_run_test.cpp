/*
 * Compiles short programs and checks them by what they leave behind: field values after a run,
 * label numbers and sizes after a compile, or the messages of a refused one. Branch tests add a
 * digit to N at each step, so the final number spells out which steps ran and in what order.
 * Unless a test says otherwise it works on the Windows-style program from SetUp, and runFrom
 * executes each run twice to compare the generic and decoded paths.
 */
#include "compile_fixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace qv::test {
namespace {

struct RunCase {
    const char* name;
    std::vector<std::string> body;
    // Compared with the value of N, written in decimal.
    std::string expected;   // LOG after the run
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class BranchOrder : public CompiledProgram, public ::testing::WithParamInterface<RunCase> {};

// The body is placed between START: and QUIT, so a case holds just the lines under test. N begins
// at 0: in IfTrue it becomes 0 * 10 + 1 = 1 and then 1 * 10 + 9 = 19, which shows the true branch,
// no ELSE, and the line after ENDIF.
TEST_P(BranchOrder, RunsTheExpectedBranches) {
    std::vector<std::string> src{"DEFINE N,I,J TYPE R", "START:"};
    for (const auto& l : GetParam().body) src.push_back(l);
    src.push_back("QUIT");
    ASSERT_TRUE(compile(src)) << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(std::to_string(number("N")), GetParam().expected);
}

// In ExitInsideIf the first pass gives 3, and at I = 2 EXIT leaves the WHILE and not just the IF,
// so the 9 follows at once: 39. In LoopIfExitIf the passes with I = 1 and 3 each add a 3, LOOP_IF
// skips the line at 2 and EXIT_IF ends the loop at 4: 33. Braces shows that a block reached from
// above is skipped, even with a label inside. OnZeroTakesLast has no label number 0 to go to and
// lands on L2, giving 2 and then 26.
INSTANTIATE_TEST_SUITE_P(
    Structures, BranchOrder,
    ::testing::Values(
        RunCase{"IfTrue", {"IF 1 = 1", "N = N * 10 + 1", "ELSE", "N = N * 10 + 2", "ENDIF", "N = N * 10 + 9"}, "19"},
        RunCase{"IfFalse", {"IF 1 = 2", "N = N * 10 + 1", "ELSE", "N = N * 10 + 2", "ENDIF", "N = N * 10 + 9"}, "29"},
        RunCase{"ElseIfChain",
                {"I = 3", "IF I = 1", "N = 1", "ELSE_IF I = 2", "N = 2", "ELSE_IF I = 3", "N = 3",
                 "ELSE", "N = 8", "ENDIF", "N = N * 10 + 9"},
                "39"},
        RunCase{"IfThen", {"IF 1 = 2 THEN N = 1", "N = N * 10 + 2"}, "2"},
        RunCase{"IfGoto", {"IF 1 = 1 GOTO SKIP", "N = 1", "SKIP: N = N * 10 + 5"}, "5"},
        RunCase{"While", {"I = 0", "WHILE I < 3", "I = I + 1", "N = N * 10 + 3", "ENDW", "N = N * 10 + 9"}, "3339"},
        RunCase{"ExitInsideIf",
                {"I = 0", "WHILE I < 9", "I = I + 1", "IF I = 2", "EXIT", "ENDIF", "N = N * 10 + 3", "ENDW",
                 "N = N * 10 + 9"},
                "39"},
        RunCase{"LoopIfExitIf",
                {"I = 0", "WHILE 1 = 1", "I = I + 1", "EXIT_IF I > 3", "LOOP_IF I = 2", "N = N * 10 + 3", "ENDW"},
                "33"},
        RunCase{"SelectCase",
                {"I = 2", "SELECT I", "CASE 1", "N = 1", "CASE 2", "N = 2", "CASE 3", "N = 3",
                 "OTHERWISE", "N = 7", "ENDC", "N = N * 10 + 9"},
                "29"},
        RunCase{"SelectOtherwise",
                {"I = 7", "SELECT I", "CASE 1", "N = 1", "OTHERWISE", "N = 7", "ENDC"}, "7"},
        RunCase{"Braces", {"{", "BR: N = N * 10 + 2", "}", "N = N * 10 + 9"}, "9"},
        RunCase{"ForLoop", {"FOR(I;1;3;1)", "N = N * 10 + 4", "NEXT", "N = N * 10 + 9"}, "4449"},
        RunCase{"ForExit", {"FOR(I;1;5;1)", "FEXIT_IF I = 3", "N = N * 10 + 4", "NEXT"}, "44"},
        RunCase{"OnGoto", {"I = 2", "ON I GOTO L1,L2,L3", "L1: N = 1", "GOTO DONE", "L2: N = 2",
                           "GOTO DONE", "L3: N = 3", "DONE: N = N * 10 + 6"},
                "26"},
        RunCase{"OnZeroTakesLast", {"I = 0", "ON I GOTO L1,L2", "L1: N = 1", "GOTO DONE", "L2: N = 2",
                                    "DONE: N = N * 10 + 6"},
                "26"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompiledProgram, OldStyleForLoopSkipsTheStepOnTheFirstPass) {
    load(Style::Old);
    ASSERT_TRUE(compile({"DEFINE N,I TYPE R", "START:", "FOR(I;1;3;1)", "N = N * 10 + 4",
                         "NEXT", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 444);
}

// The second source uses N without a DEFINE, since fields of the first compile remain. Labels are
// counted from what the loaded program already has. ONE leaves N = 1 and TWO makes it 12; runFrom
// puts N back between its two runs, or the second would reach 122.
TEST_F(CompiledProgram, TwoCompilesInARowNumberLabelsAfterTheFirst) {
    const auto before = prg_->NumLbls();
    ASSERT_TRUE(compile({"DEFINE N TYPE R", "ONE: N = 1", "QUIT"}));
    const auto afterFirst = prg_->NumLbls();
    ASSERT_TRUE(compile({"TWO: N = N * 10 + 2", "QUIT"}));
    EXPECT_EQ(prg_->GetLabelNumByName("ONE"), before + 1);
    EXPECT_EQ(prg_->GetLabelNumByName("TWO"), afterFirst + 1);
    runFrom("ONE");
    runFrom("TWO");
    EXPECT_EQ(number("N"), 12);
}

// START is not compiled again, so its GOTO has to find the present place of WORK when it runs. OLD
// in LOG would mean it still reached the first definition.
TEST_F(CompiledProgram, LabelDefinedAgainMakesOldUsesReachTheNewCode) {
    ASSERT_TRUE(compile({"DEFINE LOG TYPE A SIZE 20", "START: GOTO WORK", "WORK: LOG = \"OLD\"", "QUIT"}));
    ASSERT_TRUE(compile({"WORK: LOG = \"NEW\"", "QUIT"}));
    runFrom("START");
    EXPECT_EQ(text("LOG"), "NEW");
}

// The missing label comes last, after the source has already brought in a field, a label and a
// literal, so the equal counts show that these additions were undone. A negative field number
// means the name is not found.
TEST_F(CompiledProgram, FailedCompileLeavesTheProgramAsItWas) {
    const auto code = prg_->RunCodeSize();
    const auto spec = prg_->RunSpecSize();
    const auto consts = prg_->ConstSize();
    const auto labels = prg_->NumLbls();
    EXPECT_FALSE(compile({"DEFINE LOG TYPE A SIZE 20", "X: LOG = \"A\"", "GOTO NOWHERE"}));
    EXPECT_EQ(prg_->RunCodeSize(), code);
    EXPECT_EQ(prg_->RunSpecSize(), spec);
    EXPECT_EQ(prg_->ConstSize(), consts);
    EXPECT_EQ(prg_->NumLbls(), labels);
    EXPECT_LT(prg_->FindFldByName("LOG"), 0);
    EXPECT_THAT(messages(), ElementsAre("Label not found within code: NOWHERE"));
}

struct MessageCase {
    const char* name;
    std::vector<std::string> src;
    // Message and detail in one string, as messages() joins them, with spelling and double blanks
    // exactly as reported.
    std::string message;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
class CompileMessages : public CompiledProgram, public ::testing::WithParamInterface<MessageCase> {};

// Contains lets a source give further messages besides the expected one.
TEST_P(CompileMessages, ReportsTheSystemsText) {
    EXPECT_FALSE(compile(GetParam().src));
    EXPECT_THAT(messages(), ::testing::Contains(GetParam().message));
    EXPECT_FALSE(prg_->QuitPrg);   // a compile error never ends the calling program
}

// ElseInsideWhile has an open IF, but the WHILE inside it is the innermost structure, so ELSE is
// refused as if there were none. UndefinedField expects the name padded with blanks to 15
// characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, CompileMessages,
    ::testing::Values(
        MessageCase{"DoubleElse", {"IF 1 = 1", "ELSE", "ELSE", "ENDIF"},
                    "An error has occurred during the compilation of the ELSE command.  Possible double ELSE within the IF / ENDIF structure."},
        MessageCase{"ElseWithoutIf", {"ELSE"}, "You have used an ELSE command without first using an IF"},
        MessageCase{"ElseInsideWhile", {"IF 1 = 1", "WHILE 1 = 1", "ELSE", "ENDW", "ENDIF"},
                    "You have used an ELSE command without first using an IF"},
        MessageCase{"OpenStructure", {"WHILE 1 = 1"},
                    "You have reached the end of the source file and a structure is still open.  You have forgoten a(n): ENDW"},
        MessageCase{"WrongEnd", {"WHILE 1 = 1", "ENDIF"}, "ENDIF command without an active IF command"},
        MessageCase{"CaseNotDo", {"SELECT 1", "CASE 1 GOTO X", "ENDC"}, "All CASE commands must be DO types: GOTO"},
        MessageCase{"ParenLabel", {"IF 1 = 1 GOTO A(B)"},
                    "Label not found with code, it may be due to putting parentheses around values that are passed in a CMD: A(B)"},
        MessageCase{"BadDirective", {"#NOSUCH"}, "Invalid Compiler Directive: NOSUCH"},
        MessageCase{"NoForStep", {"DEFINE I TYPE R", "FOR(I;1;3)", "NEXT"}, "No step value in FOR/NEXT loop"},
        MessageCase{"UndefinedField", {"X = 1"},
                    "This field was used in the program.  It must be either DEFINEd or in the Data Dictionary: X              "},
        MessageCase{"NotAnOption", {"DEFINE I TYPE R", "GOTO X BOGUS", "X:"}, "This is not an allowed Option: BOGUS"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every brace is closed again, so the depth alone is at fault: 50 levels are allowed and the next
// one is refused. The { at the end of the text is the detail of the message.
TEST_F(CompiledProgram, FiftyFirstNestedStructureIsRefused) {
    std::vector<std::string> src;
    for (int i = 0; i < 51; ++i) src.push_back("{");
    for (int i = 0; i < 51; ++i) src.push_back("}");
    EXPECT_FALSE(compile(src));
    EXPECT_THAT(messages(), ::testing::Contains(
                                "You have stacked more than 50 control structures.  Reduce the complexity of this program.{"));
}

// An empty source counts as a failure, not as an empty program, and this is the sole message.
TEST_F(CompiledProgram, NoSourceIsReported) {
    EXPECT_FALSE(compile({}));
    EXPECT_THAT(messages(), ElementsAre("Source code to be compiled could not be found.  Form: TEST"));
}


// Fields DEFINEd at run time own their storage. A field placed over such storage keeps it
// when the owner lets go (REDEF elsewhere, or over itself), in every pass of a loop and in
// both runs of the comparison.
TEST_F(CompiledProgram, RedefKeepsStorageThatAFieldStillLiesOver) {
    struct Case {
        std::vector<std::string> body;
        std::string out;
    };
    // In the first case PART takes the AB of WHOLE in pass one; WHOLE then lies over OTHER, which
    // was never filled, so later passes add no visible text. In the second, NUM is placed over
    // itself in each of three passes, and each adds one y.
    const Case cases[] = {
        {{"REDEF PART SIZE 2 LOC WHOLE", "REDEF WHOLE SIZE 4 LOC OTHER", "OUT = OUT - PART"}, "AB"},
        {{"REDEF NUM TYPE \"R\" LOC NUM", "NUM = NUM + 1", "OUT = OUT - \"y\""}, "yyy"},
    };
    // Each case gets a new program, so the same field and label names can be defined again. The
    // host outlives load, so its boxes are cleared separately.
    for (const Case& c : cases) {
        load(Style::Windows);
        host_.boxes.clear();
        std::vector<std::string> src{"DEFINE WHOLE, OTHER TYPE A SIZE 12", "DEFINE PART TYPE A SIZE 3",
                                     "DEFINE I, NUM TYPE R", "DEFINE OUT TYPE A SIZE 20", "START:",
                                     "WHOLE = \"ABCDEFGHIJKL\"", "OUT = \"\"", "NUM = 0", "I = 1", "WHILE I < 4"};
        src.insert(src.end(), c.body.begin(), c.body.end());
        src.insert(src.end(), {"I = I + 1", "ENDW", "QUIT"});
        ASSERT_TRUE(compile(src)) << ::testing::PrintToString(messages());
        runFrom("START");
        EXPECT_EQ(text("OUT"), c.out) << c.body[0];
        // No box is expected in these runs, so each one shown is a failure that carries its text.
        for (const auto& b : host_.boxes) ADD_FAILURE() << c.body[0] << ": " << b.text;
    }
    // Reads the program of the last case, where NUM went from 0 to 3 and so kept its value through
    // every REDEF.
    EXPECT_EQ(number("NUM"), 3);
}

}  // namespace
}  // namespace qv::test
