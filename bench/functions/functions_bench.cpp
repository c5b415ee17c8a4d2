// String and date functions inside a compiled loop; run.sh times the same loop in Lua 5.4
// (string library, os.date and os.time) in the same run and prints the ratio.
//
//   FOR(I;1;LOOPS;1)
//     U = UP(S)            M = MID(U,3,4)          P = LOC("QU",U)
//     T = TRIM(W,"L")      D = RTOD(BASE + I)      X = DTOS(D)      Y = DOW(D)
//   NEXT
//
// The program is compiled from source by the run-time compiler and run by the interpreter
// with the real control-flow and field commands.
#include "core/control/control_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "language/expr/calc_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/functions/dates/date_functions.h"
#include "language/functions/frame/function_table.h"
#include "language/functions/numbers/numeric_functions.h"
#include "library/functions/strings/string_functions.h"
#include "language/values/program_values.h"
#include "tests/support/run_file_builder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

constexpr std::int32_t kLoops = 100000;

void nothing() {}

struct FunctionLoop {
    std::unique_ptr<core::TPrgData> prg;
    std::int32_t start = 0;

    FunctionLoop() {
        auto& d = core::dispatch();
        core::registerControlCommands(d);
        lang::registerFieldCommands(d);
        d.registerCommand(87, nothing);
        d.registerCommand(0, nothing);
        lang::registerExprCommands(d);
        lang::registerFunctionFrame(d);
        lang::registerStringFunctions(d);
        lang::registerDateFunctions(d);
        lang::registerNumericFunctions(d);
        lang::installExpressionEvaluator();
        lang::installValueReader();
        lang::installRTParseExpr();
        test::RunFileBuilder b(test::Style::Windows);
        b.field("OLD", 'A', 10);
        b.label("BASE");
        b.command(87, test::Ops().zeros(5));
        const auto image = b.build();
        prg = std::make_unique<core::TPrgData>(image, "BENCH.RUN", true, nullptr);
        core::PrgData = prg.get();
        prg->DoPM = false;
        lang::TRTCompilerFull compiler;
        compiler.strCompSource = {
            "DEFINE I, P, Y, BASE TYPE R", "DEFINE S, U, W TYPE A SIZE 30", "DEFINE M TYPE A SIZE 4",
            "DEFINE T TYPE A SIZE 30", "DEFINE X TYPE A SIZE 8", "DEFINE D TYPE D",
            "LOOP: S = \"the quick brown fox\"", "W = \"   padded text\"", "BASE = 36000",
            "FOR(I;1;" + std::to_string(kLoops) + ";1)",
            "U = UP(S)", "M = MID(U,3,4)", "P = LOC(\"QU\",U)", "T = TRIM(W,\"L\")",
            "D = RTOD(BASE + I)", "X = DTOS(D)", "Y = DOW(D)",
            "NEXT", "QUIT"};
        lang::CollectingDiagnostics diag;
        lang::PrgCompileTarget target(*prg);
        if (!compiler.RTCompileCode(target, diag, "BENCH")) throw std::runtime_error("the loop did not compile");
        start = prg->FixupLabel(prg->GetLabelNumByName("LOOP"));
    }
    void run() {
        core::PrgData = prg.get();
        prg->FPrgPtr = start;
        prg->QuitPrg = false;
        prg->TempDataUsed = 0;
        core::ExeRunPrg();
    }
    std::string text(const char* field) { return prg->GetString('F', prg->FindFldByName(field)); }
};

FunctionLoop& loop() {
    static FunctionLoop l;
    return l;
}

void BM_FunctionLoop(benchmark::State& state) {
    FunctionLoop& l = loop();
    for (auto _ : state) l.run();
    // 36000 + 100000 is day 136000: 2272-05-08.
    if (l.text("X") != "22720508" || l.text("M").substr(0, 4) != "E QU") state.SkipWithError("the loop computed wrong values");
    state.counters["loops"] = kLoops;
    state.SetItemsProcessed(state.iterations() * kLoops);
}
BENCHMARK(BM_FunctionLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
