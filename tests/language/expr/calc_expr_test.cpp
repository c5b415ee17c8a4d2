/*
 * Hand-assembles expression code step by step, runs it through the evaluator and checks the type,
 * value and descriptor of what comes back. Each test first declares its constants and fields and
 * registers its code with expr(), then calls load(), and only after that fills field storage by
 * address and evaluates. Steps pass values on through numbered temporaries, and the header names
 * the field that holds the final result. Handlers put in the function table reach the program
 * through core::PrgData and report to their tests through variables at namespace level.
 */
#include "core/errors/run_error.h"
#include "core/interpreter/udf_buffer.h"
#include "tests/language/expr/expr_fixture.h"

#include <cmath>
#include <vector>
#include <memory>
#include <cstring>

namespace qv::lang::testing {
namespace {

using core::TGetFldInfo;

class CalcExprTest : public ExprFixture {};

// C and F wrap the location handed out when a constant or field was declared. N carries the
// integer itself, so N(7) is {'N', 7} and needs no declaration.
OperandRef C(std::int32_t loc) { return {'C', loc}; }
OperandRef F(std::int32_t loc) { return {'F', loc}; }
OperandRef N(std::int32_t v) { return {'N', v}; }

// The result type follows the operands: two integers give 'R', so 7 / 2 is 3, while one number
// operand is enough for 'N' and 3.5. Dividing by zero gives 0 of the same type instead of an
// error.
TEST_F(CalcExprTest, IntegerAndNumberArithmetic) {
    struct Case { const char* what; OperandRef a; ExprOp op; OperandRef b; double expect; char type; };
    const auto n7 = b.constNum(7.0, 1, 5), n2 = b.constNum(2.0, 1, 5), half = b.constNum(0.5, 1, 5);
    // The largest 32-bit integer; adding 1 must come out as -2147483648, still typed 'R'.
    const auto big = b.constLong(2147483647);
    const Case cases[] = {
        {"7 / 2 with integers", N(7), ExprOp::Div, N(2), 3, 'R'},
        {"7.0 / 2 is numeric", C(n7), ExprOp::Div, N(2), 3.5, 'N'},
        {"7 / 2.0 is numeric", N(7), ExprOp::Div, C(n2), 3.5, 'N'},
        {"5 / 0", N(5), ExprOp::Div, N(0), 0, 'R'},
        {"5.0 / 0", C(n7), ExprOp::Div, N(0), 0, 'N'},
        {"-7 / 2 truncates", N(-7), ExprOp::Div, N(2), -3, 'R'},
        {"2 ^ 10", N(2), ExprOp::Pow, N(10), 1024, 'R'},
        {"overflow wraps", C(big), ExprOp::Add, N(1), -2147483648.0, 'R'},
        {"subtract", N(3), ExprOp::Sub, N(10), -7, 'R'},
        {"multiply", C(n7), ExprOp::Mul, C(n2), 14, 'N'},
    };
    // Filled in table order, because codes[i] is checked against cases[i] below.
    std::vector<std::int32_t> codes;
    for (const auto& c : cases) {
        ExprCodeWriter w;
        // Every case receives into tmp(1), so a result has to be checked before the next case is
        // evaluated.
        w.header(tmp(1)).op(c.op, c.a, c.b, tmp(1)).end();
        codes.push_back(expr(w));
    }
    // 2 ^ 0.5 stays out of the table because its result is not exact: it needs a tolerance instead
    // of EXPECT_DOUBLE_EQ.
    ExprCodeWriter pw;
    pw.header(tmp(1)).op(ExprOp::Pow, N(2), C(half), tmp(1)).end();
    const auto powCode = expr(pw);
    load();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TGetFldInfo r = eval(codes[i]);
        EXPECT_EQ(r.typ, cases[i].type) << cases[i].what;
        EXPECT_DOUBLE_EQ(numOf(r), cases[i].expect) << cases[i].what;
    }
    const TGetFldInfo p = eval(powCode);
    EXPECT_NEAR(numOf(p), 1.41421356, 1e-6);
    EXPECT_EQ(p.dsize, 15);
    // The 4 decimals belong to the description only. The value itself is not rounded to them:
    // 1.4142 would miss 1.41421356 by about 1.4e-5, more than the 1e-6 allowed above.
    EXPECT_EQ(p.dec, 4);
}

TEST_F(CalcExprTest, PrecedenceIsTheOrderOfTheSteps) {
    // 2 + 3 * 4 compiled as t2 := 3 * 4; t3 := 2 + t2; and (2 + 3) * 4 the other way round.
    ExprCodeWriter w1, w2;
    // tmp(2) becomes 12, then 2 + 12 leaves 14 in tmp(3). F(tmp(2)) reads the temporary as an
    // ordinary field, so the step that writes it must come first.
    w1.header(tmp(3)).op(ExprOp::Mul, N(3), N(4), tmp(2)).op(ExprOp::Add, N(2), F(tmp(2)), tmp(3)).end();
    // The same operands with the addition first: tmp(2) becomes 5, and 5 * 4 gives 20.
    w2.header(tmp(3)).op(ExprOp::Add, N(2), N(3), tmp(2)).op(ExprOp::Mul, F(tmp(2)), N(4), tmp(3)).end();
    const auto e1 = expr(w1), e2 = expr(w2);
    load();
    EXPECT_EQ(intOf(eval(e1)), 14);
    EXPECT_EQ(intOf(eval(e2)), 20);
}

TEST_F(CalcExprTest, NegationMarkersActOnNumbers) {
    ExprCodeWriter w;
    // The two flags negate the first and the second operand. The expected 7 tells the combinations
    // apart: no marker would give -7, the first alone -13, the second alone 13.
    w.header(tmp(1)).op(ExprOp::Sub, N(3), N(10), tmp(1), true, true).end();  // -3 - -10
    const auto e = expr(w);
    load();
    EXPECT_EQ(intOf(eval(e)), 7);
}

TEST_F(CalcExprTest, AlphaConcatenationAndContainment) {
    // The trailing blanks of ab separate the operators: Add keeps them and gives "AB  C", while
    // Sub, Mul and Move drop them.
    const auto ab = b.constAlpha("AB  "), c = b.constAlpha("C"), abc = b.constAlpha("ABC"),
               hay = b.constAlpha("XXABCXX");
    const auto wide = b.field("WIDE", 'A', 10);
    struct Case { OperandRef a; ExprOp op; OperandRef b; const char* text; };
    const Case cases[] = {
        {C(ab), ExprOp::Add, C(c), "AB  C"},
        {C(ab), ExprOp::Sub, C(c), "ABC"},
        {C(ab), ExprOp::Mul, C(c), "ABC"},
        {C(ab), ExprOp::Move, {}, "AB"},
        {C(c), ExprOp::Add, N(42), "C        42"},  // an integer joins as its display text
    };
    std::vector<std::int32_t> codes;
    for (const auto& k : cases) {
        ExprCodeWriter w;
        w.header(tmp(1)).op(k.op, k.a, k.b, tmp(1)).end();
        codes.push_back(expr(w));
    }
    ExprCodeWriter in1, in2, fill;
    // Contains looks for its first operand inside the second, so the order matters: "ABC" is found
    // in "XXABCXX".
    in1.header(tmp(1)).op(ExprOp::Contains, C(abc), C(hay), tmp(1)).end();
    in2.header(tmp(1)).op(ExprOp::Contains, F(wide), C(hay), tmp(1)).end();
    // Here the receiver is a declared field, named both in the header and in the step. The store
    // pads the three characters to the field's ten.
    fill.header(wide).op(ExprOp::Move, C(abc), {}, wide).end();
    const auto e1 = expr(in1), e2 = expr(in2), ef = expr(fill);
    load();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TGetFldInfo r = eval(codes[i]);
        EXPECT_EQ(r.typ, 'A');
        EXPECT_EQ(strOf(r), cases[i].text) << i;
    }
    EXPECT_EQ(intOf(eval(e1)), 1);
    // Run for its effect on the field only; it has to come before e2, which searches for whatever
    // the field holds at that moment.
    eval(ef);
    EXPECT_EQ(strOf(field(wide)), "ABC       ");
    EXPECT_EQ(intOf(eval(e2)), 0);  // the field's blanks are part of what is looked for
}

