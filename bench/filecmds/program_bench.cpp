// FINDV N over QV_BENCH_RECORDS records (default 1,000,000) of a keyed file and of an xBase
// table, three ways each: the bare engine calls (record manager / table library), FindRec
// through the database-file object, and a compiled program (run-time compiler, then the
// interpreter) looping FINDV N. The ratios to the bare calls are printed.
#include "bench/support/keyed_bench_files.h"
#include "bench/support/program_session.h"
#include "core/interpreter/exe_run_prg.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/btrv.h"
#include "data/dictionary/dict_lookups.h"
#include "data/dictionary/dictionary_builder.h"
#include "data/xbase/table_library.h"
#include "tests/support/run_file_builder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace qv;
namespace k = data::keyed;

using bench::alphaField;
using bench::pathKey;
namespace xb = data::xbase;
namespace fs = std::filesystem;

const long kRecords = std::getenv("QV_BENCH_RECORDS") ? std::atol(std::getenv("QV_BENCH_RECORDS")) : 1000000;
// Holds the data files and the dictionary, and is handed to each ProgramSession; main empties it
// at the start and removes it at the end.
const fs::path root = bench::benchDirectory("qv_program_bench");

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

fs::path keyedPath() { return root / "data" / "BIG.B01"; }
fs::path tablePath() { return root / "data" / "BIGX.DBF"; }

// Describes both data files to the dictionary. The definitions must agree with what makeKeyed and
// makeTable write: 8 + 56 = 64 bytes a record, with the key on the first field. BIGKEY and XKEY
// are the names main passes to the walks.
data::DictionaryContent content() {
    data::DictionaryContent c;
    data::DictFileDef big;
    big.buffName = "BIG";
    big.fileName = "BIG";
    big.compCode = "B01";
    big.recType = 'B';
    big.fields = {alphaField("BIGNO", 8), alphaField("BIGPAD", 56)};
    big.segments = {{.keyName = "BIGKEY", .keyNum = 1, .field = "BIGNO", .unique = true}};
    c.files.push_back(big);
    data::DictFileDef bigx;
    bigx.buffName = "BIGX";
    bigx.fileName = "BIGX";
    bigx.compCode = "C  ";
    bigx.recType = 'C';
    bigx.fields = {alphaField("XNO", 8), alphaField("XPAD", 56)};
    bigx.segments = {{.keyName = "XKEY", .keyNum = 1, .field = "XNO", .unique = true}};
    c.files.push_back(bigx);
    return c;
}

void makeKeyed() {
    bench::makeKeyedFile(keyedPath(), kRecords,
                         [](long i, std::array<char, 64>& rec) { bench::putKey(rec, i, '0'); }, true);
}

// Writes the xBase twin of the keyed file: the same number of records, each with an eight-digit
// number under the tag XKEY.
void makeTable() {
    xb::CODE4* c4 = xb::code4init();
    const std::vector<xb::FIELD4INFO> cols{{"XNO", 'C', 8, 0}, {"XPAD", 'C', 56, 0}};
    const std::vector<xb::TAG4INFO> tags{{"XKEY", "XNO", "", 0, 0}};
    xb::DATA4* d = xb::d4create(c4, tablePath().string(), cols, tags);
    xb::FIELD4* no = xb::d4field(d, "XNO");
    char text[16];
    for (long i = 0; i < kRecords; ++i) {
        xb::d4appendStart(d, 0);
        // Blanks the whole record first, because only XNO is assigned below and XPAD would
        // otherwise have no set content.
        xb::d4blank(d);
        // The remainder keeps the number within the eight characters of XNO: record 99999999 is
        // written as such, and 100000000 would start again at 00000000.
        std::snprintf(text, sizeof text, "%08ld", i % 100000000);
        xb::f4assign(no, text);
        xb::d4append(d);
    }
    xb::d4close(d);
    xb::code4initUndo(c4);
}

// The baseline for the keyed file. It returns the seconds and puts the record count in n; opening
// and closing are not timed.
double bareKeyed(long& n) {
    k::PositionBlock pos{};
    k::ClientId client{};
    client[0] = 1;
    auto key = pathKey(keyedPath());
    std::uint32_t len = 0;
    k::recordManagerCall(k::op::Open, pos, nullptr, len, key.data(), 255, 0, client);
    std::array<char, 64> rec{};
    const auto t0 = std::chrono::steady_clock::now();
    n = 0;
    // The break on a nonzero status skips ++n, so n counts successful reads only. An empty file
    // fails at GetFirst and leaves n at 0.
    for (std::uint16_t op = k::op::GetFirst;; op = k::op::GetNext, ++n) {
        len = rec.size();
        if (k::recordManagerCall(op, pos, rec.data(), len, key.data(), 255, 0, client) != 0) break;
    }
    const double s = since(t0);
    len = 0;
    k::recordManagerCall(k::op::Close, pos, nullptr, len, key.data(), 255, 0, client);
    return s;
}

double bareTable(long& n) {
    xb::CODE4* c4 = xb::code4init();
    xb::DATA4* d = xb::d4open(c4, tablePath().string());
    // With the tag selected, d4top and d4skip follow the key order; without it they would go by
    // record number, which is a different walk from the keyed ones.
    xb::d4tagSelectP(d, xb::d4tagDefault(d));
    const auto t0 = std::chrono::steady_clock::now();
    n = 0;
    // Stops on an error code or at end of file, whichever comes first. Skipping past the last
    // record sets the end-of-file state, so that step is not counted.
    for (int rc = xb::d4top(d); rc == 0 && !xb::d4eof(d); rc = xb::d4skip(d, 1)) ++n;
    const double s = since(t0);
    xb::d4close(d);
    xb::code4initUndo(c4);
    return s;
}


