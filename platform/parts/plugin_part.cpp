#include "platform/parts/plugin_part.h"

#include "platform/install/companion_files.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

namespace qv::platform {

namespace {

// Beside the executable in a build tree, in lib/qv7 when installed; named as it would be
// beside the executable when it is nowhere, so that the message names a place to put it.
std::string pluginPath(const PluginPart& part) {
    if (auto found = findCompanion(part.file)) return found->string();
    return (ownDirectory() / part.file).string();
}

}  // namespace

bool pluginInProcess(const PluginPart& part) {
    if (::dlsym(RTLD_DEFAULT, part.entry)) return true;
    const std::string path = pluginPath(part);
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    ::dlclose(handle);  // only drops the count RTLD_NOLOAD took
    return true;
}

Result<void*> pluginEntry(const PluginPart& part, bool global) {
    // dlerror() is per thread but dlopen of one file from two threads must see one handle.
    static std::mutex m;
    std::lock_guard lock(m);
    if (void* e = ::dlsym(RTLD_DEFAULT, part.entry)) return e;
    const std::string path = pluginPath(part);
    // Local unless asked: two parts may hold the same small helper and each keeps its own.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!handle) {
        const char* why = ::dlerror();
        return fail(std::string("The ") + part.title + " part of the run time could not be loaded (" + path +
                    "): " + (why ? why : "unknown error"));
    }
    void* e = ::dlsym(handle, part.entry);
    if (!e) return fail(std::string("The ") + part.title + " part of the run time has no entry: " + path);
    return e;
}

}  // namespace qv::platform
