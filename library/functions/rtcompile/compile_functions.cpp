/*
 * Compiles expressions and whole sources while a program runs, working on that program's own data
 * from framePrg. rf_compile_expr parses one expression and stores a reference to the result, with
 * messages going through ShownDiagnostics. rf_compile_src gathers source lines from the store, the
 * disk or an operand, hands them to the shared RTCompileFull and stores whether they compiled.
 */
#include "library/functions/rtcompile/compile_functions.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dictionary/dict_globals.h"
#include "language/compiler/expr_front_ends.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "language/compiler/stored_sources.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"

#include <fstream>
#include <sstream>

namespace qv::lang {

namespace {

// Compile messages are shown as warnings; none ends the calling program.
class ShownDiagnostics final : public Diagnostics {
public:
    void report(std::string_view message, std::string_view text, bool warning) override {
        core::DoErrMsgBox(std::string(message) + std::string(text), {}, warning);
    }
};

std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// A line ends at CR, LF or a CR LF pair, and empty lines are kept so that line positions match the
// source. "a\r\n\nb" gives "a", "" and "b", while a line end at the very end adds no further line:
// "a\n" gives just "a".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void rf_compile_expr(TFuncOps& fo) {
    const std::string text = trimmedRight(opText(fo, 1));
    // Blank text stores an empty reference and never reaches the parser, so no message is shown
    // for it.
    if (text.empty()) return SaveFPtr(OperandRef{}, fo.RecvFld);
    PrgCompileTarget target(framePrg());
    ShownDiagnostics diag;
    const TParseResult r = RTParseExpr(target, text, diag);
    SaveFPtr(r, fo.RecvFld);
}

// The run time's one compiler compiles every source; it is created here only when start-up
// made none.
void rf_compile_src(TFuncOps& fo) {
    if (!RTCompileFull) RTCompileFull = std::make_unique<TRTCompilerFull>();
    TRTCompilerFull& compiler = *RTCompileFull;
    const std::int32_t mode = opInt(fo, 1);
    const std::string second = trimmedRight(opText(fo, 2));
    std::vector<std::string> lines;
    if (mode == 1 && core::FileMgrInUse) {
        // The store in use: the source comes from it, never from the disk.
        if (auto bytes = readStoredSource(second)) lines = linesOf(*bytes);
    } else if (mode == 1) {
        const auto path = data::dataPathResolver().resolve(second);
        std::ifstream in;
        if (path) in.open(*path, std::ios::binary);
        // A missing file leaves the source empty: the compiler says so under the name.
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            lines = linesOf(all.str());
        }
    } else {
        // Outside mode 1 operand 2 is the source itself, so it is read again without trimming.
        lines = linesOf(opTextNoTrim(fo, 2));
    }
    const std::string name = mode == 2 ? trimmedRight(opText(fo, 3)) : second;
    compiler.strCompSource = std::move(lines);
    const bool ok = compiler.RTCompileCode(framePrg(), name);
    // The compiler object outlives this call, so the lines are dropped once compiled and do not
    // stay in memory until the next source.
    compiler.strCompSource.clear();
    SaveLogical(ok, fo.RecvFld);
}

}  // namespace

void registerCompileFunctions(core::Dispatch& tables) {
    tables.registerFunction(257, rf_compile_expr);
    tables.registerFunction(258, rf_compile_src);
}

}  // namespace qv::lang
