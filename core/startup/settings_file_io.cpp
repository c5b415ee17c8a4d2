#include "core/startup/settings_file_io.h"

#include "core/errors/error_report.h"
#include "core/startup/settings_reader.h"
#include "platform/paths/path_resolver.h"
#include "platform/settings/ini_file.h"

#include <sys/stat.h>

namespace qv::core {
namespace fs = std::filesystem;

namespace {
std::optional<fs::path> resolveExisting(std::string_view name, const fs::path& base, bool wantDirectory) {
    platform::PathSettings ps;
    ps.base = base;
    platform::PathResolver resolver(ps);
    auto found = resolver.resolve(name);
    if (!found) return std::nullopt;
    std::error_code ec;
    const auto st = fs::status(*found, ec);
    if (ec) return std::nullopt;
    if (wantDirectory ? !fs::is_directory(st) : !fs::is_regular_file(st)) return std::nullopt;
    return *found;
}
}  // namespace

std::optional<fs::path> findFileNoCase(const fs::path& directory, std::string_view name) {
    if (directory.empty() || name.empty()) return std::nullopt;
    // A bare file name; a separator in it would let it leave the directory.
    if (name.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
    return resolveExisting(name, directory, false);
}

std::optional<fs::path> findDirectoryNoCase(std::string_view name, const fs::path& base) {
    if (name.empty()) return std::nullopt;
    return resolveExisting(name, base, true);
}

platform::Result<void> saveSettingsFile(platform::IniFile& ini, const fs::path& file) {
    struct stat st{};
    // An existing file keeps its mode (a shared, group-writable one stays shared); only a new
    // one that holds secrets is made owner-only.
    if (::stat(file.c_str(), &st) != 0) return holdsSecrets(ini) ? ini.saveAs(file, mode_t{0600}) : ini.saveAs(file);
    auto saved = ini.saveAs(file);
    if (saved && (st.st_mode & S_IROTH) && holdsPasswords(ini))
        DoWarnErrDirect("The settings file " + file.string() +
                        " holds a password and can be read by every user of this machine.");
    return saved;
}

std::string withSlash(const fs::path& dir) {
    std::string s = dir.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace qv::core
