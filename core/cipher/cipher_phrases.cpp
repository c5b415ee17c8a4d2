/*
 * Keeps one process-wide set of phrases and builds a form's key phrase from it. Looked-up values
 * overlay a default-built set; installing that set replaces the shared object whole, so phrases
 * fetched afterwards come from it.
 */
#include "core/cipher/cipher_phrases.h"

namespace qv::core {

namespace {
// Built on first use, so another unit's static initialiser can already ask for it.
CipherPhrases& current() {
    static CipherPhrases phrases;
    return phrases;
}

void take(const SettingLookup& lookup, std::string_view key, std::string& into) {
    if (!lookup) return;
    if (auto value = lookup(key); value && !value->empty()) into = std::move(*value);
}
}  // namespace

CipherPhrases cipherPhrasesFrom(const SettingLookup& lookup) {
    CipherPhrases phrases;
    take(lookup, kSourcePhraseKey, phrases.sourcePhrase);
    take(lookup, kRunFilePhraseKey, phrases.runFilePhrase);
    take(lookup, kParamPhraseKey, phrases.paramPhrase);
    take(lookup, kFormSaltKey, phrases.formSalt);
    return phrases;
}

const CipherPhrases& cipherPhrases() { return current(); }

void setCipherPhrases(const CipherPhrases& phrases) { current() = phrases; }

// With the salt "xy", the phrase "Ab1" gives "AB1xy"; the salt keeps its own case.
std::string formKeyPhrase(std::string_view phrase, const CipherPhrases& phrases) {
    std::string key(phrase);
    // ASCII upper-casing only, so that the key of a phrase never depends on a locale.
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    key += phrases.formSalt;
    return key;
}

}  // namespace qv::core
