/*
 * Default sounds and file starts for the running commands, with one place to install a
 * replacement. Callers go through chainServices(), which hands out the installed object or else a
 * fallback built on first use; the fallback's startFile either runs a file or passes it to the
 * desktop.
 */
#include "core/chaining/chain_services.h"

#include "platform/host.h"

#include <filesystem>
#include <unistd.h>

namespace qv::core {

namespace {
ChainServices* installed = nullptr;

// Directories usually carry the execute permission too, so the regular file test keeps them out.
bool executable(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}
}  // namespace

void ChainServices::beep() { platform::host().beep(platform::MsgIcon::Warning); }

// Without a sound player; the command beeps instead.
bool ChainServices::playWave(const std::string&) { return false; }

bool ChainServices::startFile(const std::string& hostPath, const std::vector<std::string>& arguments,
                              const std::string& workingDirectory) {
    std::error_code ec;
    if (!std::filesystem::exists(hostPath, ec)) return false;
    platform::ProcessRequest r;
    r.workingDirectory = workingDirectory;
    if (executable(hostPath)) {
        r.program = hostPath;
        r.arguments = arguments;
    } else {
        // A document: the desktop's opener, with the file as one argument.
        r.program = "/usr/bin/xdg-open";
        // The caller's arguments are dropped here; only an executable receives them.
        r.arguments = {hostPath};
    }
    return platform::host().startProcess(r).has_value();
}

ChainServices& chainServices() {
    static ChainServices fallback;
    return installed ? *installed : fallback;
}

// Only the pointer is kept, so the caller owns the object and must keep it alive while it is
// installed.
void setChainServices(ChainServices* services) { installed = services; }

}  // namespace qv::core
