/*
 * Keeps the recent run files in memory, newest first, and moves them to and from numbered keys in
 * one settings section. The file-level calls wrap the section-level ones: loadFrom reads a file
 * and calls load, and saveTo reads it again, calls store and writes it back.
 */
#include "screens/mainform/recent_files.h"

#include "core/startup/settings_file_io.h"
#include "platform/codepage/codepage.h"
#include "platform/settings/ini_file.h"
#include "screens/mainform/main_form_texts.h"

#include <algorithm>

namespace qv::ui {
namespace {
// Keys count from 1, so index 0 is "File1".
std::string keyOf(std::size_t i) { return "File" + std::to_string(i + 1); }
}  // namespace

void RecentFiles::load(const platform::IniFile& ini) {
    names_.clear();
    for (std::size_t i = 0; i < kMaxFiles; ++i) {
        const auto name = ini.value(main_form_text::kRunFileHistory, keyOf(i));
        // Missing or empty entries are skipped, so File1 and File3 alone become positions 0 and 1.
        if (name && !name->empty()) names_.push_back(*name);
    }
}

void RecentFiles::store(platform::IniFile& ini) const {
    // Clearing the section first keeps old keys from surviving when the list has become shorter.
    ini.eraseSection(main_form_text::kRunFileHistory);
    for (std::size_t i = 0; i < names_.size(); ++i) ini.writeString(main_form_text::kRunFileHistory, keyOf(i), names_[i]);
}

void RecentFiles::loadFrom(const std::filesystem::path& settingsFile) {
    // If the file cannot be read, the list stays as it was.
    if (auto ini = platform::IniFile::load(settingsFile)) load(*ini);
}

platform::Result<void> RecentFiles::saveTo(const std::filesystem::path& settingsFile) const {
    auto ini = platform::IniFile::load(settingsFile);
    if (!ini) return platform::fail(ini.error());
    store(*ini);
    return core::saveSettingsFile(*ini, settingsFile);
}

void RecentFiles::add(const std::string& name) {
    // The old entry is removed before the new one goes in front, so a name is never listed twice
    // and takes its latest spelling.
    std::erase_if(names_, [&](const std::string& n) { return platform::cp1252EqualNoCase(n, name); });
    names_.insert(names_.begin(), name);
    if (names_.size() > kMaxFiles) names_.resize(kMaxFiles);
}

void RecentFiles::removeObsolete(const std::function<bool(const std::string&)>& exists) {
    std::erase_if(names_, [&](const std::string& n) { return !exists(n); });
}

}  // namespace qv::ui