// FindRec N through the database-file object, the file opened by its dictionary name.
double objectWalk(const char* name, const char* keyName, long& n) {
    bench::ProgramSession s(root);
    // The smallest program that will do: one field, built in memory only because the open is given
    // a program's data.
    test::RunFileBuilder b(test::Style::Windows);
    b.field("OLD", 'A', 10);
    auto bytes = b.build();
    core::TPrgData prg(bytes, "B.RUN", true, nullptr);
    // The global points at a local object here, so it is good only while this function runs.
    core::PrgData = &prg;
    data::OpenRequest req;
    req.fileName = name;
    std::int32_t h = 0;
    // Set before the open, so that a failed open reports 0 records along with its 0 seconds.
    n = 0;
    if (s.btrv().Open(&prg, req, h) != 0) return 0;
    // The key number is looked up by name once, before the clock starts, so the lookup does not
    // count towards the walk.
    const std::int32_t key = data::GetKeyNum(s.btrv().dictionary(), keyName);
    const auto t0 = std::chrono::steady_clock::now();
    // The letter changes from 'F' to 'N' after the first successful find. The first nonzero result
    // ends the loop uncounted.
    for (char letter = 'F'; s.btrv().FindRec(h, letter, 0, 0, false, true, false, {}, {}, {}, key) == 0; letter = 'N')
        ++n;
    const double secs = since(t0);
    core::PrgData = nullptr;
    return secs;
}

// A compiled program: FINDV F, then FINDV N until no record is active, counting.
double programWalk(const char* name, const char* keyName, long& n) {
    bench::ProgramSession s(root);
    // Covers the compile failure below, which returns 0 seconds and leaves the count at 0.
    n = 0;
    std::unique_ptr<core::TPrgData> prg;
    try {
        // H receives the file number from OPENV. LOOP1 tests for an active record before it
        // counts, so an empty file goes straight to DONE with N = 0; with three records N reaches
        // 3, and the FINDV N that finds nothing leads to DONE on the next test.
        prg = s.compile({
            "DEFINE H, N TYPE R",
            std::string("START: OPENV \"") + name + "\" FNUM H",
            "N = 0",
            std::string("FINDV F FNUM H KEY ") + keyName + " NLOCK",
            "LOOP1: IFNA @H GOTO DONE",
            "N = N + 1",
            "FINDV N FNUM H NLOCK",
            "GOTO LOOP1",
            "DONE: QUIT",
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s", e.what());
        return 0;
    }
    // Compilation is already over, but the run from START includes OPENV and FINDV F. The other
    // two walks open their file before starting the clock, so with few records this ratio also
    // carries the cost of the open.
    const auto t0 = std::chrono::steady_clock::now();
    bench::ProgramSession::runFrom(*prg, "START");
    const double secs = since(t0);
    // The count is read from the program's own field N after the run, which shows how many records
    // the loop really saw.
    n = prg->GetInt('F', prg->FindFldByName("N"));
    return secs;
}

// Both ratios are against the bare time, so 2.00 means twice as long as the engine calls alone. A
// bare time of 0 prints 0.00. The three counts should agree; if they differ, the times are not for
// the same work.
void report(const char* what, double bare, long nBare, double object, long nObject, double program, long nProgram) {
    std::printf("%s, %ld records (read %ld / %ld / %ld):\n", what, kRecords, nBare, nObject, nProgram);
    std::printf("  bare engine calls              %8.3f s\n", bare);
    std::printf("  FindRec through the file object %8.3f s  ratio %.2f\n", object, bare > 0 ? object / bare : 0.0);
    std::printf("  compiled program FINDV N loop   %8.3f s  ratio %.2f\n", program, bare > 0 ? program / bare : 0.0);
}

}  // namespace

int main() {
    // Removes whatever an earlier run left, so that the dictionary and both data files are built
    // from nothing.
    fs::remove_all(root);
    fs::create_directories(root / "data");
    // Has to come before the walks: objectWalk looks its key number up in the dictionary, and the
    // compiled program names its key the same way.
    if (auto built = data::buildDictionary(root / "dict", content()); !built.ok()) {
        std::fprintf(stderr, "dictionary: %s\n", built.error().c_str());
        return 1;
    }
    makeKeyed();
    makeTable();
    long nb = 0, no = 0, np = 0;
    // One walk first, so that no variant pays for reading the just-written file from disk.
    bareKeyed(nb);
    // The times of these first walks are dropped, and the counts they leave in nb are overwritten
    // by the measured walks.
    bareTable(nb);
    const double kb = bareKeyed(nb);
    const double ko = objectWalk("BIG", "BIGKEY", no);
    const double kp = programWalk("BIG", "BIGKEY", np);
    report("keyed file", kb, nb, ko, no, kp, np);
    // nb, no and np are used again for the table. That works because report has already printed
    // the keyed file's counts.
    const double xb_ = bareTable(nb);
    const double xo = objectWalk("BIGX.DBF", "XKEY", no);
    const double xp = programWalk("BIGX.DBF", "XKEY", np);
    report("xBase table", xb_, nb, xo, no, xp, np);
    fs::remove_all(root);
}