// Each comparison has to give type 'L' with 1 or 0, including the one with the unknown operator.
// For texts, trailing blanks do not count, which also makes an empty text equal to a blank one.
TEST_F(CalcExprTest, Comparisons) {
    const auto empty = b.constAlpha(""), blanks = b.constAlpha("   "), abc = b.constAlpha("ABC"),
               abd = b.constAlpha("ABD"), ab = b.constAlpha("AB"), abcb = b.constAlpha("ABC  "),
               lower = b.constAlpha("abc"), n15 = b.constNum(1.5, 1, 5), yes = b.constAlpha("Y");
    const auto trueConst = b.constLogical(true);
    const auto flag = b.field("FLAG", 'L', 3), t1 = b.field("T1", 'T', 11), t2 = b.field("T2", 'T', 11);
    struct Case { const char* what; OperandRef a; ExprOp op; OperandRef b; bool result; };
    const Case cases[] = {
        {"empty = blanks", C(empty), ExprOp::Eq, C(blanks), true},
        {"blanks = empty", C(blanks), ExprOp::Eq, C(empty), true},
        {"ABC > empty", C(abc), ExprOp::Gt, C(empty), true},
        {"empty < ABC", C(empty), ExprOp::Lt, C(abc), true},
        {"ABC < ABD", C(abc), ExprOp::Lt, C(abd), true},
        {"AB < ABC", C(ab), ExprOp::Lt, C(abc), true},
        {"trailing blanks ignored", C(abcb), ExprOp::Eq, C(abc), true},
        {"case sensitive", C(abc), ExprOp::Ne, C(lower), true},
        {"integer vs number", N(1), ExprOp::Lt, C(n15), true},
        {"number >= integer", C(n15), ExprOp::Ge, N(1), true},
        {"integers <=", N(-5), ExprOp::Le, N(-5), true},
        {"logical from Y equals true", F(flag), ExprOp::Eq, C(trueConst), true},
        {"times lose hundredths", F(t1), ExprOp::Eq, F(t2), true},
        {"unknown operator is false", N(1), static_cast<ExprOp>(16), N(1), false},
    };
    std::vector<std::int32_t> codes;
    for (const auto& k : cases) {
        ExprCodeWriter w;
        // rawOp takes the operator as a plain byte, which lets one loop write both the named
        // operators and the unknown code 16.
        w.header(tmp(1)).rawOp(static_cast<std::uint8_t>(k.op), k.a, k.b, tmp(1)).end();
        codes.push_back(expr(w));
    }
    ExprCodeWriter setFlag;
    // Moving the text "Y" into a logical field converts it to the stored byte 255. This has to run
    // before the table, whose case on the flag compares that field with the true constant.
    setFlag.header(flag).op(ExprOp::Move, C(yes), {}, flag).end();
    const auto ef = expr(setFlag);
    load();
    eval(ef);
    auto* fl = core::addressSpace().at(field(flag).loc);
    EXPECT_EQ(*fl, 255);
    // The two times differ only in their last part, 10 against 90 hundredths, so Eq is true only
    // if that part is left out of the comparison.
    storeTime(core::addressSpace().at(field(t1).loc), packTime(10, 0, 0, 10));
    storeTime(core::addressSpace().at(field(t2).loc), packTime(10, 0, 0, 90));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const bool expect = cases[i].result;
        const TGetFldInfo r = eval(codes[i]);
        EXPECT_EQ(r.typ, 'L') << cases[i].what;
        EXPECT_EQ(intOf(r), expect ? 1 : 0) << cases[i].what;
    }
}

