// Known answers of the 8-bit cipher feedback the enciphered strings use, whole and in pieces:
// the register carries over from one call to the next, so a text fed in any pieces gives
// the same bytes as the whole text in one call. The answers were worked out with the bare
// block cipher (R := E(0); per byte out := in ^ E(R)[0], R := R << 8 | ciphertext byte); the
// first byte of "zero128 A" is 'A' ^ the first byte of the published second Twofish vector
// for the zero key (D491DB16...).
#include "core/cipher/byte_feedback.h"
#include "core/cipher/twofish_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qv::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes hex(std::string_view text) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

struct KnownAnswer {
    const char* name;
    const char* rawKey;  // hex; empty: the key is the phrase's
    const char* phrase;
    Bytes plain;
    const char* cipher;
};

const KnownAnswer& answer(std::size_t i) {
    static const KnownAnswer answers[] = {
        {"zero192 counting48", "000000000000000000000000000000000000000000000000", "", counting(48),
         "8811CCFAA306B6821344ECD97BE4FC6922A5D3BD8B8161376F9CBB7026AF323C6C8AA09DCDC7B347CFA37F4CA94DF1FA"},
        {"key192 fox", "0123456789ABCDEFFEDCBA98765432100011223344556677", "",
         bytesOf("The quick brown fox jumps over the lazy dog"),
         "383C8338EED069811321697F7F975372B8D60CF47F8C005443391E56CD944B05539A8DC4DD31C1D8AE7BB0"},
        {"zero128 A", "00000000000000000000000000000000", "", bytesOf("A"), "95"},
        {"key256 zeros33", "0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF", "", Bytes(33, 0),
         "ACCE91E10DD8E909BE31CADCECA2A412EA89F5B52824E101DD7989823CD8D95146"},
        {"phrase", "", "PHRASE", bytesOf("\"0,0,0NN\""), "3076C667A27465834F"},
    };
    return answers[i];
}
constexpr std::size_t kAnswers = 5;

std::unique_ptr<TwofishKey> keyOf(const KnownAnswer& a) {
    if (*a.rawKey) return TwofishKey::fromRawKey(hex(a.rawKey));
    return std::make_unique<TwofishKey>(a.phrase);
}

enum class Way { Encipher, Decipher };

// Runs in through one stream in pieces of the given sizes, cycling; into a separate buffer or
// in place.
Bytes runInPieces(const TwofishKey& key, Way way, const Bytes& in, const std::vector<std::size_t>& pieces,
                  bool inPlace) {
    ByteFeedback stream(key);
    Bytes out = inPlace ? in : Bytes(in.size(), 0xEE);
    std::size_t at = 0;
    for (std::size_t k = 0; at < in.size(); ++k) {
        const std::size_t n = std::min(pieces[k % pieces.size()], in.size() - at);
        std::span<const std::uint8_t> from(inPlace ? out.data() + at : in.data() + at, n);
        std::span<std::uint8_t> to(out.data() + at, n);
        if (way == Way::Encipher) stream.encipher(from, to);
        else stream.decipher(from, to);
        at += n;
    }
    return out;
}

TEST(ByteFeedback, KnownAnswersWholeAndInPieces) {
    const std::vector<std::vector<std::size_t>> splits = {
        {1 << 20},  // the whole text in one call
        {1},        // byte by byte
        {0, 3},     // empty calls between pieces leave the register as it was
        {15, 1, 16, 2},
        {16},
        {17, 5},
    };
    for (std::size_t i = 0; i < kAnswers; ++i) {
        const KnownAnswer& a = answer(i);
        const auto key = keyOf(a);
        const Bytes cipher = hex(a.cipher);
        ASSERT_EQ(cipher.size(), a.plain.size()) << a.name;
        for (const auto& pieces : splits) {
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << a.name << ", pieces of " << pieces[0] << "...,"
                                                << (inPlace ? " in place" : " separate buffers"));
                EXPECT_EQ(runInPieces(*key, Way::Encipher, a.plain, pieces, inPlace), cipher);
                EXPECT_EQ(runInPieces(*key, Way::Decipher, cipher, pieces, inPlace), a.plain);
            }
        }
    }
}

TEST(ByteFeedback, EachStreamStartsFromTheKeysRegister) {
    const KnownAnswer& a = answer(1);
    const auto key = keyOf(a);
    Bytes first(a.plain.size()), second(a.plain.size());
    {
        ByteFeedback one(*key);
        one.encipher(a.plain, first);
    }
    ByteFeedback two(*key);
    two.encipher(a.plain, second);
    EXPECT_EQ(first, hex(a.cipher));
    EXPECT_EQ(second, hex(a.cipher));
}

TEST(ByteFeedback, TheRegisterFollowsTheCiphertextBothWays) {
    // The same stream enciphering and then deciphering goes on from the ciphertext it has seen:
    // after enciphering the first 20 bytes, deciphering the next 20 ciphertext bytes gives the
    // next 20 plain bytes.
    const KnownAnswer& a = answer(0);
    const auto key = keyOf(a);
    const Bytes cipher = hex(a.cipher);
    ByteFeedback stream(*key);
    Bytes out(40);
    stream.encipher(std::span(a.plain).first(20), std::span(out).first(20));
    stream.decipher(std::span(cipher).subspan(20, 20), std::span(out).subspan(20, 20));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), Bytes(cipher.begin(), cipher.begin() + 20));
    EXPECT_EQ(Bytes(out.begin() + 20, out.end()), Bytes(a.plain.begin() + 20, a.plain.begin() + 40));
}

}  // namespace
}  // namespace qv::core
