/*
 * Sets up the global run-time state a compiled program needs, and compiles and runs programs on
 * it. The constructor fills the command table, installs the expression hooks and opens the
 * dictionary, which compile() then lends to the compiler. runFrom() makes a program the current
 * one and enters the interpreter. The file object, the external fields and the current program are
 * globals, so two sessions alive at once would overwrite each other's.
 */
#include "bench/support/program_session.h"

#include "core/control/control_commands.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/run_time_globals.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "library/filecmds/file_commands.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "language/expr/calc_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/functions/frame/function_table.h"
#include "language/values/external_fields.h"
#include "language/values/program_values.h"
#include "tests/support/run_file_builder.h"

#include <stdexcept>

namespace qv::bench {

ProgramSession::ProgramSession(const std::filesystem::path& root) {
    auto& d = core::dispatch();
    core::registerControlCommands(d);
    lang::registerFieldCommands(d);
    lang::registerExprCommands(d);
    data::registerFileCommands(d);
    lang::registerFunctionFrame(d);
    // QUIT's own handler lives with the program runner; here it only ends the run.
    d.registerCommand(87, [] { core::PrgData->QuitPrg = true; });
    lang::installExpressionEvaluator();
    lang::installValueReader();
    lang::installRTParseExpr();
    data::DataDictPath = (root / "dict").string() + "/";
    data::TBtrvSettings settings;
    settings.DfltPath = (root / "data").string() + "/";
    btrv_ = std::make_unique<data::TBtrv>(settings);
    data::Btrv = btrv_.get();
    std::string missing;
    if (!data::OpenDictFiles(btrv_->dictionary(), missing)) throw std::runtime_error("dictionary: " + missing);
    // This object and the next are built from btrv_, so they come after its dictionary is open.
    // Members are destroyed in reverse order, which keeps btrv_ alive until both are gone.
    dict_ = std::make_unique<data::DictionaryForCompiler>(btrv_->dictionary());
    tableFields_ = std::make_unique<data::TableFields>(*btrv_, nullptr);
    lang::setExternalFields(tableFields_.get());
}

// Closes the files while btrv_ still exists, then clears the globals, because the objects they
// point to are freed right after this body.
ProgramSession::~ProgramSession() {
    btrv_->CloseAll();
    lang::setExternalFields(nullptr);
    data::CloseDictFiles(btrv_->dictionary());
    data::Btrv = nullptr;
    core::PrgData = nullptr;
}

std::unique_ptr<core::TPrgData> ProgramSession::compile(const std::vector<std::string>& source) {
    test::RunFileBuilder b(test::Style::Windows);
    b.field("OLD", 'A', 10);
    auto prg = std::make_unique<core::TPrgData>(b.build(), "BENCH.RUN", true, nullptr);
    core::PrgData = prg.get();
    prg->DoPM = false;
    lang::TRTCompilerFull compiler;
    compiler.setDictionary(dict_.get());
    compiler.strCompSource = source;
    lang::CollectingDiagnostics diag;
    lang::PrgCompileTarget target(*prg);
    const bool compiled = compiler.RTCompileCode(target, diag, "BENCH");
    compiler.setDictionary(nullptr);
    if (!compiled) {
        std::string all;
        for (const auto& m : diag.all) all += m.message + m.text + "\n";
        throw std::runtime_error("the program did not compile:\n" + all);
    }
    return prg;
}

void ProgramSession::runFrom(core::TPrgData& prg, const char* label) {
    core::PrgData = &prg;
    prg.FPrgPtr = prg.FixupLabel(prg.GetLabelNumByName(label));
    // QUIT leaves this flag true, so it is cleared here for a program that is run again.
    prg.QuitPrg = false;
    prg.TempDataUsed = 0;
    core::ExeRunPrg();
}

}  // namespace qv::bench
