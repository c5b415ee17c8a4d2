/*
 * Keeps a program's settings in one INI file whose section names are registry-style key paths.
 * open finds the file from the environment and openFile loads it. Reads, writes and deletes first
 * bring the key path to one form, then work on the INI data in memory. Nothing reaches the disk
 * until save, which creates the directory if needed and writes the whole file.
 */
#include "platform/settings/registry_store.h"

#include "platform/codepage/codepage.h"

#include <cstdlib>
#include <sys/stat.h>

namespace qv::platform {
namespace {

// Only the owner reads the stand-in registry, as only the user reads their own hive.
constexpr mode_t kStoreMode = 0600;

// An unset variable and an empty one both give an empty view. The view points into the environment
// and holds only until that variable changes.
std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
}

// Matches whole path segments: with prefix "Software\X", "software\x\Y" matches and "Software\XY"
// does not.
bool startsWithKey(std::string_view key, std::string_view prefix) {
    if (key.size() < prefix.size() || !cp1252EqualNoCase(key.substr(0, prefix.size()), prefix)) return false;
    return key.size() == prefix.size() || key[prefix.size()] == '\\';
}

}  // namespace

// A separator is dropped when nothing precedes it or another was just added, so at most one is
// left at the end to remove. "/Software//X/" becomes "Software\X"; letter case is kept.
std::string RegistryStore::normalizeKey(std::string_view keyPath) {
    std::string out;
    for (const char c : keyPath) {
        const char ch = c == '/' ? '\\' : c;
        if (ch == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(ch);
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

Result<std::filesystem::path> RegistryStore::defaultFile(std::string_view program) {
    // The name becomes one directory below the base, so it must not be able to lead anywhere else.
    if (program.empty() || program.find('/') != std::string_view::npos || program == "." || program == "..")
        return fail("Invalid program name for the settings store: \"" + std::string(program) + "\"");
    // XDG: a relative XDG_CONFIG_HOME is to be ignored.
    std::filesystem::path base;
    if (const auto xdg = env("XDG_CONFIG_HOME"); !xdg.empty() && xdg.front() == '/') {
        base = xdg;
    } else if (const auto home = env("HOME"); !home.empty()) {
        base = std::filesystem::path(home) / ".config";
    } else {
        return fail("Cannot find the settings store: neither XDG_CONFIG_HOME nor HOME is set");
    }
    return base / std::string(program) / fileName;
}

Result<RegistryStore> RegistryStore::open(std::string_view program) {
    auto file = defaultFile(program);
    if (!file) return fail(file.error());
    return openFile(*file);
}

Result<RegistryStore> RegistryStore::openFile(const std::filesystem::path& file) {
    auto ini = IniFile::load(file);
    if (!ini) return fail(ini.error());
    return RegistryStore(file, std::move(*ini));
}

std::optional<std::string> RegistryStore::value(std::string_view keyPath, std::string_view name) const {
    return ini_.value(normalizeKey(keyPath), name);
}

std::string RegistryStore::readString(std::string_view keyPath, std::string_view name, std::string_view fallback) const {
    return ini_.readString(normalizeKey(keyPath), name, fallback);
}

std::int32_t RegistryStore::readInteger(std::string_view keyPath, std::string_view name, std::int32_t fallback) const {
    return ini_.readInteger(normalizeKey(keyPath), name, fallback);
}

bool RegistryStore::readBool(std::string_view keyPath, std::string_view name, bool fallback) const {
    return ini_.readBool(normalizeKey(keyPath), name, fallback);
}

bool RegistryStore::keyExists(std::string_view keyPath) const {
    const std::string key = normalizeKey(keyPath);
    // A key may exist only through a deeper one: a lone "Software\X\DevLoc" section makes
    // "Software\X" exist too.
    for (const auto& section : ini_.sections())
        if (startsWithKey(normalizeKey(section), key)) return true;
    return false;
}

std::vector<std::string> RegistryStore::valueNames(std::string_view keyPath) const {
    return ini_.keys(normalizeKey(keyPath));
}

bool RegistryStore::writeString(std::string_view keyPath, std::string_view name, std::string_view value) {
    const std::string key = normalizeKey(keyPath);
    // A path that is empty or only separators names no key. writeInteger and writeBool get this
    // check by going through here.
    if (key.empty()) return false;
    return ini_.writeString(key, name, value);
}

bool RegistryStore::writeInteger(std::string_view keyPath, std::string_view name, std::int32_t value) {
    return writeString(keyPath, name, std::to_string(value));
}

bool RegistryStore::writeBool(std::string_view keyPath, std::string_view name, bool value) {
    return writeString(keyPath, name, value ? "1" : "0");
}

bool RegistryStore::deleteValue(std::string_view keyPath, std::string_view name) {
    return ini_.eraseKey(normalizeKey(keyPath), name);
}

bool RegistryStore::deleteKey(std::string_view keyPath) {
    const std::string key = normalizeKey(keyPath);
    if (key.empty()) return false;
    bool erased = false;
    // sections() returns its own list, so erasing does not disturb the loop. eraseSection stands
    // left of || so that it still runs once erased is true.
    for (const auto& section : ini_.sections())
        if (startsWithKey(normalizeKey(section), key)) erased = ini_.eraseSection(section) || erased;
    return erased;
}

Result<void> RegistryStore::save() {
    std::error_code ec;
    const auto dir = file_.parent_path();
    // Only a directory created here is set to 0700; an existing one keeps its mode.
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) return fail("Cannot create " + dir.string() + ": " + ec.message());
        ::chmod(dir.c_str(), 0700);
    }
    return ini_.saveAs(file_, kStoreMode);
}

}  // namespace qv::platform
