/*
 * Keeps a short list of names in memory and moves it to and from numbered keys in one settings
 * section. Callers load, add names, then store into an open settings object or save straight to a
 * file.
 */
#include "developer/logic/recent_list.h"

#include "platform/codepage/codepage.h"
#include "platform/settings/ini_file.h"

namespace qv::ui::dev {

void RecentList::load(const platform::IniFile& ini) {
    names_.clear();
    for (std::size_t i = 1; i <= kMax; ++i) {
        const auto name = ini.value(section_, "File" + std::to_string(i));
        if (name && !name->empty()) names_.push_back(*name);
    }
}

void RecentList::store(platform::IniFile& ini) const {
    // Old keys go first, otherwise a shorter list would leave stale names behind its end.
    ini.eraseSection(section_);
    for (std::size_t i = 0; i < names_.size(); ++i) ini.writeString(section_, "File" + std::to_string(i + 1), names_[i]);
}

platform::Result<void> RecentList::saveTo(const std::filesystem::path& settingsFile) const {
    // The file is read afresh, so its other sections are written back with this one.
    auto ini = platform::IniFile::load(settingsFile);
    if (!ini) return platform::fail(ini.error());
    store(*ini);
    return ini->save();
}

void RecentList::add(const std::string& name) {
    if (name.empty()) return;
    std::erase_if(names_, [&](const std::string& n) { return platform::cp1252EqualNoCase(n, name); });
    names_.insert(names_.begin(), name);
    if (names_.size() > kMax) names_.resize(kMax);
}

}  // namespace qv::ui::dev
