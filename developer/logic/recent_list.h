#pragma once
// One of the developer's recent-file lists: at most 20 names, newest first, kept in a section
// of QELPRO7.INI as "File1".."File20" (the run time's "Run File History" uses the same form).

#include "platform/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qv::platform {
class IniFile;
}

namespace qv::ui::dev {

inline constexpr const char* kScreenFileHistory = "Screen File History";
inline constexpr const char* kSourceFileHistory = "Source File History";
inline constexpr const char* kRunFileHistory = "Run File History";

class RecentList {
public:
    static constexpr std::size_t kMax = 20;
    explicit RecentList(std::string section) : section_(std::move(section)) {}

    void load(const platform::IniFile& ini);
    void store(platform::IniFile& ini) const;
    platform::Result<void> saveTo(const std::filesystem::path& settingsFile) const;

    // Puts the name at the top (moving it when listed; names match in any case).
    void add(const std::string& name);
    const std::vector<std::string>& names() const { return names_; }
    const std::string& section() const { return section_; }

private:
    std::string section_;
    std::vector<std::string> names_;
};

}  // namespace qv::ui::dev
