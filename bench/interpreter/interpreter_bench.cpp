// The interpreter loop and CalcExpr on an arithmetic-and-string loop. run.sh times the
// same loop in Lua in the same run and prints the ratio.
//
//   I = I + 1; X = X + I * 2.5; T = S - "X"; IF T = "ABX" THEN N = N + 1; LOOP WHILE I < LOOPS
//
// The commands are the run time's own (=, IF ... THEN, LOOP_IF), so that the figure is the
// loop, command fetch, operand resolution and expression evaluation as a program meets them.
// BM_CompiledLoop runs the same loop as the run-time compiler makes it from source (WHILE ...
// ENDW, each field in storage of its own), as compiled programs meet it.
#include "core/control/control_commands.h"
#include "core/control/control_positions.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "language/expr/calc_expr.h"
#include "language/expr/expr_code.h"
#include "language/fieldcmds/field_commands.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "tests/support/run_file_builder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace qv;
using core::PrgData;
using lang::ExprCodeWriter;
using lang::ExprOp;
using lang::OperandRef;
using test::Ops;

// Times one arithmetic and string loop in two forms, then two of its expressions on their own.
// LoopProgram assembles the commands and expression code by hand, while CompiledLoop gets them
// from source text. Both run through ExeRunPrg, which takes no argument, so PrgData has to point
// at the right program and its instruction pointer, quit flag and temporary use have to be set
// back before each run. program() fills the dispatch table and installs the evaluator before any
// program is built, and CompiledLoop calls it for that reason.
constexpr std::int32_t kLoops = 100000;
// These numbers are written into the run file and looked up in the dispatch table, so kEnd has to
// be the number endCmd is registered under.
constexpr std::uint16_t kAssign = 15, kIf = 59, kLoopIf = 70, kEnd = 104;

// Ends the run through a flag on the current program. The flag stays set afterwards, which is why
// reset() clears it.
void endCmd() { PrgData->QuitPrg = true; }

// IF cond THEN (the next command): the condition at its place, the action 'T'.
Ops ifThen(std::int32_t condition) {
    Ops o;
    // The i32 takes the first 4 bytes, so if_typ - 4 zeros bring the condition's reference to
    // offset if_typ exactly.
    o.i32(0).zeros(core::pos::if_typ - 4).ref('X', condition).flag('T').zeros(4);
    return o;
}

struct LoopProgram {
    test::RunFileBuilder b{test::Style::Windows, 8};
    // Declared before prg, so the bytes that prg is constructed over are destroyed after it.
    std::vector<std::uint8_t> image;
    std::unique_ptr<core::TPrgData> prg;
    // Locations the builder gave out, not values: five fields and the three expressions needed
    // after construction.
    std::int32_t I, X, S, T, N, incExpr, sumExpr, catExpr;

    // Place of the nth temporary result, counted in field specs: tmp(2) lies two spec sizes in.
    std::int32_t tmp(int n) const { return n * b.fieldSpecSize(); }
    // Stores expression code as a constant of the run file; commands then point at its location
    // with an 'X' reference.
    std::int32_t expr(const ExprCodeWriter& w) {
        return b.constTyped('A', 0, static_cast<std::uint16_t>(w.size()), w.bytes());
    }

    // Fields and constants come first because expressions hold their locations, and expressions
    // come before the commands that refer to them. Storage can only be filled once prg exists,
    // since field() resolves locations through it.
    LoopProgram() {
        test::FieldOptions four;
        four.dec = 4;
        I = b.field("I", 'R', 10);
        X = b.field("X", 'N', 15, four);
        S = b.field("S", 'A', 2);
        T = b.field("T", 'A', 10);
        N = b.field("N", 'R', 10);
        const OperandRef fI{'F', I}, fX{'F', X}, fS{'F', S}, fT{'F', T}, fN{'F', N};
        const OperandRef cX{'C', b.constAlpha("X")}, cABX{'C', b.constAlpha("ABX")}, c25{'C', b.constNum(2.5, 1, 5)};
        ExprCodeWriter inc, sum, cat, test, incN, more;
        inc.header(tmp(1)).op(ExprOp::Add, fI, {'N', 1}, tmp(1)).end();
        // The product goes first, into tmp(1), and the addition reads it from there: with I = 4
        // and X = 15 that is 10, then 25 in tmp(2). In each expression the header names the slot
        // its last operator writes.
        sum.header(tmp(2)).op(ExprOp::Mul, fI, c25, tmp(1)).op(ExprOp::Add, fX, {'F', tmp(1)}, tmp(2)).end();
        cat.header(tmp(1)).op(ExprOp::Sub, fS, cX, tmp(1)).end();
        test.header(tmp(1)).op(ExprOp::Eq, fT, cABX, tmp(1)).end();
        incN.header(tmp(1)).op(ExprOp::Add, fN, {'N', 1}, tmp(1)).end();
        more.header(tmp(1)).op(ExprOp::Lt, fI, {'N', kLoops}, tmp(1)).end();
        incExpr = expr(inc);
        sumExpr = expr(sum);
        catExpr = expr(cat);
        const auto testExpr = expr(test), incNExpr = expr(incN), moreExpr = expr(more);
        // The location of the first command is the jump target of the LOOP_IF below, and reset()
        // starts there too, at 0.
        const auto top = b.command(kAssign, Ops().ref('F', I).ref('X', incExpr));
        b.command(kAssign, Ops().ref('F', X).ref('X', sumExpr));
        b.command(kAssign, Ops().ref('F', T).ref('X', catExpr));
        // The condition governs just the next command, so the assignment to N has to follow
        // directly.
        b.command(kIf, ifThen(testExpr));
        b.command(kAssign, Ops().ref('F', N).ref('X', incNExpr));
        b.command(kLoopIf, Ops().i32(top).ref('X', moreExpr));
        b.command(kEnd, Ops().zeros(4));
        image = b.build();
        prg = std::make_unique<core::TPrgData>(std::span<const std::uint8_t>(image), "BENCH.RUN", false, nullptr);
        PrgData = prg.get();
        prg->DoPM = false;
        // S is filled once, since the loop only reads it. Both its columns are used, so S - "X"
        // gives "ABX" and the IF holds on every pass.
        std::memcpy(core::addressSpace().at(field(S).loc), "AB", 2);
    }
    core::TGetFldInfo field(std::int32_t loc) {
        core::TGetFldInfo info;
        prg->GetFld('F', loc, info);
        return info;
    }
    void reset() {
        PrgData = prg.get();
        prg->FPrgPtr = 0;
        prg->QuitPrg = false;
        prg->TempDataUsed = 0;
        const std::int32_t zero = 0;
        const double dzero = 0;
        std::memcpy(core::addressSpace().at(field(I).loc), &zero, 4);
        std::memcpy(core::addressSpace().at(field(N).loc), &zero, 4);
        std::memcpy(core::addressSpace().at(field(X).loc), &dzero, 8);
    }
};

