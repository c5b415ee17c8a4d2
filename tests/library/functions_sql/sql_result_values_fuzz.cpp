// Any bytes as a server's result rows, handed to the program as MYSQL_QUERY hands them:
// into an array of the type the first byte picks, and as an output file's lines. The
// second byte gives the columns; then each value is a byte (high bit: NULL), a length
// byte and that many bytes. Values that outnumber the elements are refused with a reason
// and the array left as it was; stored, nothing past the array changes; the lines are one
// a row, each value after its blank.
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "language/values/program_values.h"
#include "library/functions/sql/result_values.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_file_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qv;

struct Target {
    const char* name;
    char typ;
    std::int32_t dsize;
    std::uint8_t dec;
    std::int32_t elements;  // 0: no array
};
constexpr Target kTargets[] = {{"ALPHA", 'A', 6, 0, 6},  {"NUM", 'N', 8, 2, 6},   {"DAY", 'D', 8, 0, 6},
                               {"OK", 'L', 1, 0, 6},     {"WHOLE", 'I', 6, 0, 6}, {"REAL", 'R', 10, 3, 6},
                               {"ONE", 'A', 10, 0, 0},   {"MANY", 'A', 3, 0, 40}};
constexpr std::size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

struct Rig {
    test::RecordingHost host;
    platform::ScopedHost scopedHost{host};
    std::unique_ptr<core::TPrgData> prg;
    std::int32_t fields[kTargetCount] = {};
    std::int32_t guard = 0;

    Rig() {
        lang::installValueReader();
        test::RunFileBuilder b(test::Style::Windows);
        for (std::size_t i = 0; i < kTargetCount; ++i) {
            const Target& t = kTargets[i];
            fields[i] = b.field(t.name, t.typ, t.dsize, test::FieldOptions().withDec(t.dec).withArray(t.elements));
        }
        guard = b.field("GUARD", 'A', 16);
        b.label("BASE");
        b.command(87, test::Ops().zeros(5));
        auto image = b.build();
        prg = std::make_unique<core::TPrgData>(image, "F.RUN", true, nullptr);
        if (!prg->ProgramFound) std::abort();
        core::PrgData = prg.get();
    }
};

std::vector<std::uint8_t> bytesOf(const core::TGetFldInfo& f) {
    const std::size_t n = static_cast<std::size_t>(std::max(f.isize, 0)) * static_cast<std::size_t>(std::max(f.arrayNum, 1));
    const std::uint8_t* p = core::addressSpace().at(f.loc);
    return std::vector<std::uint8_t>(p, p + n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (size < 2) return 0;
    core::TPrgData& prg = *rig.prg;
    core::PrgData = &prg;
    const std::size_t pick = data[0] % kTargetCount;
    const std::size_t columns = 1 + data[1] % 4;

    lang::sql::SqlResult result;
    std::size_t textBytes = 0;
    for (std::size_t p = 2; p < size;) {
        if (result.rows.empty() || result.rows.back().size() == columns) result.rows.emplace_back();
        const std::uint8_t flag = data[p++];
        if (flag & 0x80) {
            result.rows.back().emplace_back(std::nullopt);
        } else {
            std::size_t length = 0;
            if (p < size) {
                const std::uint8_t wanted = data[p++];
                length = std::min<std::size_t>(wanted, size - p);
            }
            result.rows.back().emplace_back(std::string(reinterpret_cast<const char*>(data + p), length));
            p += length;
            textBytes += length;
        }
    }
    while (!result.rows.empty() && result.rows.back().size() < columns) result.rows.back().emplace_back(std::nullopt);
    const std::size_t values = result.rows.size() * columns;

    core::TGetFldInfo array, guard;
    prg.GetFld('F', rig.fields[pick], array);
    prg.GetFld('F', rig.guard, guard);
    std::memset(core::addressSpace().at(guard.loc), 'G', static_cast<std::size_t>(guard.isize));
    const auto guardBefore = bytesOf(guard);
    const auto before = bytesOf(array);
    const std::size_t elements = static_cast<std::size_t>(std::max(kTargets[pick].elements, 1));

    const std::string outcome = lang::storeRowsInArray(prg, array, result);
    if ((values > elements) != !outcome.empty()) std::abort();
    if (!outcome.empty() && bytesOf(array) != before) std::abort();
    if (bytesOf(guard) != guardBefore) std::abort();

    const std::string lines = lang::rowLines(result);
    const std::size_t ends = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    if (lines.size() != textBytes + values + 2 * result.rows.size() || ends < result.rows.size()) std::abort();
    return 0;
}
