/*
 * Makes the keyed files that benchmarks work on, with helpers for their paths, fields and keys.
 * makeKeyedFile() takes the record manager through create, open, inserts and close, carrying one
 * position block and one client through all the calls. The caller's callback supplies the content
 * of each record and can use putKey() for its key.
 */
#include "bench/support/keyed_bench_files.h"

#include "data/dictionary/btrv_memo_record.h"
#include "data/keyed/record_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace qv::bench {

namespace k = data::keyed;

std::filesystem::path benchDirectory(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()));
}

std::array<char, 255> pathKey(const std::filesystem::path& p) {
    std::array<char, 255> key{};
    const std::string s = p.string();
    // At most 254 bytes go into the zeroed buffer, so the name always ends in a zero byte; a
    // longer path is cut.
    std::copy_n(s.begin(), std::min(s.size(), key.size() - 1), key.begin());
    return key;
}

data::DictFieldDef alphaField(std::string name, int size) {
    data::DictFieldDef f;
    f.name = std::move(name);
    f.type = 'A';
    f.size = size;
    return f;
}

void putKey(std::array<char, 64>& record, long v, char pad) {
    // With pad '0', 123 gives 00000123 and 123456789 gives 23456789. v must not be negative, as
    // the sign would take up a place.
    const std::string digits = std::to_string(v % 100000000);
    const std::string key = std::string(8 - digits.size(), pad) + digits;
    std::copy(key.begin(), key.end(), record.begin());
}

void makeKeyedFile(const std::filesystem::path& file, long records, const RecordFill& fill, bool oneTransaction) {
    std::array<std::uint8_t, 32> spec{};
    data::putLe16(spec.data(), 64);        // record length
    data::putLe16(spec.data() + 2, 4096);  // page size
    data::putLe16(spec.data() + 4, 1);     // keys
    data::putLe16(spec.data() + 16, 1);    // key position
    data::putLe16(spec.data() + 18, 8);    // key length
    k::PositionBlock pos{};
    k::ClientId client{};
    auto key = pathKey(file);
    std::uint32_t len = spec.size();
    k::recordManagerCall(k::op::Create, pos, spec.data(), len, key.data(), 255, 0, client);
    len = 0;
    k::recordManagerCall(k::op::Open, pos, nullptr, len, key.data(), 255, 0, client);
    if (oneTransaction) k::recordManagerCall(k::op::BeginTransaction, pos, nullptr, len, key.data(), 255, 0, client);
    std::array<char, 64> rec{};
    for (long i = 0; i < records; ++i) {
        // Clears what the previous record left, so bytes that the callback does not write are
        // zero.
        rec.fill(0);
        fill(i, rec);
        len = rec.size();
        k::recordManagerCall(k::op::Insert, pos, rec.data(), len, key.data(), 255, 0, client);
    }
    len = 0;
    if (oneTransaction) k::recordManagerCall(k::op::EndTransaction, pos, nullptr, len, key.data(), 255, 0, client);
    k::recordManagerCall(k::op::Close, pos, nullptr, len, key.data(), 255, 0, client);
}

}  // namespace qv::bench
