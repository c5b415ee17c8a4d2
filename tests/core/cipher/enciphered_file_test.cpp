// Enciphered sources, forms and run files: round trips over the lengths where the chunking and
// the short-piece rule meet, and the header check that rejects a wrong phrase.
#include "core/cipher/decrypt_routines.h"
#include "core/cipher/enciphered_file.h"
#include "core/cipher/encrypt_file.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::core {
namespace {

// Enciphers texts of many lengths and reads them back, through files on disk and through strings
// in memory, then feeds in wrong phrases, wrong kinds, cut-off headers and missing files. An
// enciphered text is an 8-byte header followed by as many bytes as the plain text. Deciphering
// checks the header first, and that is how a wrong phrase is noticed. The decipher calls with an
// output parameter append to it, while the stream calls replace their argument. Form calls also
// leave their result in the global DecryptSuccess.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    // The i / 251 term breaks the 256-byte period that i * 131 alone would have: byte 0 is 0, but
    // byte 256 is 1. A chunk that is swapped or repeated therefore shows up in the comparison.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

// 15, 16 and 17 lie around the 16-byte cipher block; 32769 is 2048 full blocks and one byte more.
const std::size_t kLengths[] = {0, 1, 8, 15, 16, 17, 8192, 32768, 32769};

TEST(EncipheredFile, SourceFilesRoundTripThroughDisk) {
    test::TempDir dir;
    test::RecordingHost host;
    for (std::size_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::string plain = pattern(n);
        const auto src = dir.write("PRG" + std::to_string(n) + ".SRC", plain);
        ASSERT_TRUE(DoEncryptFile(host, src, ""));
        const auto scy = dir.path() / ("PRG" + std::to_string(n) + ".SCY");
        // Nothing is padded: 17 plain bytes give a file of 25.
        EXPECT_EQ(test::readFile(scy).size(), n + 8);

        std::string out = "kept:";
        ASSERT_TRUE(DecryptSourceFile(scy, out));
        EXPECT_EQ(out, "kept:" + plain) << "output is appended to";
    }
    EXPECT_TRUE(host.boxes.empty());
}

TEST(EncipheredFile, FormsAndRunFilesRoundTripInMemory) {
    for (std::size_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::string plain = pattern(n);

        std::string rwn = plain;
        ASSERT_TRUE(EncryptStream(rwn));
        // An empty text leaves nothing after the header, which would equal the plain text, so the
        // shortest lengths are left out.
        if (n >= 8) {
            EXPECT_NE(rwn.substr(8), plain);
        }
        std::string run;
        ASSERT_TRUE(DecryptRWN(rwn, run, "any phrase is ignored"));
        EXPECT_EQ(run, plain);
        ASSERT_TRUE(DecryptRWNStream(rwn));
        EXPECT_EQ(rwn, plain);

        // This is the form key written out by hand, the upper-cased phrase plus the default salt;
        // DecryptFormStream must build the same key from "mykey".
        std::string form = encipherContent(plain, "MYKEYz3movelk");
        ASSERT_TRUE(DecryptFormStream(form, "mykey"));
        EXPECT_EQ(form, plain);
    }
}

TEST(EncipheredFile, SameInputTwiceGivesDifferentFilesThatBothRead) {
    std::string a = "SAME", b = "SAME";
    ASSERT_TRUE(EncryptStream(a));
    ASSERT_TRUE(EncryptStream(b));
    // The header carries a random word, so equal texts under one key still give different bytes.
    EXPECT_NE(a, b);
    std::string outA, outB;
    EXPECT_TRUE(DecryptRWN(a, outA));
    EXPECT_TRUE(DecryptRWN(b, outB));
    EXPECT_EQ(outA, outB);
}

TEST(EncipheredFile, WrongPhraseIsRejectedAndNothingWritten) {
    test::TempDir dir;
    test::RecordingHost host;
    const auto dfm = dir.write("CUST.DFM", "object CustForm: TQELForm\r\nend\r\n");
    ASSERT_TRUE(DoEncryptFile(host, dfm, "secret"));
    const auto dcy = dir.path() / "CUST.DCY";

    // Set to true beforehand, so that the false below can only come from the rejected call.
    DecryptSuccess = true;
    std::string out = "untouched";
    EXPECT_FALSE(DecryptFormFile(dcy, "secrex", out));
    EXPECT_FALSE(DecryptSuccess);
    EXPECT_EQ(out, "untouched");

    std::string stream = test::readFile(dcy);
    EXPECT_FALSE(DecryptFormStream(stream, "wrong"));
    EXPECT_TRUE(stream.empty()) << "the caller's stream is empty after a rejection";

    // Each kind has its own phrase: a form is no source and no run file.
    out.clear();
    EXPECT_FALSE(DecryptSourceFile(dcy, out));
    EXPECT_FALSE(DecryptRWNFile(dcy, "secret", out));
    EXPECT_TRUE(out.empty());

    EXPECT_FALSE(DecryptSourceFile(dir.path() / "MISSING.SCY", out));
    EXPECT_FALSE(DecryptFormFile(dir.path() / "MISSING.DCY", "secret", out));
    EXPECT_FALSE(DecryptSuccess);
}

TEST(EncipheredFile, FormPhraseIgnoresCase) {
    test::TempDir dir;
    test::RecordingHost host;
    const auto dfm = dir.write("F.DFM", "form body");
    ASSERT_TRUE(DoEncryptFile(host, dfm, "abc"));
    const auto dcy = dir.path() / "F.DCY";
    for (const char* phrase : {"abc", "ABC", "aBc"}) {
        std::string out;
        EXPECT_TRUE(DecryptFormFile(dcy, phrase, out)) << phrase;
        EXPECT_TRUE(DecryptSuccess);
        EXPECT_EQ(out, "form body");
    }
    // The phrase is not trimmed: "abc " with its trailing blank makes another key than "abc".
    for (const char* phrase : {"abd", "abc ", ""}) {
        std::string out;
        EXPECT_FALSE(DecryptFormFile(dcy, phrase, out)) << phrase;
    }
}

TEST(EncipheredFile, EmptyFormIsHeaderOnly) {
    test::TempDir dir;
    test::RecordingHost host;
    ASSERT_TRUE(DoEncryptFile(host, dir.write("E.dfm", ""), "p"));
    const auto dcy = dir.path() / "E.DCY";
    EXPECT_EQ(test::readFile(dcy).size(), 8u);
    std::string out;
    EXPECT_TRUE(DecryptFormFile(dcy, "P", out));
    EXPECT_TRUE(out.empty());
}

TEST(EncipheredFile, TruncatedInputIsRejected) {
    std::string rwn = "content";
    ASSERT_TRUE(EncryptStream(rwn));
    // Lengths 0 to 7 cannot hold the 8-byte header, so each must be refused before anything is
    // compared.
    for (std::size_t n = 0; n < 8; ++n) {
        std::string out;
        EXPECT_FALSE(DecryptRWN(rwn.substr(0, n), out)) << n;
    }
}

TEST(EncipheredFile, EncryptStreamToFileReportsAnUnwritableTarget) {
    test::TempDir dir;
    std::string stream = "run file bytes";
    EXPECT_FALSE(EncryptStreamToFile(dir.path() / "no" / "such" / "dir" / "X.RWN", stream));
    // The text is set again so that the second call starts from plain bytes, whatever the failed
    // call left in the string.
    stream = "run file bytes";
    ASSERT_TRUE(EncryptStreamToFile(dir.path() / "X.RWN", stream));
    std::string out;
    EXPECT_TRUE(DecryptRWNFile(dir.path() / "X.RWN", "", out));
    EXPECT_EQ(out, "run file bytes");
}

}  // namespace
}  // namespace qv::core
