// Opening a data grid and filling its first page, and a page down, over keyed files of 1k, 1M
// and 10M records, against the bare record-manager reads that fill the same page (first and
// next). The grid must cost the same whatever the file's size: compare the three sizes.
//
// Run: build/bench/grid/bench_grid (the files are made once in a temporary directory; the
// 10M file takes a while to write and about a gigabyte of disk).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "controls/grid/grid_controller.h"
#include "data/keyed/record_manager.h"

namespace rm = qv::data::keyed;

namespace {

// Builds keyed files of 16-byte records, one per size asked for, and times three ways of reading
// twenty rows from them. Two benchmarks drive a GridController, whose requests reach the record
// manager through KeyedHost and then KeyedFile::call; the third makes the same kind of calls with
// no grid between. Each file's position block, record and key buffers are shared by every
// benchmark of that size, so a benchmark has to set its own starting position. The numbers in the
// records run upwards from 1 and double as the text of the cells.
constexpr std::uint16_t kRecLen = 16;
constexpr int kRows = 20;

// Writes the low byte first whatever the host's byte order: 258 (0x0102) becomes 02 01 00 00.
void le32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
// The top byte is widened before its shift; as a plain int, a byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t getLe32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

std::filesystem::path workDir() {
    // The static runs the lambda once, so every file lands in the same directory; the process id
    // keeps two runs at the same time apart.
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("qv_grid_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

struct KeyedFile {
    rm::PositionBlock pb{};
    rm::ClientId client{};
    std::uint8_t rec[kRecLen] = {};
    std::uint8_t key[255] = {};
    // Status of the latest call(), 0 for success. KeyedHost reads it after the call, and sets it
    // itself for a find type it does not know.
    std::int16_t last = 0;

    std::int16_t call(std::uint16_t op, void* data = nullptr, std::uint32_t len = kRecLen, std::int8_t keyNumber = 0) {
        // The entry call works on a local copy of the length, so callers learn the outcome from
        // the status alone.
        std::uint32_t l = len;
        return last = rm::recordManagerCall(op, pb, data ? data : rec, l, key, 255, keyNumber, client);
    }

    // Creates the file, opens it on the same position block and inserts the numbers 1 to records
    // in ascending order. A failed open, insert or commit aborts, since timings over a partly
    // filled file would mean nothing.
    explicit KeyedFile(std::uint32_t records) {
        const std::string path = (workDir() / ("G" + std::to_string(records) + ".B01")).string();
        // Sixteen bytes describe the file and the next sixteen its one key segment. The 16-bit
        // values are stored low byte first, so 0x10 in spec[3] gives 0x1000; kRecLen fits in
        // spec[0] alone only while it is below 256.
        std::uint8_t spec[32] = {};
        spec[0] = kRecLen;
        spec[3] = 0x10;   // page size 4096
        spec[4] = 1;
        std::uint8_t* seg = spec + 16;
        // The key starts at byte 1, counted from one, and is 4 bytes long: the very bytes that
        // le32(rec, n) fills.
        seg[0] = 1;
        seg[2] = 4;
        seg[4] = 0x02;
        seg[5] = 0x01;
        seg[10] = 1;   // integer key
        char name[255] = {};
        std::snprintf(name, sizeof name, "%s", path.c_str());
        std::uint32_t len = sizeof spec;
        rm::recordManagerCall(rm::op::Create, pb, spec, len, name, 255, rm::create_mode::Overwrite, client);
        std::uint8_t owner[1] = {};
        len = 1;
        if (rm::recordManagerCall(rm::op::Open, pb, owner, len, name, 255, 0, client) != 0) std::abort();
        // One transaction for each 100000 inserts avoids a commit per record. The inner loop also
        // stops at records, so 1000 records make one short batch and 10 million make 100 full
        // ones.
        for (std::uint32_t from = 1; from <= records; from += 100000) {
            call(rm::op::BeginTransaction);
            for (std::uint32_t n = from; n < from + 100000 && n <= records; ++n) {
                std::memset(rec, 'x', kRecLen);
                le32(rec, n);
                if (call(rm::op::Insert) != 0) std::abort();
            }
            if (call(rm::op::EndTransaction) != 0) std::abort();
        }
    }
};

// Builds a file on the first request for its size and returns the same one afterwards. The map
// holds pointers, so a returned reference stays good as other sizes are added. Benchmarks call
// this before their timed loop, which keeps the building out of the figures.
KeyedFile& file(std::uint32_t records) {
    static std::map<std::uint32_t, std::unique_ptr<KeyedFile>> files;
    auto& f = files[records];
    if (!f) f = std::make_unique<KeyedFile>(records);
    return *f;
}

// A grid host straight over the record manager: the record is the buffer, its number is the field.
class KeyedHost final : public qv::ui::GridHost {
public:
    explicit KeyedHost(KeyedFile& f) : f_(f) {}
    bool DoGetBool(char, std::int32_t) override { return true; }
    // has_ turns true at the first successful find and stays so, even if a later find fails.
    bool DoGetFileStatus(int which, std::int32_t) override { return which == 2 && has_; }
    char DoGetFileType(std::int32_t) override { return 'B'; }
    // Turns the grid's find letters into record manager operations on the one file, ignoring the
    // handle, key number and operands. The found record stays in f_.rec, where DoGetWinString
    // reads it. Any nonzero status is reported as 9, so the grid can't tell one failure from
    // another.
    void DoFindRec(std::int32_t, char type, std::int32_t, std::int32_t recNum, bool, bool, bool, qv::ui::GridOperand,
                   qv::ui::GridOperand, qv::ui::GridOperand, std::int32_t) override {
        switch (type) {
            case 'F': f_.call(rm::op::GetFirst); break;
            case 'L': f_.call(rm::op::GetLast); break;
            case 'N': f_.call(rm::op::GetNext); break;
            case 'P': f_.call(rm::op::GetPrevious); break;
            case 'D':
                // The position to fetch is passed in the first four bytes of the record buffer,
                // which a successful read then replaces with the record.
                le32(f_.rec, static_cast<std::uint32_t>(recNum));
                f_.call(rm::op::GetDirect);
                break;
            case '%':
                // The operation counts in hundredths of a percent: 50 is passed as 5000.
                // DoGetPercentage divides by 100 for the way back.
                le32(f_.rec, static_cast<std::uint32_t>(recNum) * 100);
                f_.call(rm::op::GetByPercentage);
                break;
            // An unknown letter makes no call and leaves the file's position alone; the 1 only
            // makes the status below come out as 9.
            default: f_.last = 1;
        }
        status_ = f_.last == 0 ? 0 : 9;
        has_ = has_ || status_ == 0;
    }
    bool DoSaveRec(std::int32_t, bool, bool) override { return false; }
    void DoDeleteRec(std::int32_t) override {}
    void DoClearRec(std::int32_t, bool, bool) override {}
    bool DoMoveStartValue(std::int32_t, std::int32_t, qv::ui::GridOperand, qv::ui::GridOperand, qv::ui::GridOperand, bool atEnd,
                          bool) override {
        // No start value is looked at: the move goes to the very first or last record. Unlike
        // DoFindRec, it leaves has_ as it was.
        f_.call(atEnd ? rm::op::GetLast : rm::op::GetFirst);
        status_ = f_.last == 0 ? 0 : 9;
        return status_ == 0;
    }
    void DoPresetKey(std::int32_t, std::string_view) override {}
    void DoSetKeyValueCB(std::int32_t, std::int32_t, std::string_view) override {}
    std::int32_t GetBtrvStatus(std::int32_t) override { return status_; }
    void SetBtrvStatus(std::int32_t, std::int32_t v) override { status_ = v; }
    std::int32_t GetTotalNumRecs(std::int32_t) override { return 0; }
    std::int32_t DoGetPosition(std::int32_t) override {
        // A separate buffer keeps the current record in f_.rec intact, so its cell text can still
        // be read after the position is taken. Failure gives 0.
        std::uint8_t pos[4];
        if (f_.call(rm::op::GetPosition, pos, 4) != 0) return 0;
        return static_cast<std::int32_t>(getLe32(pos));
    }
    std::int32_t DoGetPercentage(std::int32_t) override {
        std::uint8_t pct[4];
        if (f_.call(rm::op::FindPercentage, pct, 4, 0) != 0) return 0;
        return static_cast<std::int32_t>(getLe32(pct) / 100);
    }
    std::int32_t DoFindWinFld(const std::string&, qv::ui::GridFieldBinding& b) override {
        // Whatever the field name, the binding is the same, because DoGetWinString returns the
        // record's number without looking at its arguments.
        b.typ = 'F';
        return 0;
    }
    std::string DoGetWinString(char, std::int32_t, std::int32_t) override { return std::to_string(getLe32(f_.rec)); }
    void DoRefreshWinScreen() override {}
    void DoRunWinPrgLoc(std::int32_t) override {}
    void DoSaveFldValue(const qv::ui::GridFieldBinding&, std::int32_t, const std::string&) override {}
    std::string GetElement(const qv::ui::GridFieldBinding&, std::int32_t) override { return {}; }
    void PutElement(const qv::ui::GridFieldBinding&, std::int32_t, const std::string&) override {}
    std::int32_t GetListCntr() override { return 0; }
    void PutListCntr(std::int32_t) override {}
    void PutActiveCount(std::int32_t) override {}

private:
    KeyedFile& f_;
    std::int32_t status_ = 0;
    bool has_ = false;
};

struct Sink final : qv::ui::GridSink {
    int visibleDataRows() override { return kRows; }
};

// What painting the first page reads: every cell of every row.
std::size_t paint(const qv::ui::GridController& g) {
    // The total length is handed to DoNotOptimize by the callers, so the cell reads can't be
    // dropped as unused.
    std::size_t n = 0;
    for (int r = 0; r < g.rowCount(); ++r)
        for (int c = 0; c < static_cast<int>(g.columns.size()); ++c) n += g.cell(r, c).size();
    return n;
}

void GridOpen(benchmark::State& state) {
    KeyedFile& f = file(static_cast<std::uint32_t>(state.range(0)));
    KeyedHost host(f);
    Sink sink;
    for (auto _ : state) {
        // The controller is built inside the timed loop because opening includes its construction.
        // The host outlives it, so has_ is already true from the second pass on.
        qv::ui::GridController grid(host, sink);
        grid.columns[0].FieldName = "N";
        grid.fileHandle = grid.fileKeyNum = 1;
        if (!grid.PopulateGrid()) std::abort();
        benchmark::DoNotOptimize(paint(grid));
    }
}

void GridPageDown(benchmark::State& state) {
    KeyedFile& f = file(static_cast<std::uint32_t>(state.range(0)));
    KeyedHost host(f);
    Sink sink;
    qv::ui::GridController grid(host, sink);
    grid.columns[0].FieldName = "N";
    grid.fileHandle = grid.fileKeyNum = 1;
    grid.PopulateGrid();
    grid.DoGotoRec(50);
    for (auto _ : state) {
        grid.DoPageDown();
        // Going back from the end of the file is done with the timer stopped, so only page downs
        // and painting count. A file of 1000 records holds just 50 pages of 20 and comes here far
        // more often than the larger ones.
        if (grid.gridEOF()) {
            state.PauseTiming();
            grid.DoGotoRec(50);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(paint(grid));
    }
}

// The bare library filling the same page: first, then next, copying each record.
void BarePage(benchmark::State& state) {
    KeyedFile& f = file(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t n = 0;
        f.call(rm::op::GetFirst);
        // Starts at 1 because GetFirst has already read a row: 19 GetNext calls complete the page
        // of 20.
        for (int i = 1; i < kRows; ++i) {
            f.call(rm::op::GetNext);
            n += std::to_string(getLe32(f.rec)).size();
        }
        benchmark::DoNotOptimize(n);
    }
}

}  // namespace

// The argument is the number of records, read back as state.range(0); equal arguments share one
// file across the three benchmarks.
BENCHMARK(GridOpen)->Arg(1000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GridPageDown)->Arg(1000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePage)->Arg(1000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
