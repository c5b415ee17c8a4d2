// Runs arbitrary bytes as expression code in a small program: any outcome but a fatal
// error or a result is a fault.
#include "core/errors/run_error.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/expr/calc_expr.h"
#include "language/expr/expr_code.h"
#include "language/values/program_values.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

using namespace qv;

void echoFunction(lang::TFuncOps& fo) {
    core::TGetFldInfo info;
    core::PrgData->GetFld(fo.Typ(1), fo.Loc(1), info);
    lang::SaveFldValue(*core::PrgData, 'F', fo.RecvFld, info);
}

struct World {
    test::RecordingHost host;
    std::vector<std::uint8_t> image;
    std::unique_ptr<core::TPrgData> prg;
    World() {
        platform::setHost(&host);
        lang::installExpressionEvaluator();
        lang::installValueReader();
        core::registerFunction(1, echoFunction);
        test::RunFileBuilder b(test::Style::Windows, 8);
        b.field("A", 'A', 10);
        { test::FieldOptions two; two.dec = 2; b.field("N", 'N', 12, two); }
        b.field("D", 'D', 8);
        test::FieldOptions arr;
        arr.array = 3;
        b.field("ARR", 'R', 10, arr);
        b.label("L1");
        b.command(0, {});
        b.constAlpha("HELLO");
        b.constNum(3.25);
        image = b.build();
        prg = std::make_unique<core::TPrgData>(std::span<const std::uint8_t>(image), "FUZZ.RUN", false, nullptr);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    core::TPrgData& prg = *world.prg;
    if (!prg.ProgramFound) return 0;
    core::PrgData = &prg;
    prg.TempDataUsed = 0;
    prg.QuitPrg = prg.EscPressed = prg.UDFReturn = false;
    try {
        lang::CalcExprCode(prg, {data, std::min(size, lang::ExprBuffSize)});
    } catch (const core::RunError&) {
    }
    core::DoQuit(prg);
    world.host.boxes.clear();
    return 0;
}
