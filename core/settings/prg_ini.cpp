/*
 * Sends settings calls to whichever store is open, an INI file or a registry key. Both open calls
 * close the current store first, so at most one of file_ and reg_ is set, and a failed open leaves
 * nothing open. Writes and deletes save the store only when it reports success.
 */
#include "core/settings/prg_ini.h"

namespace qv::core {

TQELIni::TQELIni(std::filesystem::path registryFile) : registryFile_(std::move(registryFile)) {}

bool TQELIni::OpenIni(const std::filesystem::path& hostPath) {
    Close();
    // An empty path would otherwise turn into a file named just ".INI".
    if (hostPath.empty()) return false;
    std::filesystem::path file = hostPath;
    file.replace_extension(".INI");
    auto ini = platform::IniFile::load(file);
    if (!ini) return false;
    file_ = std::move(ini).value();
    // Kept because saveNow writes back to this path, with the replaced extension: "app.cfg" is
    // loaded and saved as "app.INI".
    fileName_ = file;
    return true;
}

bool TQELIni::OpenReg(std::string_view keyPath) {
    Close();
    auto store = registryFile_.empty() ? platform::RegistryStore::open("qelpro7")
                                       : platform::RegistryStore::openFile(registryFile_);
    if (!store) return false;
    reg_ = std::move(store).value();
    regRoot_ = platform::RegistryStore::normalizeKey(keyPath);
    return true;
}

void TQELIni::Close() {
    file_.reset();
    reg_.reset();
    fileName_.clear();
    regRoot_.clear();
}

// Sections are subkeys of the opened key: root "A\B" with section "C" gives "A\B\C". An empty
// section means the opened key itself, and an empty root leaves the section as the full key.
std::string TQELIni::regKey(std::string_view section) const {
    const std::string sub = platform::RegistryStore::normalizeKey(section);
    if (regRoot_.empty()) return sub;
    return sub.empty() ? regRoot_ : regRoot_ + "\\" + sub;
}

void TQELIni::saveNow() {
    // A store that cannot be written loses the value, as a closed one does; the program goes on.
    if (file_) (void)file_->saveAs(fileName_);
    if (reg_) (void)reg_->save();
}

std::int32_t TQELIni::ReadInt(std::string_view section, std::string_view name, std::int32_t dflt) const {
    if (file_) return file_->readInteger(section, name, dflt);
    if (reg_) return reg_->readInteger(regKey(section), name, dflt);
    return 0;
}

bool TQELIni::ReadBool(std::string_view section, std::string_view name, bool dflt) const {
    if (file_) return file_->readBool(section, name, dflt);
    if (reg_) return reg_->readBool(regKey(section), name, dflt);
    return false;
}

std::string TQELIni::ReadStr(std::string_view section, std::string_view name, std::string_view dflt) const {
    if (file_) return file_->readString(section, name, dflt);
    if (reg_) return reg_->readString(regKey(section), name, dflt);
    return {};
}

void TQELIni::WriteInt(std::string_view section, std::string_view name, std::int32_t value) {
    // The conditional covers all three states: the file if open, else the registry, else false, so
    // nothing is written or saved.
    if (file_ ? file_->writeInteger(section, name, value) : reg_ && reg_->writeInteger(regKey(section), name, value))
        saveNow();
}

void TQELIni::WriteBool(std::string_view section, std::string_view name, bool value) {
    if (file_ ? file_->writeBool(section, name, value) : reg_ && reg_->writeBool(regKey(section), name, value))
        saveNow();
}

void TQELIni::WriteStr(std::string_view section, std::string_view name, std::string_view value) {
    if (file_ ? file_->writeString(section, name, value) : reg_ && reg_->writeString(regKey(section), name, value))
        saveNow();
}

void TQELIni::Delete(std::string_view section) {
    // In a registry store, a section that normalizes to empty makes this delete the opened key
    // itself, not a subkey.
    if (file_ ? file_->eraseSection(section) : reg_ && reg_->deleteKey(regKey(section))) saveNow();
}

}  // namespace qv::core
