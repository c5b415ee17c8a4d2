#pragma once
// TQELIni: a program's own settings store, opened by the language's settings functions on a
// settings file or on a key of the registry stand-in. The same calls work on either store,
// and every call is harmless while nothing is open: reads give neutral values (not the
// caller's default) and writes are dropped. Each write is saved at once, as the stores it
// stands in for did.

#include "platform/settings/ini_file.h"
#include "platform/settings/registry_store.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::core {

class TQELIni {
public:
    // The registry stand-in used by OpenReg (the run time's own store by default).
    explicit TQELIni(std::filesystem::path registryFile = {});

    bool Active() const { return file_.has_value() || reg_.has_value(); }
    bool RegType() const { return reg_.has_value(); }

    // `hostPath` is the resolved file name; its extension becomes ".INI".
    bool OpenIni(const std::filesystem::path& hostPath);
    bool OpenReg(std::string_view keyPath);
    void Close();

    std::int32_t ReadInt(std::string_view section, std::string_view name, std::int32_t dflt) const;
    bool ReadBool(std::string_view section, std::string_view name, bool dflt) const;
    std::string ReadStr(std::string_view section, std::string_view name, std::string_view dflt) const;
    void WriteInt(std::string_view section, std::string_view name, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view name, bool value);
    void WriteStr(std::string_view section, std::string_view name, std::string_view value);
    void Delete(std::string_view section);

    const std::filesystem::path& fileName() const { return fileName_; }

private:
    std::string regKey(std::string_view section) const;
    void saveNow();

    std::filesystem::path registryFile_;
    std::optional<platform::IniFile> file_;
    std::filesystem::path fileName_;
    std::optional<platform::RegistryStore> reg_;
    std::string regRoot_;
};

}  // namespace qv::core
