// The record manager against the bare LMDB calls it makes, on files of 1M records: get-equal,
// get-next, insert and update. Each bare operation does what one entry call does underneath
// (its own transaction, cursor positioning, the record copy), so the ratio is our overhead.

#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "data/keyed/record_manager.h"

namespace rm = qv::data::keyed;

namespace {

// Times four record operations twice, through the record manager and through direct LMDB calls, on
// two files loaded with the same million records. EngineFile and BareFile each load once and are
// then shared by their benchmarks, so inserts and updates stay visible to later ones. The bare
// side keeps its own index entries, record ids and change counters to match the work of an entry
// call. RatioReporter collects the times as they are printed, and main divides each engine time by
// its bare partner.
constexpr std::uint32_t kRecords = 1'000'000;
constexpr std::uint16_t kRecLen = 64;

void le32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
// LMDB compares keys byte by byte, so the high byte goes first to keep numeric order: 255 (00 00
// 00 FF) sorts before 256 (00 00 01 00).
void be32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (24 - 8 * i));
}
std::uint32_t getLe32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// The key value of record n (a signed integer key) as stored in the index: big-endian, sign flipped.
void encodeInt(std::uint8_t* p, std::uint32_t n) {
    be32(p, n);
    // Flipping the top bit puts negative numbers before positive ones in byte order: -1 becomes 7F
    // FF FF FF and 1 becomes 80 00 00 01.
    p[0] ^= 0x80;
}

void makeRecord(std::uint8_t* rec, std::uint32_t n) {
    // The number takes the first four bytes, where the key segment lies; the rest is filler.
    std::memset(rec, 'x', kRecLen);
    le32(rec, n);
}

