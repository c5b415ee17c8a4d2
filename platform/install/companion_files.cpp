/*
 * Probes a short list of directories for a named file and returns the first match. Nothing is
 * cached, so each call reads the file system as it then stands.
 */
#include "platform/install/companion_files.h"

#include <strings.h>

#include <system_error>

namespace qv::platform {
namespace fs = std::filesystem;

fs::path ownDirectory() {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
    const auto here = fs::current_path(ec);
    return ec ? fs::path(".") : here;
}

std::vector<fs::path> companionDirectories(const fs::path& programDir) {
    const fs::path own = programDir.empty() ? fs::path(".") : programDir;
    std::vector<fs::path> dirs{own};
    std::error_code ec;
    for (const char* relative : {"../lib/qv7", "../share/qv7"}) {
        // Normalising works on the text alone: "/opt/x/bin" with "../lib/qv7" becomes
        // "/opt/x/lib/qv7", without following links.
        const fs::path dir = (own / relative).lexically_normal();
        if (fs::is_directory(dir, ec)) dirs.push_back(dir);
    }
    return dirs;
}

std::optional<fs::path> findCompanion(std::string_view name, const fs::path& programDir) {
    if (name.empty()) return std::nullopt;
    const std::string wanted(name);
    std::error_code ec;
    for (const auto& dir : companionDirectories(programDir)) {
        if (fs::exists(dir / wanted, ec)) return dir / wanted;
        // Directory order decides between names that differ only in case; a read error ends this
        // scan and the search moves to the next directory.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (::strcasecmp(it->path().filename().c_str(), wanted.c_str()) == 0) return it->path();
    }
    return std::nullopt;
}

}  // namespace qv::platform
