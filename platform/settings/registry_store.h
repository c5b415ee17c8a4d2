#pragma once
// Stands in for the current user's registry: one INI-style file per program under
// $XDG_CONFIG_HOME/<program>/ (default ~/.config/<program>/), whose sections are the
// registry key paths ("Software\Velmor\QEL Pro 7\DevLoc") and whose keys are the value names
// ("Path"). Key paths match case-insensitively, with or without leading and trailing "\".

#include "platform/result.h"
#include "platform/settings/ini_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

class RegistryStore {
public:
    static constexpr const char* fileName = "registry.ini";

    // The store file of a program: $XDG_CONFIG_HOME/<program>/registry.ini, else
    // $HOME/.config/<program>/registry.ini; a failure when neither variable is usable.
    static Result<std::filesystem::path> defaultFile(std::string_view program);
    static Result<RegistryStore> open(std::string_view program);
    static Result<RegistryStore> openFile(const std::filesystem::path& file);

    // "\Software\X\" and "software\x" are the same key: "Software\X".
    static std::string normalizeKey(std::string_view keyPath);

    std::optional<std::string> value(std::string_view keyPath, std::string_view name) const;
    std::string readString(std::string_view keyPath, std::string_view name, std::string_view fallback) const;
    std::int32_t readInteger(std::string_view keyPath, std::string_view name, std::int32_t fallback) const;
    bool readBool(std::string_view keyPath, std::string_view name, bool fallback) const;
    bool keyExists(std::string_view keyPath) const;   // the key itself or any key below it
    std::vector<std::string> valueNames(std::string_view keyPath) const;

    bool writeString(std::string_view keyPath, std::string_view name, std::string_view value);
    bool writeInteger(std::string_view keyPath, std::string_view name, std::int32_t value);
    bool writeBool(std::string_view keyPath, std::string_view name, bool value);
    bool deleteValue(std::string_view keyPath, std::string_view name);
    // Removes the key and every key below it.
    bool deleteKey(std::string_view keyPath);

    // Writes the store (owner-only, directory created as needed).
    Result<void> save();
    const std::filesystem::path& file() const { return file_; }

private:
    RegistryStore(std::filesystem::path file, IniFile ini) : file_(std::move(file)), ini_(std::move(ini)) {}
    std::filesystem::path file_;
    IniFile ini_;
};

}  // namespace qv::platform