TEST_F(CalcExprTest, LogicalOperators) {
    const auto t = b.constLogical(true), f = b.constLogical(false);
    struct Case { ExprOp op; OperandRef a; OperandRef b; bool r; };
    // Not takes its operand from the second place. The first is ignored, whether it holds N(99) or
    // an empty reference.
    const Case cases[] = {
        {ExprOp::And, C(t), C(t), true}, {ExprOp::And, C(t), C(f), false}, {ExprOp::Or, C(f), C(t), true},
        {ExprOp::Or, C(f), C(f), false}, {ExprOp::Not, N(99), C(f), true}, {ExprOp::Not, {}, C(t), false},
    };
    std::vector<std::int32_t> codes;
    for (const auto& k : cases) {
        ExprCodeWriter w;
        w.header(tmp(1)).op(k.op, k.a, k.b, tmp(1)).end();
        codes.push_back(expr(w));
    }
    load();
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(intOf(eval(codes[i])), cases[i].r ? 1 : 0) << i;
}

TEST_F(CalcExprTest, DateArithmetic) {
    const auto d1 = b.field("D1", 'D', 8), d2 = b.field("D2", 'D', 8), later = b.field("LATER", 'D', 8);
    ExprCodeWriter diff, plus;
    diff.header(tmp(1)).op(ExprOp::Sub, F(d1), F(d2), tmp(1)).end();
    // The sum goes to a temporary first and a separate Move stores it in the declared date field,
    // which the header names as the result.
    plus.header(later).op(ExprOp::Add, F(d1), N(30), tmp(1)).op(ExprOp::Move, F(tmp(1)), {}, later).end();
    const auto ed = expr(diff), ep = expr(plus);
    load();
    storeDate(core::addressSpace().at(field(d1).loc), {24, 3, 2024});
    storeDate(core::addressSpace().at(field(d2).loc), {1, 1, 2024});
    const TGetFldInfo r = eval(ed);
    EXPECT_EQ(r.typ, 'R');
    // From 1 January to 24 March 2024: 31 days of January, 29 of February in a leap year and 23 of
    // March make 83.
    EXPECT_EQ(intOf(r), 83);
    eval(ep);
    // 30 days after 24 March: 7 reach the end of the month and the other 23 lead to 23 April.
    EXPECT_EQ(loadDate(core::addressSpace().at(field(later).loc)), (TQELDate{23, 4, 2024}));
}