std::filesystem::path workDir() {
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("qv_keyed_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// ---- the engine ----
struct EngineFile {
    rm::PositionBlock pb{};
    rm::ClientId client{};
    std::uint8_t rec[kRecLen];
    std::uint8_t key[255] = {};

    // With no data given, the record buffer serves as both input and output. The length is a local
    // copy, so only the status comes back.
    std::int16_t call(std::uint16_t op, std::int8_t keyNumber = 0, void* data = nullptr, std::uint32_t len = kRecLen) {
        std::uint32_t l = len;
        return rm::recordManagerCall(op, pb, data ? data : rec, l, key, 255, keyNumber, client);
    }

    EngineFile() {
        const std::string path = (workDir() / "ENGINE.B01").string();
        std::uint8_t spec[32] = {};
        spec[0] = kRecLen;
        spec[2] = 0x00, spec[3] = 0x04;  // page size 1024
        spec[4] = 1;
        std::uint8_t* seg = spec + 16;
        // The key starts at byte 1, counted from one, and is 4 bytes long, the place where
        // makeRecord puts the number.
        seg[0] = 1;
        seg[2] = 4;
        seg[4] = 0x02;   // modifiable
        seg[5] = 0x01;   // extended type
        seg[10] = 1;     // integer
        char name[255] = {};
        std::snprintf(name, sizeof name, "%s", path.c_str());
        std::uint32_t len = sizeof spec;
        rm::recordManagerCall(rm::op::Create, pb, spec, len, name, 255, rm::create_mode::Overwrite, client);
        std::uint8_t owner[1] = {};
        len = 1;
        if (rm::recordManagerCall(rm::op::Open, pb, owner, len, name, 255, 0, client) != 0) std::abort();
        // The whole load is one transaction, so it pays for one commit instead of a million.
        call(rm::op::BeginTransaction);
        for (std::uint32_t n = 1; n <= kRecords; ++n) {
            makeRecord(rec, n);
            if (call(rm::op::Insert) != 0) std::abort();
        }
        if (call(rm::op::EndTransaction) != 0) std::abort();
    }
};

EngineFile& engineFile() {
    static EngineFile f;
    return f;
}

// ---- bare LMDB, same layout and flags ----
struct BareFile {
    MDB_env* env = nullptr;
    MDB_dbi meta, records, key0;
    // One read transaction and cursor are kept for the whole run; read() renews them and resets
    // them instead of opening new ones.
    MDB_txn* rtxn = nullptr;
    MDB_cursor* rcur = nullptr;
    // Ids start at 1 and only grow, which the append in insertIn relies on. During the load id and
    // key are equal, and BareGetNext and BareUpdate count on that.
    std::uint32_t nextId = 1;

    BareFile() {
        const std::string path = (workDir() / "BARE.MDB").string();
        std::filesystem::remove(path);
        // With MDB_NOSUBDIR the lock file sits beside the data file under this suffix, so both are
        // cleared.
        std::filesystem::remove(path + "-lock");
        mdb_env_create(&env);
        // Named databases need this limit set before the environment is opened. The map size below
        // is an upper bound of 16 GiB on address space, not space taken at once.
        mdb_env_set_maxdbs(env, 26);
        mdb_env_set_mapsize(env, std::size_t(16) << 30);
        if (mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | MDB_NOTLS | MDB_NORDAHEAD, 0664) != 0) std::abort();
        MDB_txn* txn;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_dbi_open(txn, "meta", MDB_CREATE, &meta);
        mdb_dbi_open(txn, "rec", MDB_CREATE, &records);
        mdb_dbi_open(txn, "k0", MDB_CREATE, &key0);
        for (std::uint32_t n = 1; n <= kRecords; ++n) insertIn(txn, n);
        mdb_txn_commit(txn);
        // Begun after the commit so that it sees the loaded records. The reset afterwards lets go
        // of the snapshot, which would otherwise keep old pages from being reused while the insert
        // and update benchmarks write.
        mdb_txn_begin(env, nullptr, MDB_RDONLY, &rtxn);
        mdb_cursor_open(rtxn, key0, &rcur);
        mdb_txn_reset(rtxn);
    }

    void insertIn(MDB_txn* txn, std::uint32_t n) {
        // A stored record is a 4-byte change counter, starting at 1, and then the data. An index
        // entry is the encoded key followed by the record id, with no data: for key 1 and id 1, 80
        // 00 00 01 00 00 00 01.
        std::uint8_t value[4 + kRecLen], id[4], entry[8];
        le32(value, 1);
        makeRecord(value + 4, n);
        const std::uint32_t rid = nextId++;
        be32(id, rid);
        encodeInt(entry, n);
        be32(entry + 4, rid);
        MDB_val k{4, id}, v{sizeof value, value}, ek{8, entry}, ev{0, nullptr};
        MDB_cursor* c;
        mdb_cursor_open(txn, key0, &c);
        // The search overwrites the MDB_val it is given, so it gets its own and leaves ek for the
        // put. Its result is not used; it is here for its cost.
        MDB_val probe{8, entry}, pv;
        mdb_cursor_get(c, &probe, &pv, MDB_SET_RANGE);  // the duplicate check
        mdb_cursor_close(c);
        mdb_put(txn, key0, &ek, &ev, 0);
        // MDB_APPEND skips the search but needs a key above all those present, which rising
        // big-endian ids provide. The index put can't assume that of its keys.
        mdb_put(txn, records, &k, &v, MDB_APPEND);
        std::uint8_t next[4];
        le32(next, nextId);
        // The 7 counts the letters of the name without its terminator.
        MDB_val nk{7, const_cast<char*>("next_id")}, nv{4, next};
        mdb_put(txn, meta, &nk, &nv, 0);
    }

    // One read: fresh snapshot, position the key cursor, fetch and copy the record.
    template <class Position>
    bool read(Position position, std::uint8_t* out, std::uint8_t* entryOut) {
        // The transaction has to be renewed before the cursor that is bound to it.
        mdb_txn_renew(rtxn);
        mdb_cursor_renew(rtxn, rcur);
        MDB_val k, v;
        bool ok = position(rcur, k);
        if (ok) {
            // LMDB's pointers lead into the map and hold only while the transaction is live, so
            // the entry and the record are copied out before the reset.
            std::memcpy(entryOut, k.mv_data, 8);
            // Bytes 4 to 7 of the entry are the id in the form the record database uses, so they
            // serve as its key unchanged.
            MDB_val rk{4, static_cast<std::uint8_t*>(k.mv_data) + 4};
            ok = mdb_get(rtxn, records, &rk, &v) == 0;
            // Leaves out the change counter: 68 stored bytes give the 64 that out must have room
            // for.
            if (ok) std::memcpy(out, static_cast<std::uint8_t*>(v.mv_data) + 4, v.mv_size - 4);
        }
        // Reached on failure as well, because a renew is allowed only on a transaction that has
        // been reset.
        mdb_txn_reset(rtxn);
        return ok;
    }
};

BareFile& bareFile() {
    static BareFile f;
    return f;
}

// A fixed seed makes runs repeatable. Both get-equal benchmarks draw from this one generator, so
// they follow the same sequence at different points.
std::mt19937 rng(42);

void EngineGetEqual(benchmark::State& state) {
    EngineFile& f = engineFile();
    for (auto _ : state) {
        // Gives 1 to kRecords, all of them loaded, so a miss is an error. The engine takes the key
        // in record form, low byte first, where the bare side encodes it.
        le32(f.key, 1 + rng() % kRecords);
        if (f.call(rm::op::GetEqual) != 0) std::abort();
    }
}
void BareGetEqual(benchmark::State& state) {
    BareFile& f = bareFile();
    std::uint8_t out[kRecLen], entry[8];
    for (auto _ : state) {
        // The id half stays zero, below every real id, so the range search lands on the first
        // entry with this key; comparing 4 bytes then tells a hit from the next higher key.
        std::uint8_t seek[8] = {};
        encodeInt(seek, 1 + rng() % kRecords);
        bool ok = f.read(
            [&](MDB_cursor* c, MDB_val& k) {
                k = MDB_val{8, seek};
                MDB_val v;
                return mdb_cursor_get(c, &k, &v, MDB_SET_RANGE) == 0 && std::memcmp(k.mv_data, seek, 4) == 0;
            },
            out, entry);
        if (!ok) std::abort();
    }
}

void EngineGetNext(benchmark::State& state) {
    EngineFile& f = engineFile();
    f.call(rm::op::GetFirst);
    for (auto _ : state)
        if (f.call(rm::op::GetNext) != 0) f.call(rm::op::GetFirst);
}
void BareGetNext(benchmark::State& state) {
    BareFile& f = bareFile();
    std::uint8_t out[kRecLen], entry[8] = {};
    encodeInt(entry, 1);
    be32(entry + 4, 1);
    for (auto _ : state) {
        // entry is both the last position and the output of read(), so the search works on a copy.
        std::uint8_t seek[8];
        std::memcpy(seek, entry, 8);
        bool ok = f.read(
            [&](MDB_cursor* c, MDB_val& k) {
                k = MDB_val{8, seek};
                MDB_val v;
                if (mdb_cursor_get(c, &k, &v, MDB_SET_RANGE) != 0) return false;
                // The search lands on the last entry itself if it is still there, and then one
                // step on is needed. Had it gone, the search would already be on its successor.
                if (std::memcmp(k.mv_data, seek, 8) == 0 && mdb_cursor_get(c, &k, &v, MDB_NEXT) != 0) return false;
                return true;
            },
            out, entry);
        if (!ok) {
            // Past the end, the position goes back to the first loaded entry, so the next pass
            // reads key 2, as the engine does after GetFirst.
            encodeInt(entry, 1);
            be32(entry + 4, 1);
        }
    }
}

// Kept outside the functions so that a repeated call goes on with new keys, the first being
// 1000001.
std::uint32_t gEngineInsert = kRecords, gBareInsert = kRecords;

void EngineInsert(benchmark::State& state) {
    EngineFile& f = engineFile();
    for (auto _ : state) {
        makeRecord(f.rec, ++gEngineInsert);
        if (f.call(rm::op::Insert) != 0) std::abort();
    }
}
void BareInsert(benchmark::State& state) {
    BareFile& f = bareFile();
    for (auto _ : state) {
        MDB_txn* txn;
        // A transaction for each insert, so every pass pays for a commit, which in this
        // environment flushes to disk.
        mdb_txn_begin(f.env, nullptr, 0, &txn);
        f.insertIn(txn, ++gBareInsert);
        if (mdb_txn_commit(txn) != 0) std::abort();
    }
}

void EngineUpdate(benchmark::State& state) {
    EngineFile& f = engineFile();
    le32(f.key, 500);
    if (f.call(rm::op::GetEqual) != 0) std::abort();
    for (auto _ : state) {
        // Byte 10 lies outside the key, so the index entry stays the same. The GetEqual above
        // makes record 500 the current one that Update changes.
        f.rec[10] = std::uint8_t(f.rec[10] + 1);
        if (f.call(rm::op::Update) != 0) std::abort();
    }
}
void BareUpdate(benchmark::State& state) {
    BareFile& f = bareFile();
    std::uint8_t id[4];
    be32(id, 500);
    std::uint32_t counter = 0;
    for (auto _ : state) {
        MDB_txn* txn;
        mdb_txn_begin(f.env, nullptr, 0, &txn);
        MDB_val k{4, id}, v;
        if (mdb_get(txn, f.records, &k, &v) != 0) std::abort();
        // Memory returned by mdb_get must not be written to, so the change is made on a copy.
        std::uint8_t value[4 + kRecLen];
        std::memcpy(value, v.mv_data, sizeof value);
        if (counter && getLe32(value) != counter) std::abort();  // the change check
        // Zero means no counter seen yet, so the first pass accepts any. On a freshly loaded
        // record it reads 1 and stores 2, and the second pass must find 2.
        counter = getLe32(value) + 1;
        le32(value, counter);
        // The same byte as rec[10] on the engine side, moved 4 along by the counter.
        value[14] = std::uint8_t(value[14] + 1);
        MDB_val nv{sizeof value, value};
        mdb_put(txn, f.records, &k, &nv, 0);
        if (mdb_txn_commit(txn) != 0) std::abort();
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            std::string name = r.benchmark_name();
            // Cuts a name such as EngineInsert/iterations:2000 down to EngineInsert; a name
            // without a slash is kept whole. A later run of the same name replaces the earlier
            // time.
            times[name.substr(0, name.find('/'))] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(EngineGetEqual);
BENCHMARK(BareGetEqual);
BENCHMARK(EngineGetNext);
BENCHMARK(BareGetNext);
// A fixed count makes both files grow by the same number of records for each run.
BENCHMARK(EngineInsert)->Iterations(2000);
BENCHMARK(BareInsert)->Iterations(2000);
BENCHMARK(EngineUpdate)->Iterations(2000);
BENCHMARK(BareUpdate)->Iterations(2000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Loading both files here keeps it ahead of all the benchmarks, which then get the finished
    // objects.
    engineFile();
    bareFile();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nengine / bare LMDB:\n");
    for (const char* op : {"GetEqual", "GetNext", "Insert", "Update"}) {
        auto e = reporter.times.find(std::string("Engine") + op);
        auto b = reporter.times.find(std::string("Bare") + op);
        // A benchmark filter can leave one side of a pair out, and then there is no ratio to
        // print.
        if (e == reporter.times.end() || b == reporter.times.end()) continue;
        // Above 1 the engine is slower: 2.00x means twice the bare time.
        std::printf("  %-9s %.2fx\n", op, e->second / b->second);
    }
    std::filesystem::remove_all(workDir());
    return 0;
}
