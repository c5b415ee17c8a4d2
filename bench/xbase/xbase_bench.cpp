// The table library against what it is built on: a sequential scan of a 1M-row table against
// reading the file with plain read() and against copying records out of a bare mapping of it,
// and seeks on a tag against bare LMDB lookups of the same keys in a plain LMDB file. Every
// scan copies each record into a record buffer and folds the same bytes of it into a sum, and
// the sums must agree. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lmdb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/xbase/table_library.h"

using namespace qv::data::xbase;

namespace {

constexpr int kRows = 1'000'000;
constexpr int kSeekKeys = 10'000;

std::string codeOf(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%07d", i);
    return buf;
}

struct Fixture {
    std::filesystem::path dir;
    CODE4* c4 = nullptr;
    DATA4* table = nullptr;
    std::vector<std::string> keys;
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
    int width = 0;
    long scanSum = -1;  // of one pass, the same for every scan

    void checkSum(benchmark::State& state, long sum) {
        if (scanSum < 0) scanSum = sum;
        if (sum != scanSum) state.SkipWithError("scans disagree on what the table holds");
    }

    Fixture() {
        char pattern[] = "/tmp/qvbench-xbase-XXXXXX";
        dir = mkdtemp(pattern);
        c4 = code4init();
        const std::vector<FIELD4INFO> fields = {{"NAME", 'C', 10, 0}, {"CODE", 'C', 8, 0}, {"QTY", 'N', 8, 0}};
        const std::vector<TAG4INFO> tags = {{"CODE", "CODE", "", r4unique, 0}};
        const auto dbf = (dir / "BIG.DBF").string();
        d4close(d4create(c4, dbf, fields, tags));
        // The rows go straight into the file in the table layout; reindex then builds the tag.
        std::mt19937 gen(42);
        std::vector<int> order(kRows);
        for (int i = 0; i < kRows; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), gen);
        width = 1 + 10 + 8 + 8;
        std::string rows;
        rows.reserve(static_cast<std::size_t>(kRows) * width + 1);
        for (int i = 0; i < kRows; ++i) {
            char rec[64];
            std::snprintf(rec, sizeof rec, " %-10s%-8s%8d", ("name" + std::to_string(i % 997)).c_str(), codeOf(order[i]).c_str(), i);
            rows.append(rec, static_cast<std::size_t>(width));
        }
        rows.push_back('\x1A');
        const int fd = ::open(dbf.c_str(), O_RDWR);
        std::uint8_t head[32];
        pread(fd, head, 32, 0);
        const std::uint16_t headerLength = static_cast<std::uint16_t>(head[8] | (head[9] << 8));
        pwrite(fd, rows.data(), rows.size(), headerLength);
        const std::uint32_t n = kRows;
        const std::uint8_t count[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                       static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
        pwrite(fd, count, 4, 4);
        ::close(fd);
        table = d4open(c4, dbf);
        if (!table || d4reindex(table) != r4success) std::abort();
        d4tagSelectP(table, d4tagDefault(table));
        for (int i = 0; i < kSeekKeys; ++i) keys.push_back(codeOf(static_cast<int>(gen() % kRows)));

        // The same entries (key text and record number) in a plain LMDB file.
        const auto bare = (dir / "bare.lmdb").string();
        mdb_env_create(&env);
        mdb_env_set_mapsize(env, std::size_t{1} << 32);
        mdb_env_open(env, bare.c_str(), MDB_NOSUBDIR | MDB_NOTLS | MDB_NOSYNC, 0644);
        MDB_txn* txn = nullptr;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        std::vector<std::string> entries;
        entries.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            std::string k = codeOf(order[i]);
            const std::uint32_t r = static_cast<std::uint32_t>(i + 1);
            const char be[4] = {static_cast<char>(r >> 24), static_cast<char>(r >> 16), static_cast<char>(r >> 8), static_cast<char>(r)};
            k.append(be, 4);
            entries.push_back(std::move(k));
        }
        std::sort(entries.begin(), entries.end());
        for (const auto& e : entries) {
            MDB_val k{e.size(), const_cast<char*>(e.data())}, v{0, nullptr};
            mdb_put(txn, dbi, &k, &v, MDB_APPEND);
        }
        mdb_txn_commit(txn);
    }
    ~Fixture() {
        mdb_env_close(env);
        code4initUndo(c4);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// What a caller does with each record: looks at the deleted flag and a field.
inline long visit(const char* record) { return (record[0] == '*' ? 0 : 1) + record[1] + record[11]; }

void BM_ScanTable(benchmark::State& state) {
    auto& f = fixture();
    d4tagSelectP(f.table, nullptr);
    long sum = 0;
    const char* record = d4recordLow(f.table);  // the handle's buffer stays put, as callers bind to it
    for (auto _ : state) {
        sum = 0;
        for (int rc = d4top(f.table); rc == r4success; rc = d4skip(f.table, 1)) sum += visit(record);
        benchmark::DoNotOptimize(sum);
    }
    f.checkSum(state, sum);
    d4tagSelectP(f.table, d4tagDefault(f.table));
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ScanPlainRead(benchmark::State& state) {
    auto& f = fixture();
    const auto dbf = (f.dir / "BIG.DBF").string();
    long sum = 0;
    std::vector<char> buf(1 << 16);
    std::vector<char> record(static_cast<std::size_t>(f.width));
    for (auto _ : state) {
        sum = 0;
        const int fd = ::open(dbf.c_str(), O_RDONLY);
        std::uint8_t head[32];
        ::read(fd, head, 32);
        const std::uint16_t headerLength = static_cast<std::uint16_t>(head[8] | (head[9] << 8));
        lseek(fd, headerLength, SEEK_SET);
        std::size_t have = 0;
        long rows = 0;
        for (ssize_t n; rows < kRows && (n = ::read(fd, buf.data() + have, buf.size() - have)) > 0;) {
            have += static_cast<std::size_t>(n);
            std::size_t at = 0;
            for (; at + record.size() <= have && rows < kRows; at += record.size(), ++rows) {
                std::memcpy(record.data(), buf.data() + at, record.size());  // as a record buffer would
                sum += visit(record.data());
            }
            std::memmove(buf.data(), buf.data() + at, have - at);
            have -= at;
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    f.checkSum(state, sum);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The floor under any scan that hands out records one by one: copying them out of a mapping
// that stays in place, with no call per record.
void BM_ScanPlainMmap(benchmark::State& state) {
    auto& f = fixture();
    const auto dbf = (f.dir / "BIG.DBF").string();
    const int fd = ::open(dbf.c_str(), O_RDONLY);
    struct stat st{};
    fstat(fd, &st);
    const auto length = static_cast<std::size_t>(st.st_size);
    const auto* map = static_cast<const char*>(mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0));
    const std::size_t headerLength = static_cast<std::uint8_t>(map[8]) | (static_cast<std::size_t>(static_cast<std::uint8_t>(map[9])) << 8);
    std::vector<char> record(static_cast<std::size_t>(f.width));
    long sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (std::size_t at = headerLength, end = headerLength + std::size_t{kRows} * record.size(); at < end; at += record.size()) {
            std::memcpy(record.data(), map + at, record.size());
            sum += visit(record.data());
        }
        benchmark::DoNotOptimize(sum);
    }
    f.checkSum(state, sum);
    munmap(const_cast<char*>(map), length);
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SeekTag(benchmark::State& state) {
    auto& f = fixture();
    std::size_t i = 0;
    long found = 0;
    for (auto _ : state) {
        found += d4seek(f.table, f.keys[i]) == r4success;
        if (++i == f.keys.size()) i = 0;
    }
    if (found != static_cast<long>(state.iterations())) state.SkipWithError("a seek missed");
}

void BM_SeekBareLmdb(benchmark::State& state) {
    auto& f = fixture();
    MDB_txn* txn = nullptr;
    mdb_txn_begin(f.env, nullptr, MDB_RDONLY, &txn);
    mdb_txn_reset(txn);
    std::size_t i = 0;
    long found = 0;
    for (auto _ : state) {
        mdb_txn_renew(txn);
        MDB_cursor* cur = nullptr;
        mdb_cursor_open(txn, f.dbi, &cur);
        MDB_val k{f.keys[i].size(), const_cast<char*>(f.keys[i].data())}, v;
        if (mdb_cursor_get(cur, &k, &v, MDB_SET_RANGE) == 0 && std::memcmp(k.mv_data, f.keys[i].data(), f.keys[i].size()) == 0) ++found;
        mdb_cursor_close(cur);
        mdb_txn_reset(txn);
        if (++i == f.keys.size()) i = 0;
    }
    mdb_txn_abort(txn);
    if (found != static_cast<long>(state.iterations())) state.SkipWithError("a lookup missed");
}

BENCHMARK(BM_ScanTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPlainMmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekTag);
BENCHMARK(BM_SeekBareLmdb);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        // The best of the repetitions: the machine is shared, and noise only ever adds time.
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
            const auto name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            if (!perIteration.count(name) || t < perIteration[name]) perIteration[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fixture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.perIteration;
    auto ratio = [&](const char* a, const char* b) {
        if (t.count(a) && t.count(b) && t[b] > 0)
            std::printf("%-34s %.2fx  (best %.3g / %.3g)\n", (std::string(a) + " / " + b).c_str(), t[a] / t[b], t[a], t[b]);
    };
    ratio("BM_ScanTable", "BM_ScanPlainRead");
    ratio("BM_ScanTable", "BM_ScanPlainMmap");
    ratio("BM_SeekTag", "BM_SeekBareLmdb");
    benchmark::Shutdown();
    return 0;
}
