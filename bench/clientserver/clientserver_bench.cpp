// Keyed files on a MariaDB server: get-equal, get-next and insert through the record-manager
// entry, against the same reads and writes sent straight to the server through Connector/C
// (the ratio is the back end's own cost), and against the local LMDB engine on this machine.
// Tables likewise: a find on a tag, the next record in its order and an append through the
// table library, against the same statements straight (an append as one plain insert) and
// against a table file here.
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
#include "data/xbase/server_tables.h"
#include "data/xbase/table_library.h"

namespace rm = qv::data::keyed;
namespace sdb = qv::data::serverdb;
namespace xb = qv::data::xbase;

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

// A table of kTableRecords records: an 8-character number under a unique tag, and filler.
constexpr long kTableRecords = 5'000;

std::string tableKey(long n) {
    char b[24];
    std::snprintf(b, sizeof b, "%08ld", n);
    return b;
}

// The key as the statements send it: the tag's key column is binary.
std::string tableKeyLiteral(long n) {
    std::string out = "X'";
    for (char ch : tableKey(n)) {
        char h[3];
        std::snprintf(h, sizeof h, "%02X", static_cast<unsigned char>(ch));
        out += h;
    }
    return out + "'";
}

struct Table {
    xb::CODE4* c4 = xb::code4init();
    xb::DATA4* d = nullptr;
    long next = 2 * kTableRecords + 1;

    explicit Table(bool server) {
        const std::vector<xb::FIELD4INFO> fields{{"NO", 'C', 8, 0}, {"FILLER", 'C', 56, 0}};
        const std::vector<xb::TAG4INFO> tags{{"NOKEY", "NO", "", 1, 0}};
        xb::code4safety(c4, 0);
        const std::string path = (workDir() / (server ? "SERVERT.DBF" : "LOCALT.DBF")).string();
        d = server ? xb::d4createServer(c4, path, fields, tags) : xb::d4create(c4, path, fields, tags);
        if (!d) {
            std::fprintf(stderr, "bench_clientserver: the table was not made (%s)\n", xb::code4errorCause(c4).c_str());
            std::exit(1);
        }
        xb::d4tagSelectP(d, xb::d4tagDefault(d));
        for (long n = 1; n <= kTableRecords; ++n)
            if (append(2 * n) != 0) std::abort();
    }
    int append(long n) {
        xb::d4appendStart(d, 0);
        xb::f4assign(xb::d4field(d, "NO"), tableKey(n));
        xb::f4assign(xb::d4field(d, "FILLER"), std::string(56, 'x'));
        return xb::d4append(d);
    }
};

Table& serverTable() {
    static Table* t = [] {
        serverFile();  // connects
        return new Table(true);
    }();
    return *t;
}

Table& localTable() {
    static Table* t = new Table(false);
    return *t;
}

template <Table& (*Of)()>
void TableFind(benchmark::State& state) {
    Table& t = Of();
    std::mt19937 rng(7);
    for (auto _ : state)
        if (xb::d4seek(t.d, tableKey(2 * (1 + long(rng() % kTableRecords)))) != 0) state.SkipWithError("not found");
}

template <Table& (*Of)()>
void TableNext(benchmark::State& state) {
    Table& t = Of();
    xb::d4top(t.d);
    for (auto _ : state)
        if (xb::d4skip(t.d, 1) != 0 || xb::d4eof(t.d)) xb::d4top(t.d);
}

template <Table& (*Of)()>
void TableSave(benchmark::State& state) {
    Table& t = Of();
    for (auto _ : state)
        if (t.append(t.next += 2) != 0) state.SkipWithError("append failed");
}

// The statements the table library's find and next send (the tag's entry, then its record),
// and a new record in one statement.
void tableEntryAndRecord(Direct& d, const std::string& condition) {
    const std::string sql = "SELECT qv_k1, qv_recno FROM `SERVERT_DBF` WHERE qv_k1 IS NOT NULL AND " + condition +
                            " ORDER BY qv_k1 ASC, qv_recno ASC LIMIT 1 OFFSET 0";
    if (mysql_real_query(d.db, sql.data(), sql.size()) != 0) std::abort();
    MYSQL_RES* r = mysql_store_result(d.db);
    MYSQL_ROW row = mysql_fetch_row(r);
    const std::string recNo = row && row[1] ? row[1] : "0";
    mysql_free_result(r);
    benchmark::DoNotOptimize(d.row("SELECT qv_deleted, `NO`, `FILLER` FROM `SERVERT_DBF` WHERE qv_recno = " + recNo));
}

void DirectTableFind(benchmark::State& state) {
    serverTable();
    static Direct d;
    std::mt19937 rng(7);
    for (auto _ : state)
        tableEntryAndRecord(d, "qv_k1 >= " + tableKeyLiteral(2 * (1 + long(rng() % kTableRecords))));
}

void DirectTableNext(benchmark::State& state) {
    serverTable();
    static Direct d;
    long n = 2, id = 1;
    for (auto _ : state) {
        tableEntryAndRecord(d, "(qv_k1 > " + tableKeyLiteral(n) + " OR (qv_k1 = " + tableKeyLiteral(n) +
                                   " AND qv_recno > " + std::to_string(id) + "))");
        n += 2;
        ++id;
        if (n > 2 * kTableRecords) n = 2, id = 1;
    }
}

void DirectTableSave(benchmark::State& state) {
    serverTable();
    static Direct d;
    // Numbers and keys clear of the library's appends, however many there are.
    static long n = 90'000'000;
    for (auto _ : state) {
        n += 2;
        const std::string sql = "INSERT INTO `SERVERT_DBF` SET qv_recno = " + std::to_string(n) + ", NO = '" +
                                tableKey(n) + "', FILLER = '" + std::string(56, 'x') + "', qv_k1 = " + tableKeyLiteral(n);
        if (mysql_real_query(d.db, sql.data(), sql.size()) != 0) state.SkipWithError(mysql_error(d.db));
    }
}

BENCHMARK(DirectGetEqual);
BENCHMARK(GetEqual<serverFile>)->Name("ServerGetEqual");
BENCHMARK(DirectGetNext);
BENCHMARK(GetNext<serverFile>)->Name("ServerGetNext");
BENCHMARK(DirectInsert);
BENCHMARK(Insert<serverFile>)->Name("ServerInsert");
// The server's tables before the local ones: the local keyed file leaves the server.
BENCHMARK(DirectTableFind);
BENCHMARK(TableFind<serverTable>)->Name("ServerTableFind");
BENCHMARK(DirectTableNext);
BENCHMARK(TableNext<serverTable>)->Name("ServerTableNext");
BENCHMARK(DirectTableSave);
BENCHMARK(TableSave<serverTable>)->Name("ServerTableSave");
BENCHMARK(TableFind<localTable>)->Name("LocalTableFind");
BENCHMARK(TableNext<localTable>)->Name("LocalTableNext");
BENCHMARK(TableSave<localTable>)->Name("LocalTableSave");
BENCHMARK(GetEqual<localFile>)->Name("LocalGetEqual");
BENCHMARK(GetNext<localFile>)->Name("LocalGetNext");
BENCHMARK(Insert<localFile>)->Name("LocalInsert");

}  // namespace

BENCHMARK_MAIN();
