// Any bytes as a file that IMPORT reads into arrays in memory; the first byte picks the
// layout (and the delimiter of delimited lines), the rest is the file. Whatever the file,
// the counter stays within the arrays, every logical element is true or false, and a table
// whose header cannot be read is refused with a warning.
#include "core/control/control_commands.h"
#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "data/dbfile/btrv.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "language/expr/calc_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/values/program_values.h"
#include "library/exportimport/export_import.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <system_error>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qv;

// This number goes into the ARRAY size of each array, into every MAXA clause and into the checks
// after the run, so all three move together when it changes.
constexpr int kElements = 8;
// Label, layout and delimiter of each kind the first byte picks.
struct Kind {
    const char* label;
    const char* layout;
    const char* delimiter;
};
// The position in this table is the meaning of the first input byte, taken modulo the table size:
// 13 % 8 = 5 picks TABS. Reordering or inserting entries changes what stored inputs exercise. An
// empty delimiter means that no DLM clause is written, so COMMAS runs layout L with its default.
constexpr Kind kKinds[] = {{"TABLE", "D", ""},  {"FIXED", "F", ""},       {"SQUEEZED", "S", ""},
                           {"LINES", "X", ""},  {"COMMAS", "L", ""},      {"TABS", "L", "\t"},
                           {"SEMIS", "L", ";"}, {"BARS", "L", "|"}};
constexpr std::size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

void r_nothing() {}

// Everything costly is built once here and reused for every input. The order of the members
// matters: each scoped object takes the object declared just above it, and members are destroyed
// in reverse, so the scope ends before its target goes.
struct Rig {
    test::RecordingHost host;
    platform::ScopedHost scopedHost{host};
    core::NullScreenServices screens;
    core::ScopedScreenServices scopedScreens{screens};
    core::ScopedDispatch tables;
    std::unique_ptr<core::TPrgData> prg;
    std::unique_ptr<data::TBtrv> btrv;
    std::filesystem::path file;
    int fd = -1;
    std::int32_t positions[kKindCount] = {};
    bool ready = false;

