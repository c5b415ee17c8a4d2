// 5,000 SAVEs from a compiled program, run by qv7runtime --batch as a user runs it, on a
// keyed file and on an xBase table, each with and without TRANSX B ... C around the loop.
// Rounds alternate the variants; the median of each is printed with the ratio
// (without / with the transaction).
//
//   bench_transactions [QV7RUNTIME QVCOMPILE] [rounds]
#include "data/dictionary/dictionary_builder.h"
#include "data/keyed/record_manager.h"
#include "data/xbase/table_library.h"
#include "tests/support/keyed_client.h"
#include "tests/support/keyed_file_defs.h"
#include "tests/support/process_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace qv;
namespace fs = std::filesystem;

// Times whole runs of the runtime as a child process to show what a transaction around a loop of
// saves changes. main() compiles the four sources from program() once, then in each round runs
// every variant on files newly made by createFiles() and checks the record count with stored().
// Only a run that passes adds its time to the list that median() reduces. File names, field names
// and lengths are repeated in several functions and must agree. kSaves sets both the end of the
// loop and the count expected afterwards.
const int kSaves = std::getenv("QV_BENCH_SAVES") ? std::atoi(std::getenv("QV_BENCH_SAVES")) : 5000;

// Stores the low byte first: 4096, or 0x1000, becomes 00 10.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Both files have an 8-byte number and a 30-byte name. Together that is 38 bytes, the record
// length createFiles() gives the keyed file.
data::DictionaryContent files() {
    data::DictionaryContent c;
    c.files = {test::twoColumnFile({"CUST", "CUSTOMER", "CUSTNO", 8, "CUSTNAME", 30, "CUSTKEY", false, ""}),
               test::twoColumnFile({"CLI", "CLIENTS", "CLINO", 8, "CLINAME", 30, "CLIKEY", true, ""})};
    return c;
}

// Empty data files: the keyed one with its key on the first 8 bytes, the table with its tag.
bool createFiles(const fs::path& dir) {
    std::array<std::uint8_t, 32> spec{};
    put16(spec.data(), 38);
    put16(spec.data() + 2, 4096);
    put16(spec.data() + 4, 1);
    put16(spec.data() + 16, 1);
    put16(spec.data() + 18, 8);
    data::keyed::PositionBlock pos{};
    data::keyed::ClientId client{};
    std::uint32_t len = spec.size();
    std::array<char, 255> key{};
    const std::string p = (dir / "CUSTOMER.B01").string();
    // The path is copied whole into a zeroed buffer, so it has to be shorter than 255 bytes to fit
    // and keep its closing zero.
    std::copy(p.begin(), p.end(), key.begin());
    if (data::keyed::recordManagerCall(data::keyed::op::Create, pos, spec.data(), len, key.data(), 255,
                                       data::keyed::create_mode::Overwrite, client) != 0)
        return false;
    namespace xb = data::xbase;
    xb::CODE4* c4 = xb::code4init();
    // With safety off, d4create may replace the CLIENTS.DBF that an earlier run left behind.
    xb::code4safety(c4, 0);
    const std::vector<xb::FIELD4INFO> cols{{"CLINO", 'C', 8, 0}, {"CLINAME", 'C', 30, 0}};
    const std::vector<xb::TAG4INFO> tags{{"CLIKEY", "CLINO", "", 0, 0}};
    xb::DATA4* d = xb::d4create(c4, (dir / "CLIENTS.DBF").string(), cols, tags);
    if (d) xb::d4close(d);
    xb::code4initUndo(c4);
    return d != nullptr;
}

// The plain and the transaction source differ only in the two TRANSX lines. B stands before the
// loop and C after NEXT, so a single transaction covers all the saves.
std::string program(const char* file, const char* keyField, const char* nameField, bool transaction) {
    std::string s = "DEFINE H TYPE R\nDEFINE I TYPE R\nDEFINE ST TYPE I\nOPENV \"";
    s += file;
    s += "\" FNUM H\n";
    if (transaction) s += "TRANSX B ERR ST\n";
    s += "FOR(I;1;" + std::to_string(kSaves) + ";1)\n  ";
    s += keyField;
    s += " = STR(I,8,0)\n  ";
    s += nameField;
    s += " = \"A CUSTOMER OF THE BENCHMARK\"\n  SAVE @H NOCNF\nNEXT\n";
    if (transaction) s += "TRANSX C ERR ST\n";
    s += "QUIT\n";
    return s;
}

// Records in the file a variant wrote: every save must have arrived.
long stored(const fs::path& dir, bool keyed) {
    if (!keyed) {
        namespace xb = data::xbase;
        xb::CODE4* c4 = xb::code4init();
        xb::DATA4* d = xb::d4open(c4, (dir / "CLIENTS.DBF").string());
        // -1 marks a table that could not be opened, which main() then reports as a wrong count.
        const long n = d ? xb::d4recCountDo(d) : -1;
        if (d) xb::d4close(d);
        xb::code4initUndo(c4);
        return n;
    }
    test::KeyedClient reader(dir / "CUSTOMER.B01", 0);
    if (reader.openStatus() != 0) return -1;
    return static_cast<long>(reader.records(64).size());
}