TEST_F(CalcExprTest, PointerArithmeticNeedsAnIntegerAndPlusOrMinus) {
    const auto ptr = b.field("PTR", 'P', 35), num = b.constNum(1.5, 1, 5);
    ExprCodeWriter ok, badType, badOp;
    ok.header(tmp(1)).op(ExprOp::Add, F(ptr), N(8), tmp(1)).end();
    badType.header(tmp(1)).op(ExprOp::Add, F(ptr), C(num), tmp(1)).end();
    badOp.header(tmp(1)).op(ExprOp::Mul, F(ptr), N(2), tmp(1)).end();
    const auto e1 = expr(ok), e2 = expr(badType), e3 = expr(badOp);
    load();
    // The pointer's value is kept as an unsigned 32-bit number. Adding 8 moves it by exactly 8, to
    // 1008, with no scaling by an element size.
    core::storeU32(core::addressSpace().at(field(ptr).loc), 1000);
    const TGetFldInfo r = eval(e1);
    EXPECT_EQ(r.typ, 'P');
    EXPECT_EQ(r.dsize, 35);
    EXPECT_EQ(core::loadU32(core::addressSpace().at(r.loc)), 1008u);
    // A number operand and a multiplication must both end in error 121. The explicit try block is
    // there to read the error number, and ADD_FAILURE catches the run that does not throw at all.
    for (auto e : {e2, e3}) {
        try {
            CalcExpr(*prg, e);
            ADD_FAILURE() << "no error";
        } catch (const core::RunError& err) {
            EXPECT_EQ(err.number(), 121);
        }
    }
}

// Built-in test functions: they store through the value layer into RecvFld.
void sumFunction(TFuncOps& fo) {
    // A handler is given only its operands, so it finds the running program through this global.
    core::TPrgData& p = *core::PrgData;
    std::int32_t sum = 0;
    // Operand slots count from 1, and a slot whose type is zero is unused and skipped, so the same
    // handler serves calls with one operand or nine.
    for (std::size_t k = 1; k <= kFuncOpsCount; ++k)
        if (fo.Typ(k)) sum += p.GetInt(fo.Typ(k), fo.Loc(k));
    // SaveFldValue takes its source as a descriptor with an address, so the sum needs addressable
    // storage that lasts until the store has been made.
    core::AddressBlock cell(4);
    core::storeI32(cell.data(), sum);
    SaveFldValue(p, 'F', fo.RecvFld, fieldInfo('R', cell.addr(), 12, 4));
}
OperandRef lastRetvalFirst;
int retvalCalls = 0;
// Stores nothing in RecvFld. It only notes the first operand as it finds it, which shows what an
// operandless call sees in the slots.
void retvalProbe(TFuncOps& fo) {
    lastRetvalFirst = fo.op(1);
    ++retvalCalls;
}

