// FINDV N through the database-file object against the bare record-manager calls, over a
// keyed file of QV_BENCH_RECORDS records (default 1,000,000). The ratio is printed.
#include "bench/support/keyed_bench_files.h"
#include "core/memory/address_space.h"
#include "data/dbfile/btrv.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace k = qv::data::keyed;

namespace {

// Read before main starts. Text that is not a number gives 0 through atol.
const long kRecords = std::getenv("QV_BENCH_RECORDS") ? std::atol(std::getenv("QV_BENCH_RECORDS")) : 1000000;
const std::filesystem::path dir = qv::bench::benchDirectory("qv_findv_bench");

using qv::bench::pathKey;

void makeFile() {
    std::filesystem::create_directories(dir);
    qv::bench::makeKeyedFile(dir / "BIG.B01", kRecords,
                             [](long i, std::array<char, 64>& rec) { qv::bench::putKey(rec, i, '0'); }, true);
}

// Records read by each walk, printed beside the times so that a walk that stopped early shows up.
long bareCount = 0, objectCount = 0;

// The baseline: seconds for reading the file in key order with direct engine calls. Open and Close
// lie outside the timed part.
double bareWalk() {
    k::PositionBlock pos{};
    k::ClientId client{};
    client[0] = 1;
    auto key = pathKey(dir / "BIG.B01");
    std::uint32_t len = 0;
    k::recordManagerCall(k::op::Open, pos, nullptr, len, key.data(), 255, 0, client);
    std::array<char, 64> rec{};
    const auto t0 = std::chrono::steady_clock::now();
    long n = 0;
    // GetFirst on the first pass, GetNext after it. The break skips ++n, so the failing call is
    // not counted: three records take four calls and leave n at 3. Every nonzero status ends the
    // walk, not just the end of the file.
    for (std::uint16_t op = k::op::GetFirst;; op = k::op::GetNext, ++n) {
        // Set again before each call, so that every read offers the full 64 bytes whatever the
        // last call left in len.
        len = rec.size();
        if (k::recordManagerCall(op, pos, rec.data(), len, key.data(), 255, 0, client) != 0) break;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    len = 0;
    k::recordManagerCall(k::op::Close, pos, nullptr, len, key.data(), 255, 0, client);
    bareCount = n;
    return s;
}

double objectWalk() {
    qv::data::TBtrvSettings settings;
    // The request below gives a bare file name; this path, with its closing slash, supplies the
    // directory.
    settings.DfltPath = dir.string() + "/";
    qv::data::TBtrv btrv(settings);
    // Type, size and buffer given: the open needs no dictionary row.
    qv::core::AddressBlock buffer(64);
    qv::data::OpenRequest req;
    req.fileName = "BIG.B01";
    req.type = 'B';
    req.size = 64;
    qv::core::TGetFldInfo buff;
    buff.typ = 'A';
    // The request carries only the address of the block, so buffer has to outlive the walk.
    buff.loc = buffer.addr();
    buff.isize = buff.dsize = 64;
    req.buff = buff;
    std::int32_t h = 0;
    // After a failed open objectCount keeps its initial 0, and the report shows 0 records and 0
    // seconds.
    if (btrv.Open(nullptr, req, h) != 0) return 0;
    const auto t0 = std::chrono::steady_clock::now();
    long n = 0;
    // 'F' finds the first record and 'N' each one after it; n rises only after a find that
    // returned 0, as in the bare walk.
    for (char letter = 'F'; btrv.FindRec(h, letter, 0, 0, false, true, false, {}, {}, {}, 1) == 0; letter = 'N') ++n;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    objectCount = n;
    return s;
}

}  // namespace

int main() {
    makeFile();
    const double bare = bareWalk();
    const double object = objectWalk();
    // The ratio is object time over bare time: 0.5 s bare and 0.6 s through the object print 1.20.
    // A bare time of 0 prints 0.00 instead of dividing by zero.
    std::printf("records %ld (read %ld / %ld): bare %.3f s, FINDV N through the file object %.3f s, ratio %.2f\n",
                kRecords, bareCount, objectCount, bare, object, bare > 0 ? object / bare : 0.0);
    std::filesystem::remove_all(dir);
}
