// Arbitrary source text through the whole-source compiler into a loaded program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "tests/support/recording_host.h"
#include "tests/language/compiler/fuzz_program_image.h"
#include "tests/support/run_file_builder.h"

namespace {

// Splits the input bytes into lines and compiles them into a new program object on each run,
// looking for crashes and hangs, since no result is checked. The input's length picks the style,
// so a one-byte change in length switches it. The global PrgData points at the local program
// during the compile and is cleared before that program goes away.
const std::vector<std::uint8_t>& programImage(qv::test::Style style) { return qv::test::fuzzProgramImage(style); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::test::RecordingHost host;
    qv::platform::ScopedHost scoped(host);
    host.boxes.clear();
    qv::core::TPrgData prg(programImage(size % 2 ? qv::test::Style::Old : qv::test::Style::Windows), "F.RUN", !(size % 2), nullptr);
    if (!prg.ProgramFound) return 0;
    qv::core::PrgData = &prg;
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    // The text after the last newline counts as a line even when empty, so empty input still gives
    // the compiler one empty line.
    lines.push_back(cur);
    qv::lang::TRTCompilerFull compiler;
    compiler.strCompSource = lines;
    qv::lang::CollectingDiagnostics diag;
    qv::lang::PrgCompileTarget target(prg);
    compiler.RTCompileCode(target, diag, "FUZZ");
    qv::core::PrgData = nullptr;
    return 0;
}
