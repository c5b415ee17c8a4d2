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
#include "core/control/control_commands.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/compiledict/dictionary_for_compiler.h"
#include "data/dbfile/btrv.h"
#include "data/dbfile/table_fields.h"
#include "data/dictionary/btrv_memo_record.h"
#include "data/dictionary/dict_files.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/dictionary_builder.h"
#include "data/filecmds/file_commands.h"
#include "data/keyed/record_manager.h"
#include "language/compiler/prg_compile_target.h"
#include "language/compiler/rt_compiler.h"
#include "language/expr/calc_expr.h"
#include "language/fieldcmds/field_commands.h"
#include "language/functions/frame/function_table.h"
#include "language/functions/strings/string_functions.h"
#include "language/values/external_fields.h"
#include "language/values/program_values.h"
#include "tests/support/run_file_builder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using namespace qv;
namespace k = data::keyed;
namespace fs = std::filesystem;

constexpr long kRecords = 10000;
constexpr long kRounds = 10;   // kRounds * kRecords iterations
const fs::path root = fs::temp_directory_path() / "qv_findloop_bench";

data::DictFieldDef alphaField(std::string name, int size) {
    data::DictFieldDef f;
    f.name = std::move(name);
    f.type = 'A';
    f.size = size;
    return f;
}

std::array<char, 255> pathKey(const fs::path& p) {
    std::array<char, 255> key{};
    const std::string s = p.string();
    std::copy(s.begin(), s.end(), key.begin());
    return key;
}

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
    big.fields = {alphaField("BIGNO", 8), alphaField("BIGPAD", 56)};
    big.segments = {{.keyName = "BIGKEY", .keyNum = 1, .field = "BIGNO", .unique = true}};
    c.files.push_back(big);
    if (auto built = data::buildDictionary(root / "dict", c); !built.ok())
        throw std::runtime_error("dictionary: " + built.error());
    std::array<std::uint8_t, 32> spec{};
    data::putLe16(spec.data(), 64);
    data::putLe16(spec.data() + 2, 4096);
    data::putLe16(spec.data() + 4, 1);
    data::putLe16(spec.data() + 16, 1);
    data::putLe16(spec.data() + 18, 8);
    k::PositionBlock pos{};
    k::ClientId client{};
    auto key = pathKey(root / "data" / "BIG.B01");
    std::uint32_t len = spec.size();
    k::recordManagerCall(k::op::Create, pos, spec.data(), len, key.data(), 255, 0, client);
    len = 0;
    k::recordManagerCall(k::op::Open, pos, nullptr, len, key.data(), 255, 0, client);
    std::array<char, 64> rec{};
    for (long j = 1; j <= kRecords; ++j) {
        std::snprintf(rec.data(), 9, "%8ld", j);
        const std::string pad = padOf(j);
        std::copy(pad.begin(), pad.end(), rec.begin() + 8);
        len = rec.size();
        k::recordManagerCall(k::op::Insert, pos, rec.data(), len, key.data(), 255, 0, client);
    }
    len = 0;
    k::recordManagerCall(k::op::Close, pos, nullptr, len, key.data(), 255, 0, client);
}

// What the loop adds up: the place of "QU" in each record, every round.
long expectedSum() {
    long n = 0;
    for (long j = 1; j <= kRecords; ++j) n += static_cast<long>(padOf(j).find("qu")) + 1;
    return n * kRounds;
}

struct FindLoop {
    core::ScopedDispatch tables;
    std::unique_ptr<data::TBtrv> btrv;
    std::unique_ptr<data::DictionaryForCompiler> dict;
    std::unique_ptr<data::TableFields> tableFields;
    std::vector<std::uint8_t> image;
    std::unique_ptr<core::TPrgData> prg;
    std::int32_t start = 0;

    FindLoop() {
        makeFiles();
        auto& d = core::dispatch();
        core::registerControlCommands(d);
        lang::registerFieldCommands(d);
        lang::registerExprCommands(d);
        data::registerFileCommands(d);
        lang::registerFunctionFrame(d);
        lang::registerStringFunctions(d);
        d.registerCommand(87, [] { core::PrgData->QuitPrg = true; });
        lang::installExpressionEvaluator();
        lang::installValueReader();
        lang::installRTParseExpr();
        data::DataDictPath = (root / "dict").string() + "/";
        data::TBtrvSettings settings;
        settings.DfltPath = (root / "data").string() + "/";
        btrv = std::make_unique<data::TBtrv>(settings);
        data::Btrv = btrv.get();
        std::string missing;
        if (!data::OpenDictFiles(btrv->dictionary(), missing)) throw std::runtime_error("dictionary: " + missing);
        dict = std::make_unique<data::DictionaryForCompiler>(btrv->dictionary());
        tableFields = std::make_unique<data::TableFields>(*btrv, nullptr);
        lang::setExternalFields(tableFields.get());
        test::RunFileBuilder b(test::Style::Windows);
        b.field("OLD", 'A', 10);
        image = b.build();
        prg = std::make_unique<core::TPrgData>(image, "BENCH.RUN", true, nullptr);
        core::PrgData = prg.get();
        prg->DoPM = false;
        lang::TRTCompilerFull compiler;
        compiler.setDictionary(dict.get());
        compiler.strCompSource = {
            "DEFINE H, I, J, N, P TYPE R", "DEFINE K TYPE A SIZE 8", "DEFINE U TYPE A SIZE 56",
            "OPEN: OPENV \"BIG\" FNUM H", "QUIT",
            "LOOP: N = 0",
            "FOR(I;1;" + std::to_string(kRounds) + ";1)",
            "FOR(J;1;" + std::to_string(kRecords) + ";1)",
            "K = STR(J,8)", "FINDV M FNUM H KEY BIGKEY VAL K NLOCK", "U = UP(BIGPAD)", "P = LOC(\"QU\",U)",
            "N = N + P", "NEXT", "NEXT", "QUIT"};
        lang::CollectingDiagnostics diag;
        lang::PrgCompileTarget target(*prg);
        if (!compiler.RTCompileCode(target, diag, "BENCH")) {
            std::string all;
            for (const auto& m : diag.all) all += m.message + m.text + "\n";
            throw std::runtime_error("the loop did not compile:\n" + all);
        }
        compiler.setDictionary(nullptr);
        runFrom("OPEN");
        start = prg->FixupLabel(prg->GetLabelNumByName("LOOP"));
    }
    ~FindLoop() {
        prg.reset();
        btrv->CloseAll();
        lang::setExternalFields(nullptr);
        data::CloseDictFiles(btrv->dictionary());
        data::Btrv = nullptr;
        core::PrgData = nullptr;
        fs::remove_all(root);
    }
    void runFrom(const char* label) {
        core::PrgData = prg.get();
        prg->FPrgPtr = prg->FixupLabel(prg->GetLabelNumByName(label));
        prg->QuitPrg = false;
        prg->TempDataUsed = 0;
        core::ExeRunPrg();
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
