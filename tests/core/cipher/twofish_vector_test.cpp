// The block cipher underneath everything, checked against the published Twofish vectors.
#include "core/cipher/twofish_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::core {
namespace {

std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(TwofishVector, PublishedKnownAnswers) {
    const KnownAnswer cases[] = {
        // 192-bit keys: the key that matters here, since a 160-bit digest is padded to 192 bits.
        {"0123456789ABCDEFFEDCBA98765432100011223344556677", "00000000000000000000000000000000",
         "CFD1D2E5A9BE9CDF501F13B892BD2248"},
        {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "EFA71F788965BD4453F860178FC19101"},
        {"00000000000000000000000000000000", "00000000000000000000000000000000",
         "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto key = TwofishKey::fromRawKey(hex(c.key));
        const auto plain = hex(c.plain);
        std::uint8_t out[kCipherBlock];
        key->encrypt(plain.data(), out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + kCipherBlock), hex(c.cipher));
    }
}

TEST(TwofishVector, RegisterStartsAsEncryptedZeroBlock) {
    // With an all-zero 192-bit key, E(0) is the published vector, so the IV must be it.
    const auto key = TwofishKey::fromRawKey(std::vector<std::uint8_t>(24, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(key->iv().begin(), key->iv().end()),
              hex("EFA71F788965BD4453F860178FC19101"));
}

}  // namespace
}  // namespace qv::core