TEST_F(CalcExprTest, BuiltInCallsGoThroughFuncArray) {
    core::registerFunction(7, sumFunction);
    core::registerFunction(161, retvalProbe);
    const std::vector<OperandRef> nine{N(1), N(2), N(3), N(4), N(5), N(6), N(7), N(8), N(9)};
    b.objUsed(true);  // user functions start at 20: room for nine operands
    ExprCodeWriter w, rv, fax;
    ASSERT_TRUE(w.builtin(7, nine, tmp(4)));
    w.end();
    // The call with 40 has to come right before function 161 in the same expression: the second
    // call brings no operands of its own, so 40 is what the probe should find in the first slot.
    ASSERT_TRUE(rv.builtin(7, std::vector<OperandRef>{N(40)}, tmp(4)));
    ASSERT_TRUE(rv.builtin(161, std::vector<OperandRef>{}, tmp(5)));
    rv.end();
    // This test registers no handler for 266; the expression must still finish and return its
    // receiver.
    ASSERT_TRUE(fax.builtin(266, std::vector<OperandRef>{N(1)}, tmp(6)));
    fax.end();
    const auto e = expr(w), er = expr(rv), ef = expr(fax);
    load();
    EXPECT_EQ(intOf(eval(e)), 45);
    // CalcExpr is called directly because the probe leaves no value in tmp(5) to be looked at.
    CalcExpr(*prg, er);
    EXPECT_EQ(retvalCalls, 1);
    EXPECT_EQ(lastRetvalFirst, N(40));  // RETVAL sees the previous call's operands
    EXPECT_EQ(CalcExpr(*prg, ef), tmp(6));  // an empty slot does nothing
}

// A function that grows the constant buffer until it moves, and fills the place it left
// with end marks: code read where the expression used to be would stop there.
core::Addr constantsBefore = 0, constantsAfter = 0;
// Holds the block at the buffer's former address, so that the end marks stay there while the rest
// of the expression runs and the test compares addresses.
std::unique_ptr<core::AddressBlock> oldPlace;
void growConstants(TFuncOps&) {
    core::TPrgData& p = *core::PrgData;
    constantsBefore = p.ConstRTBuffer.addr();
    // Taken before PutConst, since afterwards the size would include the 200000 new bytes.
    const std::size_t oldSize = p.ConstRTBuffer.size();
    const std::vector<std::uint8_t> bulk(200000, 'z');
    p.PutConst(static_cast<std::int32_t>(bulk.size()), bulk.data());
    constantsAfter = p.ConstRTBuffer.addr();
    // Can only be allocated after the buffer has moved, because until then the old address is
    // still taken. The same size is asked for so that the block lands in the place just left,
    // which the test confirms.
    oldPlace = std::make_unique<core::AddressBlock>(oldSize);
    std::memset(oldPlace->data(), 0xFF, oldSize);
}

TEST_F(CalcExprTest, StepsAfterACallThatMovesTheConstantsStillRun) {
    core::registerFunction(9, growConstants);
    ExprCodeWriter w;
    w.header(tmp(2));
    // The call comes first and the addition second, so the evaluator has to find its next step in
    // a buffer that moved during the call. A pointer kept from before would meet an end mark, and
    // tmp(2) would never become 5.
    ASSERT_TRUE(w.builtin(9, std::vector<OperandRef>{}, tmp(1)));
    w.op(ExprOp::Add, N(2), N(3), tmp(2)).end();
    const auto e = expr(w);
    load();
    const TGetFldInfo r = eval(e);
    EXPECT_NE(constantsBefore, constantsAfter);   // the buffer did move
    EXPECT_EQ(oldPlace->addr(), constantsBefore);  // and its old place holds end marks
    EXPECT_EQ(intOf(r), 5);
    // The second run calls growConstants again, so the constants grow once more in the middle of
    // the expression.
    EXPECT_EQ(CalcExpr(*prg, e), tmp(2));          // and again, from the new place
    // Released here and not left to the destruction of static objects at program exit.
    oldPlace.reset();
}