LoopProgram& program() {
    static LoopProgram p = [] {
        // All of this has to be in place before the first program is constructed; the static makes
        // it happen once.
        lang::installExpressionEvaluator();
        lang::installValueReader();
        core::registerControlCommands(core::dispatch());
        lang::registerFieldCommands(core::dispatch());
        core::registerCommand(kEnd, endCmd);
        return LoopProgram();
    }();
    return p;
}

void BM_InterpreterLoop(benchmark::State& state) {
    LoopProgram& p = program();
    for (auto _ : state) {
        p.reset();
        core::ExeRunPrg();
    }
    // N is raised only when the string comparison holds, so this checks the joining and the
    // comparison as well as the loop count. It sees the last run only.
    const auto n = lang::GetIntValue(p.field(p.N), {});
    if (n != kLoops) state.SkipWithError("the loop did not count every iteration");
    state.counters["loops"] = kLoops;
    state.SetItemsProcessed(state.iterations() * kLoops);
}
BENCHMARK(BM_InterpreterLoop)->Unit(benchmark::kMillisecond);

void nothing() {}

struct CompiledLoop {
    std::unique_ptr<core::TPrgData> prg;
    std::int32_t start = 0;

    CompiledLoop() {
        program();   // the tables and the evaluator
        core::registerCommand(87, nothing);   // QUIT: the loop ends the run itself
        lang::installRTParseExpr();
        // A minimal run file, one field and one command, gives the compiler a program to compile
        // into.
        test::RunFileBuilder b(test::Style::Windows);
        b.field("OLD", 'A', 10);
        b.command(87, Ops().zeros(5));
        const auto image = b.build();
        prg = std::make_unique<core::TPrgData>(image, "COMPILED.RUN", true, nullptr);
        PrgData = prg.get();
        prg->DoPM = false;
        lang::TRTCompilerFull compiler;
        // The source sets I, N, X and S itself after LOOP, so run() has no storage to clear, and
        // these few assignments are part of the timing.
        compiler.strCompSource = {"DEFINE I, N TYPE R", "DEFINE X TYPE N SIZE 15 DEC 4", "DEFINE S TYPE A SIZE 2",
                                  "DEFINE T TYPE A SIZE 10", "LOOP: I = 0", "N = 0", "X = 0", "S = \"AB\"",
                                  "WHILE I < " + std::to_string(kLoops), "I = I + 1", "X = X + I * 2.5",
                                  "T = S - \"X\"", "IF T = \"ABX\" THEN N = N + 1", "ENDW", "QUIT"};
        lang::CollectingDiagnostics diag;
        lang::PrgCompileTarget target(*prg);
        if (!compiler.RTCompileCode(target, diag, "COMPILED")) throw std::runtime_error("the loop did not compile");
        // The label exists only after compiling. Its number is turned into a code position once,
        // and every run starts there.
        start = prg->FixupLabel(prg->GetLabelNumByName("LOOP"));
    }
    void run() {
        PrgData = prg.get();
        prg->FPrgPtr = start;
        prg->QuitPrg = false;
        prg->TempDataUsed = 0;
        core::ExeRunPrg();
    }
};

void BM_CompiledLoop(benchmark::State& state) {
    static CompiledLoop l;
    for (auto _ : state) l.run();
    std::string n = l.prg->GetString('F', l.prg->FindFldByName("N"));
    // The number's text can have leading blanks, which would spoil the comparison. An all-blank
    // text is erased entirely and then fails the check.
    n.erase(0, n.find_first_not_of(' '));
    if (n != std::to_string(kLoops))
        state.SkipWithError("the loop did not count every iteration");
    state.counters["loops"] = kLoops;
    state.SetItemsProcessed(state.iterations() * kLoops);
}
BENCHMARK(BM_CompiledLoop)->Unit(benchmark::kMillisecond);

void BM_CalcExprArithmetic(benchmark::State& state) {
    LoopProgram& p = program();
    p.reset();
    for (auto _ : state) {
        // No ExeRunPrg run comes between evaluations here, so the temporary use is set back by
        // hand for each one.
        p.prg->TempDataUsed = 0;
        benchmark::DoNotOptimize(lang::CalcExpr(*p.prg, p.sumExpr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcExprArithmetic);

void BM_CalcExprString(benchmark::State& state) {
    LoopProgram& p = program();
    p.reset();
    for (auto _ : state) {
        p.prg->TempDataUsed = 0;
        benchmark::DoNotOptimize(lang::CalcExpr(*p.prg, p.catExpr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcExprString);

}  // namespace

BENCHMARK_MAIN();
