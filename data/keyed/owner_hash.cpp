/*
 * Builds and checks 53-byte owner records. Making one draws a fresh salt and stores it with the
 * iteration count beside the derived hash; matching reads both back, derives again from the
 * offered name and compares.
 */
#include "data/keyed/owner_hash.h"

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <sys/random.h>

#include <array>
#include <cstring>

#include "data/keyed/byte_order.h"

namespace qv::data::keyed {
namespace {

constexpr std::size_t kSaltSize = 16, kHashSize = 32;
constexpr std::uint32_t kIterations = 20000;
// mode (1) | iterations (4) | salt (16) | hash (32)
constexpr std::size_t kRecordSize = 1 + 4 + kSaltSize + kHashSize;

void derive(std::string_view name, const std::uint8_t* salt, std::uint32_t iterations, std::uint8_t* out) {
    pbkdf2_hmac_sha256(name.size(), reinterpret_cast<const std::uint8_t*>(name.data()), iterations, kSaltSize, salt,
                       kHashSize, out);
}

void fillRandom(std::uint8_t* p, std::size_t n) {
    // getrandom may deliver fewer bytes than asked or be interrupted, so the loop asks again for
    // what is left.
    while (n > 0) {
        ssize_t got = getrandom(p, n, 0);
        if (got <= 0) continue;
        p += got;
        n -= std::size_t(got);
    }
}

}  // namespace

std::string makeOwnerRecord(std::string_view name, std::uint8_t accessMode) {
    std::string rec(kRecordSize, '\0');
    auto* r = reinterpret_cast<std::uint8_t*>(rec.data());
    r[0] = accessMode;
    storeU32(r + 1, kIterations);
    fillRandom(r + 5, kSaltSize);
    derive(name, r + 5, kIterations, r + 5 + kSaltSize);
    return rec;
}

bool ownerRecordMode(const std::string& record, std::uint8_t& accessMode) {
    if (record.size() != kRecordSize) return false;
    accessMode = std::uint8_t(record[0]);
    return true;
}

bool ownerMatches(const std::string& record, std::string_view name) {
    if (record.size() != kRecordSize) return false;
    const auto* r = reinterpret_cast<const std::uint8_t*>(record.data());
    // Taking the count from the record keeps older records valid when kIterations changes.
    const std::uint32_t iterations = loadU32(r + 1);
    // Zero is no usable count, and the ceiling bounds the time a damaged record can cost.
    if (iterations == 0 || iterations > 10'000'000) return false;
    std::array<std::uint8_t, kHashSize> got{};
    derive(name, r + 5, iterations, got.data());
    // The comparison takes the same time wherever the first difference lies.
    return memeql_sec(got.data(), r + 5 + kSaltSize, kHashSize);
}

}  // namespace qv::data::keyed
