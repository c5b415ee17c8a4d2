// Opens fuzz bytes as the stand-in registry's file, then writes a key, saves, opens the saved
// file and deletes the key. Whatever the file holds: every value under a key written as key
// paths are (no doubled, leading or trailing "\") is read through its path; a value written
// reads back, also from the saved file, which keeps every value the file had; a deleted key
// is gone and leaves the others as they were.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/settings/ini_file.h"
#include "platform/settings/registry_store.h"
#include "tests/support/fuzz_files.h"

using namespace qv::platform;

namespace {

constexpr const char* kWritten = "Software\\Fuzz\\Written";

const std::filesystem::path& scratch() {
    static const qv::test::ScratchFile file("qvfuzz-registry-", ".ini");
    return file.path();
}

bool under(const std::string& key, const std::string& prefix) {
    if (key.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    return key.size() == prefix.size() || key[prefix.size()] == '\\';
}

// Every value reachable through a key path, as the store reads it.
std::map<std::pair<std::string, std::string>, std::optional<std::string>> valuesOf(const RegistryStore& store,
                                                                                     const IniFile& ini) {
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> out;
    for (const auto& section : ini.sections()) {
        if (section.empty() || RegistryStore::normalizeKey(section) != section) continue;
        if (!store.keyExists(section)) std::abort();
        for (const auto& name : store.valueNames(section)) {
            auto v = store.value(section, name);
            if (!v) std::abort();
            out.emplace(std::make_pair(section, name), std::move(v));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(scratch().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written) return 0;

    auto store = RegistryStore::openFile(scratch());
    if (!store) {
        if (store.error().empty()) std::abort();
        return 0;
    }
    const IniFile ini = IniFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto before = valuesOf(*store, ini);
    (void)store->readInteger("Software\\Velmor", "Count", 0);
    (void)store->readBool("\\Software\\Velmor\\", "Flag", false);

    if (!store->writeString(kWritten, "Name", "value") || store->value(kWritten, "Name") != "value") std::abort();
    if (!store->save()) std::abort();
    auto saved = RegistryStore::openFile(scratch());
    if (!saved || saved->value(kWritten, "Name") != "value") std::abort();
    for (const auto& [at, value] : before)
        if (!under(at.first, kWritten) && saved->value(at.first, at.second) != value) std::abort();

    if (!saved->deleteKey("Software\\Fuzz") || saved->keyExists("Software\\Fuzz\\Written")) std::abort();
    for (const auto& [at, value] : before)
        if (!under(at.first, "Software\\Fuzz") && saved->value(at.first, at.second) != value) std::abort();
    return 0;
}