    // Compiles one program that holds an IMPORT for each kind and remembers where each starts. An
    // early return leaves ready false, which the entry function turns into an abort.
    Rig() {
        auto& d = core::dispatch();
        core::registerControlCommands(d);
        lang::registerFieldCommands(d);
        d.registerCommand(87, r_nothing);
        d.registerCommand(0, r_nothing);
        lang::registerExprCommands(d);
        lang::installExpressionEvaluator();
        lang::installValueReader();
        lang::installRTParseExpr();
        data::registerExportImportCommands(d);
        // One scratch file per process, rewritten for every input; in memory where there is a
        // file system in memory, since truncating a file on disk costs more than the import.
        std::error_code ec;
        const std::filesystem::path shm("/dev/shm");
        file = (std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path()) /
               ("qv-import-fuzz-" + std::to_string(::getpid()) + ".txt");
        // The descriptor stays open for the life of the process: inputs are written through it,
        // while the compiled programs open the same file by its name.
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        test::RunFileBuilder b(test::Style::Windows);
        b.field("OLD", 'A', 10);
        b.label("BASE");
        b.command(87, test::Ops().zeros(5));
        auto image = b.build();
        // The built image holds just a field, a label and a command; the compiler later adds the
        // fields and labels of the source to this same object.
        prg = std::make_unique<core::TPrgData>(image, "F.RUN", true, nullptr);
        if (!prg->ProgramFound) return;
        core::PrgData = prg.get();
        const std::string n = std::to_string(kElements);
        std::vector<std::string> lines{"DEFINE CNT TYPE R",
                                       "DEFINE NAMES TYPE A SIZE 6 ARRAY " + n,
                                       "DEFINE VALS TYPE N SIZE 8 DEC 2 ARRAY " + n,
                                       "DEFINE DAYS TYPE D ARRAY " + n,
                                       "DEFINE OKS TYPE L ARRAY " + n,
                                       "DEFINE WHOLE TYPE I SIZE 4 ARRAY " + n};
        // For TABS this gives a labelled IMPORT with TYPE "L", a DLM holding a tab, and MEM MAXA 8
        // CNTR CNT. The QUIT after each import keeps a run that starts at one label from falling
        // into the next kind.
        for (const Kind& k : kKinds) {
            std::string line = std::string(k.label) + ": IMPORT NAMES,VALS,DAYS,OKS,WHOLE FROM \"" + file.string() +
                               "\" TYPE \"" + k.layout + "\"";
            if (*k.delimiter) line += std::string(" DLM \"") + k.delimiter + "\"";
            lines.push_back(line + " MEM MAXA " + n + " CNTR CNT");
            lines.push_back("QUIT");
        }
        lang::TRTCompilerFull compiler;
        compiler.strCompSource = lines;
        lang::CollectingDiagnostics diag;
        lang::PrgCompileTarget target(*prg);
        if (!compiler.RTCompileCode(target, diag, "FUZZ")) {
            for (const auto& m : diag.all) std::fprintf(stderr, "%s%s\n", m.message.c_str(), m.text.c_str());
            std::abort();
        }
        for (std::size_t i = 0; i < kKindCount; ++i) {
            // Labels are turned into program positions once, so that each input needs only an
            // assignment to FPrgPtr.
            const std::int32_t label = prg->GetLabelNumByName(kKinds[i].label);
            if (label <= 0) std::abort();
            positions[i] = prg->FixupLabel(label);
        }
        btrv = std::make_unique<data::TBtrv>(data::TBtrvSettings{});
        data::Btrv = btrv.get();
        ready = true;
    }
    // The globals are cleared in the body because the objects they point to are freed only
    // afterwards, when the members are destroyed.
    ~Rig() {
        data::Btrv = nullptr;
        core::PrgData = nullptr;
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (!rig.ready) std::abort();
    if (size == 0) return 0;
    const std::size_t kind = data[0] % kKindCount;
    // Without this, a short input would be followed by the tail of a longer one before it.
    if (::ftruncate(rig.fd, 0) != 0) std::abort();
    // Counting starts at 1 to skip the kind byte, so input byte 1 lands at file offset 0. A short
    // write is continued: if 4 of 9 bytes are written, done becomes 5 and the next write starts at
    // offset 4. An input of one byte leaves the file empty.
    for (std::size_t done = 1; done < size;) {
        const ssize_t n = ::pwrite(rig.fd, data + done, size - done, static_cast<off_t>(done - 1));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    core::TPrgData& prg = *rig.prg;
    rig.host.boxes.clear();
    core::PrgData = &prg;
    core::ScopedErrorSubject subject(&prg);
    prg.FPrgPtr = rig.positions[kind];
    // The program object is shared by all inputs, so the quit flag is reset before each run.
    prg.QuitPrg = false;
    core::ExeRunPrg();
    core::PrgData = &prg;

    // The counter is signed, so both ends are tested; 0 and 8 are both valid.
    const std::int32_t count = prg.GetInt('F', prg.FindFldByName("CNT"));
    if (count < 0 || count > kElements) std::abort();
    const core::TFldSpec oks = prg.GetFldSpec(prg.FindFldByName("OKS"));
    // The loop below steps one byte per element, which is right only while a logical takes one
    // byte.
    const std::int32_t isize = oks.Isize;
    if (isize != 1) std::abort();
    // All eight elements are tested, not just the first count of them, so a write beyond the
    // counted rows is noticed too.
    const std::uint8_t* flags = core::addressSpace().at(oks.Pos);
    for (int i = 0; i < kElements; ++i)
        if (flags[i] > 1) std::abort();
    // A table too short for its header is no table: the run must say so.
    if (kKinds[kind].layout[0] == 'D' && size - 1 < 32 && rig.host.boxes.empty()) std::abort();
    return 0;
}
