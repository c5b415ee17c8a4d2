/*
 * Runs function calls from inside expression code and checks what the caller gets back: the
 * result, its operands, its position and its temporaries. Probe handlers registered under a few
 * command codes leave their traces in evaluated, afterCall and marks, which the fixture
 * constructor clears. A test lays out commands and labels, builds call expressions that name a
 * label and loads the program. It then either evaluates one expression directly or starts
 * ExeRunPrg at command 0.
 */
#include "core/interpreter/exe_run_prg.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/interpreter/udf_buffer.h"
#include "tests/language/expr/expr_fixture.h"

namespace qv::lang::testing {
namespace {

using core::PrgData;
using core::TGetFldInfo;
using test::Ops;

// kFunc is the one code here that the fixture constructor gives no probe.
constexpr std::uint16_t kEval = 15, kReturn = 32, kQuit = 87, kMark = 100, kFunc = 73, kEvalRest = 16,
                        kScribble = 17;

std::vector<std::int32_t> evaluated;
int marks = 0;

// Resolves the operand at offset 0 (an expression) and records its integer value.
void probeEval() {
    TGetFldInfo info;
    // Resolving an 'X' operand runs its expression, including any function called in it. Nested
    // probes therefore make their entries first, and inner values precede outer ones in evaluated.
    PrgData->GetSLFld(0, info);
    evaluated.push_back(GetIntValue(info, valueMode(*PrgData)));
}
// RETURN with an optional value at offset 0: pops the call frame.
void probeReturn() {
    core::TPrgData& p = *PrgData;
    p.FromFld = TGetFldInfo{};
    // A zero type byte means RETURN carries no value, and FromFld stays at its default. A value is
    // resolved before the pops below, so an expression over the parameters runs while the call
    // frame is still on the stack.
    if (p.GetSLTyp(0) != 0) p.GetSLFld(0, p.FromFld);
    std::int32_t held = 0, marker = 0;
    // The held value lies above the marker, so the pop order matters. If either pop fails or the
    // marker is not MinusOne, UDFReturn is not set here.
    if (core::interpreterSeams().popStack(p, held) && core::interpreterSeams().popStack(p, marker) &&
        marker == core::MinusOne) {
        p.TempDataUsedHldr = held;
        p.UDFReturn = true;
    }
}
// Resolves the expression at offset 0, then reads the rest of its own line: the integer
// operand at 5 and the flag at 10.
std::vector<std::int32_t> afterCall;
void probeEvalThenRest() {
    probeEval();
    // These reads come after the nested call, so they show whether line and position were
    // restored. An operand reference takes five bytes, which puts the second at 5 and the flag at
    // 10.
    afterCall.push_back(PrgData->GetSLInt(5));
    afterCall.push_back(PrgData->GetSLTyp(10));
    afterCall.push_back(PrgData->FPrgPtr);
}
// Overwrites operand slots of the line it runs from, beyond its own operands too.
void probeScribble() {
    // Covers forty slots, offsets 0 to 195, although the command is written with only four operand
    // bytes.
    for (std::int32_t at = 0; at + 5 <= 200; at += 5) PrgData->PutSLInfo(at, {'N', 77});
}
void probeQuit() { PrgData->QuitPrg = true; }
void probeMark() { ++marks; }

class UdfCallTest : public ExprFixture {
protected:
    // The traces are globals shared by the tests of one process, so each test starts by emptying
    // them. The base class is already constructed here, so dispatchScope_ exists before these
    // registrations change the tables.
    UdfCallTest() {
        evaluated.clear();
        afterCall.clear();
        marks = 0;
        core::registerCommand(kEval, probeEval);
        core::registerCommand(kReturn, probeReturn);
        core::registerCommand(kQuit, probeQuit);
        core::registerCommand(kMark, probeMark);
        core::registerCommand(kEvalRest, probeEvalThenRest);
        core::registerCommand(kScribble, probeScribble);
        registerExprCommands(core::dispatch());
    }
    // A parameter list constant: the references and one more byte.
    std::int32_t params(const std::vector<OperandRef>& refs) {
        ExprCodeWriter w;
        std::vector<std::uint8_t> bytes;
        for (auto r : refs) expr_codec::storeOperand(bytes, r);
        bytes.push_back(0);
        return b.constTyped('A', 0, static_cast<std::uint16_t>(bytes.size()), bytes);
    }
    std::int32_t udfExpr(std::int32_t label, const std::vector<OperandRef>& args, std::int32_t receive) {
        ExprCodeWriter w;
        w.header(receive);
        // The receive field is also the expression's result in the header, so evaluating the
        // expression shows what the call left there. EXPECT is used because ASSERT cannot return
        // from a function that yields a value.
        EXPECT_TRUE(w.udf(label, 0, args, receive));
        w.end();
        return expr(w);
    }
};

TEST_F(UdfCallTest, ArgumentsByValueAndTheReturnedValue) {
    const auto p = b.field("P", 'R', 10), q = b.field("Q", 'R', 10);
    ExprCodeWriter body;
    body.header(tmp(10)).op(ExprOp::Mul, {'F', p}, {'F', q}, tmp(10)).end();
    const auto bodyExpr = expr(body);
    const auto list = params({{'F', p}, {'F', q}});
    b.command(kMark, Ops().zeros(4));
    const auto fn = b.label("DOUBLE");
    b.command(kFunc, Ops().zeros(4).ref('C', list));
    b.command(kReturn, Ops().ref('X', bodyExpr));
    const auto call = udfExpr(fn, {{'N', 21}, {'N', 2}}, tmp(5));
    load();
    // Position 1 and eight used temporaries stand for a caller in mid-run. The call sets P to 21
    // and Q to 2, and the body multiplies them into tmp(10), giving 42.
    prg->FPrgPtr = 1;
    prg->TempDataUsed = 8;
    const TGetFldInfo r = eval(call);
    EXPECT_EQ(intOf(r), 42);
    EXPECT_EQ(intOf(field(p)), 21);
    EXPECT_EQ(prg->FPrgPtr, 1);                 // the caller's position is back
    EXPECT_FALSE(core::callState(*prg).UDFLink);
    EXPECT_FALSE(prg->UDFReturn);
    // The kMark command sits before the label, so a count of 0 shows that the call entered at the
    // label and not at command 0.
    EXPECT_EQ(marks, 0);
}

TEST_F(UdfCallTest, NoReturnedValueLeavesTheReceiveFieldAlone) {
    const auto recv = b.field("RECV", 'R', 10);
    const auto fn = b.label("NOTHING");
    // Five zero bytes make an operand of type 0, which probeReturn takes as no value.
    b.command(kReturn, Ops().zeros(5));
    const auto call = udfExpr(fn, {}, recv);
    load();
    // Written after load(), straight into the loaded field, so the 9 read back can only be what
    // was there before the call.
    core::storeI32(core::addressSpace().at(field(recv).loc), 9);
    EXPECT_EQ(intOf(eval(call)), 9);
}

TEST_F(UdfCallTest, QuitInsideNestedFunctionsUnwindsEveryLevel) {
    // Numbers are taken before the labels are placed, because the call expressions have to name
    // functions that are laid out further down.
    const auto f1 = b.labelNumber("F1"), f2 = b.labelNumber("F2");
    const auto callF1 = udfExpr(f1, {}, tmp(5)), callF2 = udfExpr(f2, {}, tmp(6));
    b.command(kEval, Ops().ref('X', callF1));  // main
    b.command(kMark, Ops().zeros(4));
    b.label("F1");
    b.command(kEval, Ops().ref('X', callF2));
    b.command(kMark, Ops().zeros(4));
    b.command(kReturn, Ops().zeros(5));
    b.label("F2");
    b.command(kMark, Ops().zeros(4));
    b.command(kQuit, Ops().zeros(4));
    b.command(kMark, Ops().zeros(4));
    load();
    prg->FPrgPtr = 0;
    core::ExeRunPrg();
    // Each level has a kMark after the point where it stops, so a level that ran on after the QUIT
    // would raise the count above 1.
    EXPECT_EQ(marks, 1);  // only the one in F2 before the QUIT
    EXPECT_FALSE(core::callState(*prg).UDFLink);
    EXPECT_TRUE(prg->QuitPrg);
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(UdfCallTest, FunctionResultFeedsTheRestOfTheExpression) {
    const auto p = b.field("P", 'R', 10);
    ExprCodeWriter body;
    body.header(tmp(10)).op(ExprOp::Add, {'F', p}, {'N', 1}, tmp(10)).end();
    const auto bodyExpr = expr(body);
    const auto list = params({{'F', p}});
    const auto fn = b.label("INC");
    b.command(kFunc, Ops().zeros(4).ref('C', list));
    b.command(kReturn, Ops().ref('X', bodyExpr));
    // t1 := 100; t2 := INC(t1); t3 := t1 + t2: the caller's temporary survives the call.
    ExprCodeWriter w;
    // P receives 100 and the body leaves 101 in tmp(10), clear of the caller's tmp(1) to tmp(3).
    // The sum 100 + 101 is 201 only if tmp(1) still holds 100.
    w.header(tmp(3)).op(ExprOp::Move, {'N', 100}, {}, tmp(1));
    ASSERT_TRUE(w.udf(fn, 0, std::vector<OperandRef>{{'F', tmp(1)}}, tmp(2)));
    w.op(ExprOp::Add, {'F', tmp(1)}, {'F', tmp(2)}, tmp(3)).end();
    const auto e = expr(w);
    load();
    EXPECT_EQ(intOf(eval(e)), 201);
}

TEST_F(UdfCallTest, CallerSeesItsOwnOperandsAfterAFunctionThatRanOtherCommands) {
    // The function runs a command with a long line and one that overwrites its own line;
    // the calling command's later operands and position must be what they were.
    const auto fn = b.labelNumber("LONG");
    const auto callFn = udfExpr(fn, {}, tmp(5));
    Ops longOps;
    // Thirty references fill 150 bytes, far more than the calling line's two references and flag.
    // Their values start at 1000, so none can be mistaken for the caller's 31.
    for (int i = 0; i < 30; ++i) longOps.ref('N', 1000 + i);
    b.command(kEvalRest, Ops().ref('X', callFn).ref('N', 31).flag('Q'));  // 0: main
    b.command(kQuit, Ops().zeros(4));                                    // 1
    b.label("LONG");
    b.command(kMark, longOps);
    b.command(kScribble, Ops().zeros(4));
    b.command(kReturn, Ops().ref('N', 12));
    load();
    prg->FPrgPtr = 0;
    core::ExeRunPrg();
    EXPECT_EQ(evaluated, (std::vector<std::int32_t>{12}));
    // Position is 1 while command 0 runs, since it already points at the next command. A slot left
    // over from the function would show 77 or a value from 1000 up in place of 31.
    EXPECT_EQ(afterCall, (std::vector<std::int32_t>{31, 'Q', 1}));
    EXPECT_EQ(marks, 1);
}

TEST_F(UdfCallTest, NestedCallsInsideOneExpressionEachGetTheirLineBack) {
    // main: EVALREST(F1()) ; F1: EVALREST(F2()) with other operands ; F2 scribbles and returns.
    const auto f1 = b.labelNumber("F1"), f2 = b.labelNumber("F2");
    const auto callF1 = udfExpr(f1, {}, tmp(5)), callF2 = udfExpr(f2, {}, tmp(6));
    b.command(kEvalRest, Ops().ref('X', callF1).ref('N', 1).flag('A'));
    b.command(kQuit, Ops().zeros(4));
    b.label("F1");
    b.command(kEvalRest, Ops().ref('X', callF2).ref('N', 2).flag('B'));
    b.command(kReturn, Ops().ref('N', 5));
    b.label("F2");
    b.command(kScribble, Ops().zeros(4));
    b.command(kReturn, Ops().ref('N', 6));
    load();
    prg->FPrgPtr = 0;
    core::ExeRunPrg();
    // F2 returns 6 to the probe in F1, which records it before F1 returns 5 to main. The first
    // three afterCall entries are therefore F1's and the last three main's.
    EXPECT_EQ(evaluated, (std::vector<std::int32_t>{6, 5}));
    // Asserted, not expected, because the indexing below needs all six entries.
    ASSERT_EQ(afterCall.size(), 6u);
    EXPECT_EQ(afterCall[0], 2);
    EXPECT_EQ(afterCall[1], 'B');
    EXPECT_EQ(afterCall[3], 1);
    EXPECT_EQ(afterCall[4], 'A');
    EXPECT_EQ(afterCall[5], 1);
}

}  // namespace
}  // namespace qv::lang::testing