// Compares member by member, so a failure names both the member and the case, and padding bytes
// play no part. A member added to TGetFldInfo has to be added here too.
void expectSameDescriptor(const TGetFldInfo& a, const TGetFldInfo& b, const char* what) {
    EXPECT_EQ(a.typ, b.typ) << what;
    EXPECT_EQ(a.loc, b.loc) << what;
    EXPECT_EQ(a.dsize, b.dsize) << what;
    EXPECT_EQ(a.isize, b.isize) << what;
    EXPECT_EQ(a.dec, b.dec) << what;
    EXPECT_EQ(a.arrayNum, b.arrayNum) << what;
    EXPECT_EQ(a.elemNum, b.elemNum) << what;
    EXPECT_EQ(a.fileHndl, b.fileHndl) << what;
    EXPECT_EQ(a.keyNum, b.keyNum) << what;
    EXPECT_EQ(a.IsUpper, b.IsUpper) << what;
    EXPECT_EQ(a.MemoFldArrayNum, b.MemoFldArrayNum) << what;
    EXPECT_EQ(a.PictTyp, b.PictTyp) << what;
    EXPECT_EQ(a.PictLoc, b.PictLoc) << what;
    EXPECT_EQ(a.FldSpecLoc, b.FldSpecLoc) << what;
    EXPECT_EQ(a.CBFldType, b.CBFldType) << what;
    EXPECT_EQ(a.CBFilePtr, b.CBFilePtr) << what;
    EXPECT_EQ(a.CBFldStart, b.CBFldStart) << what;
}

// Re-declares its receiving temporary as a 6-character alpha after the operator step.
void alphaAfter(TFuncOps& fo) {
    core::AddressBlock cell(6);
    // Copies six bytes and so leaves out the literal's closing zero; the length travels in the
    // descriptor.
    std::memcpy(cell.data(), "LATER!", 6);
    SaveFldValue(*core::PrgData, 'F', fo.RecvFld, fieldInfo('A', cell.addr(), 6, 6));
}

// Reading an operand of kind 'X' runs the expression and describes its result. That descriptor
// must match the one the field list gives for the same field, so that callers can use either.
TEST_F(CalcExprTest, ExpressionOperandDescribesItsResultAsTheFieldListDoes) {
    core::registerFunction(9, alphaAfter);
    const auto name = b.field("NAME", 'A', 8);
    const auto cA = b.constAlpha("AB");
    struct Case { const char* what; ExprCodeWriter w; };
    // The cases are filled in by index, so this size has to grow with them.
    std::vector<Case> cases(6);
    cases[0] = {"number", ExprCodeWriter{}};
    cases[0].w.header(tmp(1)).op(ExprOp::Mul, N(3), C(b.constNum(2.5, 1, 5)), tmp(1)).end();
    cases[1] = {"integer", ExprCodeWriter{}};
    cases[1].w.header(tmp(1)).op(ExprOp::Add, N(3), N(4), tmp(1)).end();
    cases[2] = {"alpha", ExprCodeWriter{}};
    cases[2].w.header(tmp(2)).op(ExprOp::Add, C(cA), C(cA), tmp(2)).end();
    cases[3] = {"logical", ExprCodeWriter{}};
    cases[3].w.header(tmp(1)).op(ExprOp::Lt, N(3), N(4), tmp(1)).end();
    cases[4] = {"a call re-declares the temporary afterwards", ExprCodeWriter{}};
    // The chain stops before the call because builtin returns a bool, not the writer. The addition
    // first shapes tmp(1) as an integer and the call then makes it a text, so a descriptor taken
    // at the operator step would be out of date.
    cases[4].w.header(tmp(1)).op(ExprOp::Add, N(3), N(4), tmp(1));
    ASSERT_TRUE(cases[4].w.builtin(9, std::vector<OperandRef>{}, tmp(1)));
    cases[4].w.end();
    cases[5] = {"result into a declared field", ExprCodeWriter{}};
    cases[5].w.header(name).op(ExprOp::Add, C(cA), C(cA), name).end();
    std::vector<std::int32_t> codes;
    for (auto& c : cases) codes.push_back(expr(c.w));
    load();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TGetFldInfo viaOperand;
        prg->GetFld('X', codes[i], viaOperand);
        EXPECT_EQ(prg->LastFldLoc, viaOperand.FldSpecLoc) << cases[i].what;
        expectSameDescriptor(viaOperand, field(viaOperand.FldSpecLoc), cases[i].what);
    }
    TGetFldInfo later;
    // Comparing two descriptors cannot show that both are wrong in the same way, so the call's
    // case is run again and checked against its known type and text.
    prg->GetFld('X', codes[4], later);
    EXPECT_EQ(later.typ, 'A');
    EXPECT_EQ(strOf(later), "LATER!");
}

