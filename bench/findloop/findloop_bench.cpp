// File finds and string functions inside a compiled loop; run.sh times the same loop in Lua
// 5.4 (a table of the records by key, its string library) in the same run and prints the ratio.
//
//   FOR(I;1;ROUNDS;1)  FOR(J;1;RECORDS;1)
//     K = STR(J,8)   FINDV M FNUM H KEY BIGKEY VAL K NLOCK
//     U = UP(BIGPAD)   P = LOC("QU",U)   N = N + P
//   NEXT  NEXT
//
// The program is compiled from source by the run-time compiler and run by the interpreter
// with the real control-flow, field and file commands on a keyed file of the dictionary.
#include "bench/support/keyed_bench_files.h"
#include "bench/support/program_session.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/run_time_globals.h"
#include "data/dictionary/dictionary_builder.h"
#include "library/functions/strings/string_functions.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace qv;
namespace fs = std::filesystem;

constexpr long kRecords = 10000;
constexpr long kRounds = 10;   // kRounds * kRecords iterations
const fs::path root = bench::benchDirectory("qv_findloop_bench");

// The record of key j: its number right-justified in 8 columns, then a text with "qu" at a
// place that moves with j (as loop.lua writes them).
std::string padOf(long j) {
    std::string pad(56, ' ');
    const std::string text = "a quick brown fox";
    pad.replace(static_cast<std::size_t>(j % 30), text.size(), text);
    return pad;
}

void makeFiles() {
    fs::remove_all(root);
    fs::create_directories(root / "data");
    data::DictionaryContent c;
    data::DictFileDef big;
    big.buffName = "BIG";
    big.fileName = "BIG";
    big.compCode = "B01";
    big.recType = 'B';
    big.fields = {bench::alphaField("BIGNO", 8), bench::alphaField("BIGPAD", 56)};
    big.segments = {{.keyName = "BIGKEY", .keyNum = 1, .field = "BIGNO", .unique = true}};
    c.files.push_back(big);
    if (auto built = data::buildDictionary(root / "dict", c); !built.ok())
        throw std::runtime_error("dictionary: " + built.error());
    bench::makeKeyedFile(root / "data" / "BIG.B01", kRecords, [](long i, std::array<char, 64>& rec) {
        bench::putKey(rec, i + 1, ' ');
        const std::string pad = padOf(i + 1);
        std::copy(pad.begin(), pad.end(), rec.begin() + 8);
    }, false);
}

// What the loop adds up: the place of "QU" in each record, every round.
long expectedSum() {
    long n = 0;
    for (long j = 1; j <= kRecords; ++j) n += static_cast<long>(padOf(j).find("qu")) + 1;
    return n * kRounds;
}

struct FindLoop {
    std::unique_ptr<bench::ProgramSession> session;
    std::unique_ptr<core::TPrgData> prg;
    std::int32_t start = 0;

    FindLoop() {
        makeFiles();
        session = std::make_unique<bench::ProgramSession>(root);
        lang::registerStringFunctions(session->tables());
        prg = session->compile({
            "DEFINE H, I, J, N, P TYPE R", "DEFINE K TYPE A SIZE 8", "DEFINE U TYPE A SIZE 56",
            "OPEN: OPENV \"BIG\" FNUM H", "QUIT",
            "LOOP: N = 0",
            "FOR(I;1;" + std::to_string(kRounds) + ";1)",
            "FOR(J;1;" + std::to_string(kRecords) + ";1)",
            "K = STR(J,8)", "FINDV M FNUM H KEY BIGKEY VAL K NLOCK", "U = UP(BIGPAD)", "P = LOC(\"QU\",U)",
            "N = N + P", "NEXT", "NEXT", "QUIT"});
        bench::ProgramSession::runFrom(*prg, "OPEN");
        start = prg->FixupLabel(prg->GetLabelNumByName("LOOP"));
    }
    ~FindLoop() {
        prg.reset();
        session.reset();
        fs::remove_all(root);
    }
    void run() {
        core::PrgData = prg.get();
        prg->FPrgPtr = start;
        prg->QuitPrg = false;
        prg->TempDataUsed = 0;
        core::ExeRunPrg();
    }
    long sum() { return prg->GetInt('F', prg->FindFldByName("N")); }
};

void BM_FindLoop(benchmark::State& state) {
    static FindLoop l;
    for (auto _ : state) l.run();
    if (l.sum() != expectedSum()) {
        std::fprintf(stderr, "sum %ld, expected %ld; K [%s] U [%s] H %d\n", l.sum(), expectedSum(),
                     l.prg->GetString('F', l.prg->FindFldByName("K")).c_str(),
                     l.prg->GetString('F', l.prg->FindFldByName("U")).c_str(),
                     l.prg->GetInt('F', l.prg->FindFldByName("H")));
        state.SkipWithError("the loop computed a wrong sum");
    }
    state.counters["loops"] = static_cast<double>(kRounds * kRecords);
    state.SetItemsProcessed(state.iterations() * kRounds * kRecords);
}
BENCHMARK(BM_FindLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
