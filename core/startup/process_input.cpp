/*
 * Gathers what start-up needs from the process (arguments, environment, directories, user and host
 * names) into one StartUpInput. A copy is kept in a function-local static, which processStartInput
 * hands out by reference; until processStartUpInput has run, that reference shows a default-built
 * object.
 */
#include "core/startup/startup_plan.h"

#include "platform/settings/registry_store.h"

#include <unistd.h>

extern char** environ;

namespace qv::core {
namespace fs = std::filesystem;

namespace {
// The registry stand-in that the developer and the run time share for the developer location.
constexpr std::string_view kRegistryProgram = "qelpro7";

std::string variable(const std::map<std::string, std::string>& env, const std::string& name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
}
}  // namespace

namespace {
StartUpInput& lastInput() {
    static StartUpInput input;
    return input;
}
}  // namespace

const StartUpInput& processStartInput() { return lastInput(); }

StartUpInput processStartUpInput(int argc, char** argv) {
    StartUpInput in;
    for (int i = 1; i < argc; ++i) in.args.emplace_back(argv[i]);
    // Taken out of our own environment so that nothing we start inherits the parameter string.
    const auto params = takeParamStringFromEnvironment();
    // This must run after the parameter string is taken out. An entry is split at its first '=',
    // so "A=b=c" gives "A" the value "b=c".
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) in.environment.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    // Put back into this snapshot only, so later steps can still find it while the real
    // environment stays without it.
    if (params) in.environment[std::string(kParamStringVariable)] = *params;

    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current directory stands in for the executable's.
    in.exeDir = ec ? fs::current_path(ec) : exe.parent_path();
    in.exeName = argc > 0 ? fs::path(argv[0]).filename().string() : std::string("qv7runtime");
    in.currentDir = fs::current_path(ec);
    const std::string system = variable(in.environment, "QV7_SYSTEM_DIR");
    in.systemDir = system.empty() ? fs::path("/etc/qv7") : fs::path(system);
    if (auto file = platform::RegistryStore::defaultFile(kRegistryProgram)) in.registryFile = *file;
    in.userName = variable(in.environment, "USER");
    if (in.userName.empty()) in.userName = variable(in.environment, "LOGNAME");
    char host[256] = {};
    // The zeroed buffer is passed one byte short, so the name ends in a zero even when it is cut.
    if (::gethostname(host, sizeof host - 1) == 0) in.computerName = host;
    in.changeDirectory = [](const fs::path& dir) {
        std::error_code change;
        fs::current_path(dir, change);
        return !change;
    };
    lastInput() = in;
    return in;
}

}  // namespace qv::core
