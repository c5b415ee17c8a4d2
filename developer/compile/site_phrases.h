#pragma once
// The installation's cipher phrases for a compile: a run file enciphered under the default
// phrase would not run at a site that changed it.

#include <filesystem>
#include <optional>
#include <string>

namespace qv::ui {

// Installs the phrases of `ini` when given, else of the settings file (QELPRO7.INI, in any
// case) beside the first source; none there keeps the defaults. False with the reason when
// the file cannot be read.
// The settings file a compile takes: `ini` when given, else QELPRO7.INI (any case) in sourceDir.
std::optional<std::filesystem::path> siteSettingsFile(const std::optional<std::filesystem::path>& ini,
                                                      const std::filesystem::path& sourceDir);

bool useSitePhrases(const std::optional<std::filesystem::path>& ini, const std::filesystem::path& sourceDir,
                    std::string& error);

}  // namespace qv::ui
