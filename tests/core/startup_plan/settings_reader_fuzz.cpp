// Any bytes as the run time's settings file: every reader of it takes them without a crash,
// secrets are recognised whatever the rest holds, and a byte-order mark changes nothing.
#include "core/cipher/cipher_phrases.h"
#include "core/startup/run_time_settings.h"
#include "core/startup/settings_reader.h"
#include "platform/settings/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::IniFile ini = platform::IniFile::parse(text);
    core::RunTimeSettings s;
    (void)core::readSetupSettings(ini, s);
    core::SharedReadSettings(ini, s);
    (void)core::cipherPhrasesFrom(ini);
    const bool secrets = core::holdsSecrets(ini);
    if (core::holdsPasswords(ini) && !secrets) std::abort();

    if (text.substr(0, 3) != "\xEF\xBB\xBF") {
        const platform::IniFile marked = platform::IniFile::parse("\xEF\xBB\xBF" + std::string(text));
        if (marked.sections() != ini.sections()) std::abort();
        if (marked.text() != "\xEF\xBB\xBF" + std::string(text)) std::abort();
        core::RunTimeSettings t;
        (void)core::readSetupSettings(marked, t);
        if (t.DfltCompanyCode != s.DfltCompanyCode || t.MultiUser != s.MultiUser) std::abort();
    }
    return 0;
}
