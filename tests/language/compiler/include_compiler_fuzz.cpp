// Source with include and library files through the whole-source compiler. The input is split
// at lines "----" into the main source and up to three files, A.SRC, B.SRC and C.LIB, written to
// one scratch folder per process that the compiler's names resolve in; a part left out is a
// missing file. Includes may name themselves or each other. The compile must end, and every
// error it reports must name a source and a line of it, but for the whole compile's failure.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compile_messages.h"
#include "language/compiler/rt_compiler.h"
#include "platform/paths/path_resolver.h"
#include "tests/support/recording_host.h"
#include "tests/language/compiler/fuzz_program_image.h"
#include "tests/support/run_file_builder.h"

namespace {

const char* const kFiles[] = {"A.SRC", "B.SRC", "C.LIB"};

struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        // In memory where the machine has it: every input rewrites the files.
        char shm[] = "/dev/shm/qvfuzz-include-XXXXXX";
        char tmp[] = "/tmp/qvfuzz-include-XXXXXX";
        const char* made = mkdtemp(shm);
        dir = made ? made : mkdtemp(tmp);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Every report, with the place the compiler gave it when it gave one.
struct PlacedDiagnostics final : qv::lang::Diagnostics {
    struct Report {
        std::string message;
        bool warning = false;
        bool placed = false;
        std::string name;
        int line = 0;
        int number = 0;
    };
    std::vector<Report> all;
    void report(std::string_view message, std::string_view, bool warning) override {
        all.push_back({std::string(message), warning, false, {}, 0, 0});
    }
    void reportAt(std::string_view message, std::string_view, bool warning, const qv::lang::SourcePlace& place) override {
        all.push_back({std::string(message), warning, true, std::string(place.name), place.line, place.number});
    }
};

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

const std::vector<std::uint8_t>& programImage(qv::test::Style style) { return qv::test::fuzzProgramImage(style); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    static qv::test::RecordingHost host;
    qv::platform::ScopedHost scoped(host);
    host.boxes.clear();

    // The parts: the main source, then the files in order.
    std::vector<std::vector<std::string>> parts(1);
    for (auto& line : linesOf(std::string_view(reinterpret_cast<const char*>(data), size))) {
        std::string_view l = line;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l == "----" && parts.size() < 4) parts.emplace_back();
        else parts.back().push_back(std::move(line));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto path = scratch.dir / kFiles[i];
        if (i + 1 < parts.size()) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            for (const auto& l : parts[i + 1]) out << l << '\n';
        } else {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    }

    qv::core::TPrgData prg(programImage(size % 2 ? qv::test::Style::Old : qv::test::Style::Windows), "F.RUN", !(size % 2), nullptr);
    if (!prg.ProgramFound) return 0;
    qv::core::PrgData = &prg;

    // The run time's policy, or one with the developer's strict choices (missing files and
    // duplicate labels as errors, the last QUIT, real debug words).
    qv::lang::CompilePolicy policy = qv::lang::CompilePolicy::runTime();
    if (size / 2 % 2) {
        policy.missingSourceIsError = true;
        policy.duplicateLabelIsError = true;
        policy.appendLastQuit = true;
        policy.realDebugWords = true;
    }
    qv::lang::TRTCompilerFull compiler({}, policy);
    qv::platform::PathSettings ps;
    ps.base = scratch.dir;
    ps.defaultRoot = scratch.dir;
    compiler.setPathResolver(qv::platform::PathResolver(ps));
    compiler.strCompSource = parts[0];
    PlacedDiagnostics diag;
    qv::lang::PrgCompileTarget target(prg);
    const auto started = std::chrono::steady_clock::now();
    compiler.RTCompileCode(target, diag, "FUZZ");
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(20)) fault("the compile did not end in time");
    qv::core::PrgData = nullptr;

    const auto& sources = compiler.sourceFileList();
    if (sources.size() > 31) fault("more sources than the compiler allows");
    for (const auto& d : diag.all) {
        if (d.warning) continue;
        if (!d.placed) {
            // Only a compile that fails as a whole speaks of no line: one cancelled, or one
            // without a main source to start from (a missing include has its #INC's place).
            const bool noMainSource =
                parts[0].empty() && d.message == std::string(qv::lang::rtcomp_msg::NoSourceForm) + "FUZZ";
            if (d.message != qv::lang::rtcomp_msg::FatalDuringCompile && !noMainSource)
                fault("an error without a place: " + d.message);
            continue;
        }
        if (d.name.empty() || d.line < 1) fault("an error without a source and line: " + d.message);
        if (d.number < 0 || static_cast<std::size_t>(d.number) >= sources.size() || sources[static_cast<std::size_t>(d.number)] != d.name)
            fault("an error naming a source the compile does not list: " + d.name + " (" + d.message + ")");
    }
    return 0;
}
