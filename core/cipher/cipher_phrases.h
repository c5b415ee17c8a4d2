#pragma once
// The pass phrases and the form salt the ciphers are keyed with. They were built into the
// program; here they are settings whose defaults are the original texts, so files written by
// an existing installation still read. This struct is the only place that holds the defaults.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {
class IniFile;
}

namespace qv::core {

struct CipherPhrases {
    // .SCY and .LCY: the text of the compiler's too-many-fields message.
    std::string sourcePhrase =
        "Wifat cpx: kjq cib pfb d oux zq hexhz/hyzxgxn slots was hit by a job.  Kindly bump up "
        "the build knobs for slots, and go and do a build: ";
    // .RWN: the text of the conversion-error message.
    std::string runFilePhrase =
        "Z elrbb gdd dqu tu paxuqoaf vd qdud zygu out of text into a fitting packed shape, so "
        "halt it now";
    // The parameter string and the enciphered settings values.
    std::string paramPhrase = "Kelpor Vim Dastrune 4q Out Gables";
    // Appended to the upper-cased developer phrase for .DCY and .RCY.
    std::string formSalt = "z3movelk";
};

// Where the phrases are kept in the settings file, QELPRO7.INI.
inline constexpr std::string_view kCipherSection = "Cipher Phrases";
inline constexpr std::string_view kSourcePhraseKey = "Source Phrase";
inline constexpr std::string_view kRunFilePhraseKey = "Run File Phrase";
inline constexpr std::string_view kParamPhraseKey = "Parameter Phrase";
inline constexpr std::string_view kFormSaltKey = "Form Salt";

// Reads the four keys of kCipherSection through `lookup` (key -> value, nullopt when absent);
// a missing or empty value keeps the default.
using SettingLookup = std::function<std::optional<std::string>(std::string_view key)>;
CipherPhrases cipherPhrasesFrom(const SettingLookup& lookup);
// The same from the settings file (QELPRO7.INI), section kCipherSection.
CipherPhrases cipherPhrasesFrom(const platform::IniFile& settings);

// The process's phrases; the defaults until start-up installs others.
const CipherPhrases& cipherPhrases();
void setCipherPhrases(const CipherPhrases& phrases);

// The key phrase of a form or report template: the developer's phrase upper-cased, then the salt.
std::string formKeyPhrase(std::string_view phrase, const CipherPhrases& phrases = cipherPhrases());

}  // namespace qv::core
