#pragma once
// The recent-files list of the Run Program menu: at most 20 run files, newest first, kept in
// the settings file's section "Run File History".

#include "platform/result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qv::platform {
class IniFile;
}

namespace qv::ui {

class RecentFiles {
public:
    static constexpr std::size_t kMaxFiles = 20;

    void load(const platform::IniFile& ini);
    void store(platform::IniFile& ini) const;
    // Reads and rewrites the list in a settings file, keeping everything else in it.
    void loadFrom(const std::filesystem::path& settingsFile);
    platform::Result<void> saveTo(const std::filesystem::path& settingsFile) const;

    // Puts the name at the top (moving it when it is listed already; names match in any case).
    void add(const std::string& name);
    void clear() { names_.clear(); }
    // Drops the names for which `exists` is false.
    void removeObsolete(const std::function<bool(const std::string&)>& exists);

    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

}  // namespace qv::ui