// The step code of a built-in call is its operand count plus one, so nine operands need code 10.
// When user functions start at 10, that code is already theirs and the writer refuses the call;
// eight operands use code 9 and still fit.
TEST_F(CalcExprTest, NineOperandsNeedUdfStartAt20) {
    EXPECT_EQ(classifyStep(10, udfStart(true)), StepKind::BuiltinCall);
    EXPECT_EQ(classifyStep(10, udfStart(false)), StepKind::UdfCall);
    ExprCodeWriter small(udfStart(false));
    EXPECT_FALSE(small.builtin(7, std::vector<OperandRef>(9, N(1)), 0));
    EXPECT_TRUE(small.builtin(7, std::vector<OperandRef>(8, N(1)), 0));
}

TEST_F(CalcExprTest, ArrayElementSteps) {
    test::FieldOptions arr;
    arr.array = 3;
    const auto nums = b.field("NUMS", 'R', 10, arr);
    // Each element of this array holds a reference to another value, not a value of its own.
    const auto refs = b.field("REFS", 'F', 10, arr);
    const auto seven = b.constLong(7);
    ExprCodeWriter second, byRef, beyond;
    second.header(tmp(1)).array(expr_step::ArrayElement, N(2), nums, tmp(1)).end();
    byRef.header(tmp(1)).array(expr_step::ArrayElementRef, N(1), refs, tmp(1)).end();
    // Subscript 4 lies past the three elements. The header names tmp(2), so getting tmp(1) back
    // shows that the expression ended at the array step.
    beyond.header(tmp(2))
        .array(expr_step::ArrayElement, N(4), nums, tmp(1))
        .op(ExprOp::Add, N(1), N(1), tmp(2))
        .end();
    const auto e1 = expr(second), e2 = expr(byRef), e3 = expr(beyond);
    load();
    const auto base = field(nums).loc;
    // Integer elements lie 4 bytes apart and subscripts count from 1, so N(2) reads the one at
    // offset 4, which holds 101.
    for (int i = 0; i < 3; ++i) core::storeI32(core::addressSpace().at(base + 4 * i), 100 + i);
    std::uint8_t* ref = core::addressSpace().at(field(refs).loc);
    // A reference is stored as a kind letter followed by a 32-bit location. The first element is
    // made to point at the constant 7, which is what the ArrayElementRef step must deliver.
    ref[0] = 'C';
    core::storeI32(ref + 1, seven);
    EXPECT_EQ(intOf(eval(e1)), 101);
    EXPECT_EQ(intOf(eval(e2)), 7);
    EXPECT_EQ(CalcExpr(*prg, e3), tmp(1));  // stopped at the subscript, the addition never ran
    // A subscript out of range ends the expression quietly, with neither a message box nor an
    // exception.
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(CalcExprTest, DamagedCodeIsAFatalErrorNotARead) {
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},                                    // nothing at all
        {253, 0, 0},                           // truncated header
        {253, 0, 0, 0, 0, 0, 1, 'N'},          // truncated operator step
        {253, 0, 0, 0, 0, 0, 1, 'N', 1, 0, 0, 0, 'N', 2, 0, 0, 0, 0, 0, 0, 0},  // no end mark
        {3, 6, 0, 'N', 1, 0, 0, 0},            // a call cut inside its operands
        {2, 0xFF, 0x7F, 'N', 1, 0, 0, 0, 0, 0, 0, 0, 255},  // function number beyond the table
        {25, 1, 0, 0, 0},                      // truncated user function call
        {180, 'N', 1, 0, 0, 0, 0},             // truncated array step
    };
    std::vector<std::int32_t> codes;
    // The length stored with each constant is exactly that of its row, so a cut step ends where
    // the constant ends and reading on would leave it.
    for (const auto& d : damaged) codes.push_back(b.constTyped('A', 0, static_cast<std::uint16_t>(d.size()), d));
    // An intact constant, but a long and not expression code, so it has to be refused as well.
    const auto notCode = b.constLong(5);
    load();
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_THROW(CalcExpr(*prg, codes[i]), core::RunError) << i;
    EXPECT_THROW(CalcExpr(*prg, notCode), core::RunError);
    // This location and the next, 1073741824, lie below and far above the constants, so the
    // location must be checked before any byte is read.
    EXPECT_THROW(CalcExpr(*prg, -1), core::RunError);
    EXPECT_THROW(CalcExpr(*prg, 1 << 30), core::RunError);
}

