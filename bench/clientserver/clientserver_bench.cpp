// Keyed files on a MariaDB server: get-equal, get-next and insert through the record-manager
// entry, against the same reads and writes sent straight to the server through Connector/C
// (the ratio is the back end's own cost), and against the local LMDB engine on this machine.
// The server is named by QV_BENCH_SERVER (host:port) with QV_BENCH_USER and QV_BENCH_PASSWORD;
// run.sh starts a private one.

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "data/keyed/record_manager.h"
#include "data/serverdb/server_back_end.h"

namespace rm = qv::data::keyed;
namespace sdb = qv::data::serverdb;

namespace {

constexpr std::uint32_t kRecords = 20'000;
constexpr std::uint16_t kRecLen = 64;

std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

sdb::ServerLogon logon() {
    sdb::ServerLogon l;
    const std::string server = env("QV_BENCH_SERVER", "127.0.0.1:3306");
    l.host = server.substr(0, server.rfind(':'));
    l.port = unsigned(std::stoul(server.substr(server.rfind(':') + 1)));
    l.user = env("QV_BENCH_USER", "root");
    l.password = env("QV_BENCH_PASSWORD", "");
    l.database = "QVBENCH";
    return l;
}

// Record n: its number (a 4-byte key, stored big-endian so that byte order is key order) and filler.
void makeRecord(std::uint8_t* rec, std::uint32_t n) {
    std::memset(rec, 'x', kRecLen);
    for (int i = 0; i < 4; ++i) rec[i] = std::uint8_t(n >> (24 - 8 * i));
}

std::filesystem::path workDir() {
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("qv_cs_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

struct EntryFile {
    rm::PositionBlock pb{};
    rm::ClientId client{};
    std::uint8_t rec[kRecLen];
    std::uint8_t key[255] = {};

    std::int16_t call(std::uint16_t op, std::int8_t keyNumber = 0) {
        std::uint32_t l = kRecLen;
        return rm::recordManagerCall(op, pb, rec, l, key, 255, keyNumber, client);
    }

    // A file of kRecords records with one unique unsigned-binary key on the first four bytes.
    explicit EntryFile(const std::string& name) {
        const std::string path = (workDir() / name).string();
        std::uint8_t spec[32] = {};
        spec[0] = kRecLen;
        spec[3] = 0x04;
        spec[4] = 1;
        std::uint8_t* seg = spec + 16;
        seg[0] = 1;
        seg[2] = 4;
        seg[4] = 0x02 | 0x04;  // modifiable, binary
        char file[255] = {};
        std::snprintf(file, sizeof file, "%s", path.c_str());
        std::uint32_t len = sizeof spec;
        rm::recordManagerCall(rm::op::Create, pb, spec, len, file, 255, rm::create_mode::Overwrite, client);
        len = 0;
        if (rm::recordManagerCall(rm::op::Open, pb, nullptr, len, file, 255, 0, client) != 0) std::abort();
        call(rm::op::BeginTransaction);
        for (std::uint32_t n = 1; n <= kRecords; ++n) {
            makeRecord(rec, n * 2);  // even numbers: inserts of odd ones fall between
            if (call(rm::op::Insert) != 0) std::abort();
        }
        call(rm::op::EndTransaction);
    }
};

EntryFile& serverFile() {
    static EntryFile* f = [] {
        std::string why;
        if (!sdb::useServer(logon(), workDir().string(), why)) {
            std::fprintf(stderr, "bench_clientserver: %s\n", why.c_str());
            std::exit(1);
        }
        return new EntryFile("SERVER.B01");
    }();
    return *f;
}

EntryFile& localFile() {
    static EntryFile* f = [] {
        sdb::stopUsingServer();
        return new EntryFile("LOCAL.B01");
    }();
    return *f;
}

// The same table, read and written with the statements the back end sends, straight.
struct Direct {
    MYSQL* db = mysql_init(nullptr);
    Direct() {
        const auto l = logon();
        if (!mysql_real_connect(db, l.host.c_str(), l.user.c_str(), l.password.c_str(), l.database.c_str(), l.port,
                                nullptr, 0)) {
            std::fprintf(stderr, "bench_clientserver: %s\n", mysql_error(db));
            std::exit(1);
        }
    }
    std::string row(const std::string& sql) {
        if (mysql_real_query(db, sql.data(), sql.size()) != 0) std::abort();
        MYSQL_RES* r = mysql_store_result(db);
        std::string out;
        if (MYSQL_ROW row = mysql_fetch_row(r)) out.assign(row[2], mysql_fetch_lengths(r)[2]);
        mysql_free_result(r);
        return out;
    }
};

std::string hex4(std::uint32_t n) {
    char b[16];
    std::snprintf(b, sizeof b, "X'%08X'", n);
    return b;
}

template <EntryFile& (*File)()>
void GetEqual(benchmark::State& state) {
    EntryFile& f = File();
    std::mt19937 rng(7);
    for (auto _ : state) {
        const std::uint32_t n = 2 * (1 + rng() % kRecords);
        for (int i = 0; i < 4; ++i) f.key[i] = std::uint8_t(n >> (24 - 8 * i));
        if (f.call(rm::op::GetEqual) != 0) state.SkipWithError("not found");
    }
}

template <EntryFile& (*File)()>
void GetNext(benchmark::State& state) {
    EntryFile& f = File();
    f.call(rm::op::GetFirst);
    for (auto _ : state)
        if (f.call(rm::op::GetNext) != 0) f.call(rm::op::GetFirst);
}

template <EntryFile& (*File)()>
void Insert(benchmark::State& state) {
    EntryFile& f = File();
    // The benchmark calls this several times on the same file: the keys go on from the last call.
    static std::uint32_t n = 2 * kRecords + 1;
    for (auto _ : state) {
        makeRecord(f.rec, n += 2);
        if (f.call(rm::op::Insert) != 0) state.SkipWithError("insert failed");
    }
}

void DirectGetEqual(benchmark::State& state) {
    serverFile();
    static Direct d;
    std::mt19937 rng(7);
    for (auto _ : state) {
        const std::uint32_t n = 2 * (1 + rng() % kRecords);
        benchmark::DoNotOptimize(d.row("SELECT recno, chg, rec FROM `SERVER_B01` WHERE k0 = " + hex4(n) +
                                       " ORDER BY k0, recno LIMIT 1"));
    }
}

void DirectGetNext(benchmark::State& state) {
    serverFile();
    static Direct d;
    std::uint32_t n = 2, id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.row("SELECT recno, chg, rec FROM `SERVER_B01` WHERE k0 >= " + hex4(n) + " AND (k0 > " +
                                       hex4(n) + " OR recno > " + std::to_string(id) + ") ORDER BY k0, recno LIMIT 1"));
        n += 2;
        ++id;
        if (n > 2 * kRecords) n = 2, id = 1;
    }
}

void DirectInsert(benchmark::State& state) {
    serverFile();
    static Direct d;
    // Clear of the back end's inserts into the same table, however many there are.
    static std::uint32_t n = (1u << 31) + 1;
    std::uint8_t rec[kRecLen];
    for (auto _ : state) {
        makeRecord(rec, n += 2);
        std::string sql = "INSERT INTO `SERVER_B01` (chg, rec, k0) VALUES (1, X'";
        for (std::uint8_t b : rec) {
            char h[3];
            std::snprintf(h, sizeof h, "%02X", b);
            sql += h;
        }
        sql += "', " + hex4(n) + ")";
        if (mysql_real_query(d.db, sql.data(), sql.size()) != 0) state.SkipWithError(mysql_error(d.db));
    }
}

BENCHMARK(DirectGetEqual);
BENCHMARK(GetEqual<serverFile>)->Name("ServerGetEqual");
BENCHMARK(DirectGetNext);
BENCHMARK(GetNext<serverFile>)->Name("ServerGetNext");
BENCHMARK(DirectInsert);
BENCHMARK(Insert<serverFile>)->Name("ServerInsert");
BENCHMARK(GetEqual<localFile>)->Name("LocalGetEqual");
BENCHMARK(GetNext<localFile>)->Name("LocalGetNext");
BENCHMARK(Insert<localFile>)->Name("LocalInsert");

}  // namespace

BENCHMARK_MAIN();
