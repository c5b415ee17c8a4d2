// The file and string streams worked out from first principles with the bare library (SHA-1
// and one Twofish block at a time), so that files and strings enciphered anywhere else by the
// same rules read here, and ours read there.
#include "core/cipher/decrypt_routines.h"
#include "core/cipher/cipher_phrases.h"
#include "core/cipher/enciphered_file.h"
#include "core/cipher/param_cipher.h"

#include <gtest/gtest.h>
#include <nettle/base64.h>
#include <nettle/sha1.h>
#include <nettle/twofish.h>

#include <array>
#include <cstring>
#include <string>

namespace qv::core {
namespace {

using Block = std::array<std::uint8_t, 16>;

// The reference key: SHA-1 of the phrase, zero-padded to a 192-bit Twofish key.
struct Reference {
    twofish_ctx tf;
    Block iv{};

    explicit Reference(std::string_view phrase) {
        std::uint8_t key[24] = {};
        sha1_ctx sha;
        sha1_init(&sha);
        sha1_update(&sha, phrase.size(), reinterpret_cast<const std::uint8_t*>(phrase.data()));
        sha1_digest(&sha, 20, key);
        twofish192_set_key(&tf, key);
        iv = E(Block{});
    }
    Block E(const Block& in) const {
        Block out;
        twofish_encrypt(&tf, 16, out.data(), in.data());
        return out;
    }
};


Block blockOf(std::string_view s) {
    Block b{};
    std::memcpy(b.data(), s.data(), std::min<std::size_t>(16, s.size()));
    return b;
}

std::string xorBytes(std::string_view a, const Block& k) {
    std::string out(a);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ k[i]);
    return out;
}

// A 17-byte source file built by hand: header under E(IV), block one under E(E(IV)), the last
// byte under the first byte of E(first ciphertext block).
std::string handMadeSourceFile(std::string_view plain17, std::uint32_t word) {
    const Reference ref(cipherPhrases().sourcePhrase);
    std::string header(8, '\0');
    for (int i = 0; i < 4; ++i) header[i] = header[4 + i] = static_cast<char>(word >> (8 * i));

    const Block r1 = ref.E(ref.iv);
    const Block r2 = ref.E(r1);
    const std::string c0 = xorBytes(plain17.substr(0, 16), r2);
    const Block r3 = ref.E(blockOf(c0));
    return xorBytes(header, r1) + c0 + xorBytes(plain17.substr(16), r3);
}

TEST(FeedbackStream, HandMadeFileDeciphers) {
    const std::string plain = "PRINT 'HELLO'\r\n!!";
    ASSERT_EQ(plain.size(), 17u);
    std::string out;
    ASSERT_TRUE(DecryptSource(handMadeSourceFile(plain, 0x1234ABCD), out));
    EXPECT_EQ(out, plain);
}

TEST(FeedbackStream, OurFileMatchesHandMadeStream) {
    // The header is random, so rebuild it by hand from the word our header deciphers to.
    const std::string plain = "ONE FULL BLOCK..";
    const std::string ours = encipherContent(plain, cipherPhrases().sourcePhrase);
    ASSERT_EQ(ours.size(), 8 + plain.size());

    const Reference ref(cipherPhrases().sourcePhrase);
    const Block r1 = ref.E(ref.iv);
    const std::string header = xorBytes(ours.substr(0, 8), r1);
    EXPECT_EQ(header.substr(0, 4), header.substr(4, 4));
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<std::uint8_t>(header[i]);
    EXPECT_NE(word >> 16, 0xFFFFu);
    EXPECT_NE(word & 0xFFFF, 0xFFFFu);

    EXPECT_EQ(ours.substr(8), xorBytes(plain, ref.E(r1)));
}

TEST(FeedbackStream, StringStreamIsByteFeedbackThenBase64) {
    const std::string phrase = cipherPhrases().paramPhrase;
    const Reference ref(phrase);
    const std::string plain = "\"0,0,0NN\"";
    // Byte feedback by hand: the register shifts left one byte and takes the ciphertext byte.
    Block reg = ref.iv;
    std::string cipher;
    for (char p : plain) {
        const Block t = ref.E(reg);
        const char c = static_cast<char>(p ^ t[0]);
        cipher += c;
        std::memmove(reg.data(), reg.data() + 1, 15);
        reg[15] = static_cast<std::uint8_t>(c);
    }
    std::string text(BASE64_ENCODE_RAW_LENGTH(cipher.size()), '\0');
    base64_encode_raw(text.data(), cipher.size(), reinterpret_cast<const std::uint8_t*>(cipher.data()));

    EXPECT_EQ(EncryptParamStr(plain), text);
    EXPECT_EQ(DecryptParamStr(text), plain);
}

TEST(FeedbackStream, OneCharacterUsesFirstByteOfEncryptedIv) {
    const Reference ref(cipherPhrases().paramPhrase);
    const std::string expected = std::string(1, static_cast<char>('A' ^ ref.E(ref.iv)[0]));
    std::string text(4, '\0');
    base64_encode_raw(text.data(), 1, reinterpret_cast<const std::uint8_t*>(expected.data()));
    EXPECT_EQ(EncryptParamStr("A"), text);
    EXPECT_EQ(text.substr(2), "==");
}

}  // namespace
}  // namespace qv::core
