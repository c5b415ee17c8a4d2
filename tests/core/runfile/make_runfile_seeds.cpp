// Writes the seed corpus of the loader fuzz target: small valid run files of both styles made
// by the run-file builder. Usage: make_runfile_seeds <corpus dir>
#include "tests/support/run_file_builder.h"

#include <filesystem>
#include <fstream>

using qv::test::FieldOptions;
using qv::test::Ops;
using qv::test::RunFileBuilder;
using qv::test::Style;

namespace {
// Binary mode keeps a byte 0x0A as it is; text mode on Windows would write it as 0x0D 0x0A and
// shift all offsets after it.
void save(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

RunFileBuilder sample(Style style, bool debug) {
    RunFileBuilder b(style, style == Style::Windows ? 60 : 4);
    if (debug) b.debug({"MAIN.SRC", "INC.SRC"});
    const auto init = b.constAlpha("HELLO");
    const auto cust = b.field("CUST", 'A', 10, FieldOptions().withInit(init));
    const auto qty = b.field("QTY", 'R', 10, FieldOptions().withArray(3));
    const auto amt = b.field("AMT", 'N', 12, FieldOptions().withDec(2).withInit(b.constNum(1.5)));
    const auto ptr = b.field("FP", 'F', 5);
    b.fileField("NAME", 'A', 20, "CUSTBUF", 4);
    const auto two = b.constLong(2);
    // QTY has three elements and the subscript constant holds 2, so the element reference stays
    // within the array.
    const auto elem = b.constRefs({{'F', qty}, {'C', two}});
    const auto chr = b.constChar('x');
    b.label("START");
    b.command(26, Ops().ref('F', cust).ref('C', init).flag('Y'), 3);
    b.command(27, Ops().ref('Y', elem).ref('N', 7).ref('s', chr), 4, 1);
    // The label number is looked up while one START exists, so this operand refers to the first
    // definition.
    b.command(28, Ops().ref('F', amt).ref('M', ptr).label(b.labelNumber("START")), 5);
    // START comes a second time, now after three commands, which puts a repeated label name into
    // the seeds.
    b.label("START");
    b.command(1, Ops(), 6, 0, 254);
    return b;
}
}  // namespace

// Without a directory argument it ends with status 2 before anything is created.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    save(dir, "seed_windows.run", sample(Style::Windows, false).build());
    save(dir, "seed_windows_debug.run", sample(Style::Windows, true).build());
    save(dir, "seed_old.run", sample(Style::Old, false).build());
    save(dir, "seed_old_debug.run", sample(Style::Old, true).build());
    // A program with no fields, labels or commands added gives the fuzzer a very short starting
    // point.
    save(dir, "seed_empty_windows.run", RunFileBuilder(Style::Windows, 0).build());
    return 0;
}
