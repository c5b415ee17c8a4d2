#include "screens/programstart/windowed_part.h"

#include "core/errors/run_error.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qv::ui {

namespace {

WindowedPart* loaded = nullptr;
void (*whenLoaded)(WindowedPart&) = nullptr;

using Entry = WindowedPart* (*)();

// Beside the executable: the run time and its plug-in are installed together.
std::filesystem::path pluginPath() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : exe.parent_path()) / "qv7windows.so";
}

Entry findEntry() {
    // Linked into this program (the tools and the tests link the part in).
    if (void* e = ::dlsym(RTLD_DEFAULT, "qv7_windowed_part")) return reinterpret_cast<Entry>(e);
    const std::string path = pluginPath().string();
    // Never unloaded: its widgets and handlers live as long as the process.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw core::RunError::direct("The windowed part of the run time could not be loaded (" + path +
                                     "): " + (why ? why : "unknown error"));
    }
    void* e = ::dlsym(handle, "qv7_windowed_part");
    if (!e) throw core::RunError::direct("The windowed part of the run time has no entry: " + path);
    return reinterpret_cast<Entry>(e);
}

}  // namespace

WindowedPart* loadedWindowedPart() { return loaded; }

bool windowedPartInProcess() { return loaded || ::dlsym(RTLD_DEFAULT, "qv7_windowed_part") != nullptr; }

WindowedPart& windowedPart() {
    if (loaded) return *loaded;
    WindowedPart* part = findEntry()();
    if (!part) throw core::RunError::direct("The windowed part of the run time did not start.");
    loaded = part;
    if (whenLoaded) whenLoaded(*part);
    return *part;
}

void setWindowedPartLoaded(void (*wiring)(WindowedPart&)) { whenLoaded = wiring; }

}  // namespace qv::ui