// When source and target have the same fixed-size type, the bytes are carried over as they are,
// without the conversion that turned "Y" into 255 in the comparison test. Both addresses are still
// checked.
TEST_F(CalcExprTest, StoresBetweenFieldsOfOneFixedTypeCopyTheBytesAndStayChecked) {
    struct Case {
        char typ;
        std::int32_t dsize;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {'B', 3, {0xFE}},
        {'I', 5, {0x34, 0xF2}},
        {'R', 10, {0x01, 0x02, 0x03, 0x84}},
        {'L', 3, {0x01}},   // kept as stored, not made 255
        {'D', 10, {0x1F, 0x0C, 0xD0, 0x07}},
        {'T', 8, {0x0B, 0x1E, 0x2D, 0x00}},
    };
    // Each pair holds the source field first and the target second, both declared with the same
    // type and display size.
    std::vector<std::pair<std::int32_t, std::int32_t>> fields;
    for (const Case& c : cases)
        fields.emplace_back(b.field(std::string("S") + c.typ, c.typ, c.dsize), b.field(std::string("T") + c.typ, c.typ, c.dsize));
    load();
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const TGetFldInfo from = field(fields[k].first), to = field(fields[k].second);
        // Stops the test if the row and the field differ in size, because the copy below writes as
        // many bytes as the row has.
        ASSERT_EQ(static_cast<std::size_t>(from.isize), cases[k].bytes.size()) << cases[k].typ;
        std::memcpy(core::addressSpace().at(from.loc), cases[k].bytes.data(), cases[k].bytes.size());
        SaveFldValue(*prg, to, fields[k].second, from);
        EXPECT_EQ(0, std::memcmp(core::addressSpace().at(to.loc), cases[k].bytes.data(), cases[k].bytes.size()))
            << cases[k].typ;
        // Source and target are the same storage here, and the value must survive that.
        SaveFldValue(*prg, to, fields[k].second, to);   // onto itself
        EXPECT_EQ(0, std::memcmp(core::addressSpace().at(to.loc), cases[k].bytes.data(), cases[k].bytes.size()));
    }
    // A descriptor pointing outside any block is an error, on either side.
    TGetFldInfo wild = field(fields[2].first);
    // Only the address is changed. Type and size still match the other field, so the store takes
    // the same byte-copying path and the check has to happen there.
    wild.loc = 0x7000'0000u;
    EXPECT_THROW(SaveFldValue(*prg, field(fields[2].second), fields[2].second, wild), core::RunError);
    EXPECT_THROW(SaveFldValue(*prg, wild, fields[2].second, field(fields[2].first)), core::RunError);
}

}  // namespace
}  // namespace qv::lang::testing
