/*
 * Adapts a settings file to the key lookup, so both overloads share one fallback rule.
 */
#include "core/cipher/cipher_phrases.h"

#include "platform/settings/ini_file.h"

namespace qv::core {

CipherPhrases cipherPhrasesFrom(const platform::IniFile& settings) {
    return cipherPhrasesFrom([&](std::string_view key) { return settings.value(kCipherSection, key); });
}

}  // namespace qv::core
