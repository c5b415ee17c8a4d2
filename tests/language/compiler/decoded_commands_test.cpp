// Decoded commands (=, IF, WHILE, LOOP_IF run from their decoded entries with the spec line
// deferred) against the generic handlers. Every run here goes through runFrom, which runs the
// program both ways from the same state and compares the whole program state; the tests add
// the cases where a decoding must be given up: code or spec bytes rewritten, fields redefined
// under a decoded target, the target redefined by a function its own source calls.
#include "compile_fixture.h"

#include "core/interpreter/decoded_commands.h"
#include "core/memory/address_space.h"
#include "core/runfile/le_codec.h"
#include "language/expr/decoded_expr.h"

namespace qv::test {
namespace {

// Both styles, with and without the debug bytes (which give each command its line number).
struct Mode {
    const char* name;
    Style style;
    bool debug;
};

class DecodedCommands : public CompiledProgram, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override {
        CompiledProgram::SetUp();
        load(GetParam().style, GetParam().debug);
    }
    void TearDown() override {
        core::setDecodedCommands(true);
        CompiledProgram::TearDown();
    }
};

TEST_P(DecodedCommands, LoopsOfEveryCoveredCommandCountAsTheGenericOnes) {
    ASSERT_TRUE(compile({"DEFINE I, J, N, K TYPE R", "DEFINE X TYPE N SIZE 12 DEC 2", "DEFINE B TYPE B",
                         "DEFINE S TYPE A SIZE 4", "DEFINE T TYPE A SIZE 8", "DEFINE L TYPE L", "START:",
                         "S = \"AB\"", "I = 0", "N = 0", "WHILE I < 30", "I = I + 1", "X = X + I * 2.5",
                         "T = S - \"X\"", "IF T = \"ABX\" THEN N = N + 1", "IF I > 20", "K = K + I", "ENDIF",
                         "B = I", "L = I > 15", "LOOP_IF I < 5", "J = J + 1", "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 30);
    EXPECT_EQ(number("J"), 26);
    EXPECT_EQ(number("K"), 255);   // 21 + ... + 30
    EXPECT_EQ(number("B"), 30);
    EXPECT_EQ(text("T").substr(0, 3), "ABX");
}

// INC and DEC decoded: B, I and R wrap in their own sizes either way, a number field is left
// as it is, and a field redefined between runs is stepped in its new shape.
TEST_P(DecodedCommands, IncAndDecWrapInTheirOwnSizes) {
    ASSERT_TRUE(compile({"DEFINE I, R TYPE R", "DEFINE B TYPE B", "DEFINE W TYPE I", "DEFINE X TYPE N SIZE 6 DEC 1",
                         "START:", "I = 0", "B = 250", "W = 3", "R = -2", "X = 1.5", "WHILE I < 10", "INC I",
                         "INC B", "DEC W", "INC R", "DEC X", "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("I"), 10);
    EXPECT_EQ(number("B"), 4);       // 250 + 10 in a byte
    EXPECT_EQ(number("W"), 65529);   // 3 - 10 in sixteen bits
    EXPECT_EQ(number("R"), 8);
    EXPECT_EQ(text("X"), "   1.5");
    // R now a byte at I's storage: the same commands step it as one.
    const std::int32_t rLoc = prg_->FindFldByName("R"), bLoc = prg_->FindFldByName("B");
    core::TGetFldInfo b;
    prg_->GetFld('F', bLoc, b);
    prg_->ChgFld(rLoc, 'B', 0, 1, 3, b.loc);
    runFrom("START");
    EXPECT_EQ(number("B"), 18);   // R = -2 leaves 254 in the byte, which INC B and INC R step 20 times
}

// FOR/NEXT decoded: literal and field limits, a stop changed inside the loop, a negative step
// from a field, nesting, FEXIT_IF and FLOOP_IF, a counter stepped inside the body, a counter
// wrapping past the largest long, and counters the decoding leaves to the generic FOR (an
// integer, a number, a step computed by an expression). Between runs the counter is moved to a
// byte's storage: counted in its new shape.
TEST_P(DecodedCommands, ForLoopsCountAsTheGenericOnes) {
    ASSERT_TRUE(compile({"DEFINE I, J, N, S, T, A, B, C, D, E, F, G TYPE R", "DEFINE W TYPE I",
                         "DEFINE X TYPE N SIZE 10 DEC 2", "DEFINE Q TYPE B", "START:",
                         "FOR(I;1;10;1)", "A = A + I", "NEXT",
                         "FOR(I;10;1;-3)", "B = B * 100 + I", "NEXT",
                         "N = 4", "T = 2", "FOR(I;0;N;T)", "C = C + 1", "N = 8", "NEXT",
                         "FOR(I;1;5;1)", "FOR(J;I;3;1)", "D = D + 1", "NEXT", "FEXIT_IF I = 4", "NEXT",
                         "T = -2", "FOR(J;9;1;T)", "FLOOP_IF J = 5", "E = E * 10 + J", "NEXT",
                         "FOR(I;1;20;1)", "I = I + 1", "F = F + 1", "NEXT",
                         "FOR(I;2147483646;2147483647;1)", "G = G + 1", "FEXIT_IF G > 5", "NEXT",
                         "FOR(W;1;5;2)", "S = S + W", "NEXT",
                         "FOR(X;1;3;1)", "S = S + 100", "NEXT",
                         "FOR(J;1;7;T + 4)", "S = S + J * 1000", "NEXT", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    // A batch program's first pass runs before the FOR command tests its counter; a window
    // program's FOR tests it first (the inner loop from 4 to 3 runs no pass there).
    const std::int32_t d = GetParam().style == Style::Windows ? 6 : 7;
    const std::vector<std::pair<const char*, std::int32_t>> expected{
        {"A", 55}, {"B", 10070401}, {"C", 5}, {"D", d}, {"E", 9731}, {"F", 10}, {"G", 6}, {"I", -2147483645},
        {"S", 9 + 300 + 16000}, {"J", 9}};
    for (const auto& [field, value] : expected) EXPECT_EQ(number(field), value) << field;
    // I now a byte at Q's storage: the same loops count it as one.
    const std::int32_t iLoc = prg_->FindFldByName("I"), qLoc = prg_->FindFldByName("Q");
    core::TGetFldInfo q;
    prg_->GetFld('F', qLoc, q);
    prg_->ChgFld(iLoc, 'B', 0, 1, 3, q.loc);
    runFrom("START");
    EXPECT_EQ(number("A"), 110);
}

// GOSUB and RET decoded: routines called from a loop and from each other, a user function
// returning its value and a user command returning none, and a RET with no GOSUB left, which
// stops the program as the generic RET does (the stack compared after each run).
TEST_P(DecodedCommands, GosubAndReturnLeaveTheStackAsTheGenericOnes) {
    ASSERT_TRUE(compile({"DEFINE I, N, M, P, Q TYPE R", "START:", "I = 0", "WHILE I < 10", "I = I + 1",
                         "GOSUB ADD", "IF I = 5 THEN GOSUB TWICE", "M = M + SCALE(I)", "BUMP I", "ENDW", "QUIT",
                         "ADD:", "N = N + I", "RET", "TWICE:", "GOSUB ADD", "GOSUB ADD", "RET",
                         "FUNC SCALE(P)", "RET P * 3", "CMD BUMP(Q)", "N = N + Q * 100", "RET",
                         "UNDER:", "N = 1", "RET", "N = 2", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 55 + 10 + 5500);
    EXPECT_EQ(number("M"), 165);
    runFrom("UNDER");
    EXPECT_EQ(number("N"), 1);
}

// A user function called in a loop puts the caller's temporaries back without starting a new
// field-list generation: the loop's other expression keeps running decoded (a decoding
// undone on every pass is given up after a few dozen).
TEST_P(DecodedCommands, AUserFunctionCallKeepsTheCallersDecodings) {
    ASSERT_TRUE(compile({"DEFINE I, N, M, P TYPE R", "START:", "I = 0", "WHILE I < 100", "I = I + 1",
                         "N = N + I * 2", "M = M + SQUARE(I)", "ENDW", "QUIT", "FUNC SQUARE(P)", "RET P * P"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 10100);
    EXPECT_EQ(number("M"), 338350);
    const std::int32_t nLoc = prg_->FindFldByName("N");
    std::int32_t source = -1;
    for (std::int32_t k = 0; k < prg_->RunCodeSize(); ++k)
        if (record(k).cmd == 15 && specByte(k, 0) == 'F' && specI32(k, 1) == nLoc && specByte(k, 5) == 'X')
            source = specI32(k, 6);
    ASSERT_GE(source, 0);
    EXPECT_EQ(lang::decodedState(*prg_, source), lang::DecodedState::Decoded);
    EXPECT_GE(lang::decodedUses(*prg_, source), 99u);
}

// Stores into array elements: by a long field, a literal and a negative index (the first
// element); numbers rounded, longs, texts cut and padded, bytes wrapping; sources reading
// elements of the same array and of others. An index past the array stops the program as the
// generic = does. The array moved to other storage between runs: the stores follow it.
TEST_P(DecodedCommands, StoresIntoArrayElementsAsTheGenericOnes) {
    ASSERT_TRUE(compile({"DEFINE I, K, N, J, A, C TYPE R", "DEFINE X, Y TYPE N SIZE 12 DEC 2",
                         "DEFINE SUMS TYPE N SIZE 6 DEC 1 ARRAY 5", "DEFINE CNTS TYPE R ARRAY 4",
                         "DEFINE NAMES TYPE A SIZE 3 ARRAY 3", "DEFINE BS TYPE B ARRAY 2", "DEFINE S TYPE A SIZE 3",
                         "DEFINE MORE TYPE N SIZE 12 DEC 2 ARRAY 5", "START:", "I = 0", "J = -3",
                         "WHILE I < 20", "I = I + 1", "K = I - (I / 5) * 5 + 1", "N = I - (I / 3) * 3 + 1",
                         "SUMS[K] = SUMS[K] + I * 0.26", "CNTS[2] = CNTS[2] + K", "CNTS[J] = CNTS[J] + 1",
                         "NAMES[N] = NAMES[1] - \"AB\"", "BS[1] = BS[1] + 20", "SUMS[1] = SUMS[K] * 9999",
                         "ENDW", "X = SUMS[2]", "Y = SUMS[5]", "A = CNTS[2]", "C = CNTS[1]", "S = NAMES[1]", "QUIT",
                         "PAST:", "K = 6", "SUMS[K] = 1", "A = 99", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("A"), 60);   // K runs 1 to 5 four times
    EXPECT_EQ(number("C"), 20);
    EXPECT_EQ(text("S"), "ABA");
    runFrom("PAST");
    EXPECT_EQ(number("A"), 60) << "the store past the array stops the program";
    // SUMS now at MORE's storage (its own shape kept): the stores go there.
    const std::int32_t sumsLoc = prg_->FindFldByName("SUMS"), moreLoc = prg_->FindFldByName("MORE");
    core::TGetFldInfo more;
    prg_->GetFld('F', moreLoc, more);
    prg_->ChgFld(sumsLoc, 'N', 1, 8, 6, more.loc);
    runFrom("START");
    EXPECT_EQ(number("A"), 120);   // the fields kept their values
}

// A second run after the spec bytes of a decoded = were rewritten in place stores into the
// field they now name.
TEST_P(DecodedCommands, RewrittenOperandsAreDecodedAfresh) {
    ASSERT_TRUE(compile({"DEFINE I, N, M TYPE R", "START:", "I = 0", "WHILE I < 3", "I = I + 1", "N = I * 10",
                         "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    ASSERT_EQ(number("N"), 30);
    // The = whose target is N: point it at M instead.
    const std::int32_t nLoc = prg_->FindFldByName("N"), mLoc = prg_->FindFldByName("M");
    bool patched = false;
    for (std::int32_t k = 0; k < prg_->RunCodeSize() && !patched; ++k) {
        const Record r = record(k);
        if (r.cmd != 15 || specByte(k, 0) != 'F' || specI32(k, 1) != nLoc) continue;
        std::uint8_t bytes[4];
        core::storeI32(bytes, mLoc);
        ASSERT_TRUE(prg_->PutSLAbs(r.spec + 1, 4, bytes));
        patched = true;
    }
    ASSERT_TRUE(patched);
    runFrom("START");
    EXPECT_EQ(number("M"), 30);
    EXPECT_EQ(number("N"), 30);   // as the first run left it
}

// The target's storage moves under a decoded = (a field-list generation later): the stores
// follow it.
TEST_P(DecodedCommands, TargetsMovedBetweenRunsAreResolvedAfresh) {
    ASSERT_TRUE(compile({"DEFINE I, N TYPE R", "DEFINE X TYPE A SIZE 4", "DEFINE BIG TYPE A SIZE 12", "START:",
                         "I = 0", "WHILE I < 3", "I = I + 1", "X = \"ABCDEFGHIJKL\"", "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    ASSERT_EQ(text("X"), "ABCD");
    const std::int32_t xLoc = prg_->FindFldByName("X"), bigLoc = prg_->FindFldByName("BIG");
    core::TGetFldInfo big;
    prg_->GetFld('F', bigLoc, big);
    const std::uint64_t before = prg_->FieldGeneration();
    prg_->ChgFld(xLoc, 'A', 0, 10, 10, big.loc);
    ASSERT_NE(prg_->FieldGeneration(), before);
    runFrom("START");
    EXPECT_EQ(text("X"), "ABCDEFGHIJ");
    EXPECT_EQ(text("BIG").substr(0, 10), "ABCDEFGHIJ");
    EXPECT_TRUE(host_.boxes.empty());
}

// The storage under a decoded ='s target released between runs, with no new field-list
// generation: the store is refused with the generic path's error, and nothing is written.
TEST_P(DecodedCommands, ATargetWhoseStorageWentIsRefused) {
    ASSERT_TRUE(compile({"DEFINE I TYPE R", "DEFINE S TYPE A SIZE 3", "DEFINE X TYPE A SIZE 4", "START:", "S = \"ABC\"",
                         "I = 0", "WHILE I < 3", "I = I + 1", "X = S - \"D\"", "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    const std::int32_t xLoc = prg_->FindFldByName("X");
    core::AddressBlock block(16);
    prg_->ChgFld(xLoc, 'A', 0, 4, 4, block.addr());
    runFrom("START");
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(block.data()), 4), "ABCD");
    ASSERT_TRUE(host_.boxes.empty());
    const core::Addr gone = block.addr();
    block.reset();
    ASSERT_FALSE(core::addressSpace().valid(gone, 4));
    runFrom("START");
    EXPECT_FALSE(host_.boxes.empty());   // the bad address, reported as the generic store reports it
}

// Results stored straight from decoded expressions into their targets: numbers rounded into
// their display size (either sign, too long for it), texts cut, padded and joined, logicals,
// a result of another type (through its descriptor) and conditions of integer and logical
// results.
TEST_P(DecodedCommands, ResultsGoStraightIntoTheirTargets) {
    ASSERT_TRUE(compile({"DEFINE I, K, N TYPE R", "DEFINE X TYPE N SIZE 6 DEC 2", "DEFINE Y TYPE N SIZE 12 DEC 1",
                         "DEFINE S TYPE A SIZE 3", "DEFINE T TYPE A SIZE 8", "DEFINE L TYPE L", "DEFINE B TYPE B",
                         "START:", "T = \"\"", "I = 0", "WHILE I < 12", "I = I + 1", "X = I * 100.125", "IF X = 0 THEN K = K + 1",
                         "Y = Y - I * 0.05", "S = T + \"XYZW\"", "T = S - \"Q\"", "L = I > 6", "B = I + 250",
                         "IF I - 6", "N = N + 1", "ENDIF", "IF L THEN N = N + 100", "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("K"), 3);     // 1001.25 and on do not fit 6 characters
    EXPECT_EQ(number("N"), 611);   // I - 6 is false once, L true six times
    EXPECT_EQ(text("S"), "QQQ");
    EXPECT_EQ(text("T"), "QQQQ");
}

// An expression's code rewritten in place under a command that holds on to its decoding: the
// next run computes with the new code.
TEST_P(DecodedCommands, ExpressionsRewrittenInPlaceAreDecodedAfresh) {
    ASSERT_TRUE(compile({"DEFINE I, N, M, K TYPE R", "START:", "M = 10", "K = 20", "I = 0", "WHILE I < 3", "I = I + 1",
                         "N = I * M", "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    ASSERT_EQ(number("N"), 30);
    // The operand M of N's expression becomes K.
    const auto consts = prg_->constBytes();
    const std::int32_t nLoc = prg_->FindFldByName("N"), mLoc = prg_->FindFldByName("M"), kLoc = prg_->FindFldByName("K");
    bool patched = false;
    for (std::int32_t k = 0; k < prg_->RunCodeSize() && !patched; ++k) {
        const Record r = record(k);
        if (r.cmd != 15 || specByte(k, 0) != 'F' || specI32(k, 1) != nLoc || specByte(k, 5) != 'X') continue;
        const auto at = static_cast<std::size_t>(specI32(k, 6));
        const std::size_t len = core::loadU16(consts.data() + at + 2);
        for (std::size_t i = at + 4; i + 5 <= at + 4 + len; ++i)
            if (consts[i] == 'F' && core::loadI32(consts.data() + i + 1) == mLoc) {
                core::storeI32(consts.data() + i + 1, kLoc);
                patched = true;
                break;
            }
    }
    ASSERT_TRUE(patched);
    runFrom("START");
    EXPECT_EQ(number("N"), 60);
}

// With the switch off nothing is decoded, and the same program gives the same values.
TEST_P(DecodedCommands, TheSwitchTurnsThemOff) {
    ASSERT_TRUE(compile({"DEFINE I, N TYPE R", "START:", "I = 0", "WHILE I < 10", "I = I + 1",
                         "IF I > 5 THEN N = N + I", "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    core::setDecodedCommands(false);
    compareDecodedRuns_ = false;
    runFrom("START");
    EXPECT_EQ(number("N"), 40);
}

// Every operator over every kind of operand the typed steps read (a long, a literal, a byte,
// a number), stored into a long and a number field and compared in IF, in a loop whose later
// passes run each shape in the command's own code: every stored value and every count as the
// generic paths leave them. The operands change from pass to pass (a long overflows, a byte
// divisor leaves zero), and texts are joined both ways.
TEST_P(DecodedCommands, EveryTypedShapeAgreesInTheCommandsOwnCode) {
    const std::vector<std::string> as{"R1", "3", "B1", "N1"}, bs{"R2", "5", "B2", "N2"};
    const std::vector<std::string> ops{"+", "-", "*", "/"}, relations{"=", "<", ">", "<>", ">=", "<="};
    std::vector<std::string> body, longs, numbers, counts;
    int n = 0;
    for (const auto& op : ops)
        for (const auto& a : as)
            for (const auto& b : bs) {
                ++n;
                longs.push_back("TR" + std::to_string(n));
                numbers.push_back("TN" + std::to_string(n));
                body.push_back(longs.back() + " = " + a + " " + op + " " + b);
                body.push_back(numbers.back() + " = " + a + " " + op + " " + b);
            }
    int c = 0;
    for (const auto& rel : relations)
        for (const auto& a : as)
            for (const auto& b : bs) {
                counts.push_back("C" + std::to_string(++c));
                body.push_back("IF " + a + " " + rel + " " + b + " THEN " + counts.back() + " = " + counts.back() + " + 1");
            }
    for (const std::string& rel : relations)
        body.push_back("IF S1 " + rel + " S2 THEN TC = TC + 1");
    body.insert(body.end(), {"TA = S1 + S2", "TB = S1 - S2", "TX = TA - TB", "R1 = R1 * 3 + 1000000000",
                             "R2 = R2 - 7", "B1 = B1 + 100", "B2 = K - 1", "N1 = N1 * -1.5", "N2 = N2 + 0.25",
                             "S1 = S1 - \"Q\"", "S2 = \"AB \""});
    std::vector<std::string> lines{"DEFINE R1, R2, K, TC TYPE R", "DEFINE B1, B2 TYPE B",
                                   "DEFINE N1, N2 TYPE N SIZE 12 DEC 2", "DEFINE S1 TYPE A SIZE 4",
                                   "DEFINE S2 TYPE A SIZE 6", "DEFINE TA, TB, TX TYPE A SIZE 8"};
    // Eight names to a line.
    const auto define = [&](const std::vector<std::string>& names, const std::string& type) {
        for (std::size_t i = 0; i < names.size(); i += 8) {
            std::string line = "DEFINE ";
            for (std::size_t k = i; k < std::min(names.size(), i + 8); ++k) line += (k > i ? ", " : "") + names[k];
            lines.push_back(line + " " + type);
        }
    };
    define(longs, "TYPE R");
    define(counts, "TYPE R");
    define(numbers, "TYPE N SIZE 16 DEC 2");
    lines.insert(lines.end(), {"START:", "R1 = 7", "R2 = -4", "B1 = 200", "B2 = 0", "N1 = 2.5", "N2 = -0.75",
                               "S1 = \"AB\"", "S2 = \"ABC\"", "K = 0", "WHILE K < 4", "K = K + 1"});
    lines.insert(lines.end(), body.begin(), body.end());
    lines.insert(lines.end(), {"ENDW", "QUIT"});
    ASSERT_TRUE(compile(lines)) << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("K"), 4);
    EXPECT_EQ(number("TR6"), 8);   // 3 + 5
    runFrom("START");   // again, from entries decoded and specialised already
    EXPECT_EQ(number("K"), 4);
}

// A command that has run its expression decoded many times leaves it to the generic evaluator
// once decoded expressions are switched off, and hands it to an evaluator installed later.
TEST_P(DecodedCommands, ExpressionsSwitchedOffOrAnotherEvaluatorAreHonoured) {
    ASSERT_TRUE(compile({"DEFINE I, N TYPE R", "START:", "I = 0", "N = 0", "WHILE I < 5", "I = I + 1", "N = N + I",
                         "IF N > 3 THEN I = I + 0", "ENDW", "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    ASSERT_EQ(number("N"), 15);
    const std::int32_t nLoc = prg_->FindFldByName("N");
    std::int32_t expr = -1;
    for (std::int32_t k = 0; k < prg_->RunCodeSize() && expr < 0; ++k)
        if (record(k).cmd == 15 && specByte(k, 0) == 'F' && specI32(k, 1) == nLoc && specByte(k, 5) == 'X')
            expr = specI32(k, 6);
    ASSERT_GE(expr, 0);
    const std::uint32_t uses = lang::decodedUses(*prg_, expr);
    ASSERT_GE(uses, 5u);

    compareDecodedRuns_ = false;
    lang::setDecodedExpressions(false);
    runFrom("START");
    lang::setDecodedExpressions(true);
    EXPECT_EQ(number("N"), 15);
    EXPECT_EQ(lang::decodedUses(*prg_, expr), uses);

    // Counts what reaches it and passes it on.
    struct Counting final : core::ExpressionEvaluator {
        core::ExpressionEvaluator& inner = core::expressionEvaluator();
        int calls = 0;
        std::int32_t CalcExpr(core::TPrgData& prg, std::int32_t location) override {
            ++calls;
            return inner.CalcExpr(prg, location);
        }
        std::int32_t CalcExprDescribed(core::TPrgData& prg, std::int32_t location, core::TGetFldInfo& info,
                                       bool& described) override {
            ++calls;
            return inner.CalcExprDescribed(prg, location, info, described);
        }
        bool CalcExprDecoded(core::TPrgData& prg, std::int32_t location, std::int32_t& result,
                             core::TGetFldInfo& info) override {
            ++calls;
            return inner.CalcExprDecoded(prg, location, result, info);
        }
        std::optional<core::TSpecLinePtr> RTParseExpr(core::TPrgData& prg, std::string_view text) override {
            return inner.RTParseExpr(prg, text);
        }
    } counting;
    core::setExpressionEvaluator(&counting);
    runFrom("START");
    core::setExpressionEvaluator(&counting.inner);
    EXPECT_EQ(number("N"), 15);
    // Each pass: I + 1, N + I and N > 3; the loop's own condition too.
    EXPECT_GE(counting.calls, 15);
}

INSTANTIATE_TEST_SUITE_P(Styles, DecodedCommands,
                         ::testing::Values(Mode{"Windows", Style::Windows, false}, Mode{"Old", Style::Old, false},
                                           Mode{"WindowsDebug", Style::Windows, true}, Mode{"OldDebug", Style::Old, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
