// The string cipher: the empty rule, Base64 lengths and round trips of short and long texts.
#include "core/cipher/param_cipher.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::core {
namespace {

// Puts texts through the string cipher and back, and checks the shape of the Base64 text between.
// Encryption has no random part, so equal texts give equal results. DecryptParamStr answers an
// empty string for text it cannot decode, where decipherString answers nullopt.
bool isBase64Text(const std::string& s) {
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
    return s.size() % 4 == 0;
}

TEST(ParamCipher, EmptyAndBlankTextGiveEmpty) {
    for (const char* text : {"", " ", "     "}) {
        EXPECT_EQ(EncryptParamStr(text), "") << '"' << text << '"';
        EXPECT_EQ(DecryptParamStr(text), "") << '"' << text << '"';
    }
}

TEST(ParamCipher, RoundTripsOfShortAndLongTexts) {
    std::string long1000;
    // The codes run from 32 to 126, the printable ASCII characters; 7 and 95 share no factor, so
    // each one turns up.
    for (int i = 0; i < 1000; ++i) long1000 += static_cast<char>(32 + (i * 7) % 95);
    std::string allBytes;
    for (int b = 1; b < 256; ++b) allBytes += static_cast<char>(b);

    const std::string cases[] = {
        "A", "AB", "ABC", "ABCD", "trailing  ", " leading",
        "\"0,0,0NN,C:\\DATA\\,'MENU.RWN',Y,srv,usr,pw,0,N,C:\\QV\\\"", long1000, allBytes,
    };
    for (const auto& plain : cases) {
        SCOPED_TRACE(plain.size());
        const std::string text = EncryptParamStr(plain);
        // Every started group of three bytes gives four characters: "ABCD" gives (4 + 2) / 3 * 4 =
        // 8.
        EXPECT_EQ(text.size(), (plain.size() + 2) / 3 * 4);
        EXPECT_TRUE(isBase64Text(text));
        const std::size_t padding = (3 - plain.size() % 3) % 3;
        // The distance from the end to the last character that is not '=' is one more than the
        // padding. "ABCD" needs two signs, so it is 3.
        EXPECT_EQ(text.size() - text.find_last_not_of('='), padding + 1);
        EXPECT_EQ(DecryptParamStr(text), plain) << "trailing blanks of the plain text survive";
    }
}

TEST(ParamCipher, SamePlainTextSameCipherText) {
    // No random element: a settings value enciphered once reads back in every process.
    EXPECT_EQ(EncryptParamStr("sa"), EncryptParamStr("sa"));
    EXPECT_NE(EncryptParamStr("sa"), EncryptParamStr("sb"));
}

TEST(ParamCipher, MalformedBase64GivesEmpty) {
    // The length is no multiple of four, padding stands inside the text, a blank or a foreign
    // character occurs, or more text follows the padding.
    for (const char* text : {"abc", "ab=c", "a b=", "!!!!", "QQ==QQ=="}) {
        EXPECT_EQ(DecryptParamStr(text), "") << text;
        EXPECT_FALSE(decipherString(text, "k").has_value()) << text;
    }
}

TEST(ParamCipher, TrailingBlanksAfterTheCipherTextAreIgnored) {
    const std::string text = EncryptParamStr("Password1");
    EXPECT_EQ(DecryptParamStr(text + "   "), "Password1");
}

TEST(ParamCipher, OtherPhraseDoesNotReadTheText) {
    const std::string text = encipherString("server-name", "phrase one");
    EXPECT_EQ(decipherString(text, "phrase one"), "server-name");
    // The comparison accepts either other text or no value for a wrong phrase.
    EXPECT_NE(decipherString(text, "phrase two"), "server-name");
}

}  // namespace
}  // namespace qv::core
