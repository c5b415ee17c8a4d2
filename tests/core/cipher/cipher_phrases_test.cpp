// The phrases are settings whose defaults are the original built-in texts.
#include "core/cipher/cipher_phrases.h"
#include "core/cipher/decrypt_routines.h"
#include "core/cipher/param_cipher.h"
#include "platform/settings/ini_file.h"

#include <gtest/gtest.h>

#include <map>

namespace qv::core {
namespace {

// Checks the settings that hold the cipher phrases: their default texts, how a lookup or a
// settings file overrides them, and how an installed set changes the keys. The installed set is
// shared by the whole process, and the encrypt and decrypt calls take their phrases from it. The
// destructor therefore puts the defaults back after each test, even one that stopped at a failed
// assertion.
class PhrasesRestored : public ::testing::Test {
protected:
    ~PhrasesRestored() override { setCipherPhrases(CipherPhrases{}); }
};

TEST_F(PhrasesRestored, DefaultsAreTheBuiltInTexts) {
    const CipherPhrases d;
    EXPECT_EQ(d.sourcePhrase.size(), 136u);
    EXPECT_EQ(d.sourcePhrase.back(), ' ');
    EXPECT_EQ(d.sourcePhrase.substr(0, 10), "Wifat cpx:");
    EXPECT_EQ(d.runFilePhrase.size(), 96u);
    EXPECT_EQ(d.runFilePhrase.substr(d.runFilePhrase.size() - 11), "halt it now");
    EXPECT_EQ(d.paramPhrase, "Kelpor Vim Dastrune 4q Out Gables");
    EXPECT_EQ(d.paramPhrase.size(), 33u);
    EXPECT_EQ(d.formSalt, "z3movelk");
    // The form name is upper-cased and the salt is appended as it stands, so "My Form 1" gives "MY
    // FORM 1" followed by "z3movelk".
    EXPECT_EQ(formKeyPhrase("My Form 1", d), "MY FORM 1z3movelk");
}

TEST_F(PhrasesRestored, SettingsReplaceOnlyTheKeysThatAreSet) {
    const std::map<std::string, std::string, std::less<>> ini = {
        {std::string(kParamPhraseKey), "site phrase"},
        {std::string(kFormSaltKey), ""},  // empty keeps the default
    };
    // The lookup answers nullopt for a key that is absent and an empty string for one set to
    // nothing; both end in the default.
    const CipherPhrases p = cipherPhrasesFrom([&](std::string_view key) -> std::optional<std::string> {
        auto it = ini.find(key);
        if (it == ini.end()) return std::nullopt;
        return it->second;
    });
    EXPECT_EQ(p.paramPhrase, "site phrase");
    EXPECT_EQ(p.formSalt, CipherPhrases{}.formSalt);
    EXPECT_EQ(p.sourcePhrase, CipherPhrases{}.sourcePhrase);
}

TEST_F(PhrasesRestored, ReadFromTheSettingsFile) {
    // "Parameter Phrase" stands under [Other], so it must not be picked up.
    const auto ini = platform::IniFile::parse(
        "[Cipher Phrases]\r\nSource Phrase=my source phrase\r\nForm Salt=\r\n[Other]\r\nParameter Phrase=not here\r\n");
    const CipherPhrases p = cipherPhrasesFrom(ini);
    EXPECT_EQ(p.sourcePhrase, "my source phrase");
    EXPECT_EQ(p.formSalt, "z3movelk");
    EXPECT_EQ(p.paramPhrase, CipherPhrases{}.paramPhrase);
    EXPECT_EQ(p.runFilePhrase, CipherPhrases{}.runFilePhrase);
}

TEST_F(PhrasesRestored, AnInstalledPhraseChangesTheKeys) {
    std::string rwn = "run file";
    ASSERT_TRUE(EncryptStream(rwn));
    const std::string param = EncryptParamStr("x");

    CipherPhrases site;
    site.runFilePhrase = "another run-file phrase";
    site.paramPhrase = "another parameter phrase";
    setCipherPhrases(site);
    std::string out;
    EXPECT_FALSE(DecryptRWN(rwn, out));
    EXPECT_NE(EncryptParamStr("x"), param);

    // The bytes enciphered at the start read again, so no key of the site's phrases outlives the
    // switch.
    setCipherPhrases(CipherPhrases{});
    EXPECT_TRUE(DecryptRWN(rwn, out));
}

}  // namespace
}  // namespace qv::core
