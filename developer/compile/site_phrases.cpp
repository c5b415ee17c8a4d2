/*
 * Chooses the settings file for a compile and installs the cipher phrases read from it. A file
 * given by the caller wins over one found beside the sources. Finding neither counts as success
 * and leaves the phrases in force untouched.
 */
#include "developer/compile/site_phrases.h"

#include "core/cipher/cipher_phrases.h"
#include "platform/codepage/codepage.h"
#include "platform/settings/ini_file.h"

namespace qv::ui {

namespace {

std::optional<std::filesystem::path> settingsBeside(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path scan = dir.empty() ? std::filesystem::path(".") : dir;
    if (std::filesystem::is_regular_file(scan / "QELPRO7.INI", ec)) return scan / "QELPRO7.INI";
    // The exact spelling is tried first; this scan is for a case-sensitive file system, where
    // qelpro7.ini is another name. An unreadable directory sets ec and ends the search as not
    // found.
    for (std::filesystem::directory_iterator it(scan, ec), end; !ec && it != end; it.increment(ec))
        if (platform::cp1252ToUpper(it->path().filename().string()) == "QELPRO7.INI" && it->is_regular_file(ec))
            return it->path();
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> siteSettingsFile(const std::optional<std::filesystem::path>& ini,
                                                      const std::filesystem::path& sourceDir) {
    return ini ? ini : settingsBeside(sourceDir);
}

bool useSitePhrases(const std::optional<std::filesystem::path>& ini, const std::filesystem::path& sourceDir,
                    std::string& error) {
    const auto file = siteSettingsFile(ini, sourceDir);
    if (!file) return true;
    auto settings = platform::IniFile::load(*file);
    if (!settings) {
        error = settings.error();
        return false;
    }
    core::setCipherPhrases(core::cipherPhrasesFrom(*settings));
    return true;
}

}  // namespace qv::ui
