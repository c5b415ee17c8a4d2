/*
 * Checks the numeric functions by value, by result descriptor and by the warnings they raise. The
 * fixture declares a few typed fields and runs a short program that fills them, and each test then
 * evaluates expressions over those fields. A table covers plain values, while separate tests cover
 * result sizes, ties, 16-bit cuts, domain errors and random draws. Warnings collect in the host's
 * box list, so a test that counts them per expression has to clear the list first.
 */
#include "tests/language/functions/function_fixture.h"

#include "language/expr/decoded_expr.h"
#include "language/functions/frame/function_table.h"
#include "language/vocabulary/vocabulary.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <set>

namespace qv::test {
namespace {

class NumericFunctions : public FunctionProgram {
protected:
    void SetUp() override {
        FunctionProgram::SetUp();
        // The values are picked for their edge cases: 2.25 has an exact root, -2.5 separates
        // rounding from truncation, and A7 holds a number as text. R1 is declared but not
        // assigned.
        declare({"DEFINE N62 TYPE N SIZE 6 DEC 2", "DEFINE N104 TYPE N SIZE 10 DEC 4", "DEFINE I1 TYPE I",
                 "DEFINE D1 TYPE D", "DEFINE A7 TYPE A SIZE 7", "DEFINE R1 TYPE R",
                 "START: N62 = 2.25", "N104 = -2.5", "I1 = 5", "D1 = STOD(\"20240305\")", "A7 = \"12.5\"", "QUIT"});
        runFrom("START");
    }
};

struct NumberCase {
    const char* expression;
    double value;
};

class NumericResults : public NumericFunctions, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumericResults, GiveTheirValue) {
    const Result r = eval(GetParam().expression);
    // The tolerance lets shortened constants in the table stand for the exact result, such as
    // 2.0943951 for ACOS(-0.5).
    EXPECT_NEAR(r.number, GetParam().value, 1e-4) << GetParam().expression;
    EXPECT_THAT(boxTexts(), ::testing::IsEmpty()) << GetParam().expression;
}

// Integer conversions keep the low bits: CINT(70000) is 70000 - 65536 = 4464 and CBYT(300) is 300
// - 256 = 44. For -2.5, CEIL and INT give -2 and FLOOR gives -3, while ROUND goes away from zero
// to -3. ATAN2 takes y first: (1,-1) lies in the second quadrant and gives three quarters of pi,
// where swapped arguments would give a negative angle.
INSTANTIATE_TEST_SUITE_P(
    Table, NumericResults,
    ::testing::Values(
        NumberCase{"SQRT(N62)", 1.5}, NumberCase{"SQRT(0)", 0}, NumberCase{"VAL(A7)", 12.5}, NumberCase{"CFLT(I1)", 5},
        NumberCase{"CINT(70000)", 4464}, NumberCase{"CBYT(300)", 44}, NumberCase{"CREC(N104)", -2},
        NumberCase{"LOG(EXP(2.0))", 2}, NumberCase{"LOG10(1000)", 3}, NumberCase{"EXP(0)", 1},
        NumberCase{"PI()", std::numbers::pi}, NumberCase{"ACOS(-0.5)", 2.0943951}, NumberCase{"ACOS(0)", std::numbers::pi / 2},
        NumberCase{"ASIN(1)", std::numbers::pi / 2}, NumberCase{"ASIN(-0.5)", -0.5235988}, NumberCase{"ATAN(1)", std::numbers::pi / 4},
        NumberCase{"COS(0)", 1}, NumberCase{"SIN(0)", 0}, NumberCase{"TAN(0.5)", std::tan(0.5)},
        NumberCase{"ATAN2(1,1)", std::numbers::pi / 4}, NumberCase{"ATAN2(1,-1)", 3 * std::numbers::pi / 4},
        NumberCase{"ATAN2(0,0)", 0}, NumberCase{"ABS(N104)", 2.5}, NumberCase{"CEIL(N104)", -2},
        NumberCase{"FLOOR(N104)", -3}, NumberCase{"INT(N104)", -2}, NumberCase{"CEIL(2.1)", 3}, NumberCase{"FLOOR(2.9)", 2},
        NumberCase{"ROUND(N104,0)", -3}, NumberCase{"ROUND(2.345,2)", 2.35}, NumberCase{"ROUND(2.344,2)", 2.34},
        NumberCase{"SIGN(N104)", -1}, NumberCase{"SIGN(0)", 0}, NumberCase{"SIGN(N62)", 1},
        NumberCase{"XFORM()", 0}, NumberCase{"MAX(3,N62)", 3}, NumberCase{"MIN(3,N62)", 2.25}));

TEST_F(NumericFunctions, NumberResultsTakeTheOperandsSizes) {
    const Result sq = eval("SQRT(N62)");
    EXPECT_EQ(sq.typ, 'N');
    EXPECT_EQ(sq.dsize, 6);
    EXPECT_EQ(sq.dec, 2);
    // INT keeps the operand's display size of 10 but drops its decimals to 0.
    const Result in = eval("INT(N104)");
    EXPECT_EQ(in.dsize, 10);
    EXPECT_EQ(in.dec, 0);
    // SIGN takes its sizes from its own operand, not from the previous function's.
    eval("SQRT(N62)");
    const Result sg = eval("SIGN(N104)");
    EXPECT_EQ(sg.dsize, 10);
    EXPECT_EQ(sg.dec, 4);
    // PI has no operand to take a size from, so its size is 0.
    EXPECT_EQ(eval("PI()").dsize, 0);
}

TEST_F(NumericFunctions, IifMaxAndMinKeepTheChosenOperandsTypeAndSize) {
    // The condition is false, so the result is D1 with its date type, although the other branch is
    // a number; DTOS can then read it as a date.
    const Result date = eval("IIF(1 = 2,N62,D1)");
    EXPECT_EQ(date.typ, 'D');
    EXPECT_EQ(eval("DTOS(IIF(1 = 2,N62,D1))").text, "20240305");
    const Result text = eval("IIF(1 = 1,A7,D1)");
    EXPECT_EQ(text.typ, 'A');
    EXPECT_EQ(text.dsize, 7);
    EXPECT_EQ(text.text, "12.5   ");
    // On a tie the first operand wins. I1 and 5.0 are equal, so the result stays type I, and
    // MIN(N62,2.25) below likewise keeps the size 6 of N62.
    const Result tie = eval("MAX(I1,5.0)");
    EXPECT_EQ(tie.typ, 'I');
    EXPECT_EQ(tie.integer, 5);
    const Result min = eval("MIN(7,N62)");
    EXPECT_EQ(min.typ, 'N');
    EXPECT_EQ(min.dsize, 6);
    EXPECT_EQ(min.dec, 2);
    const Result minTie = eval("MIN(N62,2.25)");
    EXPECT_EQ(minTie.dsize, 6);
    // A false condition with no third operand gives a logical result, not the type of the second
    // operand.
    EXPECT_EQ(eval("IIF(1 = 2,5)").typ, 'L');
}

TEST_F(NumericFunctions, ModTruncatesKeepsTheDividendsSignAndCutsTo16Bits) {
    struct Case {
        const char* expression;
        std::int16_t value;
    };
    // Operands are cut to whole numbers before dividing: 7.9 becomes 7, and 7 mod 2 is 1. The
    // remainder of 200000 by 300000 is 200000 itself, and its low 16 bits are 200000 - 3 * 65536 =
    // 3392.
    for (const Case& c : {Case{"MOD(-7,3)", -1}, Case{"MOD(7.9,2)", 1}, Case{"MOD(7,-3)", 1}, Case{"MOD(200000,300000)", 200000 - 196608},
                          Case{"MOD(-7.9,2)", -1}, Case{"MOD(5,-1)", 0}}) {
        const Result r = eval(c.expression);
        ASSERT_EQ(r.typ, 'I') << c.expression;
        ASSERT_EQ(r.bytes.size(), 2u);
        // The two stored bytes are joined low byte first, and the cast restores the sign: FF FF
        // becomes -1.
        EXPECT_EQ(static_cast<std::int16_t>(r.bytes[0] | r.bytes[1] << 8), c.value) << c.expression;
    }
    EXPECT_THAT(boxTexts(), ::testing::IsEmpty());
}

TEST_F(NumericFunctions, DomainErrorsGiveZeroAndAWarning) {
    // MOD(5,0.5) belongs here because its divisor is cut to 0, and EXP(1000) because the result
    // exceeds a double.
    for (const char* e : {"SQRT(-1)", "LOG(0)", "LOG10(-5)", "ACOS(2)", "ASIN(-1.5)", "EXP(1000)", "MOD(5,0)", "MOD(5,0.5)"}) {
        // Boxes pile up across evaluations, so the list is emptied to let each expression be
        // checked for exactly one.
        host_.boxes.clear();
        const Result r = eval(e);
        EXPECT_EQ(r.number, 0) << e;
        ASSERT_EQ(host_.boxes.size(), 1u) << e;
        // The part before the bracket is the function's name, so SQRT(-1) must give a warning that
        // mentions SQRT.
        EXPECT_THAT(host_.boxes[0].text, ::testing::HasSubstr(std::string(e).substr(0, std::string(e).find('('))));
    }
}

TEST_F(NumericFunctions, RoundOfANonNumberIsWarning116AndZero) {
    // I1 holds a number but has type I, which ROUND does not accept; the result is still of type
    // N, with the value 0.
    const Result r = eval("ROUND(I1,1)");
    EXPECT_EQ(r.typ, 'N');
    EXPECT_EQ(r.number, 0);
    EXPECT_EQ(host_.boxes.size(), 1u);
}

TEST_F(NumericFunctions, RandomDrawsStayInTheirRangeAndNoDupeSpendsItWhole) {
    std::set<std::int32_t> seen;
    const auto noDupe = compileExpr("RNDMNODUPE()");
    // There are 32767 numbers from 0 to 32766, so as many draws without a repeat use each exactly
    // once. The draw after the loop must then be one already seen. The expression is compiled once
    // and only evaluated in the loop.
    for (int i = 0; i < 32767; ++i) {
        const std::int32_t n = evalOp(noDupe).integer;
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 32766);
        ASSERT_TRUE(seen.insert(n).second) << "repeated " << n << " after " << i;
    }
    const std::int32_t again = evalOp(noDupe).integer;
    EXPECT_TRUE(seen.count(again));
    const auto random = compileExpr("RNDM()");
    for (int i = 0; i < 200; ++i) {
        const std::int32_t n = evalOp(random).integer;
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 32766);
    }
}

// A function's result stored into its temporary starts no new field-list generation, so an
// expression decoded beside it stays decoded however often the function runs.
TEST_F(NumericFunctions, AFunctionResultKeepsTheFieldListGeneration) {
    const lang::OperandRef call = compileExpr("MAX(R1, 3) + 1");
    const lang::OperandRef sum = compileExpr("R1 + 1");
    // Read after both compilations, so that only evaluations lie between the two readings.
    const auto generation = prg_->FieldGeneration();
    for (int i = 0; i < 100; ++i) {
        // R1 is 0 here, so MAX(R1, 3) + 1 is 4 and R1 + 1 is 1 in every round.
        EXPECT_EQ(evalOp(call).integer, 4);
        EXPECT_EQ(evalOp(sum).integer, 1);
    }
    EXPECT_EQ(prg_->FieldGeneration(), generation);
    EXPECT_EQ(lang::decodedState(*prg_, sum.loc), lang::DecodedState::Decoded);
}

}  // namespace
}  // namespace qv::test