// Sorts a copy, so the caller's list keeps its order. Of three times it returns the middle one, of
// four the third smallest. The list must not be empty, so at least one round is needed.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::canonical("/proc/self/exe").parent_path();
    const std::string runtime = argc > 2 ? argv[1] : (self / "../../bin/qv7runtime").string();
    const std::string compiler = argc > 2 ? argv[2] : (self / "../../bin/qvcompile").string();
    // A single argument is the number of rounds; two are the runtime and the compiler, and a third
    // after them is the rounds. Otherwise there are 3 rounds.
    const int rounds = argc > 3 ? std::atoi(argv[3]) : argc == 2 ? std::atoi(argv[1]) : 3;

    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : "/var/tmp") / ("qv_bench_transactions_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // DICT is where the dictionary is built below, and B01 is the extension of the keyed file that
    // createFiles() makes.
    std::ofstream(dir / "QELPRO7.INI", std::ios::binary)
        << "[Setup]\r\nDataDictPath=DICT\r\nMainMenu=N\r\nDfltCompanyCode=B01\r\n[FileManager]\r\nCBTransProcActive=1\r\n";
    if (auto built = data::buildDictionary(dir / "DICT", files()); !built.ok()) {
        std::fprintf(stderr, "dictionary: %s\n", built.error().c_str());
        return 1;
    }
    test::ProcessOptions o;
    o.workDir = dir;
    // Home and configuration directories point into the working directory, so the user's own
    // settings there do not affect the runs.
    o.env = {{"XDG_CONFIG_HOME", (dir / ".config").string()}, {"HOME", dir.string()}};
    o.timeout = std::chrono::seconds(600);

    struct Variant {
        const char* name;
        std::string source;
        std::vector<double> seconds;
    };
    // The order counts: the ratios at the end pick variants by index, plain before transaction.
    // The first letter of the name matters too, since K selects the keyed file in stored().
    std::vector<Variant> variants{
        {"KEYPLAIN", program("CUSTOMER", "CUSTNO", "CUSTNAME", false), {}},
        {"KEYTRANS", program("CUSTOMER", "CUSTNO", "CUSTNAME", true), {}},
        {"DBFPLAIN", program("CLIENTS.DBF", "CLINO", "CLINAME", false), {}},
        {"DBFTRANS", program("CLIENTS.DBF", "CLINO", "CLINAME", true), {}},
    };
    for (auto& v : variants) {
        std::ofstream(dir / (std::string(v.name) + ".SRC"), std::ios::binary) << v.source;
        // Compiling happens once, ahead of the rounds, so it is not part of the measured time.
        const auto r = test::runProcess({compiler, "--dict", "DICT", std::string(v.name) + ".SRC"}, o);
        if (r.exitCode != 0) {
            std::fprintf(stderr, "compile %s failed: %s%s\n", v.name, r.err.c_str(), r.out.c_str());
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (auto& v : variants) {
            // New files for every run, or the saves of the previous variant would add to the count
            // and the work.
            if (!createFiles(dir)) {
                std::fprintf(stderr, "cannot create the data files\n");
                return 1;
            }
            const auto t0 = std::chrono::steady_clock::now();
            const auto r = test::runProcess({runtime, "--batch", dir.string(), "/runprg:" + std::string(v.name) + ".RUN"}, o);
            // The time includes starting the process and opening the files. That fixed share is in
            // both variants and pulls the ratio towards 1.
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Text on the error stream fails the run even when the exit code is 0.
            if (r.exitCode != 0 || !r.err.empty()) {
                std::fprintf(stderr, "%s: exit %d\n%s%s\n", v.name, r.exitCode, r.err.c_str(), r.out.c_str());
                return 1;
            }
            if (const long n = stored(dir, v.name[0] == 'K'); n != kSaves) {
                std::fprintf(stderr, "%s: %ld records in the file\n", v.name, n);
                return 1;
            }
            v.seconds.push_back(s);
        }
    }
    fs::remove_all(dir);
    for (const auto& v : variants) std::printf("%s: %.3f s for %d saves (median of %d)\n", v.name, median(v.seconds), kSaves, rounds);
    // 6 s without and 1.5 s inside the transaction print 4.0x; a value above 1 means the
    // transaction was faster.
    std::printf("keyed file: without / inside TRANSX = %.1fx\n", median(variants[0].seconds) / median(variants[1].seconds));
    std::printf("xBase table: without / inside TRANSX = %.1fx\n", median(variants[2].seconds) / median(variants[3].seconds));
    return 0;
}
